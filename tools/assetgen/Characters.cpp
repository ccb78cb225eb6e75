/*
 * Paints the recurring characters as stacked cairo shapes, with position, size and pose passed in,
 * so an animation is a run of calls with different pose values. Nothing is remembered between
 * calls, but the cairo context is: most drawing here leaves its last colour, line width and cap
 * behind, so each step sets what it needs. Layers go from back to front, and the roots of limbs,
 * quills, wings and fins are hidden by a body painted later, which makes the order of steps part
 * of the picture. Y grows downwards, so negative offsets are up. The hue turn works differently:
 * it runs a drawing into its own surface and rewrites the pixels.
 */
#include "Characters.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

using namespace art;

namespace {

// A limb: a fat rounded stroke in ink with the colour inside.
void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double width, const Rgb& c) {
    // Round caps reach half a line width past both ends, which closes the joint at shoulder and
    // hand. The ink stroke is 1.1 wider than the colour, leaving a 0.55 rim per side at any scale.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, withAlpha(kInk, c.a));
    cairo_set_line_width(cr, width + 1.1);
    cairo_stroke(cr);
    // Stroking consumed the path, so the same line is laid again for the colour on top.
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColor(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Draws both eyes in one look, centred at lx and rx. The line looks and the swirl put alpha into
// their colours, while the full eyeballs have to be faded as a group.
void drawEyes(cairo_t* cr, double lx, double rx, double y, double r, EyeLook look, double dx, double dy,
              double alpha) {
    for (int side = 0; side < 2; ++side) {
        double x = side == 0 ? lx : rx;
        switch (look) {
            case EyeLook::Open:
            case EyeLook::Wide: {
                double rr = look == EyeLook::Wide ? r * 1.15 : r;
                // The eye call takes no opacity, so it is painted into a group and the finished
                // result is faded once. Its overlapping layers then do not show through each
                // other.
                cairo_push_group(cr);
                eye(cr, x, y, rr, dx, dy, false, side == 0);
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, alpha);
                break;
            }
            case EyeLook::Blink:
            case EyeLook::Squint: {
                // A closed eye: a thick curved line, happy for blink, strained for squint.
                double bend = look == EyeLook::Blink ? 0.5 : -0.35;
                // The control points sit r * bend away from the ends, so the middle of the curve
                // moves by three quarters of that: 0.375 r down for a blink, about 0.26 r up for a
                // squint.
                cairo_move_to(cr, x - r * 0.9, y);
                cairo_curve_to(cr, x - r * 0.4, y + r * bend, x + r * 0.4, y + r * bend, x + r * 0.9, y);
                setColor(cr, withAlpha(kInk, alpha));
                cairo_set_line_width(cr, r * 0.45);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_stroke(cr);
                break;
            }
            case EyeLook::Crossed: {
                setColor(cr, withAlpha(kInk, alpha));
                cairo_set_line_width(cr, r * 0.45);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                // Both strokes of the cross share one path and one stroke call, so a
                // half-transparent eye has no darker spot where they meet.
                cairo_move_to(cr, x - r * 0.7, y - r * 0.7);
                cairo_line_to(cr, x + r * 0.7, y + r * 0.7);
                cairo_move_to(cr, x + r * 0.7, y - r * 0.7);
                cairo_line_to(cr, x - r * 0.7, y + r * 0.7);
                cairo_stroke(cr);
                break;
            }
            case EyeLook::Swirl: {
                circle(cr, x, y, r);
                inkFillFlat(cr, withAlpha(kWhite, alpha), r * 0.25);
                setColor(cr, withAlpha(kInk, alpha));
                cairo_set_line_width(cr, r * 0.22);
                // The spiral runs from the centre to 0.85 r over 40 steps of 0.42 radians, 16.8 in
                // total or about 2.7 turns. The second eye starts half a turn later, so the two
                // are not copies.
                for (int i = 0; i <= 40; ++i) {
                    double a = i * 0.42 + side * M_PI;
                    double rr = r * 0.85 * i / 40.0;
                    double px = x + rr * std::cos(a), py = y + rr * std::sin(a);
                    if (i == 0)
                        cairo_move_to(cr, px, py);
                    else
                        cairo_line_to(cr, px, py);
                }
                cairo_stroke(cr);
                break;
            }
        }
    }
}

// Draws the mouth around (x, y) with s as its unit. Colour, cap and width set here serve the smile
// and the wobbly line; the other shapes fill first and then choose their own colour.
void drawMouth(cairo_t* cr, double x, double y, double s, Mouth m, double alpha) {
    setColor(cr, withAlpha(kInk, alpha));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 0.55 * s);
    switch (m) {
        case Mouth::Smile:
            cairo_move_to(cr, x - 1.3 * s, y);
            cairo_curve_to(cr, x - 0.6 * s, y + 1.0 * s, x + 0.6 * s, y + 1.0 * s, x + 1.3 * s, y);
            cairo_stroke(cr);
            break;
        case Mouth::Open:
        case Mouth::Oh: {
            double rx = m == Mouth::Open ? 1.4 * s : 0.8 * s, ry = m == Mouth::Open ? 1.0 * s : 0.9 * s;
            ellipse(cr, x, y + 0.4 * s, rx, ry);
            inkFillFlat(cr, withAlpha(hex(0x8a2244), alpha), 0.45 * s);
            // The tongue stays inside the mouth. With s = 1 the open mouth ends 1.4 below y and
            // the tongue 1.3; for the smaller round mouth it is 1.3 against 1.26. Changing one
            // ellipse means checking the other.
            ellipse(cr, x, y + 0.9 * s, rx * 0.55, ry * 0.4);
            setColor(cr, withAlpha(hex(0xff7aa8), alpha));
            cairo_fill(cr);
            break;
        }
        case Mouth::Grit:
            roundedRect(cr, x - 1.5 * s, y - 0.3 * s, 3.0 * s, 1.3 * s, 0.5 * s);
            inkFillFlat(cr, withAlpha(kWhite, alpha), 0.45 * s);
            // The line between the teeth spans exactly the height of the rectangle, from 0.3 s
            // above y to 1.0 s below it.
            cairo_move_to(cr, x, y - 0.3 * s);
            cairo_line_to(cr, x, y + 1.0 * s);
            cairo_set_line_width(cr, 0.3 * s);
            setColor(cr, withAlpha(kInk, alpha));
            cairo_stroke(cr);
            break;
        case Mouth::Wobbly:
            cairo_move_to(cr, x - 1.4 * s, y + 0.5 * s);
            // Six steps of 0.47 s cover 2.82 s, so the zigzag ends at about +1.4 s, mirroring its
            // start. Odd points land level with y and even ones 0.8 s below it.
            for (int i = 1; i <= 6; ++i)
                cairo_line_to(cr, x - 1.4 * s + i * 0.47 * s, y + 0.5 * s + ((i % 2) ? -0.5 : 0.3) * s);
            cairo_stroke(cr);
            break;
    }
}

// (hx, hy) is the grip: the tube runs from 0.2 s below it to 4.2 s above, and the nozzle overlaps
// its top end. Flash scales the burst, and zero or less leaves it out.
void gumTube(cairo_t* cr, double hx, double hy, double s, double flash, const Rgb& pink, double alpha) {
    // A short gum blaster held upright, nozzle on top.
    roundedRect(cr, hx - 1.1 * s, hy - 4.2 * s, 2.2 * s, 4.4 * s, 0.9 * s);
    inkFill(cr, withAlpha(pink, alpha), 0.55 * s);
    roundedRect(cr, hx - 1.5 * s, hy - 4.9 * s, 3.0 * s, 1.3 * s, 0.6 * s);
    inkFill(cr, withAlpha(hex(0x7de3ff), alpha), 0.5 * s);
    if (flash > 0) {
        // At full size the star reaches down to 4.6 s above the grip, just over the nozzle's top
        // edge at 4.9 s, so the burst touches the muzzle.
        double fy = hy - 6.6 * s;
        star(cr, hx, fy, 2.0 * s * flash, 0.9 * s * flash, 6, 0.3);
        inkFillFlat(cr, withAlpha(hex(0xfff5a0), alpha), 0.45 * s);
        circle(cr, hx, fy, 0.8 * s * flash);
        setColor(cr, withAlpha(kWhite, alpha));
        cairo_fill(cr);
    }
}

}  // namespace

// Changes only the left hand, gaze and mouth; the rest keeps the HeroPose defaults, so the right
// arm hangs down. The negative leftHandY is what makes drawHero treat the arm as raised.
HeroPose shootingPose(double flash) {
    HeroPose p;
    p.leftHandX = -6.4;
    p.leftHandY = -8.7;
    p.leftGun = true;
    p.leftFlash = flash;
    p.lookY = -0.8;
    p.lookX = -0.2;
    p.mouth = Mouth::Open;
    return p;
}

// Paints feet, quills, lowered arms, body, face and raised arms in that order. The squash must be
// above zero, because the width is divided by its square root.
void drawHero(cairo_t* cr, double cx, double cy, double s, const HeroPose& p) {
    const double a = p.alpha;
    // Each body colour is first mixed towards white, then given the pose's opacity. Eyes, nose and
    // mouth get only the opacity, so the face stays readable when whiteness is 1.
    auto tone = [&](uint32_t c) { return withAlpha(mix(hex(c), kWhite, p.whiteness), a); };
    const Rgb body = tone(0xffa53d), belly = tone(0xffe7b5), quill = tone(0x6d5cff),
              quillTip = tone(0xd7d0ff), pink = tone(0xff6fb5), cheek = tone(0xff8fa8), foot = tone(0xe07a1f);
    const double lw = 0.9 * s;
    // The feet line is derived from cy after this shift, so lifting moves the feet along with the
    // body.
    cy -= p.bodyLift * s;
    // Width changes against height so that rx * rx * ry stays constant and the body seems to keep
    // its volume. With s = 1 and squash 0.81, rx grows from 7.2 to 8.0 and ry drops from 7.6 to
    // about 6.16. The centre then sinks by 1.44, which keeps the underside at cy + 7.6.
    const double rx = 7.2 * s / std::sqrt(p.squash), ry = 7.6 * s * p.squash;
    const double bottom = cy + 7.6 * s;
    const double bcy = bottom - ry;  // body centre after squash

    // Feet.
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 3.4 * s, bottom + 0.2 * s, 2.5 * s, 1.5 * s);
        inkFill(cr, foot, lw);
    }
    // Quills fan out behind the upper body.
    const int n = 9;
    for (int i = 0; i < n; ++i) {
        double t = (i + 0.5) / n;
        // Angles between pi and 2 pi point upwards here. Without sway the nine quills spread from
        // about 203 to 337 degrees, the middle one straight up at 270. The sine makes sway
        // strongest in the middle, at most 0.12 radians, and slight at the sides.
        double ang = M_PI * (1.08 + 0.84 * t) + p.quillSway * 0.12 * std::sin(t * M_PI);
        double baseR = 0.82;
        double len = (3.6 + 1.4 * std::sin(t * M_PI)) * s;
        // Quills start at 0.82 of the body's radius, inside the outline, so the body painted later
        // covers their flat bases.
        double bx = cx + rx * baseR * std::cos(ang), by = bcy + ry * baseR * std::sin(ang);
        double tx = cx + (rx * baseR + len) * std::cos(ang), ty = bcy + (ry * baseR + len) * std::sin(ang);
        double nx = -std::sin(ang) * 1.7 * s, ny = std::cos(ang) * 1.7 * s;
        cairo_move_to(cr, bx + nx, by + ny);
        cairo_line_to(cr, tx, ty);
        cairo_line_to(cr, bx - nx, by - ny);
        cairo_close_path(cr);
        inkFill(cr, i % 2 ? quill : mix(quill, quillTip, 0.25), lw * 0.9);
        // Light tip.
        cairo_move_to(cr, tx, ty);
        // Going back 35 percent of the length from the tip, the quill is 35 percent of its base
        // width, so scaling the normal by the same 0.35 puts the light tip exactly on the quill's
        // edges.
        cairo_line_to(cr, tx - (tx - bx) * 0.35 + nx * 0.35, ty - (ty - by) * 0.35 + ny * 0.35);
        cairo_line_to(cr, tx - (tx - bx) * 0.35 - nx * 0.35, ty - (ty - by) * 0.35 - ny * 0.35);
        cairo_close_path(cr);
        setColor(cr, quillTip);
        cairo_fill(cr);
    }
    // Raised arms run up the sides in front of the body, clear of the eyes.
    auto arm = [&](int side, double hx, double hy, bool gun, double flash) {
        // The sign of hy alone decides whether an arm is raised, and it must agree with the leftUp
        // and rightUp tests below that choose when the arm is painted. Raised arms start further
        // out and higher. Hands are measured from the squashed centre, so they follow the body.
        const bool up = hy < 0;
        double sx = cx + side * (up ? 5.9 : 5.2) * s, shoulderY = bcy + (up ? 0.0 : 1.0) * s;
        double ex = cx + hx * s, ey = bcy + hy * s;
        limb(cr, sx, shoulderY, ex, ey, 1.9 * s, body);
        circle(cr, ex, ey, 1.35 * s);
        inkFill(cr, body, lw * 0.8);
        if (gun) gumTube(cr, ex, ey + 0.6 * s, s, flash, pink, a);
    };
    const bool leftUp = p.leftHandY < 0, rightUp = p.rightHandY < 0;
    // Lowered arms go behind the body, which hides their shoulder ends. Raised ones wait until
    // after the face.
    if (!leftUp) arm(-1, p.leftHandX, p.leftHandY, p.leftGun, p.leftFlash);
    if (!rightUp) arm(1, p.rightHandX, p.rightHandY, p.rightGun, p.rightFlash);
    // Body.
    ellipse(cr, cx, bcy, rx, ry);
    inkFillRound(cr, body, cx, bcy, std::max(rx, ry), lw);
    ellipse(cr, cx, bcy + ry * 0.35, rx * 0.62, ry * 0.55);
    setColor(cr, belly);
    cairo_fill(cr);
    gloss(cr, cx - rx * 0.42, bcy - ry * 0.5, rx * 0.3, ry * 0.18, 0.55 * a);
    // Face.
    const double eyeY = bcy - ry * 0.18;
    drawEyes(cr, cx - 2.6 * s, cx + 2.6 * s, eyeY, 2.05 * s, p.eyes, p.lookX, p.lookY, a);
    ellipse(cr, cx - 4.7 * s, eyeY + 2.9 * s, 1.2 * s, 0.7 * s);
    ellipse(cr, cx + 4.7 * s, eyeY + 2.9 * s, 1.2 * s, 0.7 * s);
    setColor(cr, withAlpha(cheek, 0.75 * a));
    cairo_fill(cr);
    ellipse(cr, cx, eyeY + 2.0 * s, 0.8 * s, 0.55 * s);
    setColor(cr, withAlpha(kInk, a));
    cairo_fill(cr);
    drawMouth(cr, cx, eyeY + 3.4 * s, s, p.mouth, a);
    if (leftUp) arm(-1, p.leftHandX, p.leftHandY, p.leftGun, p.leftFlash);
    if (rightUp) arm(1, p.rightHandX, p.rightHandY, p.rightGun, p.rightFlash);
}

// Paints aura, wings, cannon, horns or tuft, body and face, back to front. The kind picks the
// colours and whether there is a cannon; possession darkens those colours and swaps the wing
// shape, head dress and face details. As with the hero, squash must be above zero.
void drawBird(cairo_t* cr, BirdKind kind, double cx, double cy, double r, const BirdPose& p) {
    Rgb bodyC, wingC, bellyC;
    switch (kind) {
        case BirdKind::Small:
            bodyC = hex(0x4fd62a);
            wingC = hex(0x2fae22);
            bellyC = hex(0xc9f7a0);
            break;
        case BirdKind::Healthy:
            bodyC = hex(0x47d4ec);
            wingC = hex(0x2a9fd6);
            bellyC = hex(0xd4f6ff);
            break;
        case BirdKind::Shooter:
            bodyC = hex(0xeab55d);
            wingC = hex(0xd98a3a);
            bellyC = hex(0xfff0c8);
            break;
    }
    if (p.possessed) {
        // Possessed birds lose their colour to a bruised violet, keeping a hint of their own hue.
        bodyC = mix(darker(bodyC, 0.55), hex(0x4a1850), 0.45);
        wingC = mix(darker(wingC, 0.6), hex(0x2a0c34), 0.5);
        bellyC = mix(darker(bellyC, 0.5), hex(0x6a2a6a), 0.4);
    }
    // Taken before the radius swells, so the outline keeps its weight through the wind-up. For a
    // radius of 7.8 it is about 1.09; the 0.55 floor matters below a radius of about 3.9.
    const double lw = std::max(0.55, r * 0.14);
    // Full inflation adds 14 percent, turning 7.8 into about 8.9. Everything measured in r from
    // here on swells with it, cannon and beak included.
    r *= 1.0 + 0.14 * p.inflate;
    // Unlike the hero's, this squash works around the centre, so the bird's underside moves too.
    const double ry = r * p.squash, rx = r / std::sqrt(p.squash);

    if (p.possessed) {
        // Dark aura.
        glow(cr, cx, cy, r * 1.55, withAlpha(hex(0x9b1fff), 0.45));
    }
    // Wings pivot at the shoulders; flap tilts them and shortens them in the up-stroke.
    for (int side = -1; side <= 1; side += 2) {
        // Flap -1 gives -0.55 radians, above horizontal, and +1 gives 0.35, below it. Full spread
        // lifts the wing by another 0.5.
        double ang = (-0.55 + 0.9 * (p.flap * 0.5 + 0.5)) - p.spread * 0.5;  // radians below horizontal
        // Because of the absolute value, wings have full length at both ends of the beat and 80
        // percent of it at flap 0.
        double len = r * (1.05 + 0.25 * p.spread) * (0.8 + 0.2 * std::abs(p.flap));
        double sx = cx + side * rx * 0.7, sy = cy - ry * 0.05;
        cairo_save(cr);
        cairo_translate(cr, sx, sy);
        // Mirroring before the rotation lets one angle and one outline serve both sides: the left
        // wing rises and falls together with the right.
        cairo_scale(cr, side, 1);
        cairo_rotate(cr, ang);
        cairo_new_path(cr);
        if (p.possessed) {
            // Bat-like wing with three points.
            cairo_move_to(cr, -0.1 * r, -0.28 * r);
            cairo_curve_to(cr, len * 0.4, -0.55 * r, len * 0.85, -0.45 * r, len * 1.05, -0.1 * r);
            cairo_line_to(cr, len * 0.78, 0.12 * r);
            cairo_line_to(cr, len * 0.7, 0.38 * r);
            cairo_line_to(cr, len * 0.45, 0.22 * r);
            cairo_line_to(cr, len * 0.3, 0.42 * r);
            cairo_line_to(cr, len * 0.12, 0.2 * r);
            cairo_line_to(cr, -0.1 * r, 0.3 * r);
            cairo_close_path(cr);
        } else {
            cairo_move_to(cr, -0.1 * r, -0.3 * r);
            cairo_curve_to(cr, len * 0.5, -0.6 * r, len * 1.05, -0.3 * r, len * 1.05, 0.02 * r);
            cairo_curve_to(cr, len * 0.85, 0.18 * r, len * 0.75, 0.12 * r, len * 0.62, 0.3 * r);
            cairo_curve_to(cr, len * 0.45, 0.22 * r, len * 0.3, 0.42 * r, len * 0.15, 0.32 * r);
            cairo_curve_to(cr, 0.05 * r, 0.4 * r, -0.1 * r, 0.3 * r, -0.1 * r, 0.3 * r);
            cairo_close_path(cr);
        }
        // Cairo keeps the current path across a restore, so the wing stays where it was built,
        // while the ink is applied without the mirroring and rotation.
        cairo_restore(cr);
        inkFill(cr, wingC, lw);
    }
    // Shooter's gum cannon hangs below, a little left of centre.
    if (kind == BirdKind::Shooter) {
        // The barrel starts inside the body and ends 0.3 ry below it. The body is painted later
        // and hides the upper part, so the cannon seems to hang from the belly.
        double gx = cx - r * 0.55, top = cy + ry * 0.35, bottom = cy + ry * 1.3;
        if (p.glowMuzzle > 0)
            glow(cr, gx, bottom, r * (0.4 + 0.7 * p.glowMuzzle),
                 withAlpha(p.possessed ? hex(0xff2050) : hex(0xff6a2a), 0.9 * p.glowMuzzle));
        // A stubby metal gum cannon with a pink band, flaring at the muzzle.
        roundedRect(cr, gx - r * 0.28, top, r * 0.56, bottom - top, r * 0.2);
        inkFill(cr, p.possessed ? hex(0x4a4458) : hex(0x9aa6c8), lw);
        roundedRect(cr, gx - r * 0.3, top + (bottom - top) * 0.35, r * 0.6, r * 0.22, r * 0.08);
        inkFillFlat(cr, p.possessed ? hex(0xb0204a) : hex(0xff6fb5), lw * 0.6);
        cairo_move_to(cr, gx - r * 0.3, bottom - r * 0.3);
        cairo_line_to(cr, gx + r * 0.3, bottom - r * 0.3);
        cairo_line_to(cr, gx + r * 0.45, bottom + r * 0.05);
        cairo_line_to(cr, gx - r * 0.45, bottom + r * 0.05);
        cairo_close_path(cr);
        inkFill(cr, p.possessed ? hex(0x2a2438) : hex(0x6a7494), lw);
        if (p.flash > 0) {
            // The burst's centre moves down as it grows, so a small flash stays close to the
            // muzzle.
            double fy = bottom + r * 0.45 * p.flash;
            star(cr, gx, fy, r * 0.75 * p.flash, r * 0.35 * p.flash, 7, 0.2);
            inkFillFlat(cr, hex(0xfff18a), lw * 0.8);
            circle(cr, gx, fy, r * 0.25 * p.flash);
            setColor(cr, kWhite);
            cairo_fill(cr);
        }
        if (p.smoke > 0) {
            for (int i = 0; i < 3; ++i) {
                // The three puffs step to the right and downwards. As smoke rises they drift
                // lower, shrink and fade: from 0.3 to 0.8 the first goes from 0.16 r to 0.26 r
                // below the muzzle and its opacity from about 0.63 to 0.35.
                double sx = gx + (i - 1) * r * 0.25, sy = bottom + r * (0.2 + 0.25 * i) * (0.5 + p.smoke);
                circle(cr, sx, sy, r * 0.18 * (1.2 - p.smoke * 0.6));
                setColor(cr, withAlpha(hex(0xf2ecf0), 0.8 * (1 - p.smoke * 0.7)));
                cairo_fill(cr);
            }
        }
    }
    // Tuft or horns.
    if (p.possessed) {
        for (int side = -1; side <= 1; side += 2) {
            double hx = cx + side * rx * 0.42, hy = cy - ry * 0.82;
            // Multiplying each x offset by side mirrors the horn. Its root lies within the body's
            // outline, which is painted over it.
            cairo_move_to(cr, hx - side * r * 0.18, hy + r * 0.12);
            cairo_curve_to(cr, hx + side * r * 0.1, hy - r * 0.3, hx + side * r * 0.38, hy - r * 0.45,
                           hx + side * r * 0.5, hy - r * 0.62);
            cairo_curve_to(cr, hx + side * r * 0.3, hy - r * 0.2, hx + side * r * 0.25, hy,
                           hx + side * r * 0.2, hy + r * 0.12);
            cairo_close_path(cr);
            inkFill(cr, hex(0x2a0c20), lw * 0.8);
        }
    } else {
        for (int i = -1; i <= 1; ++i) {
            double fx = cx + i * r * 0.2, fy = cy - ry * 0.92;
            // The outer two feathers lean away from the middle one, and the lower ends of all
            // three disappear under the body.
            ellipse(cr, fx + i * r * 0.08, fy - r * 0.18, r * 0.12, r * 0.28);
            inkFill(cr, wingC, lw * 0.7);
        }
    }
    // Body.
    ellipse(cr, cx, cy, rx, ry);
    inkFillRound(cr, bodyC, cx, cy, r, lw);
    ellipse(cr, cx, cy + ry * 0.38, rx * 0.6, ry * 0.48);
    setColor(cr, withAlpha(bellyC, 0.9));
    cairo_fill(cr);
    if (p.possessed) {
        // Cracks of the possession glow through the skin.
        setColor(cr, withAlpha(hex(0xff3b8a), 0.8));
        cairo_set_line_width(cr, lw * 0.6);
        cairo_move_to(cr, cx + rx * 0.55, cy + ry * 0.1);
        cairo_line_to(cr, cx + rx * 0.35, cy + ry * 0.3);
        cairo_line_to(cr, cx + rx * 0.48, cy + ry * 0.5);
        cairo_stroke(cr);
    } else {
        gloss(cr, cx - rx * 0.4, cy - ry * 0.5, rx * 0.3, ry * 0.18, 0.6);
    }
    // Face.
    const double er = r * 0.3, ey = cy - ry * 0.12;
    // The lids stay open up to an inflation of 0.6, then close to 0.48 at full wind-up. In the
    // shooter's fire cycle that starts on frame 11 (0.625 gives 0.03) and ends with the shot on
    // frame 18, whose inflation is only 0.35.
    const double squint = p.inflate > 0.6 ? (p.inflate - 0.6) * 1.2 : 0.0;
    for (int side = -1; side <= 1; side += 2) {
        // Squinting with its own feathers as lids while it strains.
        const Rgb lid = darker(bodyC, 0.1);
        eye(cr, cx + side * rx * 0.36, ey, er, 0.0, 0.5, p.possessed, side < 0, squint, &lid);
    }
    // Painted after the eyes so that the red light lies over them.
    if (p.possessed) {
        // Glowing pupils.
        for (int side = -1; side <= 1; side += 2)
            glow(cr, cx + side * rx * 0.36, ey + er * 0.2, er * 0.9, withAlpha(hex(0xff3030), 0.55));
    }
    // Beak.
    double by = cy + ry * 0.22;
    cairo_move_to(cr, cx - r * 0.22, by - r * 0.04);
    cairo_line_to(cr, cx + r * 0.22, by - r * 0.04);
    cairo_line_to(cr, cx, by + r * 0.3);
    cairo_close_path(cr);
    inkFill(cr, p.possessed ? hex(0xa04a1a) : hex(0xffb020), lw * 0.8);
    if (p.possessed) {
        // Fangs.
        for (int side = -1; side <= 1; side += 2) {
            // The fang tips sit 0.06 r from the middle, where the beak has narrowed to about 0.04
            // r, so they show just past its edge.
            cairo_move_to(cr, cx + side * r * 0.12, by + r * 0.02);
            cairo_line_to(cr, cx + side * r * 0.06, by + r * 0.24);
            cairo_line_to(cr, cx + side * r * 0.02, by + r * 0.04);
            cairo_close_path(cr);
            inkFillFlat(cr, kWhite, lw * 0.4);
        }
    }
}

// fn gets a fresh context with its origin at the top left of the w x h area and none of cr's
// settings; whatever it paints outside that area is lost. The surface has kScale pixels per point,
// rounded up so that a fractional size is not cut short.
void withHueTurn(cairo_t* cr, double w, double h, double degrees, const std::function<void(cairo_t*)>& fn) {
    const int pw = static_cast<int>(std::ceil(w * kScale)), ph = static_cast<int>(std::ceil(h * kScale));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* c = cairo_create(s);
    cairo_scale(c, kScale, kScale);
    fn(c);
    cairo_destroy(c);
    // Cairo requires a flush before its pixels are touched directly, and the mark-dirty call after
    // the loop so that it notices the changes.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < ph; ++y) {
        // The stride counts bytes and may exceed pw * 4, so rows are found through the byte
        // pointer. ARGB32 is stored as native 32-bit words, so the shifts below hold on either
        // byte order.
        uint32_t* row = reinterpret_cast<uint32_t*>(d + y * stride);
        for (int x = 0; x < pw; ++x) {
            uint32_t v = row[x];
            uint32_t a = v >> 24;
            // Skipping empty pixels also keeps the divisions by alpha below away from zero.
            if (a == 0) continue;
            // Cairo stores colours multiplied by alpha, so they are divided back first: a red byte
            // of 64 at alpha 128 is really 0.5. Without this the edges would be read as too dark.
            double r = ((v >> 16) & 0xff) / double(a), g = ((v >> 8) & 0xff) / double(a),
                   b = (v & 0xff) / double(a);
            double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            double hh = 0, sat = mx > 0 ? (mx - mn) / mx : 0, val = mx;
            // Greys have no hue and skip this, keeping saturation 0, so ink-free whites and
            // neutral tones are not tinted by the turn.
            if (mx > mn) {
                if (mx == r)
                    hh = 60 * std::fmod((g - b) / (mx - mn), 6.0);
                else if (mx == g)
                    hh = 60 * ((b - r) / (mx - mn) + 2);
                else
                    hh = 60 * ((r - g) / (mx - mn) + 4);
            }
            // The hue found above runs from -60 to 300, so a half-circle turn passes 120 to 480.
            // This relies on hsv accepting angles beyond a full circle.
            Rgb o = hsv(hh + degrees, sat, val);
            // Multiplies alpha back in and rounds to the nearest step. The clamp to a matters
            // because a premultiplied channel may not be larger than its alpha.
            auto ch = [&](double channel) {
                return static_cast<uint32_t>(std::clamp(channel * a + 0.5, 0.0, double(a)));
            };
            row[x] = (a << 24) | (ch(o.r) << 16) | (ch(o.g) << 8) | ch(o.b);
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_save(cr);
    // Brings the surface's pixels back to points, so the picture covers the same w x h area that
    // fn drew in.
    cairo_scale(cr, 1 / kScale, 1 / kScale);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

// The round body is centred 0.6 s left of cx to leave room for the barrel. Shooting narrows the
// propeller, adds the muzzle burst, squints the eye and centres its sideways gaze.
void drawHelper(cairo_t* cr, double cx, double cy, double s, bool shooting) {
    const double lw = 0.7 * s;
    // Propeller on top, barrel on the right (bullets leave from the gun's right edge).
    const double spin = shooting ? 0.4 : 1.0;
    // The half-width is 4.2 s at rest and 2.04 s while shooting, so alternating the two pictures
    // reads as a spinning blade.
    ellipse(cr, cx, cy - 5.4 * s, 3.6 * s * spin + 0.6 * s, 0.7 * s);
    inkFillFlat(cr, hex(0xd9f6ff), lw * 0.8);
    roundedRect(cr, cx - 0.4 * s, cy - 5.4 * s, 0.8 * s, 1.6 * s, 0.3 * s);
    inkFillFlat(cr, hex(0x8a8fa8), lw * 0.6);
    // Barrel.
    double bx = cx + 3.0 * s;
    // The barrel spans cx + 2 s to cx + 4 s. The body painted next reaches cx + 3 s and overlaps
    // its lower left side, so the two look joined.
    roundedRect(cr, bx - 1.0 * s, cy - 3.8 * s, 2.0 * s, 4.4 * s, 0.8 * s);
    inkFill(cr, hex(0xff6fb5), lw);
    if (shooting) {
        star(cr, bx, cy - 5.0 * s, 1.7 * s, 0.8 * s, 6, 0.2);
        inkFillFlat(cr, hex(0xfff5a0), lw * 0.7);
    }
    // Body.
    circle(cr, cx - 0.6 * s, cy, 3.6 * s);
    inkFillRound(cr, hex(0x3fd9c4), cx - 0.6 * s, cy, 3.6 * s, lw);
    gloss(cr, cx - 1.8 * s, cy - 1.6 * s, 1.1 * s, 0.7 * s, 0.7);
    eye(cr, cx - 0.6 * s, cy - 0.2 * s, 1.5 * s, shooting ? 0.0 : 0.3, -0.5, false, true,
        shooting ? 0.3 : 0.0);
}

void drawHand(cairo_t* cr, double x, double y, double s) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // All numbers below are in hand units, and the line widths scale along with the shapes.
    cairo_scale(cr, s, s);
    roundedRect(cr, -1.6, -9, 3.2, 10, 1.6);
    inkFillFlat(cr, hex(0xffe7b5), 0.9);
    // The palm comes second, so it covers the lower end of the finger.
    roundedRect(cr, -5.5, -2.5, 11, 9, 3.5);
    inkFillFlat(cr, hex(0xffe7b5), 0.9);
    for (int k = 0; k < 2; ++k) {
        cairo_move_to(cr, -1.8 + k * 3.2, -1.5);
        cairo_line_to(cr, -1.8 + k * 3.2, 1.5);
    }
    setColor(cr, kInk);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Paints fins, body, spots and core from back to front, all relative to r, so the segment can be
// drawn at any size.
void drawSnakeSegment(cairo_t* cr, double cx, double cy, double r, bool possessed) {
    const double lw = std::max(0.6, r * 0.16);
    const Rgb body = possessed ? hex(0x1f4a4a) : hex(0x6fe8c3);
    const Rgb spot = possessed ? hex(0xff2a6a) : hex(0x2fb89a);
    // Little fins all around.
    for (int i = 0; i < 6; ++i) {
        // Six fins stand 60 degrees apart, starting at 30. Their tips reach 1.32 r: with the snake
        // frames' radius of 5 that is 6.6 points, inside the 7.5 available from the centre of a
        // 15-point canvas.
        double a = i * M_PI / 3 + M_PI / 6;
        double tx = cx + r * 1.32 * std::cos(a), ty = cy + r * 1.32 * std::sin(a);
        double nx = -std::sin(a) * r * 0.32, ny = std::cos(a) * r * 0.32;
        cairo_move_to(cr, cx + r * 0.8 * std::cos(a) + nx, cy + r * 0.8 * std::sin(a) + ny);
        cairo_line_to(cr, tx, ty);
        cairo_line_to(cr, cx + r * 0.8 * std::cos(a) - nx, cy + r * 0.8 * std::sin(a) - ny);
        cairo_close_path(cr);
        inkFill(cr, possessed ? hex(0x0e2226) : hex(0x3ac7a2), lw * 0.6);
    }
    circle(cr, cx, cy, r);
    inkFillRound(cr, body, cx, cy, r, lw);
    for (int i = 0; i < 3; ++i) {
        // Steps of 2.1 radians are about 120 degrees, which spaces the three spots almost evenly
        // around the core.
        double a = i * 2.1 + 0.6;
        circle(cr, cx + r * 0.45 * std::cos(a), cy + r * 0.45 * std::sin(a), r * 0.16);
        setColor(cr, spot);
        cairo_fill(cr);
    }
    // The glow goes under the core disc, so it shows as a ring of light around it and leaves the
    // pale centre clear.
    if (possessed) glow(cr, cx, cy, r * 0.55, withAlpha(hex(0xff2050), 0.75));
    circle(cr, cx, cy, r * 0.3);
    inkFillFlat(cr, possessed ? hex(0xffd0d8) : hex(0xe9fff6), lw * 0.6);
    gloss(cr, cx - r * 0.38, cy - r * 0.42, r * 0.3, r * 0.18, possessed ? 0.35 : 0.7);
}

}  // namespace assetgen
