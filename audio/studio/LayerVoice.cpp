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

inline uint32_t stepLfsr(uint32_t s, bool metal) {
    const uint32_t bit = (s ^ (s >> (metal ? 6 : 1))) & 1u;
    return (s >> 1) | (bit << 14);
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
    noise_ = 1.0f;
    glideSemis_ = glideFromSemis;
    glideTime_ = glideTime;
}

void LayerVoice::advance(int n) {
    if (!active_) return;
    pos_ += n;
    lastAmp_ = lastEnv_ = 0.0f;
    if (static_cast<float>(pos_) * kInvRate >= end_) active_ = false;
}

bool LayerVoice::render(float* left, float* right, int n, const LayerMods& mods) {
    if (!active_) return false;
    const LayerRecipe& r = *r_;
    const float t0 = static_cast<float>(pos_) * kInvRate - r.delay;
    pos_ += n;
    if (t0 < -1e-6f) return true;  // still waiting for its delay
    const float t1 = t0 + static_cast<float>(n) * kInvRate;
    if (t0 + r.delay >= end_) {
        active_ = false;
        lastAmp_ = lastEnv_ = 0.0f;
        return false;
    }

    const float e0 = envelopeAt(r.env, t0, length_, attackFrom_);
    const float e1 = envelopeAt(r.env, t1, length_, attackFrom_);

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
    float freq = baseFreq_ * std::exp2(semis * (1.0f / 12.0f));
    lastFreq_ = freq;
    const bool noise = r.wave == Wave::Noise || r.wave == Wave::MetalNoise;
    float inc = freq * kInvRate;
    inc = std::clamp(inc, 0.0f, noise ? 1.0f : 0.45f);

    float duty = r.duty;
    if (r.dutyTime > 0.0f) duty += (r.dutyEnd - r.duty) * std::min(t0 / r.dutyTime, 1.0f);
    duty = std::clamp(duty + mods.duty, 0.02f, 0.98f);

    float lpA = 0.0f;
    if (r.lpFrom > 0.0f) {
        float fc = r.lpFrom;
        if (r.lpTime > 0.0f && r.lpTo > 0.0f)
            fc = r.lpFrom * std::pow(r.lpTo / r.lpFrom, std::min(t0 / r.lpTime, 1.0f));
        fc = std::min(fc * mods.cutoff, 20000.0f);
        lpA = 1.0f - std::exp(-kTwoPi * fc * kInvRate);
    }
    const float hpA = r.hp > 0.0f ? 1.0f - std::exp(-kTwoPi * r.hp * kInvRate) : 0.0f;

    const float g = r.gain * velocity_ * mods.gain;
    const float pan = std::clamp(r.pan + mods.pan, -1.0f, 1.0f);
    const float gl = g * std::min(1.0f, 1.0f - pan);
    const float gr = g * std::min(1.0f, 1.0f + pan);
    float amp = e0;
    const float dAmp = (e1 - e0) / static_cast<float>(n);
    lastAmp_ = e1 * g;
    lastEnv_ = e1;
    const float crushK = r.crush > 0 ? static_cast<float>(r.crush) * 0.5f : 0.0f;
    const float invCrushK = crushK > 0.0f ? 1.0f / crushK : 0.0f;

    const float dcOffset = 2.0f * duty - 1.0f;
    float phase = phase_;
    float lp1 = lp1_, lp2 = lp2_, hps = hpState_;
    for (int i = 0; i < n; ++i) {
        float v;
        switch (r.wave) {
            case Wave::Square: {
                v = phase < duty ? 1.0f : -1.0f;
                v += polyBlep(phase, inc);
                float p2 = phase - duty;
                if (p2 < 0.0f) p2 += 1.0f;
                v -= polyBlep(p2, inc);
                v -= dcOffset;  // a narrow pulse sits off centre; keep every wave around zero
                break;
            }
            case Wave::Saw:
                v = 2.0f * phase - 1.0f - polyBlep(phase, inc);
                break;
            case Wave::Triangle:
                v = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
                break;
            case Wave::Sine:
                v = fastSin(phase);
                break;
            default:
                v = noise_;
                break;
        }
        phase += inc;
        if (phase >= 1.0f) {
            phase -= 1.0f;
            if (noise) {
                lfsr_ = stepLfsr(lfsr_, r.wave == Wave::MetalNoise);
                noise_ = (lfsr_ & 1u) ? 1.0f : -1.0f;
            }
        }
        if (crushK > 0.0f) v = std::floor(v * crushK + 0.5f) * invCrushK;
        if (lpA > 0.0f) {
            lp1 += lpA * (v - lp1);
            if (r.lpPoles > 1) {
                lp2 += lpA * (lp1 - lp2);
                v = lp2;
            } else {
                v = lp1;
            }
        }
        if (hpA > 0.0f) {
            hps += hpA * (v - hps);
            v -= hps;
        }
        v *= amp;
        amp += dAmp;
        left[i] += v * gl;
        right[i] += v * gr;
    }
    phase_ = phase;
    lp1_ = lp1;
    lp2_ = lp2;
    hpState_ = hps;
    return true;
}

}  // namespace studio
