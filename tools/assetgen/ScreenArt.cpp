// Full-screen pictures: the three stage backdrops, the title screen, the story
// pictures before and after, the last-life border and the help overlay.
#include <cmath>
#include <functional>

#include "Catalog.h"
#include "Characters.h"
#include "Props.h"

namespace assetgen {

using namespace art;

// Registers one picture under the size shared by the full-screen art, 750 by 1332. The draw
// function is only stored here, not run.
void screen(FrameRegistry& r, const std::string& name, int sheet, DrawFn fn) {
    r.add({name, sheet, 750, 1332, true, std::move(fn)});
}

namespace {

// Fills the whole w by h rectangle, so it replaces what was there when both colours are opaque.
// Ground and sky call it first for that reason.
void verticalGradient(cairo_t* cr, double w, double h, const Rgb& top, const Rgb& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // The context holds its own reference to the source, so this only gives up ours.
    cairo_pattern_destroy(p);
}

// Tints the edges towards c and leaves the middle clear. A unit circle is stretched to radii of
// 0.75 w and 0.62 h, with no tint inside 0.55 of that. The middle of a side lies at 0.5 / 0.75 =
// 0.67 and gets about a quarter of alpha; a corner lies at about 1.05, past the last stop, and
// gets all of it.
void vignette(cairo_t* cr, double w, double h, const Rgb& c, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, w * 0.75, h * 0.62);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.55, 0, 0, 1.0);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, alpha);
    // The source is fixed to the transformation in force at this call, so it must be set while the
    // stretch applies.
    cairo_set_source(cr, p);
    // Screens are clipped to their rectangle, so painting covers exactly the picture.
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

// Soft patches of a lighter or darker ground colour.
void patches(cairo_t* cr, double w, double h, Rng& rng, const Rgb& c, int n, double minR, double maxR) {
    // Centres may fall up to 10 units outside the picture, so patches also run over its edges
    // instead of stopping short of them.
    for (int i = 0; i < n; ++i) {
        double x = rng.uniform(-10, w + 10), y = rng.uniform(-10, h + 10), rr = rng.uniform(minR, maxR);
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1.0, rng.uniform(0.5, 0.9));
        blob(cr, 0, 0, rr, 5, 0.08, rng.uniform(0, 6));
        // The path is not part of the saved state: the flattened outline survives the restore and
        // is filled below.
        cairo_restore(cr);
        setColor(cr, c);
        cairo_fill(cr);
    }
}

// Three blades fan out from a narrow base, the middle one tallest. At s = 1 the tips stand at x -
// 2, x and x + 2, with heights 2.2, 3.0 and 2.2. All go into one stroke, so a translucent colour
// does not darken where blades cross.
void grassTuft(cairo_t* cr, double x, double y, double s, const Rgb& c) {
    setColor(cr, c);
    cairo_set_line_width(cr, 0.55 * s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = -1; k <= 1; ++k) {
        cairo_move_to(cr, x + k * 0.6 * s, y);
        cairo_curve_to(cr, x + k * 0.8 * s, y - 1.2 * s, x + k * 1.6 * s, y - 2.0 * s, x + k * 2.0 * s,
                       y - (k == 0 ? 3.0 : 2.2) * s);
    }
    cairo_stroke(cr);
}

// Five petals sit 72 degrees apart. Their centres are about 1.3 s from each other and their radius
// is 0.9 s, so neighbours overlap into one shape. The yellow middle is painted last to cover the
// join.
void flower(cairo_t* cr, double x, double y, double s, const Rgb& petal) {
    for (int k = 0; k < 5; ++k) {
        double a = k * 2 * M_PI / 5;
        circle(cr, x + 1.1 * s * std::cos(a), y + 1.1 * s * std::sin(a), 0.9 * s);
    }
    inkFillFlat(cr, petal, 0.35 * s);
    circle(cr, x, y, 0.65 * s);
    setColor(cr, hex(0xffc43a));
    cairo_fill(cr);
}

// The shadow goes first, shifted right and down, so the body covers most of it. The size also
// serves as the last argument of blob, which patches picks at random, so the outline varies with
// the size.
void stone(cairo_t* cr, double x, double y, double s, const Rgb& c) {
    ellipse(cr, x + 0.4 * s, y + 0.6 * s, 2.3 * s, 1.2 * s);
    setColor(cr, withAlpha(kInk, 0.2));
    cairo_fill(cr);
    blob(cr, x, y, 2.0 * s, 3, 0.1, s);
    inkFill(cr, c, 0.45 * s);
    gloss(cr, x - 0.6 * s, y - 0.7 * s, 0.7 * s, 0.4 * s, 0.5);
}

// Two mirrored curves run from tip to tip, 4.4 s apart. The control points lie 1.4 s off the axis,
// but a curve reaches only three quarters of that, so the leaf is about 2.1 s wide.
void leaf(cairo_t* cr, double x, double y, double s, double a, const Rgb& c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, a);
    cairo_move_to(cr, -2.2 * s, 0);
    cairo_curve_to(cr, -1 * s, -1.4 * s, 1 * s, -1.4 * s, 2.2 * s, 0);
    cairo_curve_to(cr, 1 * s, 1.4 * s, -1 * s, 1.4 * s, -2.2 * s, 0);
    cairo_close_path(cr);
    cairo_restore(cr);
    inkFillFlat(cr, c, 0.3 * s);
}

// The recipe every stage's ground follows: a shaded field, soft patches, a
// worn path, tufts, the stage's own scatter, a few stones and a vignette.
struct Ground {
    // Starts the single random stream that patches, scatter, tufts and stones draw from in turn.
    uint32_t seed;
    // Alpha counts here: light and dark are laid over the gradient as translucent patches, and a
    // path with alpha 0 means there is no path.
    Rgb top, bottom, light, dark, path, tuft, stone, edge;
    double pathFrom, pathC1, pathC2, pathTo;  // x fractions of the winding path
    int tufts;
    // May be left empty for a ground without scatter. It receives the running random stream, so
    // the number of values it takes shifts the tufts and stones that follow.
    std::function<void(cairo_t*, double, double, Rng&)> scatter;
};

// Paints from back to front, so the order of the calls decides what covers what: stones lie over
// tufts, and tufts over the scatter. Since one random stream runs through all of it, changing a
// count moves everything placed after it.
void ground(cairo_t* cr, double w, double h, const Ground& g) {
    verticalGradient(cr, w, h, g.top, g.bottom);
    Rng rng(g.seed);
    patches(cr, w, h, rng, g.light, 14, 18, 40);
    patches(cr, w, h, rng, g.dark, 10, 14, 30);
    if (g.path.a > 0) {
        // The path starts 5 units below the picture and ends 5 above it, which keeps the stroke's
        // ends out of sight. In the meadow it enters at 0.62 w, is pulled towards 0.2 w and then
        // 0.9 w, and leaves at 0.35 w.
        cairo_move_to(cr, w * g.pathFrom, h + 5);
        cairo_curve_to(cr, w * g.pathC1, h * 0.72, w * g.pathC2, h * 0.4, w * g.pathTo, -5);
        setColor(cr, g.path);
        cairo_set_line_width(cr, 15);
        cairo_stroke(cr);
    }
    // Calling an empty std::function throws, hence the test.
    if (g.scatter) g.scatter(cr, w, h, rng);
    for (int i = 0; i < g.tufts; ++i)
        grassTuft(cr, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.9, 1.4), g.tuft);
    for (int i = 0; i < 9; ++i)
        stone(cr, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(1.0, 1.8), g.stone);
    // Comes last so that the edge tint falls on the scatter, tufts and stones as well.
    vignette(cr, w, h, g.edge, 0.38);
}

// Colours go round in turn and take nothing from the random stream. With 46 flowers the first two
// colours appear 12 times and the other two 11 times.
void flowers(cairo_t* c, double w, double h, Rng& rng) {
    const Rgb petals[] = {hex(0xffffff), hex(0xfff07a), hex(0xff9ad0), hex(0xb9a8ff)};
    for (int i = 0; i < 46; ++i)
        flower(c, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.9, 1.4), petals[i % 4]);
}

// Works like flowers, with a random turn for each leaf; 6.3 is just over a full circle in radians.
void leaves(cairo_t* c, double w, double h, Rng& rng) {
    const Rgb colors[] = {hex(0xe8432f), hex(0xffb02a), hex(0xc9541a), hex(0xffe05a)};
    for (int i = 0; i < 70; ++i)
        leaf(c, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.9, 1.5), rng.uniform(0, 6.3),
             colors[i % 4]);
}

void meadow(cairo_t* cr, double w, double h) {
    // The values fill Ground in the order its fields are declared, so a field added or moved there
    // must be matched in all three stages. The last six here are the four path fractions, the tuft
    // count and the scatter.
    ground(cr, w, h,
           {101, hex(0x8fe060), hex(0x5fc24c), hex(0xb4ee7a, 0.35), hex(0x4aa83c, 0.25), hex(0xe9d49a, 0.55),
            hex(0x3f9a34, 0.55), hex(0xc9c4d6), hex(0x1f5a2a), 0.62, 0.2, 0.9, 0.35, 170, flowers});
}

void autumn(cairo_t* cr, double w, double h) {
    ground(cr, w, h,
           {202, hex(0xffc46a), hex(0xec9a46), hex(0xffdd99, 0.3), hex(0xd97a34, 0.25), hex(0xfff0c8, 0.4),
            hex(0xb0662a, 0.5), hex(0xd8c2a8), hex(0x7a3a1a), 0.3, 0.85, 0.1, 0.7, 120, leaves});
}

void dusk(cairo_t* cr, double width, double height) {
    // The path colour has alpha 0, so ground skips the path and the four zero fractions are not
    // used.
    ground(cr, width, height,
           {303, hex(0x7d6ab8), hex(0x4f4288), hex(0x9a88d0, 0.3), hex(0x3a2f6a, 0.35), hex(0, 0),
            hex(0x2e2660, 0.5), hex(0x9a90c0), hex(0x1a1038), 0, 0, 0, 0, 110,
            [](cairo_t* c, double w, double h, Rng& rng) {
                // Glowing cracks of the possession.
                for (int i = 0; i < 6; ++i) {
                    double x = rng.uniform(0, w), y = rng.uniform(0, h);
                    cairo_move_to(c, x, y);
                    // Each crack is a jagged line of six steps that always runs downwards, 3 to 9
                    // units a step, so it ends 18 to 54 units below its start.
                    for (int s = 0; s < 6; ++s) {
                        x += rng.uniform(-9, 9);
                        y += rng.uniform(3, 9);
                        cairo_line_to(c, x, y);
                    }
                    setColor(c, hex(0xff5ad8, 0.25));
                    cairo_set_line_width(c, 3.5);
                    // Keeps the path for the second stroke: a thin bright line on top of the wide
                    // faint one makes the glow.
                    cairo_stroke_preserve(c);
                    setColor(c, hex(0xffb0f0, 0.7));
                    cairo_set_line_width(c, 0.8);
                    cairo_stroke(c);
                }
                // Glowing mushrooms.
                for (int i = 0; i < 22; ++i) {
                    double x = rng.uniform(0, w), y = rng.uniform(0, h), s = rng.uniform(0.9, 1.5);
                    // Glow, stem and cap are painted in this order because the cap has to hide the
                    // top of the stem, which reaches 0.5 s above the cap's flat edge at y.
                    glow(c, x, y, 5 * s, hex(0x6af0ff, 0.35));
                    roundedRect(c, x - 0.5 * s, y - 0.5 * s, 1.0 * s, 2.2 * s, 0.4 * s);
                    inkFillFlat(c, hex(0xe8e0ff), 0.3 * s);
                    cairo_move_to(c, x - 1.9 * s, y);
                    cairo_curve_to(c, x - 1.9 * s, y - 2.4 * s, x + 1.9 * s, y - 2.4 * s, x + 1.9 * s, y);
                    cairo_close_path(c);
                    inkFillFlat(c, hex(0x6af0ff), 0.35 * s);
                }
            }});
}

// Lays 18 rays over the gradient, one every 20 degrees, each 0.16 radians or about 9 degrees wide,
// so light and gap are nearly equal. They share one fill, which keeps the tint even where they
// meet in the centre.
void sky(cairo_t* cr, double w, double h, const Rgb& top, const Rgb& bottom, double raysAlpha) {
    verticalGradient(cr, w, h, top, bottom);
    const double cx = w / 2, cy = h * 0.42;
    for (int i = 0; i < 18; ++i) {
        double a = i * 2 * M_PI / 18;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 400 * std::cos(a - 0.08), cy + 400 * std::sin(a - 0.08));
        cairo_line_to(cr, cx + 400 * std::cos(a + 0.08), cy + 400 * std::sin(a + 0.08));
        cairo_close_path(cr);
    }
    setColor(cr, withAlpha(kWhite, raysAlpha));
    cairo_fill(cr);
}

// Draws two ridges, the back one around the height top and the front one lower and over it. Both
// shapes reach 5 units past the sides and the bottom, so only the ridge line of their outline
// shows in the picture.
void hills(cairo_t* cr, double w, double h, double top, const Rgb& back, const Rgb& front) {
    cairo_move_to(cr, -5, h + 5);
    cairo_line_to(cr, -5, top + 10);
    cairo_curve_to(cr, w * 0.25, top - 12, w * 0.45, top + 6, w * 0.7, top - 4);
    cairo_curve_to(cr, w * 0.85, top - 10, w * 0.95, top, w + 5, top - 2);
    cairo_line_to(cr, w + 5, h + 5);
    cairo_close_path(cr);
    inkFill(cr, back, 1.2);
    cairo_move_to(cr, -5, h + 5);
    cairo_line_to(cr, -5, top + 26);
    cairo_curve_to(cr, w * 0.3, top + 12, w * 0.6, top + 30, w + 5, top + 16);
    cairo_line_to(cr, w + 5, h + 5);
    cairo_close_path(cr);
    inkFill(cr, front, 1.2);
}

// The four overlapping shapes are filled together; filled one by one, the overlaps would show
// through the 0.9 alpha.
void cloud(cairo_t* cr, double x, double y, double s) {
    circle(cr, x - 5 * s, y, 4 * s);
    circle(cr, x, y - 2.5 * s, 5.5 * s);
    circle(cr, x + 5.5 * s, y, 4.2 * s);
    ellipse(cr, x, y + 1.5 * s, 9 * s, 3 * s);
    setColor(cr, withAlpha(kWhite, 0.9));
    cairo_fill(cr);
}

// The game's name in chunky letters with a thick outline and a drop.
void logo(cairo_t* cr, double cx, double baseline, double size) {
    // Builds the name in three passes: a shifted shadow, the outlined letters, then a paler copy
    // clipped to a band as a highlight. At size 30 the shadow moves by 1.5 and 2.4, and the band
    // runs from 22.5 to 12.9 above the baseline.
    text(cr, "QUILLOP", cx + size * 0.05, baseline + size * 0.08, size, Align::Center, withAlpha(kInk, 0.5),
         kInk, size * 0.14);
    text(cr, "QUILLOP", cx, baseline, size, Align::Center, hex(0xffd23a), kInk, size * 0.12);
    cairo_save(cr);
    cairo_rectangle(cr, cx - size * 3, baseline - size * 0.75, size * 6, size * 0.32);
    cairo_clip(cr);
    text(cr, "QUILLOP", cx, baseline, size, Align::Center, hex(0xfff3a8), kInk, 0);
    // Ends the clip; without this, whatever is drawn next would be cut to the band.
    cairo_restore(cr);
}

// The caller has already split the text; nothing is measured or broken here. Line i sits at y + i
// * lead, so three lines from 56 with a lead of 10 stand at 56, 66 and 76. An empty list draws
// nothing.
void wrapText(cairo_t* cr, const std::vector<std::string>& lines, double cx, double y, double size,
              double lead, const Rgb& c) {
    for (size_t i = 0; i < lines.size(); ++i)
        text(cr, lines[i], cx, y + i * lead, size, Align::Center, c, kInk, size * 0.12);
}

void helpPanel(cairo_t* cr, double x, double y, double w, double h) {
    roundedRect(cr, x, y, w, h, 5);
    inkFillFlat(cr, withAlpha(hex(0x3a2a64), 0.92), 1.0);
}

}  // namespace

// Only registers the pictures. The draw functions run later and capture nothing; each builds its
// own poses and random stream, so no picture depends on another or on the order they are drawn in.
void addScreenArt(FrameRegistry& r) {
    screen(r, "Background1.png", kSheetScreens, [](cairo_t* cr, double w, double h) { meadow(cr, w, h); });
    screen(r, "Background2.png", kSheetScreens, [](cairo_t* cr, double w, double h) { autumn(cr, w, h); });
    screen(r, "Background3.png", kSheetScreens, [](cairo_t* cr, double w, double h) { dusk(cr, w, h); });

    // Title screen. The high score is written in black at 0.7 H, the buttons sit at 0.1 H.
    screen(r, "Background_StartScreen.png", kSheetScreens, [](cairo_t* cr, double w, double h) {
        sky(cr, w, h, hex(0x7fd6ff), hex(0xfff1c8), 0.16);
        cloud(cr, 30, 70, 1.3);
        cloud(cr, 140, 110, 1.0);
        cloud(cr, 120, 30, 0.8);
        hills(cr, w, h, h * 0.7, hex(0x9be86a), hex(0x6fcf52));
        logo(cr, w / 2, 58, 30);
        // A light plate behind the high score.
        roundedRect(cr, w * 0.18, 82, w * 0.64, 13, 6.5);
        setColor(cr, withAlpha(kWhite, 0.7));
        cairo_fill(cr);
        BirdPose bp;
        // One pose serves all three birds, with only the flap changed between calls, so any other
        // field set on it would carry over to the next bird.
        bp.flap = -0.6;
        drawBird(cr, BirdKind::Healthy, 30, 112, 6, bp);
        bp.flap = 0.7;
        drawBird(cr, BirdKind::Shooter, 140, 126, 7, bp);
        bp.flap = 0.1;
        drawBird(cr, BirdKind::Small, 118, 100, 4, bp);
        const HeroPose hp = shootingPose();
        // The glow must come before the hero to lie behind him.
        glow(cr, w / 2, 160, 38, withAlpha(hex(0xfff6b0), 0.6));
        drawHero(cr, w / 2, 168, 2.6, hp);
        // The shots grow as they climb: the first is at height 122 with radius 2.2, the third at
        // 104 with radius 3.2, each drifting 0.8 further left.
        for (int k = 0; k < 3; ++k)
            drawGumBall(cr, w / 2 - 16.6 - k * 0.8, 122 - k * 9, 2.2 + k * 0.5, hex(0xff5fb0), 0.6);
    });

    screen(r, "IntroScreen.png", kSheetScreens, [](cairo_t* cr, double w, double h) {
        sky(cr, w, h, hex(0x3a2a6a), hex(0x8a5aa8), 0.07);
        hills(cr, w, h, h * 0.62, hex(0x5a4a90), hex(0x3e3474));
        text(cr, "Oh no!", w / 2, 36, 18, Align::Center, hex(0xffd23a), kInk, 2.0);
        wrapText(cr, {"A dark spell has turned", "the birds of Gum Valley", "wild and mean."}, w / 2, 56, 7.5,
                 10, kWhite);
        BirdPose bp;
        // Set once and kept for all three birds, as the same pose is reused.
        bp.possessed = true;
        bp.flap = -0.6;
        drawBird(cr, BirdKind::Healthy, 40, 108, 8, bp);
        bp.flap = 0.5;
        drawBird(cr, BirdKind::Shooter, 124, 100, 9, bp);
        bp.flap = 0.0;
        drawBird(cr, BirdKind::Small, 86, 128, 5, bp);
        wrapText(cr, {"Only Quillop and his", "magic gum can set them free!"}, w / 2, 158, 7.5, 10, kWhite);
        HeroPose hp;
        // The hands mirror each other: same height, opposite sides. Keep the pairs in step when
        // changing the pose.
        hp.leftHandX = -6.4;
        hp.leftHandY = -8.7;
        hp.rightHandX = 6.4;
        hp.rightHandY = -8.7;
        hp.leftGun = hp.rightGun = true;
        hp.eyes = EyeLook::Wide;
        hp.lookY = -0.8;
        hp.mouth = Mouth::Grit;
        glow(cr, w / 2, 215, 34, withAlpha(hex(0xffd23a), 0.35));
        drawHero(cr, w / 2, 222, 2.3, hp);
    });

    // The ending: fireworks over Gum Valley at night, so the white texts of
    // the end pages read on it; "Back" and "Next" stand on the dark hills.
    // Below the top bursts the fireworks keep to the edges: the credits and
    // the infinity news run down the middle.
    screen(r, "OutroScreen.png", kSheetScreens, [](cairo_t* cr, double w, double h) {
        sky(cr, w, h, hex(0x1e1650), hex(0x6a3a8a), 0.05);
        // Feeds the stars first and the confetti afterwards, so changing the number of stars also
        // rearranges the confetti.
        Rng rng(404);
        for (int i = 0; i < 60; ++i) {
            circle(cr, rng.uniform(0, w), rng.uniform(0, h * 0.7), rng.uniform(0.3, 0.8));
            // Each star has its own alpha and so needs its own fill.
            setColor(cr, withAlpha(kWhite, rng.uniform(0.4, 0.9)));
            cairo_fill(cr);
        }
        const Rgb colors[] = {hex(0xff5fb0), hex(0x4fd0ff), hex(0xffd23a), hex(0x8a5cff), hex(0x6fe8c3)};
        // Each row is x, y and radius. A burst takes the colour with the same index, so both lists
        // must cover the loop's five rounds.
        const double bursts[][3] = {
            {34, 40, 20}, {128, 58, 24}, {152, 134, 12}, {16, 152, 12}, {146, 200, 11}};
        for (int b = 0; b < 5; ++b) {
            const double bx = bursts[b][0], by = bursts[b][1], br = bursts[b][2];
            glow(cr, bx, by, br * 0.8, withAlpha(colors[b], 0.3));
            // Sixteen rays, 22.5 degrees apart, start at a quarter of the radius and leave the
            // heart open. For radius 20 they run from 5 to 20, and the sparks of the next loop sit
            // just beyond, at 21.6.
            for (int k = 0; k < 16; ++k) {
                double a = k * M_PI / 8;
                cairo_move_to(cr, bx + br * 0.25 * std::cos(a), by + br * 0.25 * std::sin(a));
                cairo_line_to(cr, bx + br * std::cos(a), by + br * std::sin(a));
            }
            setColor(cr, withAlpha(colors[b], 0.85));
            cairo_set_line_width(cr, 0.9);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_stroke(cr);
            for (int k = 0; k < 16; ++k) {
                double a = k * M_PI / 8;
                circle(cr, bx + br * 1.08 * std::cos(a), by + br * 1.08 * std::sin(a), 0.9);
            }
            setColor(cr, lighter(colors[b], 0.5));
            cairo_fill(cr);
        }
        for (int i = 0; i < 70; ++i) {
            double x = rng.uniform(0, w), y = rng.uniform(0, h * 0.78);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_rotate(cr, rng.uniform(0, 3.14));
            roundedRect(cr, -1.5, -0.8, 3, 1.6, 0.4);
            // Undoes the turn before the fill; the rotated outline stays in the path.
            cairo_restore(cr);
            setColor(cr, withAlpha(colors[i % 5], 0.8));
            cairo_fill(cr);
        }
        // Painted after the sky's contents so that the hills cover any sparks or confetti hanging
        // below the ridge.
        hills(cr, w, h, h * 0.8, hex(0x2e5a4a), hex(0x1f4438));
        BirdPose bp;
        // Puts two birds on each side and leaves the middle for the hero. The x positions come out
        // as 18, 36, 118 and 144, the heights alternate between 222 and 212, and the sizes are 4,
        // 5, 6 and 4.
        for (int k = 0; k < 4; ++k) {
            bp.flap = k % 2 ? 0.7 : -0.6;
            drawBird(cr, k % 3 == 0 ? BirdKind::Healthy : (k % 3 == 1 ? BirdKind::Shooter : BirdKind::Small),
                     k < 2 ? 18 + k * 18 : 118 + (k - 2) * 26, 222 - (k % 2) * 10, 4 + (k % 3), bp);
        }
        HeroPose hp;
        hp.leftHandX = -7;
        hp.leftHandY = -8;
        hp.rightHandX = 7;
        hp.rightHandY = -8;
        hp.eyes = EyeLook::Blink;
        hp.mouth = Mouth::Open;
        glow(cr, w / 2, 232, 26, withAlpha(hex(0xffd23a), 0.35));
        drawHero(cr, w / 2, 236, 1.6, hp);
    });

    // Shown on the last life: a red glow creeping in from the edges.
    screen(r, "RedBorder.png", kSheetScreens, [](cairo_t* cr, double w, double h) {
        const double band = 16;
        // Each side gets a gradient running inwards from its edge. Near a corner two of them
        // overlap, which raises the alpha there from 0.85 to almost 0.98.
        for (int side = 0; side < 4; ++side) {
            cairo_pattern_t* p = nullptr;
            switch (side) {
                case 0:
                    p = cairo_pattern_create_linear(0, 0, band, 0);
                    break;
                case 1:
                    p = cairo_pattern_create_linear(w, 0, w - band, 0);
                    break;
                case 2:
                    p = cairo_pattern_create_linear(0, 0, 0, band);
                    break;
                default:
                    p = cairo_pattern_create_linear(0, h, 0, h - band);
                    break;
            }
            cairo_pattern_add_color_stop_rgba(p, 0, 0.95, 0.05, 0.12, 0.85);
            // With a band of 16 this stop lies 6.4 units in, so the red falls off fast at first
            // and then fades slowly.
            cairo_pattern_add_color_stop_rgba(p, 0.4, 0.95, 0.05, 0.12, 0.4);
            cairo_pattern_add_color_stop_rgba(p, 1, 0.95, 0.05, 0.12, 0);
            cairo_set_source(cr, p);
            // Filling the whole picture is fine for every side: past the band the gradient stays
            // at its last stop, which is fully transparent, so the middle is left untouched.
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    });

    // Help: three panels above and below the pause menu's button row (kept
    // clear at 0.7 H so the help button that closes it stays visible).
    screen(r, "HelpOverlay.png", kSheetScreens, [](cairo_t* cr, double w, double h) {
        // Two rectangles in one fill leave the strip from 70 to 112 open, and the menu's buttons
        // show through it. Panels and texts have to stay out of that strip.
        cairo_rectangle(cr, 0, 0, w, 70);
        cairo_rectangle(cr, 0, 112, w, h - 112);
        setColor(cr, withAlpha(hex(0x150d2a), 0.97));
        cairo_fill(cr);
        const Rgb yellow = hex(0xffd23a);
        text(cr, "HOW TO PLAY", w / 2, 24, 11, Align::Center, yellow, kInk, 1.2);

        // Move to shoot.
        helpPanel(cr, 8, 30, w - 16, 36);
        const HeroPose hp = shootingPose();
        drawHero(cr, 30, 52, 0.8, hp);
        // The third ball is centred at 32 with radius 1.4, so its top at 30.6 just stays inside
        // the panel, which starts at 30.
        for (int k = 0; k < 3; ++k) drawGumBall(cr, 26 - k * 0.2, 37 - k * 2.5, 1.4, hex(0xff5fb0), 0.35);
        // Finger dragging sideways.
        cairo_move_to(cr, 14, 62.5);
        cairo_line_to(cr, 46, 62.5);
        setColor(cr, withAlpha(kWhite, 0.8));
        cairo_set_line_width(cr, 1.0);
        const double dash[] = {2, 1.5};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_stroke(cr);
        // The dash pattern stays in the context until changed, so it is cleared here or later
        // strokes would be dashed too.
        cairo_set_dash(cr, nullptr, 0, 0);
        // The whole hand stays inside the panel, above the window onto the buttons.
        drawHand(cr, 44, 63.5, 0.4);
        text(cr, "Slide your finger:", 56, 44, 6.5, Align::Left, kWhite, kInk, 0);
        text(cr, "Quillop shoots", 56, 53, 6.5, Align::Left, yellow, kInk, 0);
        text(cr, "while he moves", 56, 61, 6.5, Align::Left, yellow, kInk, 0);

        text(cr, "tap  ?  again to close", w / 2, 122, 5.5, Align::Center, withAlpha(kWhite, 0.75), kInk, 0);

        // Pick-ups.
        helpPanel(cr, 8, 130, w - 16, 44);
        drawWrappedGum(cr, 24, 145, 1.0);
        drawGumBall(cr, 38, 145, 3.1, hex(0xff5fb0), 0.7);
        drawGem(cr, 3, 24, 163, 8.5, 0.65);
        drawHeart(cr, 38, 163, 9, hex(0xff3b5c), 0.8);
        text(cr, "Gum: faster, bigger", 50, 143, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "shots, two hands at 90!", 50, 151, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "Diamonds give points,", 50, 162, 6, Align::Left, yellow, kInk, 0);
        text(cr, "hearts a life", 50, 170, 6, Align::Left, yellow, kInk, 0);

        // Gum bomb.
        helpPanel(cr, 8, 182, w - 16, 62);
        drawGumBomb(cr, 26, 204, 8, 0.9);
        circle(cr, 26, 230, 10);
        setColor(cr, withAlpha(hex(0xff8fcf), 0.5));
        // Keeps the circle in the path so that the same shape can be outlined next. The birds
        // follow after that, to appear on top of the bubble.
        cairo_fill_preserve(cr);
        setColor(cr, kInk);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        BirdPose bp;
        bp.flap = 0.4;
        drawBird(cr, BirdKind::Healthy, 22, 229, 3.5, bp);
        drawBird(cr, BirdKind::Shooter, 31, 233, 3.5, bp);
        text(cr, "Gum bomb!", 48, 198, 7, Align::Left, yellow, kInk, 0);
        text(cr, "Grab it and Quillop blows", 48, 208, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "a giant bubble that pops", 48, 216, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "everything it touches.", 48, 224, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "Many at once = combo!", 48, 236, 6, Align::Left, hex(0x7de3ff), kInk, 0);

        // Danger.
        helpPanel(cr, 8, 252, w - 16, 30);
        drawHeart(cr, 22, 267, 9, hex(0xff3b5c), 0.8);
        text(cr, "Dodge birds and shots:", 36, 265, 6, Align::Left, kWhite, kInk, 0);
        text(cr, "three hits and it's over", 36, 274, 6, Align::Left, kWhite, kInk, 0);
    });
}

}  // namespace assetgen
