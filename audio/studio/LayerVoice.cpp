#include "audio/studio/LayerVoice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace studio {

namespace {

constexpr float kInvRate = 1.0f / static_cast<float>(kSampleRate);
constexpr float kTwoPi = 6.28318530718f;

inline float shapeDown(float x, int curve) {  // 1 at x=0 .. 0 at x=1
    const float y = 1.0f - x;
    switch (curve) {
        case 1:
            return y;
        case 2:
            return y * y;
        case 3:
            return y * y * y;
        default:
            return (y * y) * (y * y);
    }
}

inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

inline float fastSin(float phase) {  // phase in [0, 1)
    float x = phase * 2.0f - 1.0f;   // [-1, 1) -> -sin(pi x) after the sign flip below
    float y = 4.0f * x * (1.0f - std::fabs(x));
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

}  // namespace

float LayerVoice::envelopeAt(const Envelope& env, float t, float length, float attackFrom) {
    if (t < 0.0f) return 0.0f;
    auto sustainPhase = [&](float tt) {
        if (tt < env.attack) return attackFrom + (1.0f - attackFrom) * (tt / env.attack);
        tt -= env.attack;
        if (tt < env.hold) return 1.0f;
        tt -= env.hold;
        if (tt < env.decay) return env.sustain + (1.0f - env.sustain) * shapeDown(tt / env.decay, env.curve);
        return env.sustain;
    };
    if (length < 0.0f || t < length) return sustainPhase(t);
    const float x = (t - length) / env.release;
    if (x >= 1.0f) return 0.0f;
    return sustainPhase(length) * shapeDown(x, env.curve);
}

void LayerVoice::trigger(const LayerRecipe& recipe, float baseFreq, float length, float velocity,
                         uint32_t seed, float glideFromSemis, float glideTime, bool randomPhase) {
    // Restarting a sounding layer starts its attack from where it is, so
    // rapid retriggers (loops, fast notes) do not click.
    attackFrom_ = active_ ? std::clamp(lastEnv_, 0.0f, 1.0f) : 0.0f;
    if (!active_) {
        phase_ = randomPhase ? static_cast<float>((seed >> 8) & 0xffff) * (1.0f / 65536.0f) : 0.0f;
        lp1_ = lp2_ = hpState_ = 0.0f;
    }
    r_ = &recipe;
    active_ = true;
    pos_ = 0;
    baseFreq_ = recipe.fixedFreq > 0.0f ? recipe.fixedFreq : baseFreq;
    velocity_ = velocity;
    const Envelope& e = recipe.env;
    if (length < 0.0f) {
        length = e.length == -2.0f ? e.attack + e.hold + e.decay : e.length;
    }
    length_ = length;
    if (length_ < 0.0f) {
        end_ = std::numeric_limits<float>::infinity();
    } else if (e.sustain <= 0.0f && e.attack + e.hold + e.decay <= length_) {
        end_ = recipe.delay + e.attack + e.hold + e.decay;
    } else {
        end_ = recipe.delay + length_ + e.release;
    }
    lfsr_ = (seed & 0x7fffu) | 1u;
    glideSemis_ = glideFromSemis;
    glideTime_ = glideTime;
    envPos_ = -1;
    lastSemis_ = std::numeric_limits<float>::quiet_NaN();
    hpCoef_ = recipe.hp > 0.0f ? 1.0f - std::exp(-kTwoPi * recipe.hp * kInvRate) : 0.0f;
}

void LayerVoice::advance(int n) {
    if (!active_) return;
    pos_ += n;
    lastAmp_ = lastEnv_ = 0.0f;
    if (static_cast<float>(pos_) * kInvRate >= end_) active_ = false;
}

bool LayerVoice::render(float* __restrict left, float* __restrict right, int n, const LayerMods& mods) {
    if (!active_) return false;
    const LayerRecipe& r = *r_;
    const float t0 = static_cast<float>(pos_) * kInvRate - r.delay;
    const int64_t startPos = pos_;
    pos_ += n;
    if (t0 < -1e-6f) return true;  // still waiting for its delay
    const float t1 = t0 + static_cast<float>(n) * kInvRate;
    if (t0 + r.delay >= end_) {
        active_ = false;
        lastAmp_ = lastEnv_ = 0.0f;
        return false;
    }

    // Blocks follow each other, so this block's start is the last one's end.
    const float e0 = envPos_ == startPos ? envNext_ : envelopeAt(r.env, t0, length_, attackFrom_);
    const float e1 = envelopeAt(r.env, t1, length_, attackFrom_);
    envPos_ = pos_;
    envNext_ = e1;
    lastEnv_ = e1;

    // Pitch for this block.
    float semis = mods.semis + r.detuneCents * 0.01f;
    if (r.slideTime > 0.0f) {
        const float x = std::min(t0 / r.slideTime, 1.0f);
        semis += r.slideSemis * (1.0f - shapeDown(x, r.slideCurve));
    } else {
        semis += r.slideSemis;
    }
    if (!r.arp.empty() && r.arpRate > 0.0f) {
        size_t k = static_cast<size_t>(t0 / r.arpRate);
        k = r.arpLoop ? k % r.arp.size() : std::min(k, r.arp.size() - 1);
        semis += r.arp[k];
    }
    if (r.vibDepth != 0.0f && t0 > r.vibDelay) {
        const float ramp = std::min(1.0f, (t0 - r.vibDelay) * 4.0f);
        semis += r.vibDepth * ramp * std::sin(kTwoPi * r.vibRate * (t0 - r.vibDelay));
    }
    if (glideTime_ > 0.0f && t0 < glideTime_) semis += glideSemis_ * (1.0f - t0 / glideTime_);
    if (semis != lastSemis_) {
        lastSemis_ = semis;
        lastFreq_ = baseFreq_ * std::exp2(semis * (1.0f / 12.0f));
    }
    const bool noise = r.wave == Wave::Noise || r.wave == Wave::MetalNoise;
    const float inc = std::clamp(lastFreq_ * kInvRate, 0.0f, noise ? 1.0f : 0.45f);

    const float g = r.gain * velocity_ * mods.gain;
    lastAmp_ = e1 * g;
    if (e0 < 1e-5f && e1 < 1e-5f) {
        // Below -100 dB: keep the oscillator's place and skip the work.
        phase_ += inc * static_cast<float>(n);
        phase_ -= std::floor(phase_);
        return true;
    }

    float duty = r.duty;
    if (r.dutyTime > 0.0f) duty += (r.dutyEnd - r.duty) * std::min(t0 / r.dutyTime, 1.0f);
    duty = std::clamp(duty + mods.duty, 0.02f, 0.98f);

    // 1. Oscillator.
    float v[kBlock];
    float phase = phase_;
    switch (r.wave) {
        case Wave::Square: {
            const float dcOffset = 2.0f * duty - 1.0f;  // a narrow pulse sits off centre
            for (int i = 0; i < n; ++i) {
                float p2 = phase - duty;
                if (p2 < 0.0f) p2 += 1.0f;
                v[i] = (phase < duty ? 1.0f : -1.0f) + polyBlep(phase, inc) - polyBlep(p2, inc) - dcOffset;
                phase += inc;
                if (phase >= 1.0f) phase -= 1.0f;
            }
            break;
        }
        case Wave::Saw:
            for (int i = 0; i < n; ++i) {
                v[i] = 2.0f * phase - 1.0f - polyBlep(phase, inc);
                phase += inc;
                if (phase >= 1.0f) phase -= 1.0f;
            }
            break;
        case Wave::Triangle:
            for (int i = 0; i < n; ++i) {
                v[i] = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
                phase += inc;
                if (phase >= 1.0f) phase -= 1.0f;
            }
            break;
        case Wave::Sine:
            for (int i = 0; i < n; ++i) {
                v[i] = fastSin(phase);
                phase += inc;
                if (phase >= 1.0f) phase -= 1.0f;
            }
            break;
        case Wave::Noise:
        case Wave::MetalNoise: {
            // Branch-free: the clock of a noise channel wraps at random-looking
            // moments that a branch predictor cannot follow.
            const unsigned tap = r.wave == Wave::MetalNoise ? 6u : 1u;
            uint32_t lfsr = lfsr_;
            for (int i = 0; i < n; ++i) {
                v[i] = static_cast<float>(static_cast<int>(lfsr & 1u) * 2 - 1);
                phase += inc;
                const uint32_t wrap = phase >= 1.0f ? 1u : 0u;
                phase -= static_cast<float>(wrap);
                const uint32_t stepped = (lfsr >> 1) | (((lfsr ^ (lfsr >> tap)) & 1u) << 14);
                lfsr = wrap ? stepped : lfsr;
            }
            lfsr_ = lfsr;
            break;
        }
    }
    phase_ = phase;

    // 2. Shaping: bit crush, low-pass, high-pass, each only when asked for.
    if (r.crush > 0) {
        const float k = static_cast<float>(r.crush) * 0.5f;
        const float invK = 1.0f / k;
        for (int i = 0; i < n; ++i) v[i] = std::floor(v[i] * k + 0.5f) * invK;
    }
    if (r.lpFrom > 0.0f) {
        float fc = r.lpFrom;
        if (r.lpTime > 0.0f && r.lpTo > 0.0f) {
            fc = r.lpFrom * std::exp2(std::log2(r.lpTo / r.lpFrom) * std::min(t0 / r.lpTime, 1.0f));
        }
        fc = std::min(fc * mods.cutoff, 20000.0f);
        const float a = 1.0f - std::exp(-kTwoPi * fc * kInvRate);
        float lp1 = lp1_;
        if (r.lpPoles > 1) {
            float lp2 = lp2_;
            for (int i = 0; i < n; ++i) {
                lp1 += a * (v[i] - lp1);
                lp2 += a * (lp1 - lp2);
                v[i] = lp2;
            }
            lp2_ = lp2;
        } else {
            for (int i = 0; i < n; ++i) {
                lp1 += a * (v[i] - lp1);
                v[i] = lp1;
            }
        }
        lp1_ = lp1;
    }
    if (r.hp > 0.0f) {
        const float a = hpCoef_;
        float s = hpState_;
        for (int i = 0; i < n; ++i) {
            s += a * (v[i] - s);
            v[i] -= s;
        }
        hpState_ = s;
    }

    // 3. Envelope and pan into the mix.
    const float pan = std::clamp(r.pan + mods.pan, -1.0f, 1.0f);
    const float gl = g * std::min(1.0f, 1.0f - pan);
    const float gr = g * std::min(1.0f, 1.0f + pan);
    const float dAmp = (e1 - e0) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float s = v[i] * (e0 + dAmp * static_cast<float>(i));
        left[i] += s * gl;
        right[i] += s * gr;
    }
    return true;
}

}  // namespace studio
