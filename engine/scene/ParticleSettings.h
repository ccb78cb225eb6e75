#pragma once
// What a particle file says about its emitter (Particle Designer keys), apart
// from the texture. Plain values, so settings read once copy at a stroke.
#include "engine/base/Types.h"

namespace eng {

struct ParticleSettings {
    static constexpr float kDurationInfinity = -1.f;

    float duration_ = kDurationInfinity;
    float emissionRate_ = 0.f;
    int totalParticles_ = 0;
    float life_ = 0.f, lifeVar_ = 0.f;
    float angle_ = 0.f, angleVar_ = 0.f;
    float speed_ = 0.f, speedVar_ = 0.f;
    float startSize_ = 0.f, startSizeVar_ = 0.f, endSize_ = 0.f, endSizeVar_ = 0.f;
    float startSpin_ = 0.f, startSpinVar_ = 0.f, endSpin_ = 0.f, endSpinVar_ = 0.f;
    Color4F startColor_, startColorVar_{0, 0, 0, 0}, endColor_, endColorVar_{0, 0, 0, 0};
    Vec2 gravity_, posVar_, sourcePosition_;
    float radialAccel_ = 0.f, radialAccelVar_ = 0.f, tangentialAccel_ = 0.f, tangentialAccelVar_ = 0.f;
    float startRadius_ = 0.f, startRadiusVar_ = 0.f, endRadius_ = 0.f, endRadiusVar_ = 0.f;
    float rotatePerSecond_ = 0.f, rotatePerSecondVar_ = 0.f;
    BlendFactors blend_;
};

}  // namespace eng
