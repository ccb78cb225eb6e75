// Flocks (three kinds, kind and possessed looks), the snake with its build-up
// glow, and the enemy projectiles.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"

namespace assetgen {

using namespace art;

namespace {

struct BirdFrame {
    double w, h;  // canvas in points
    double cy;    // body centre from the top
    double r;     // body radius
};

// Sizes: small 17 pt wide, healthy 24, shooter 31 (fire frames 38 so the
// spread wings fit; the game keeps the moving width for collisions).
constexpr BirdFrame kSmall{17, 14, 7.2, 4.0};
constexpr BirdFrame kHealthy{24, 20, 10.3, 6.0};
constexpr BirdFrame kShooter{31, 30, 13.0, 7.8};
constexpr BirdFrame kShooterFire{38, 40, 18.0, 7.8};

std::string flockName(const std::string& prefix, int i) {
    return prefix + std::to_string(i) + ".png";
}

void bird(FrameRegistry& r, const std::string& name, BirdKind kind, const BirdFrame& f, BirdPose pose,
          double bob) {
    frame(r, name, kSheetEnemies, f.w, f.h, [=](cairo_t* cr, double w, double h) {
        auto paint = [&](cairo_t* c) { drawBird(c, kind, w / 2, f.cy + bob, f.r, pose); };
        if (kind == BirdKind::Small) {
            // The game turns the small flock's hue by half a circle on screen,
            // so it is painted with every hue turned the other way.
            withHueTurn(cr, w, h, 180, paint);
        } else {
            paint(cr);
        }
    });
}

void flapCycle(FrameRegistry& r, const std::string& prefix, BirdKind kind, const BirdFrame& f, bool possessed,
               int frames, int cycles) {
    for (int i = 1; i <= frames; ++i) {
        double ph = 2 * M_PI * cycles * (i - 1) / frames;
        BirdPose p;
        p.flap = -std::cos(ph);
        p.squash = 1.0 + 0.04 * std::cos(ph);
        p.possessed = possessed;
        bird(r, flockName(prefix, i), kind, f, p, 0.5 * std::sin(ph));
    }
}

// The shooter's fire animation: 17 frames of wind-up (it swells, spreads its
// wings and its cannon glows), the shot on frame 18, smoke on 19 and 20.
void fireCycle(FrameRegistry& r, const std::string& prefix, bool possessed) {
    for (int i = 1; i <= 20; ++i) {
        BirdPose p;
        p.possessed = possessed;
        if (i <= 17) {
            double t = (i - 1) / 16.0;
            p.inflate = t;
            p.glowMuzzle = t;
            p.spread = t;
            p.squash = 1.0 - 0.06 * t;
            p.flap = -std::cos(i * 1.3) * (1 - t) - 0.6 * t;
        } else if (i == 18) {
            p.inflate = 0.35;
            p.flash = 1.0;
            p.squash = 1.12;
            p.spread = 0.6;
            p.flap = 0.8;
        } else {
            p.inflate = i == 19 ? 0.15 : 0.05;
            p.flash = i == 19 ? 0.35 : 0.0;
            p.smoke = i == 19 ? 0.3 : 0.8;
            p.squash = i == 19 ? 1.05 : 1.0;
            p.spread = i == 19 ? 0.3 : 0.1;
            p.flap = 0.3;
        }
        // It trembles with effort in the last frames before the shot.
        const double shake = (i >= 12 && i <= 17) ? ((i % 2) ? 0.35 : -0.35) : 0.0;
        bird(r, flockName(prefix, i), BirdKind::Shooter, kShooterFire, p, i == 18 ? -1.0 : shake);
    }
}

void projectileBody(cairo_t* cr, double cx, double cy, double r, int spikes, const Rgb& c) {
    const double lw = 0.75;
    star(cr, cx, cy, r * 1.3, r * 0.85, spikes, 0.2);
    inkFill(cr, darker(c, 0.15), lw);
    circle(cr, cx, cy, r);
    inkFillRound(cr, c, cx, cy, r, lw);
    circle(cr, cx, cy, r * 0.55);
    setColor(cr, darker(c, 0.45));
    cairo_fill(cr);
    gloss(cr, cx - r * 0.4, cy - r * 0.45, r * 0.3, r * 0.2, 0.7);
}

}  // namespace

void addEnemyArt(FrameRegistry& r) {
    flapCycle(r, "FlockSmall_Kind", BirdKind::Small, kSmall, false, 10, 1);
    flapCycle(r, "FlockSmall_Possessed", BirdKind::Small, kSmall, true, 10, 1);
    flapCycle(r, "FlockHealthy_Kind", BirdKind::Healthy, kHealthy, false, 10, 1);
    flapCycle(r, "FlockHealthy_Possessed", BirdKind::Healthy, kHealthy, true, 10, 1);
    flapCycle(r, "FlockShooter_Moving_Kind", BirdKind::Shooter, kShooter, false, 20, 2);
    flapCycle(r, "FlockShooter_Moving_Possessed", BirdKind::Shooter, kShooter, true, 20, 2);
    fireCycle(r, "FlockShooter_Fire", false);
    fireCycle(r, "FlockShooter_Fire_Possessed", true);

    // Snake parts, 15 points across.
    frame(r, "Snake.png", kSheetEnemies, 15, 15,
          [](cairo_t* cr, double w, double h) { drawSnakeSegment(cr, w / 2, h / 2, 5.0, false); });
    frame(r, "SnakePossessed.png", kSheetEnemies, 15, 15,
          [](cairo_t* cr, double w, double h) { drawSnakeSegment(cr, w / 2, h / 2, 5.0, true); });

    // The build-up overlay rests on frame 1 (nothing), then gathers sparks
    // into a core that grows hotter until it fires after frame 21.
    for (int i = 1; i <= 21; ++i) {
        frame(r, "SnakeBuildUp" + std::to_string(i) + ".png", kSheetEnemies, 20, 20,
              [i](cairo_t* cr, double w, double h) {
                  if (i == 1) return;
                  const double cx = w / 2, cy = h / 2, t = (i - 2) / 19.0;
                  Rgb hot = i >= 19 ? hex(0xffffff) : mix(hex(0xff2a3a), hex(0xffd23a), t);
                  glow(cr, cx, cy, 3.5 + 5.5 * t, withAlpha(hot, 0.35 + 0.5 * t));
                  // Sparks drawn inwards along a spiral.
                  for (int k = 0; k < 8; ++k) {
                      double a = k * M_PI / 4 + t * 2.2;
                      double rr = 7.6 - 4.8 * t;
                      double sx = cx + rr * std::cos(a), sy = cy + rr * std::sin(a);
                      glow(cr, sx, sy, 1.8, withAlpha(hex(0xff5a3a), 0.6));
                      star(cr, sx, sy, 1.4 + 0.4 * t, 0.4, 4, a);
                      setColor(cr, withAlpha(mix(hex(0xffb080), hex(0xffffff), t), 0.95));
                      cairo_fill(cr);
                  }
                  if (i >= 12) {
                      circle(cr, cx, cy, 0.8 + 2.4 * (i - 12) / 9.0);
                      setColor(cr, withAlpha(kWhite, i >= 19 ? 1.0 : 0.8));
                      cairo_fill(cr);
                  }
                  if (i == 20) {
                      circle(cr, cx, cy, 7.5);
                      setColor(cr, withAlpha(hex(0xfff6a0), 0.9));
                      cairo_set_line_width(cr, 1.2);
                      cairo_stroke(cr);
                  }
              });
    }

    // Projectiles: the body (anchored at its top), its blinking red core and the white halo behind it.
    // Slow: an eight-spiked ball; fast: a smaller four-spiked one.
    struct Kind {
        const char* name;
        double body, bodyRadius, core, coreRadius, halo;
        int spikes;
        Rgb color;
    };
    const Rgb red = hex(0xc60813);
    const Kind kinds[] = {{"ProjectileSlow", 12, 4.0, 6, 2.9, 15, 8, mix(red, hex(0x6a0a30), 0.3)},
                          {"ProjectileFast", 10, 3.2, 5, 2.4, 13, 4, red}};
    for (const Kind& k : kinds) {
        const std::string n = k.name;
        frame(r, n + ".png", kSheetEnemies, k.body, k.body, [k](cairo_t* cr, double w, double h) {
            projectileBody(cr, w / 2, h / 2, k.bodyRadius, k.spikes, k.color);
        });
        frame(r, n + "_Red.png", kSheetEnemies, k.core, k.core, [k](cairo_t* cr, double w, double h) {
            glow(cr, w / 2, h / 2, k.coreRadius, hex(0xff4030));
            circle(cr, w / 2, h / 2, k.coreRadius * 0.38);
            setColor(cr, hex(0xffe8b0));
            cairo_fill(cr);
        });
        frame(r, n + "_White.png", kSheetEnemies, k.halo, k.halo,
              [k](cairo_t* cr, double w, double h) { glow(cr, w / 2, h / 2, k.halo / 2 - 0.3, kWhite); });
    }
}

}  // namespace assetgen
