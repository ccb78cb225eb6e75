// The seventeen particle effects, one row each.
#include <cmath>

#include "Art.h"
#include "Catalog.h"

namespace assetgen {

namespace {

struct Row {
    const char* name;
    const char* texture;
    int count;        // particles per burst, or the most alive at once for a stream
    double duration;  // -1 streams until stopped
    double life, lifeVar;
    double angle, angleVar, speed, speedVar;
    double gravityY, spreadX, spreadY;
    double size, sizeVar, endSize;
    uint32_t startRgb;
    double startA;
    uint32_t endRgb;
    double endA;
    double spin;  // end rotation, degrees
    bool additive;
};

// Life and duration follow what the game makes of them: one-shot effects are
// removed after their particles' lifespan (so puffs are short), the blast
// lives for its poff's lifespan plus a third of a second, continuous emitters
// stream until stopped. The game overwrites the hero dust's size, the tails'
// life and angle, and the colours of the confetti and the pick-up sparkle.
// clang-format off
const Row kRows[] = {
    // name                   texture    count  dur    life  var   angle var  speed var  grav  sprX sprY size var end  start     a    end       a    spin add
    {"HeroDust",              "Puff",     24,  -1,    0.45, 0.1,  270,  50,  14,   6,    0,    3,   0,   5,  1.5, 1.5, 0xf3e6c4, .85, 0xf3e6c4, 0,   0,   false},
    {"Projectile_Slow_Tail",  "Soft",     40,  -1,    0.45, 0,    0,    8,   30,   8,    0,    0,   0,   6,  1,   1,   0xff5a3a, .9,  0xffd23a, 0,   0,   true},
    {"Projectile_Fast_Tail",  "Soft",     30,  -1,    0.25, 0,    0,    8,   50,   8,    0,    0,   0,   4.5,1,   1,   0xff5a3a, .9,  0xffd23a, 0,   0,   true},
    {"BossBlobs",             "Puff",     30,  -1,    1.3,  0.3,  270,  80,  38,   12,   -20,  30,  12,  12, 4,   4,   0xc04ae8, .9,  0x6a1a9a, 0,   0,   false},
    {"Sparkles",              "Star",     6,   -1,    0.7,  0.2,  90,   180, 6,    3,    0,    5,   5,   4.5,1.5, 0,   0xfffbe0, 1,   0xffe07a, 0,   90,  true},
    {"BossBombed",            "Puff",     22,  0.1,   0.7,  0,    90,   180, 120,  45,   -160, 20,  10,  9,  3,   2,   0xb06af0, 1,   0x5a2a8a, 0,   360, false},
    {"BossHit",               "Star",     12,  0.08,  0.4,  0,    90,   180, 90,   30,   0,    0,   0,   7,  2,   1,   0xfff6a0, 1,   0xff5a3a, 0,   0,   true},
    {"Confetti",              "Confetti", 40,  0.15,  2.0,  0,    90,   70,  110,  40,   -110, 6,   0,   5,  1.5, 4,   0xffffff, 1,   0xffffff, .3,  540, false},
    {"GumPickup",             "Soft",     14,  0.06,  0.5,  0,    90,   180, 60,   20,   0,    0,   0,   6,  2,   1,   0xff6fb5, 1,   0xffb3dc, 0,   0,   false},
    {"PickupSparkle",         "Star",     10,  0.06,  0.6,  0,    90,   180, 40,   15,   0,    0,   0,   6,  2,   0.5, 0xffffff, 1,   0xffffff, 0,   180, true},
    {"Poff",                  "Puff",     12,  0.06,  0.5,  0,    90,   180, 45,   20,   0,    0,   0,   10, 3,   3,   0xffffff, .95, 0xe8e0f0, 0,   0,   false},
    {"PoffSmall",             "Puff",     8,   0.05,  0.35, 0,    90,   180, 30,   10,   0,    0,   0,   6,  2,   2,   0xffffff, .9,  0xe8e0f0, 0,   0,   false},
    {"ShootPoff",             "Puff",     10,  0.08,  0.4,  0,    270,  60,  50,   20,   0,    0,   0,   7,  2,   2,   0xffe0f0, .95, 0xffffff, 0,   0,   false},
    {"SnakeHit",              "Soft",     12,  0.06,  0.45, 0,    90,   180, 55,   20,   0,    0,   0,   5,  2,   1,   0x6fe8c3, 1,   0xffffff, 0,   0,   false},
    {"BlowExplosion_Poff",    "Puff",     24,  0.06,  0.6,  0,    90,   180, 140,  30,   0,    0,   0,   22, 6,   8,   0xffffff, .95, 0xffe0f0, 0,   0,   false},
    {"BlowExplosion_Flame",   "Soft",     36,  0.15,  0.45, 0,    90,   180, 160,  40,   0,    0,   0,   20, 6,   4,   0xfff06a, 1,   0xff4a2a, 0,   0,   true},
    {"BlowExplosion_Smoke",   "Puff",     30,  0.2,   0.9,  0.15, 90,   180, 90,   30,   0,    0,   0,   16, 5,   26,  0xf0d8ea, .8,  0xc8b8d0, 0,   0,   false},
};
// clang-format on

ParticleColor color(uint32_t rgb, double a) {
    art::Rgb c = art::hex(rgb);
    return {c.r, c.g, c.b, a};
}

}  // namespace

std::vector<ParticleRecipe> particleEffects() {
    std::vector<ParticleRecipe> all;
    for (const Row& r : kRows) {
        ParticleRecipe p;
        p.file = std::string("Particles/") + r.name + ".plist";
        p.texture = std::string("Particles/Particle") + r.texture + ".png";
        p.duration = r.duration;
        p.lifespan = r.life;
        p.lifespanVariance = r.lifeVar;
        // The engine emits total / life particles a second, so a burst of
        // `count` within its duration needs this many in total.
        p.maxParticles =
            r.duration < 0 ? r.count : static_cast<int>(std::ceil(r.count * r.life / r.duration));
        p.angle = r.angle;
        p.angleVariance = r.angleVar;
        p.speed = r.speed;
        p.speedVariance = r.speedVar;
        p.gravityY = r.gravityY;
        p.sourceVarX = r.spreadX;
        p.sourceVarY = r.spreadY;
        p.startSize = r.size;
        p.startSizeVariance = r.sizeVar;
        p.finishSize = r.endSize;
        p.startColor = color(r.startRgb, r.startA);
        p.finishColor = color(r.endRgb, r.endA);
        p.rotationEnd = r.spin;
        p.rotationEndVariance = r.spin / 2;
        if (r.additive) p.blendDestination = 1;  // GL_ONE: glows add up
        all.push_back(p);
    }
    return all;
}

}  // namespace assetgen
