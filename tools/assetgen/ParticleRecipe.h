#pragma once
// One emitter in the Particle Designer plist format: the keys the engine's
// particle reader knows, with the defaults of a plain gravity emitter.
#include <string>
#include <vector>

namespace assetgen {

struct ParticleColor {
    double r = 1, g = 1, b = 1, a = 1;
};

struct ParticleRecipe {
    std::string file;     // "Particles/Poff.plist"
    std::string texture;  // a file the engine can load ("Particles/ParticleSoft.png")
    int maxParticles = 20;
    double duration = 0.1;  // seconds; -1 emits for ever
    double lifespan = 0.5, lifespanVariance = 0.0;
    double angle = 90, angleVariance = 180;
    double speed = 40, speedVariance = 10;
    double gravityX = 0, gravityY = 0;
    int emitterType = 0;  // 0 gravity, 1 radius
    double sourceVarX = 0, sourceVarY = 0;
    double startSize = 6, startSizeVariance = 2;
    double finishSize = 1, finishSizeVariance = 0;
    ParticleColor startColor, startColorVariance{0, 0, 0, 0};
    ParticleColor finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
    double rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    double maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
    int blendSource = 770;       // GL_SRC_ALPHA
    int blendDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA
    // The texels of the texture a filtered sample can see, from its
    // top-left; the game draws only that part of each particle. Width 0:
    // all of it.
    int visibleX = 0, visibleY = 0, visibleW = 0, visibleH = 0;
    // Texels along each edge that the game leaves off every corner of that
    // box, cut at 45 degrees (0: none).
    int visibleCut = 0;

    std::string toPlist() const;
};

}  // namespace assetgen
