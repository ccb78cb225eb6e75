// The hero and everything that travels with it: its frame sets, glows, shadow,
// bullets, the extra gun and the gum bomb's bubble and aim.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"
#include "Props.h"

namespace assetgen {

using namespace art;

namespace {

// The hero sprite is 20 x 28 points (about 0.12 of the screen width); hands
// raised for a shot sit a quarter of the width from the centre, where the
// bullets leave.
constexpr double kHeroW = 20, kHeroH = 28;
// Drawing origin of the hero in its frame. With y growing downwards this leaves 17.2 points above
// the origin and 10.8 below, which gives raised hands more room than the feet.
constexpr double kBodyY = 17.2;

// Every pose in this size gets the same frame and origin, so one picture can replace another
// without the body jumping. The pose is captured by value, so later changes to the caller's copy
// do not reach the drawing.
void hero(FrameRegistry& r, const std::string& name, HeroPose p) {
    frame(r, name, kSheetPlayer, kHeroW, kHeroH,
          [p](cairo_t* cr, double w, double) { drawHero(cr, w / 2, kBodyY, 1.0, p); });
}

// One phase of the breathing loop. The index goes straight into a four-entry table, so i must be 0
// to 3.
HeroPose idle(int i) {
    static const double squash[] = {1.0, 0.975, 0.955, 0.975};
    HeroPose p;
    p.squash = squash[i];
    // A quarter turn per frame gives a sway of 0, 1, 0, -1 up to rounding, so the last frame leads
    // smoothly back into the first.
    p.quillSway = std::sin(i * M_PI / 2);
    // The hands sink as the body flattens: at squash 0.955 they sit at 4.5 + 0.045 * 12 = 5.04
    // instead of 4.5.
    p.leftHandY = p.rightHandY = 4.5 + (1 - squash[i]) * 12;
    if (i == 3) p.eyes = EyeLook::Blink;
    return p;
}

// Paints back to front: optional rays, a wide outer glow, then a smaller inner one. The frame is
// 30 points square, so rayLen has to stay below 15 or the tips would be cut off; with 0 rays it is
// not used at all.
void glowFrame(FrameRegistry& r, const std::string& name, Rgb inner, Rgb outer, int rays, double rayLen) {
    frame(r, name, kSheetPlayer, 30, 30, [=](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2;
        if (rays > 0) {
            // Each ray is a thin wedge 0.24 radians wide. Twelve rays stand about 0.52 apart and
            // sixteen about 0.39, so gaps remain between them; a much higher count would close
            // them.
            for (int i = 0; i < rays; ++i) {
                double a = i * 2 * M_PI / rays;
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + rayLen * std::cos(a - 0.12), cy + rayLen * std::sin(a - 0.12));
                cairo_line_to(cr, cx + rayLen * std::cos(a + 0.12), cy + rayLen * std::sin(a + 0.12));
                cairo_close_path(cr);
            }
            // One gradient serves all wedges, which were gathered into a single path and are
            // filled together. It reaches zero alpha exactly at the ray tips, so they fade out
            // without a hard end.
            cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, rayLen);
            cairo_pattern_add_color_stop_rgba(p, 0, outer.r, outer.g, outer.b, 0.7);
            cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, 0);
            cairo_set_source(cr, p);
            cairo_fill(cr);
            // The context holds its own reference to the pattern from cairo_set_source; this gives
            // up the one made at creation, which would otherwise leak.
            cairo_pattern_destroy(p);
        }
        glow(cr, cx, cy, 14.5, withAlpha(outer, 0.75));
        glow(cr, cx, cy, 8, withAlpha(inner, 0.9));
    });
}

}  // namespace

// File names count from 1. Most loops here count from 0 and add 1 in the name, while the death
// loop already runs from 1 to 8.
void addHeroArt(FrameRegistry& r) {
    for (int i = 0; i < 4; ++i) hero(r, "Hero_Idle" + std::to_string(i + 1) + ".png", idle(i));

    for (int i = 0; i < 2; ++i) {
        // The second frame is the same shot dying down: a lower value for the pose, a flatter body
        // and the left hand 0.6 lower.
        HeroPose p = shootingPose(i == 0 ? 1.0 : 0.45);
        p.squash = i == 0 ? 1.02 : 0.98;
        p.leftHandY += i * 0.6;
        hero(r, "Hero_Shooting" + std::to_string(i + 1) + ".png", p);
    }
    for (int i = 0; i < 2; ++i) {
        // Both hands up, holding on to the gum bomb that swells above the head.
        HeroPose p;
        p.squash = i == 0 ? 0.95 : 1.0;
        p.leftHandX = -2.6;
        p.rightHandX = 2.6;
        // The two frames differ by half a point in the hands, along with squash and sway, which
        // makes the hero tremble while they alternate.
        p.leftHandY = p.rightHandY = -8.6 + i * 0.5;
        p.eyes = EyeLook::Squint;
        p.mouth = Mouth::Grit;
        p.quillSway = i == 0 ? -1 : 1;
        hero(r, "Hero_Charging" + std::to_string(i + 1) + ".png", p);
    }
    for (int i = 0; i < 2; ++i) {
        HeroPose p;
        // Only the left hand is posed; the right one keeps the defaults of HeroPose. The hand is
        // at -3.5 in the first frame and drops to 1.8 in the second.
        p.leftHandX = i == 0 ? -6.6 : -7.0;
        p.leftHandY = i == 0 ? -3.5 : 1.8;
        p.leftGun = true;
        p.lookY = -0.3;
        hero(r, "Hero_HandDown" + std::to_string(i + 1) + ".png", p);
    }
    for (int i = 0; i < 2; ++i) {
        HeroPose p;
        p.squash = i == 0 ? 1.02 : 0.98;
        p.leftHandX = -6.4;
        p.rightHandX = 6.4;
        // The hands work in opposite phase: the one with the full flash is at -8.7, the other at
        // -8.1 with flash 0.45, and the second frame swaps them. Change heights and flashes
        // together.
        p.leftHandY = -8.7 + (i == 0 ? 0 : 0.6);
        p.rightHandY = -8.7 + (i == 0 ? 0.6 : 0);
        p.leftGun = p.rightGun = true;
        p.leftFlash = i == 0 ? 1.0 : 0.45;
        p.rightFlash = i == 0 ? 0.45 : 1.0;
        p.lookY = -0.9;
        p.eyes = EyeLook::Wide;
        p.mouth = Mouth::Open;
        hero(r, "Hero_ShootingTwoHands" + std::to_string(i + 1) + ".png", p);
    }
    for (int i = 0; i < 2; ++i) {
        HeroPose p;
        p.leftHandX = i == 0 ? -6.6 : -7.0;
        // Mirrors the left hand, whose positions equal those of the Hero_HandDown frames, so both
        // sets lower that hand alike.
        p.rightHandX = -p.leftHandX;
        p.leftHandY = p.rightHandY = i == 0 ? -3.5 : 1.8;
        p.leftGun = p.rightGun = true;
        hero(r, "Hero_TwoHandsDown" + std::to_string(i + 1) + ".png", p);
    }

    // Death: hit, knocked over, dizzy (held), then the hero's little ghost floats up.
    for (int i = 1; i <= 8; ++i) {
        // Larger than the other hero frames, since the body tips over on its side and the stars
        // and ghost need space around it.
        frame(r, "Hero_Death" + std::to_string(i) + ".png", kSheetPlayer, 34, 38,
              [i](cairo_t* cr, double w, double h) {
                  const double cx = w / 2, cy = h * 0.6;
                  // Radians, looked up by the frame number itself: frame 2 rocks back to -0.25,
                  // and from frame 5 on the hero lies at 1.57, a quarter turn.
                  static const double tilt[] = {0, 0.15, -0.25, 0.7, 1.35, 1.57, 1.57, 1.57, 1.57};
                  HeroPose p;
                  p.leftHandX = -7.5;
                  p.rightHandX = 7.5;
                  p.leftHandY = p.rightHandY = -1;
                  p.eyes = i == 1 ? EyeLook::Wide : (i <= 4 ? EyeLook::Crossed : EyeLook::Swirl);
                  p.mouth = i == 1 ? Mouth::Oh : Mouth::Wobbly;
                  p.whiteness = i == 1 ? 0.55 : 0.0;
                  p.squash = i == 2 ? 0.78 : 1.0;
                  if (i >= 7) p.alpha = i == 7 ? 0.75 : 0.55;
                  cairo_save(cr);
                  // Cairo applies these to the points in reverse, so the hero is scaled and turned
                  // about its own origin before it is moved into place. The body sinks 1.2 per
                  // frame up to 4.8 in frame 4, then rests at 6.
                  cairo_translate(cr, cx, cy + (i >= 5 ? 6.0 : i * 1.2));
                  cairo_rotate(cr, tilt[i]);
                  cairo_scale(cr, 0.92, 0.92);
                  drawHero(cr, 0, 0, 1.0, p);
                  cairo_restore(cr);
                  if (i >= 3 && i <= 6) {
                      // Dizzy stars circling the head.
                      for (int k = 0; k < 3; ++k) {
                          // Steps of 2.1 are close to a third of a turn, which spreads the three
                          // stars evenly; 0.9 per frame moves them round. The orbit is 8 wide and
                          // 2.5 high, so it looks tilted.
                          double a = k * 2.1 + i * 0.9;
                          double sx = cx - 2 + 8 * std::cos(a),
                                 sy = (i >= 5 ? h * 0.48 : h * 0.3) + 2.5 * std::sin(a);
                          star(cr, sx, sy, 2.4, 1.0, 5, a);
                          inkFillFlat(cr, hex(0xfff04a), 0.5);
                      }
                  }
                  if (i >= 6) {
                      // The ghost: a white drop with a halo, rising with every frame.
                      double gy = h * (0.44 - 0.07 * (i - 6));
                      double ga = i == 6 ? 0.55 : 0.85;
                      cairo_move_to(cr, cx - 5, gy + 6);
                      cairo_curve_to(cr, cx - 6, gy - 2, cx - 4, gy - 7, cx, gy - 7);
                      cairo_curve_to(cr, cx + 4, gy - 7, cx + 6, gy - 2, cx + 5, gy + 6);
                      cairo_line_to(cr, cx + 3, gy + 4.5);
                      cairo_line_to(cr, cx + 1.5, gy + 6.5);
                      cairo_line_to(cr, cx, gy + 4.5);
                      cairo_line_to(cr, cx - 1.5, gy + 6.5);
                      cairo_line_to(cr, cx - 3, gy + 4.5);
                      cairo_close_path(cr);
                      inkFillFlat(cr, withAlpha(hex(0xf4f0ff), ga), 0.7);
                      for (int s = -1; s <= 1; s += 2) {
                          ellipse(cr, cx + s * 1.8, gy - 2, 0.7, 1.0);
                          setColor(cr, withAlpha(kInk, ga));
                          cairo_fill(cr);
                      }
                      ellipse(cr, cx, gy - 9.2, 3.6, 1.1);
                      setColor(cr, withAlpha(hex(0xffd23a), ga));
                      cairo_set_line_width(cr, 0.9);
                      cairo_stroke(cr);
                  }
              });
    }

    // With no rays the wedge code is skipped, and with it a gradient of radius 0.
    glowFrame(r, "HeroGlow.png", hex(0xfffbd0), hex(0xffd84a), 0, 0);
    glowFrame(r, "HeroGlowShoot.png", hex(0xffe0f0), hex(0xff6fb5), 12, 14.5);
    glowFrame(r, "HeroGlowTwoHands.png", hex(0xffffff), hex(0xd94dff), 16, 14.8);

    // Soft ground shadow; the game scales it per object and draws it at opacity 100.
    frame(r, "Shadow.png", kSheetPlayer, 32, 11, [](cairo_t* cr, double w, double h) {
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2);
        // Squeezes a unit circle into an ellipse of 15.6 by 5.1, so the round gradient follows the
        // oval shape; the 0.4 keeps it off the frame's edge.
        cairo_scale(cr, w / 2 - 0.4, h / 2 - 0.4);
        const Rgb dark = hex(0x140a1f);
        circle(cr, 0, 0, 1);
        radialFill(cr, 0, 0, 0, 0, 0, 1,
                   {{0, withAlpha(dark, 0.85)}, {0.55, withAlpha(dark, 0.6)}, {1, withAlpha(dark, 0)}}, 0);
        cairo_restore(cr);
    });

    // A gum ball; it is fired at a quarter of its size and grows with the fire power.
    frame(r, "Bullet.png", kSheetPlayer, 9, 9, [](cairo_t* cr, double w, double h) {
        glow(cr, w / 2, h / 2, 4.3, withAlpha(hex(0xffb3dc), 0.6));
        drawGumBall(cr, w / 2, h / 2, 3.3, hex(0xff5fb0), 0.8);
    });

    // Both helper frames share size and origin and differ only in the last argument, so switching
    // between them does not shift the figure.
    frame(r, "Helper_Idle.png", kSheetPlayer, 12, 13,
          [](cairo_t* cr, double w, double h) { drawHelper(cr, w / 2 - 0.6, h / 2 + 1.6, 1.0, false); });
    frame(r, "Helper_Shoot.png", kSheetPlayer, 12, 13,
          [](cairo_t* cr, double w, double h) { drawHelper(cr, w / 2 - 0.6, h / 2 + 1.6, 1.0, true); });

    // The gum bubble that swells over the hero's head (anchored at its bottom centre).
    frame(r, "Bubble.png", kSheetPlayer, 26, 27, [](cairo_t* cr, double w, double h) {
        // The centre lies above the middle to leave room for the knot: the bubble spans 1.1 to
        // 24.3 of the 27 points.
        const double cx = w / 2, cy = h / 2 - 0.8, rr = 11.6;
        circle(cr, cx, cy, rr);
        radialFill(cr, cx - 4, cy - 4, 1, cx, cy, rr,
                   {{0, hex(0xffcceb, 0.75)}, {0.7, hex(0xff73bf, 0.7)}, {1, hex(0xf24d9e, 0.95)}}, 1.0);
        // Knot at the bottom where it is blown.
        cairo_move_to(cr, cx - 2, cy + rr - 0.5);
        cairo_line_to(cr, cx + 2, cy + rr - 0.5);
        cairo_line_to(cr, cx + 1.2, h - 1);
        cairo_line_to(cr, cx - 1.2, h - 1);
        cairo_close_path(cr);
        inkFill(cr, hex(0xff5fb0), 0.8);
        gloss(cr, cx - 4.5, cy - 5, 3.2, 2.0, 0.9);
        gloss(cr, cx + 5, cy + 4, 1.2, 0.8, 0.6);
    });

    frame(r, "CrossAim.png", kSheetPlayer, 18, 18, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2;
        // The same lines twice: a 2.4 wide ink pass, then a 1.2 wide red one that leaves a rim of
        // 0.6 on each side. Round caps carry the ink to 7.8 + 1.2 = 9, just the frame's half
        // width, so longer arms would be cut.
        for (int pass = 0; pass < 2; ++pass) {
            setColor(cr, pass == 0 ? kInk : hex(0xff3b5c));
            cairo_set_line_width(cr, pass == 0 ? 2.4 : 1.2);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            circle(cr, cx, cy, 6.0);
            cairo_stroke(cr);
            for (int k = 0; k < 4; ++k) {
                double a = k * M_PI / 2;
                cairo_move_to(cr, cx + 3.6 * std::cos(a), cy + 3.6 * std::sin(a));
                cairo_line_to(cr, cx + 7.8 * std::cos(a), cy + 7.8 * std::sin(a));
            }
            cairo_stroke(cr);
        }
        circle(cr, cx, cy, 1.1);
        inkFillFlat(cr, hex(0xffffff), 0.5);
    });
}

}  // namespace assetgen
