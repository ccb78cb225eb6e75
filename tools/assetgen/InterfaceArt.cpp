// Standalone images of the menus and the HUD (files under "Images/") and the
// particle textures.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"

namespace assetgen {

using namespace art;

namespace {

// Declares a file of its own with its size given in points, which px() turns into pixels. Clipping
// is off, so art that spills is reported by render(). The result of add() is not passed on; a
// refusal shows up in the registry's errors().
void image(FrameRegistry& r, const std::string& name, double wPt, double hPt, DrawFn fn) {
    r.add({name, kStandaloneImage, px(wPt), px(hPt), false, std::move(fn)});
}

// Round menu button, big enough for a thumb (0.18 of the screen width).
constexpr double kButton = 30;

// Draws the common base of the round menu buttons and lets the caller add the icon. The radius
// comes from the width alone, so the frame should be square: 30 points give rr = 13.8. The icon
// callback gets the centre and that radius, and the icons size themselves as fractions of it.
void roundButton(cairo_t* cr, double w, double h, const Rgb& c,
                 const std::function<void(cairo_t*, double, double, double)>& icon) {
    const double cx = w / 2, cy = h / 2, rr = w / 2 - 1.2;
    circle(cr, cx, cy, rr);
    inkFillRound(cr, c, cx, cy, rr, 1.8);
    circle(cr, cx, cy, rr - 2.6);
    setColor(cr, withAlpha(lighter(c, 0.3), 0.6));
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    // The icon goes on after the disc and inner ring but before the gloss, so the highlight lies
    // over it like a shine on the whole button.
    icon(cr, cx, cy, rr);
    gloss(cr, cx - rr * 0.35, cy - rr * 0.5, rr * 0.38, rr * 0.17, 0.55);
}

// Finishes an icon from the path the caller has just built, so all icons share the same white; lw
// is handed on for the outline.
void iconFill(cairo_t* cr, double lw) {
    inkFillFlat(cr, kWhite, lw);
}

// Builds a gear of outer radius r with a round hole. Each of the 8 teeth takes four of the 32
// points: two at r, then two at 0.74 r. For the settings button r is 0.55 * 13.8 = 7.6, which puts
// the gaps at 5.6 and the hole at 2.4.
void gear(cairo_t* cr, double cx, double cy, double r) {
    const int teeth = 8;
    cairo_new_sub_path(cr);
    for (int i = 0; i < teeth * 4; ++i) {
        double a = i * 2 * M_PI / (teeth * 4);
        double rr = (i % 4 == 0 || i % 4 == 1) ? r : r * 0.74;
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    circle(cr, cx, cy, r * 0.32);
    // The hole is a second circle in the same path. Even-odd leaves it empty whichever way it
    // winds; the default rule could fill it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    iconFill(cr, 1.0);
    // The fill rule stays with the context, so it is put back for whatever is drawn next.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

}  // namespace

// Declares the menu and HUD pictures, each as a separate file. Sizes are in points, except for the
// single-pixel square.
void addInterfaceArt(FrameRegistry& r) {
    // Added directly because its size is exactly one pixel, which a size in points would not
    // express as plainly. w and h are still points, and the rectangle covers the whole pixel, so
    // it comes out fully opaque.
    r.add({"Images/square1px.png", kStandaloneImage, 1, 1, false, [](cairo_t* cr, double w, double h) {
               cairo_rectangle(cr, 0, 0, w, h);
               setColor(cr, kWhite);
               cairo_fill(cr);
           }});

    image(r, "Images/PlayButton.png", kButton, kButton, [](cairo_t* cr, double w, double h) {
        roundButton(cr, w, h, hex(0x4fd64a), [](cairo_t* c, double x, double y, double rr) {
            // The triangle reaches further right (0.48) than left (0.28), since its weight lies
            // near the upright edge. Its centre of gravity lands at -0.03 rr, so it looks centred
            // though its box is not.
            cairo_move_to(c, x - rr * 0.28, y - rr * 0.42);
            cairo_line_to(c, x + rr * 0.48, y);
            cairo_line_to(c, x - rr * 0.28, y + rr * 0.42);
            cairo_close_path(c);
            cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
            iconFill(c, 1.3);
        });
    });
    image(r, "Images/SettingsButton.png", kButton, kButton, [](cairo_t* cr, double w, double h) {
        roundButton(cr, w, h, hex(0x4faaff),
                    [](cairo_t* c, double x, double y, double rr) { gear(c, x, y, rr * 0.55); });
    });
    image(r, "Images/HomeButton.png", kButton, kButton, [](cairo_t* cr, double w, double h) {
        roundButton(cr, w, h, hex(0xffa53d), [](cairo_t* c, double x, double y, double rr) {
            const double s = rr * 0.5;
            // One closed outline, clockwise from the roof tip: the eaves stick out to 1.05 s, the
            // walls stand at 0.72 s, and the door is a notch 0.44 s wide cut up from the floor. As
            // a notch it needs no second path or fill rule.
            cairo_move_to(c, x, y - s * 1.05);
            cairo_line_to(c, x + s * 1.05, y - s * 0.05);
            cairo_line_to(c, x + s * 0.72, y - s * 0.05);
            cairo_line_to(c, x + s * 0.72, y + s * 0.85);
            cairo_line_to(c, x + s * 0.22, y + s * 0.85);
            cairo_line_to(c, x + s * 0.22, y + s * 0.3);
            cairo_line_to(c, x - s * 0.22, y + s * 0.3);
            cairo_line_to(c, x - s * 0.22, y + s * 0.85);
            cairo_line_to(c, x - s * 0.72, y + s * 0.85);
            cairo_line_to(c, x - s * 0.72, y - s * 0.05);
            cairo_line_to(c, x - s * 1.05, y - s * 0.05);
            cairo_close_path(c);
            cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
            iconFill(c, 1.2);
        });
    });
    image(r, "Images/HelpButton.png", kButton, kButton, [](cairo_t* cr, double w, double h) {
        roundButton(cr, w, h, hex(0xb26bff), [](cairo_t* c, double x, double y, double rr) {
            // Placed 0.36 rr below the centre, about 5 points for a size of 15.9, to make the sign
            // sit in the middle of the disc.
            text(c, "?", x, y + rr * 0.36, rr * 1.15, Align::Center, kWhite, kInk, 1.0);
        });
    });
    image(r, "Images/PauseButton.png", 17, 17, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2, rr = w / 2 - 1.0;
        circle(cr, cx, cy, rr);
        inkFillRound(cr, hex(0xff6fb5), cx, cy, rr, 1.3);
        for (int side = -1; side <= 1; side += 2) {
            // The bars are centred 2.2 to each side and are 2.6 wide, so they run from 0.9 to 3.5
            // and leave a gap of 1.8.
            roundedRect(cr, cx + side * 2.2 - 1.3, cy - 4, 2.6, 8, 1.0);
            iconFill(cr, 0.9);
        }
        gloss(cr, cx - rr * 0.35, cy - rr * 0.5, rr * 0.35, rr * 0.16, 0.55);
    });
    // Shown under the paused hero: touch here to play on.
    image(r, "Images/TouchButton.png", 34, 34, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2;
        circle(cr, cx, cy, 15.5);
        setColor(cr, withAlpha(kWhite, 0.35));
        // Keeps the circle's path so the ink outline can be stroked along the same edge; a plain
        // fill would clear it.
        cairo_fill_preserve(cr);
        setColor(cr, kInk);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        circle(cr, cx, cy, 12.5);
        setColor(cr, withAlpha(kWhite, 0.9));
        cairo_set_line_width(cr, 1.3);
        cairo_stroke(cr);
        // A pointing hand.
        drawHand(cr, cx + 1, cy + 1.5, 1.0);
        for (int k = 0; k < 3; ++k) {
            // Three short rays fan out above the fingertip: one straight up and one 0.6 radians to
            // each side. Their ends lie on two flattened ellipses, 10.5 x 5 inside and 13 x 7
            // outside, and all three are stroked together below.
            double a = -M_PI / 2 + (k - 1) * 0.6;
            cairo_move_to(cr, cx + 1 + 10.5 * std::cos(a), cy - 6 + 5 * std::sin(a));
            cairo_line_to(cr, cx + 1 + 13 * std::cos(a), cy - 6 + 7 * std::sin(a));
        }
        setColor(cr, hex(0xffd23a));
        cairo_set_line_width(cr, 1.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    });
    image(r, "Images/CloseButton.png", 13, 13, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2, rr = w / 2 - 0.9;
        circle(cr, cx, cy, rr);
        inkFillRound(cr, hex(0xff4a5a), cx, cy, rr, 1.1);
        // Both bars of the cross get their ink before either gets its white. Finishing one bar at
        // a time would draw the second bar's ink across the first. The rim left is (2.6 - 1.5) / 2
        // = 0.55.
        for (int pass = 0; pass < 2; ++pass) {
            setColor(cr, pass == 0 ? kInk : kWhite);
            cairo_set_line_width(cr, pass == 0 ? 2.6 : 1.5);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, cx - 2.4, cy - 2.4);
            cairo_line_to(cr, cx + 2.4, cy + 2.4);
            cairo_move_to(cr, cx + 2.4, cy - 2.4);
            cairo_line_to(cr, cx - 2.4, cy + 2.4);
            cairo_stroke(cr);
        }
    });
    for (int on = 0; on < 2; ++on) {
        // Both states share size and track, so swapping the files moves only the knob and changes
        // the colour.
        image(r, on ? "Images/SwitchButton_on.png" : "Images/SwitchButton_off.png", 22, 12,
              [on](cairo_t* cr, double w, double h) {
                  // A corner radius of half the track's height makes the ends full half circles.
                  roundedRect(cr, 1, 1, w - 2, h - 2, (h - 2) / 2);
                  inkFill(cr, on ? hex(0x4fd64a) : hex(0x8a8498), 1.0);
                  // The knob sits half a height from its end: at 16 of 22 points when on, at 6
                  // when off.
                  const double kx = on ? w - h / 2 : h / 2;
                  circle(cr, kx, h / 2, h / 2 - 2.0);
                  inkFillRound(cr, kWhite, kx, h / 2, h / 2 - 2.0, 0.9);
              });
    }
    image(r, "Images/volumeBall.png", 9, 9, [](cairo_t* cr, double w, double h) {
        circle(cr, w / 2, h / 2, w / 2 - 0.8);
        inkFillRound(cr, hex(0xffffff), w / 2, h / 2, w / 2 - 0.8, 1.0);
        circle(cr, w / 2, h / 2, 1.2);
        setColor(cr, hex(0xff6fb5));
        cairo_fill(cr);
    });
    image(r, "Images/LogoSmall.png", 58, 18, [](cairo_t* cr, double w, double h) {
        // Measures the word at size 13 and scales that to fill the width less 3 points on each
        // side, assuming width grows in step with size. If it measured 65 points, the size would
        // be 13 * 52 / 65 = 10.4. This way the word fits whatever font is used.
        const double size = 13 * (w - 6) / textWidth(cr, "QUILLOP", 13);
        // Half-transparent copy shifted 0.5 right and 0.7 down; it has to come first to lie behind
        // the yellow word as a shadow.
        text(cr, "QUILLOP", w / 2 + 0.5, h - 4.3, size, Align::Center, withAlpha(kInk, 0.5), kInk, 1.6);
        text(cr, "QUILLOP", w / 2, h - 5, size, Align::Center, hex(0xffd23a), kInk, 1.4);
    });
    image(r, "Images/HeroSmall.png", 22, 30, [](cairo_t* cr, double w, double) {
        // Only the right hand is moved, up and out as if waving; the rest keeps the default pose.
        // The frame is 2 points larger each way than the sprite frames.
        HeroPose p;
        p.rightHandX = 6.5;
        p.rightHandY = -7.5;
        p.eyes = EyeLook::Blink;
        drawHero(cr, w / 2, 18.5, 1.0, p);
    });
    // Our own small sound credit: a speaker and the words.
    image(r, "Images/fmod_logo.png", 46, 14, [](cairo_t* cr, double w, double h) {
        const double cy = h / 2;
        cairo_move_to(cr, 2, cy - 2);
        cairo_line_to(cr, 4.5, cy - 2);
        cairo_line_to(cr, 8, cy - 5);
        cairo_line_to(cr, 8, cy + 5);
        cairo_line_to(cr, 4.5, cy + 2);
        cairo_line_to(cr, 2, cy + 2);
        cairo_close_path(cr);
        inkFillFlat(cr, kWhite, 0.9);
        setColor(cr, kWhite);
        cairo_set_line_width(cr, 1.0);
        for (int k = 1; k <= 2; ++k) {
            cairo_arc(cr, 8, cy, 2.2 * k, -0.8, 0.8);
            // Each sound wave is stroked at once. Left in one path, cairo would join the end of
            // the first arc to the start of the second with a straight line.
            cairo_stroke(cr);
        }
        // The longer second line sets the size: it starts at 15 and fills w - 16 = 30 points,
        // ending a point before the right edge. The first line follows at 0.9 of that.
        const double size = 5 * (w - 16) / textWidth(cr, "Quillop synth", 5);
        text(cr, "sound by", 15, cy - 0.8, size * 0.9, Align::Left, kWhite, kInk, 0.4);
        text(cr, "Quillop synth", 15, cy + 4.6, size, Align::Left, kWhite, kInk, 0.4);
    });
}

// Declares the particle pictures as separate files. They are drawn in white or pale grey, apart
// from the puff's darker rim.
void addParticleTextures(FrameRegistry& r) {
    // Takes its size in pixels, unlike image(). The drawing functions still work in points, so
    // insets such as 1.2 below are points and cover more pixels when art::kScale is above 1.
    auto tex = [&](const std::string& name, int wpx, int hpx, DrawFn fn) {
        r.add({name, kStandaloneImage, wpx, hpx, false, std::move(fn)});
    };
    // The 0.3 inset keeps the glow off the frame's edge, where stray pixels would make render()
    // fail.
    tex("Particles/ParticleSoft.png", 64, 64,
        [](cairo_t* cr, double w, double h) { glow(cr, w / 2, h / 2, w / 2 - 0.3, kWhite); });
    tex("Particles/ParticlePuff.png", 64, 64, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2, rr = w / 2 - 1.2;
        circle(cr, cx, cy, rr);
        radialFill(cr, cx - rr * 0.3, cy - rr * 0.3, 0, cx, cy, rr, {{0, kWhite}, {1, hex(0xd1d1db)}}, 0);
        // The rim is drawn half a point inside the disc: with a line of 0.9 its outer edge is at
        // rr - 0.05, so it darkens the edge without widening the puff.
        circle(cr, cx, cy, rr - 0.5);
        setColor(cr, withAlpha(hex(0x8a8098), 0.9));
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
    });
    tex("Particles/ParticleStar.png", 64, 64, [](cairo_t* cr, double w, double h) {
        // The faint glow goes down first, so the solid star covers its middle and only a soft
        // shine is left between the points.
        glow(cr, w / 2, h / 2, w / 2 - 0.3, withAlpha(kWhite, 0.6));
        star(cr, w / 2, h / 2, w / 2 - 1.2, w * 0.16, 4, 0);
        setColor(cr, kWhite);
        cairo_fill(cr);
    });
    tex("Particles/ParticleConfetti.png", 40, 24, [](cairo_t* cr, double w, double h) {
        // Inset by 0.6 on each side, which leaves a clear border around the flake for smooth
        // edges.
        roundedRect(cr, 0.6, 0.6, w - 1.2, h - 1.2, 0.8);
        setColor(cr, kWhite);
        cairo_fill(cr);
    });
}

}  // namespace assetgen
