// One-shot effects: the blast's hit area, the bursting gum bubble, the enemy
// splat and the star ring.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"

namespace assetgen {

using namespace art;

namespace {

// The blast is 84 points across (half the screen); the bubble frames match it.
constexpr double kBlast = 84;
constexpr double kBubble = 88;

// The path is built under the rotated, flattened transform, but that is undone before inking, so
// the outline is not flattened with the shape. The gloss is also placed without the rotation and
// stays at the upper left whatever the angle.
void gumShred(cairo_t* cr, double x, double y, double size, double angle, double alpha, uint32_t seed) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_scale(cr, 1.0, 0.7);
    blob(cr, 0, 0, size, 3, 0.22, seed * 1.7);
    cairo_restore(cr);
    inkFill(cr, withAlpha(hex(0xff5fb0), alpha), 0.9);
    gloss(cr, x - size * 0.3, y - size * 0.25, size * 0.3, size * 0.15, 0.6 * alpha);
}

// Frames 1 to 4 swell the bubble; 5 to 12 burst it, with t running from 0 to 1 over those eight
// frames.
void bubbleFrame(cairo_t* cr, double w, double h, int i) {
    const double cx = w / 2, cy = h / 2;
    if (i <= 4) {
        // Frames count from 1, so entry 0 is only padding.
        static const double radius[] = {0, 17, 25, 32, 37};
        double rr = radius[i];
        // Odd frames are wide and even ones tall, which makes the bubble wobble: frame 3, radius
        // 32, is about 33.3 by 30.7.
        double wob = (i % 2 ? 1 : -1) * 0.04;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, 1 + wob, 1 - wob);
        circle(cr, 0, 0, rr);
        cairo_restore(cr);
        const double a = i == 4 ? 0.55 : 0.75;
        radialFill(cr, cx - rr * 0.35, cy - rr * 0.35, rr * 0.1, cx, cy, rr,
                   {{0, hex(0xffd9f2, a)}, {0.75, hex(0xff73bf, a)}, {1, hex(0xf2479a, 0.95)}},
                   i == 4 ? 1.0 : 1.5);
        gloss(cr, cx - rr * 0.4, cy - rr * 0.42, rr * 0.28, rr * 0.17, 0.9);
        gloss(cr, cx + rr * 0.45, cy + rr * 0.4, rr * 0.09, rr * 0.06, 0.7);
        return;
    }
    // Burst: a flash on the first frame, then shreds of gum flying out and fading.
    const double t = (i - 5) / 7.0;
    if (i <= 6) {
        star(cr, cx, cy, i == 5 ? 40 : 34, i == 5 ? 24 : 18, 12, 0.1);
        inkFillFlat(cr, withAlpha(hex(0xfff6c0), i == 5 ? 1.0 : 0.6), i == 5 ? 1.2 : 0);
        glow(cr, cx, cy, 26, withAlpha(kWhite, i == 5 ? 1.0 : 0.5));
    }
    // The ring's alpha factor reaches zero at t = 0.625, so it has to stop before frame 10. On
    // frame 8 the alpha is still about 0.22.
    if (i <= 8) {
        circle(cr, cx, cy, 30 + 10 * t);
        setColor(cr, withAlpha(hex(0xff8fcf), 0.7 * (1 - t * 1.6)));
        cairo_set_line_width(cr, 3.0 * (1 - t));
        cairo_stroke(cr);
    }
    for (int k = 0; k < 12; ++k) {
        double a = k * 2 * M_PI / 12 + (k % 3) * 0.15;
        // The square root throws the shreds out fast and then slows them: of the 11 points of
        // travel, about 4.2 fall in the first step and 0.8 in the last.
        double dist = 24 + 11 * std::sqrt(t) + (k % 2) * 2;
        double size = (k % 2 ? 5.0 : 6.4) * (1 - 0.55 * t);
        // The seed depends on k alone, so each shred keeps its shape from frame to frame. Alpha
        // ends at 0.25, not zero.
        gumShred(cr, cx + dist * std::cos(a), cy + dist * std::sin(a), size, a, 1 - 0.75 * t, 11 + k);
    }
    // Droplets shrink and fade to nothing exactly on frame 12.
    for (int k = 0; k < 10; ++k) {
        double a = k * 2 * M_PI / 10 + 0.3;
        double dist = 15 + 20 * t;
        circle(cr, cx + dist * std::cos(a), cy + dist * std::sin(a), 1.6 * (1 - t));
        setColor(cr, withAlpha(hex(0xffb3dc), 1 - t));
        cairo_fill(cr);
    }
}

// Frame 1 is a small white flash, 2 to 4 a growing, turning fireball, and 5 to 14 the smoke, with
// t going from 0 to 1.
void splatFrame(cairo_t* cr, double w, double h, int i) {
    const double cx = w / 2, cy = h / 2;
    if (i == 1) {
        star(cr, cx, cy, 8, 3, 8, 0.2);
        inkFillFlat(cr, hex(0xffffff), 0.8);
        return;
    }
    if (i <= 4) {
        // The radius goes from 13.2 on frame 2 to 18.4 on frame 4, just inside the 20-point half
        // width of the canvas.
        double rr = 8 + i * 2.6;
        star(cr, cx, cy, rr, rr * 0.6, 10, i * 0.25);
        inkFillFlat(cr, i == 2 ? hex(0xfff06a) : hex(0xffb02a), 1.1);
        star(cr, cx, cy, rr * 0.6, rr * 0.35, 10, i * 0.25 + 0.3);
        setColor(cr, hex(0xfffbe0));
        cairo_fill(cr);
        return;
    }
    // Puffs of smoke grow and fade; sparks fly.
    const double t = (i - 5) / 9.0;
    // The ring of puffs widens from 6 to 13 points while each puff shrinks to 55 percent of its
    // radius.
    for (int k = 0; k < 7; ++k) {
        double a = k * 2 * M_PI / 7 + 0.4;
        double dist = 6 + 7 * t;
        double rr = (4.6 + (k % 2) * 1.2) * (1 - 0.45 * t);
        circle(cr, cx + dist * std::cos(a), cy + dist * std::sin(a), rr);
        inkFillFlat(cr, withAlpha(mix(hex(0xffffff), hex(0xd8cce0), t), 1 - 0.85 * t), 0.8 * (1 - t));
    }
    // The ember's alpha, 1 - 2t, would turn negative past the halfway point, so it is drawn on
    // frames 5 to 9 only.
    if (t < 0.5) {
        circle(cr, cx, cy, 6 * (1 - t));
        setColor(cr, withAlpha(hex(0xffd040), 1 - 2 * t));
        cairo_fill(cr);
    }
    for (int k = 0; k < 6; ++k) {
        double a = k * M_PI / 3 + 0.1;
        double dist = 12 + 6 * t;
        star(cr, cx + dist * std::cos(a), cy + dist * std::sin(a), 2.0 * (1 - t) + 0.3, 0.8 * (1 - t) + 0.1,
             4, a);
        setColor(cr, withAlpha(hex(0xfff06a), 1 - t));
        cairo_fill(cr);
    }
}

}  // namespace

void addEffectArt(FrameRegistry& r) {
    frame(r, "collisionSprite.png", kSheetEffects, kBlast, kBlast, [](cairo_t* cr, double w, double h) {
        // Opacity falls gently to 0.85 at 80 percent of the radius, then drops to zero at the rim,
        // so the disc has a soft edge.
        const double cx = w / 2, cy = h / 2, rr = w / 2 - 0.8;
        circle(cr, cx, cy, rr);
        radialFill(cr, cx, cy, 0, cx, cy, rr,
                   {{0, kWhite}, {0.8, withAlpha(kWhite, 0.85)}, {1, withAlpha(kWhite, 0)}}, 0);
    });
    // The last frame number is tied to the divisor in bubbleFrame: (12 - 5) / 7 = 1. A different
    // count needs a new divisor, or the burst ends early or overshoots.
    for (int i = 1; i <= 12; ++i)
        frame(r, "GumBubble_Explosion" + std::to_string(i) + ".png", kSheetEffects, kBubble, kBubble,
              [i](cairo_t* cr, double w, double h) { bubbleFrame(cr, w, h, i); });
    // Likewise tied to splatFrame, where (14 - 5) / 9 = 1.
    for (int i = 1; i <= 14; ++i)
        frame(r, "Explosion_V01_" + std::to_string(i) + ".png", kSheetEffects, 40, 40,
              [i](cairo_t* cr, double w, double h) { splatFrame(cr, w, h, i); });
    frame(r, "StarRing.png", kSheetEffects, 50, 50, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2;
        circle(cr, cx, cy, 19);
        setColor(cr, withAlpha(hex(0xfff6a0), 0.8));
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        // Large yellow and small white stars alternate every 45 degrees. The large ones reach 19 +
        // 4.8 = 23.8 points, leaving 1.2 for the outline within the 25-point half width.
        for (int k = 0; k < 8; ++k) {
            double a = k * M_PI / 4;
            star(cr, cx + 19 * std::cos(a), cy + 19 * std::sin(a), k % 2 ? 3.6 : 4.8, k % 2 ? 1.6 : 2.1, 5,
                 a);
            inkFillFlat(cr, k % 2 ? hex(0xffffff) : hex(0xffe030), 0.8);
        }
    });
}

}  // namespace assetgen
