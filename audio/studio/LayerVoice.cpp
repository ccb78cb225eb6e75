#include "audio/studio/LayerVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/studio/WideVectors.h"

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

// Band-limited step correction around a wrap at t = 0 (t and dt in cycles).
// Written as selects so the loops that use it vectorise.
inline float polyBlep(float t, float dt, float invDt) {
    const float a = t * invDt;
    const float b = (t - 1.0f) * invDt;
    const float early = a + a - a * a - 1.0f;
    const float late = b * b + b + b + 1.0f;
    const float r = t < dt ? early : 0.0f;
    return t > 1.0f - dt ? late : r;
}

// The same for a corner (a step in the slope), the integral of polyBlep:
// the correction per unit of slope change per sample.
inline float polyBlamp(float t, float dt, float invDt) {
    const float a = 1.0f - t * invDt;           // 1 - samples since the corner
    const float b = 1.0f + (t - 1.0f) * invDt;  // 1 - samples until the next one
    const float early = a * a * a * (1.0f / 6.0f);
    const float late = b * b * b * (1.0f / 6.0f);
    const float r = t < dt ? early : 0.0f;
    return t > 1.0f - dt ? late : r;
}

inline float fastSin(float phase) {  // phase in [0, 1)
    float x = phase * 2.0f - 1.0f;   // [-1, 1) -> -sin(pi x) after the sign flip below
    float y = 4.0f * x * (1.0f - std::fabs(x));
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

// 2^x to about 0.01 %: plenty for pitch (a fiftieth of a cent) and cutoffs.
inline float fastExp2(float x) {
    x = std::clamp(x, -60.0f, 60.0f);
    const float fl = std::floor(x);
    const float f = x - fl;
    const float p =
        1.0f + f * (0.693147f + f * (0.240227f + f * (0.0555041f + f * (0.00961813f + f * 0.00133336f))));
    // Scaling by 2^fl through the exponent bits: exact, and no library call.
    // (memcpy rather than std::bit_cast, which the browser build's library lacks.)
    const uint32_t bits = static_cast<uint32_t>(static_cast<int>(fl) + 127) << 23;
    float scale = 0.f;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// One-pole low-pass over a block, in place. Four samples at a time so the
// state only carries one multiply-add per four samples: the recursion, not
// the arithmetic, is what limits a plain loop.
inline void onePole(float* v, int n, float a, float& state) {
    const float b = 1.0f - a;
    const float b2 = b * b, b3 = b2 * b, b4 = b2 * b2;
    float y = state;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const float p0 = a * v[i];
        const float p1 = b * p0 + a * v[i + 1];
        const float p2 = b * p1 + a * v[i + 2];
        const float p3 = b * p2 + a * v[i + 3];
        v[i] = p0 + b * y;
        v[i + 1] = p1 + b2 * y;
        v[i + 2] = p2 + b3 * y;
        v[i + 3] = p3 + b4 * y;
        y = v[i + 3];
    }
    for (; i < n; ++i) {
        y += a * (v[i] - y);
        v[i] = y;
    }
    state = y;
}

constexpr float kPhaseToUnit = 1.0f / 16777216.0f;  // top 24 bits of the phase word

// One of the pitched waves into `out`: `count` samples `step` apart in phase,
// `inc` the same step in cycles. The phase of each sample is worked out from
// the start so the loops vectorise.
QUILLOP_WIDE_VECTORS void tone(Wave wave, float* __restrict out, int count, uint32_t ph0, uint32_t step,
                               float inc, float duty) {
    const float invInc = inc > 0.0f ? 1.0f / inc : 0.0f;
    switch (wave) {
        case Wave::Square: {
            const float dcOffset = 2.0f * duty - 1.0f;  // a narrow pulse sits off centre
            const uint32_t dutyWord = static_cast<uint32_t>(static_cast<double>(duty) * 4294967296.0);
            for (int i = 0; i < count; ++i) {
                const uint32_t ph = ph0 + step * static_cast<uint32_t>(i);
                const float t = static_cast<float>(ph >> 8) * kPhaseToUnit;
                const float t2 = static_cast<float>((ph - dutyWord) >> 8) * kPhaseToUnit;
                const float level = ph < dutyWord ? 1.0f : -1.0f;
                out[i] = level + polyBlep(t, inc, invInc) - polyBlep(t2, inc, invInc) - dcOffset;
            }
            break;
        }
        case Wave::Saw:
            for (int i = 0; i < count; ++i) {
                const float t =
                    static_cast<float>((ph0 + step * static_cast<uint32_t>(i)) >> 8) * kPhaseToUnit;
                out[i] = 2.0f * t - 1.0f - polyBlep(t, inc, invInc);
            }
            break;
        case Wave::Triangle:
            for (int i = 0; i < count; ++i) {
                const float t =
                    static_cast<float>((ph0 + step * static_cast<uint32_t>(i)) >> 8) * kPhaseToUnit;
                // The top corner turns the slope by -8 per cycle, the bottom one by +8.
                const float t2 = t < 0.5f ? t + 0.5f : t - 0.5f;
                const float bend = 8.0f * inc * (polyBlamp(t2, inc, invInc) - polyBlamp(t, inc, invInc));
                out[i] = 4.0f * std::fabs(t - 0.5f) - 1.0f + bend;
            }
            break;
        default:
            for (int i = 0; i < count; ++i) {
                const float t =
                    static_cast<float>((ph0 + step * static_cast<uint32_t>(i)) >> 8) * kPhaseToUnit;
                out[i] = fastSin(t);
            }
            break;
    }
}

double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The low-pass that brings an oversampled wave back to the output rate:
// flat to 17 kHz, 70 dB down from 30 kHz, so what would fold back under
// 16 kHz is gone (twice the rate with half the taps leaves narrow pulses
// 6 dB short of that). Stored reversed, for a forward dot product.
const std::array<float, LayerVoice::kDecimatorTaps>& decimatorTaps() {
    static const std::array<float, LayerVoice::kDecimatorTaps> kTaps = [] {
        constexpr int n = LayerVoice::kDecimatorTaps;
        constexpr double beta = 7.0, cutoff = 0.5 / LayerVoice::kOversampling;  // of the oversampled rate
        std::array<double, n> h{};
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            const double t = k - (n - 1) / 2.0;
            const double x = 2.0 * cutoff * t;
            const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double r = 2.0 * k / (n - 1) - 1.0;
            h[k] = sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
            sum += h[k];
        }
        std::array<float, n> out{};
        for (int k = 0; k < n; ++k) out[k] = static_cast<float>(h[n - 1 - k] / sum);
        return out;
    }();
    return kTaps;
}

// Every kOversampling-th sample of the low-passed wave: n outputs from the
// oversampled samples at w, which has kDecimatorTaps of history before it.
QUILLOP_WIDE_VECTORS void decimate(const float* __restrict w, float* __restrict v, int n) {
    constexpr int kOversampling = LayerVoice::kOversampling, kTaps = LayerVoice::kDecimatorTaps;
    const float* __restrict taps = decimatorTaps().data();
    for (int i = 0; i < n; ++i) {
        const float* x = w + kOversampling * i + kOversampling - kTaps;
        // Eight sums side by side, added in a fixed order: the loop
        // vectorises without letting the compiler reorder the maths.
        float acc[8] = {};
        for (int k = 0; k < kTaps; k += 8) {
            for (int j = 0; j < 8; ++j) acc[j] += taps[k + j] * x[k + j];
        }
        v[i] = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    }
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
    // rapid retriggers (loops, fast notes) do not click. "Where it is" is the
    // level heard, not the envelope's own 0..1: a softer note after a loud
    // one (ghost notes in a fill) starts above its own peak and falls to it.
    if (active_) settleEnvelope();
    envPending_ = false;
    steady_ = false;
    attackFrom_ = 0.0f;
    if (active_ && velocity > 0.0f) attackFrom_ = std::clamp(lastEnv_ * velocity_ / velocity, 0.0f, 8.0f);
    const bool noise = recipe.wave == Wave::Noise || recipe.wave == Wave::MetalNoise;
    const bool oversampled = !noise && (recipe.wave != Wave::Sine || recipe.crush > 0);
    if (!active_ || oversampled != oversampled_) {
        phase_ = randomPhase ? seed * 2654435761u : 0u;
        lp1_ = lp2_ = hpState_ = 0.0f;
        decimatorHistory_.fill(0.0f);
        crushRaw_ = crushLevel_ = 0.0f;
    }
    oversampled_ = oversampled;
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

void LayerVoice::crushSmoothly(float* w, int m) {
    // Rounds to multiples of 1/k. An edge between two samples is placed where
    // the wave crosses the middle of the two levels, and the two samples
    // around it get the 2-point polyBLEP correction for a step of that height.
    const float k = static_cast<float>(r_->crush) * 0.5f;
    const float invK = 1.0f / k;
    float raw = crushRaw_, level = crushLevel_;
    for (int i = 0; i < m; ++i) {
        const float x = w[i];
        const float q = (static_cast<float>(static_cast<int>(x * k + 64.5f)) - 64.0f) * invK;
        float out = q;
        if (q != level) {
            const float h = q - level;
            const float mid = 0.5f * (q + level);
            const float tau = x != raw ? std::clamp((mid - raw) / (x - raw), 0.0f, 1.0f) : 1.0f;
            w[i - 1] += h * 0.5f * (1.0f - tau) * (1.0f - tau);
            out -= h * 0.5f * tau * tau;
        }
        w[i] = out;
        raw = x;
        level = q;
    }
    crushRaw_ = raw;
    crushLevel_ = level;
}

void LayerVoice::advance(int n) {
    if (!active_) return;
    pos_ += n;
    envPending_ = false;
    lastAmp_ = lastEnv_ = 0.0f;
    if (static_cast<float>(pos_) * kInvRate >= end_) active_ = false;
}

uint32_t LayerVoice::phaseStep(float t0, const LayerMods& mods, float& inc) {
    const LayerRecipe& r = *r_;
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
        const float cycles = r.vibRate * (t0 - r.vibDelay);
        semis += r.vibDepth * ramp * fastSin(cycles - std::floor(cycles));
    }
    if (glideTime_ > 0.0f && t0 < glideTime_) semis += glideSemis_ * (1.0f - t0 / glideTime_);
    if (semis != lastSemis_) {
        lastSemis_ = semis;
        lastFreq_ = baseFreq_ * fastExp2(semis * (1.0f / 12.0f));
    }
    const bool noise = r.wave == Wave::Noise || r.wave == Wave::MetalNoise;
    inc = std::clamp(lastFreq_ * kInvRate, 0.0f, noise ? 1.0f : 0.45f);
    return static_cast<uint32_t>(static_cast<double>(inc) * 4294967296.0 * 0.999999);
}

int LayerVoice::beginBlock(int n, const LayerMods& mods, BlockStart& b) {
    if (!active_) return kBlockEnded;
    const LayerRecipe& r = *r_;
    const float t0 = static_cast<float>(pos_) * kInvRate - r.delay;
    const int64_t startPos = pos_;
    pos_ += n;
    if (t0 < -1e-6f) return kBlockWaiting;  // still waiting for its delay
    const float t1 = t0 + static_cast<float>(n) * kInvRate;
    if (t0 + r.delay >= end_) {
        active_ = false;
        lastAmp_ = lastEnv_ = 0.0f;
        return kBlockEnded;
    }

    // Blocks follow each other, so this block's start is the last one's end.
    settleEnvelope();
    const float e0 = envPos_ == startPos ? envNext_ : envelopeAt(r.env, t0, length_, attackFrom_);
    const float e1 = envelopeAt(r.env, t1, length_, attackFrom_);
    envPos_ = pos_;
    envNext_ = e1;
    lastEnv_ = e1;

    b.dPhase = phaseStep(t0, mods, b.inc);
    b.g = r.gain * velocity_ * mods.gain;
    lastAmp_ = e1 * b.g;
    b.t0 = t0;
    b.e0 = e0;
    b.e1 = e1;
    if (e0 < 1e-5f && e1 < 1e-5f) {
        // Below -100 dB: keep the oscillator's place and skip the work.
        phase_ += b.dPhase * static_cast<uint32_t>(n);
        return kBlockQuiet;
    }
    return kBlockSounding;
}

bool LayerVoice::pitchHoldsAt(float t0) const {
    const LayerRecipe& r = *r_;
    return (r.slideTime <= 0.0f || t0 >= r.slideTime) && (r.arp.empty() || r.arpRate <= 0.0f) &&
           r.vibDepth == 0.0f && (glideTime_ <= 0.0f || t0 >= glideTime_);
}

void LayerVoice::settleEnvelope() {
    if (!envPending_) return;
    envPending_ = false;
    envNext_ = lastEnv_ = envelopeAt(r_->env, pendingT1_, length_, attackFrom_);
}

bool LayerVoice::skip(int n, const LayerMods& mods) {
    // The same bookkeeping as beginBlock() and render(), minus what only the
    // samples need: the envelope waits until someone asks for it (a
    // retrigger, the bus coming back), and a pitch that has stopped moving
    // is not worked out again.
    if (!active_) return false;
    const LayerRecipe& r = *r_;
    const float t0 = static_cast<float>(pos_) * kInvRate - r.delay;
    pos_ += n;
    if (t0 < -1e-6f) return true;
    if (t0 + r.delay >= end_) {
        active_ = false;
        envPending_ = false;
        lastAmp_ = lastEnv_ = 0.0f;
        return false;
    }
    const float t1 = t0 + static_cast<float>(n) * kInvRate;
    if ((!steady_ || mods.semis != steadyModSemis_) && pitchHoldsAt(t0)) {
        float inc = 0.0f;
        steadyPhaseStep_ = phaseStep(t0, mods, inc);
        steadyModSemis_ = mods.semis;
        steady_ = true;
    }
    // While the pitch still glides nobody could tell where the phase of an
    // unheard wave should be, so it is left where it is; once the pitch holds
    // the phase keeps step exactly. The noise register of an unheard layer
    // stands still for the same reason: any state of it sounds the same.
    const uint32_t dPhase = steady_ ? steadyPhaseStep_ : 0u;
    envPending_ = true;
    pendingT1_ = t1;
    envPos_ = pos_;
    phase_ += dPhase * static_cast<uint32_t>(n);
    return true;
}

bool LayerVoice::render(float* __restrict left, float* __restrict right, int n, const LayerMods& mods) {
    BlockStart b;
    const int state = beginBlock(n, mods, b);
    if (state != kBlockSounding) return state != kBlockEnded;
    return renderSounding(left, right, n, mods, b);
}

QUILLOP_WIDE_VECTORS bool LayerVoice::renderSounding(float* __restrict left, float* __restrict right, int n,
                                                     const LayerMods& mods, const BlockStart& b) {
    const LayerRecipe& r = *r_;
    const float t0 = b.t0, e0 = b.e0, e1 = b.e1, inc = b.inc, g = b.g;
    const uint32_t dPhase = b.dPhase;

    float duty = r.duty;
    if (r.dutyTime > 0.0f) duty += (r.dutyEnd - r.duty) * std::min(t0 / r.dutyTime, 1.0f);
    duty = std::clamp(duty + mods.duty, 0.02f, 0.98f);

    // Oscillator. The phase is a 32-bit word that wraps by itself.
    float v[kBlock];
    const uint32_t ph0 = phase_;
    const bool crushed = r.crush > 0;
    if (oversampled_) {
        // Steps (edges, a crush's stairs) and corners have harmonics past the
        // Nyquist frequency that would fold back as grit: the wave is made at
        // four times the rate, its stairs band-limited, and filtered down.
        float buf[kDecimatorTaps + kOversampling * kBlock];
        std::copy(decimatorHistory_.begin(), decimatorHistory_.end(), buf);
        float* w = buf + kDecimatorTaps;
        const int m = kOversampling * n;
        tone(r.wave, w, m, ph0, dPhase / kOversampling, inc / kOversampling, duty);
        if (crushed) crushSmoothly(w, m);
        decimate(w, v, n);
        std::copy(w + m - kDecimatorTaps, w + m, decimatorHistory_.begin());
    } else if (r.wave == Wave::Noise || r.wave == Wave::MetalNoise) {
        // The noise register steps each time the phase word wraps; done
        // without branches, as those wraps come at unpredictable moments.
        const unsigned tap = r.wave == Wave::MetalNoise ? 6u : 1u;
        uint32_t lfsr = lfsr_;
        uint32_t ph = ph0;
        for (int i = 0; i < n; ++i) {
            v[i] = static_cast<float>(static_cast<int>(lfsr & 1u) * 2 - 1);
            const uint32_t next = ph + dPhase;
            const uint32_t stepped = (lfsr >> 1) | (((lfsr ^ (lfsr >> tap)) & 1u) << 14);
            lfsr = next < ph ? stepped : lfsr;
            ph = next;
        }
        lfsr_ = lfsr;
    } else {
        tone(r.wave, v, n, ph0, dPhase, inc, duty);
    }
    phase_ = ph0 + dPhase * static_cast<uint32_t>(n);

    // Shaping: bit crush, low-pass, high-pass, each only when asked for.
    if (crushed && !oversampled_) {
        const float k = static_cast<float>(r.crush) * 0.5f;
        const float invK = 1.0f / k;
        // floor() by truncating a value shifted above zero, which vectorises.
        for (int i = 0; i < n; ++i)
            v[i] = (static_cast<float>(static_cast<int>(v[i] * k + 64.5f)) - 64.0f) * invK;
    }
    if (r.lpFrom > 0.0f) {
        float fc = r.lpFrom;
        if (r.lpTime > 0.0f && r.lpTo > 0.0f)
            fc = r.lpFrom * fastExp2(r.lpOctaves * std::min(t0 / r.lpTime, 1.0f));
        fc = std::min(fc * mods.cutoff, 20000.0f);
        const float a = 1.0f - fastExp2(-kTwoPi * fc * kInvRate * 1.44269504f);
        onePole(v, n, a, lp1_);
        if (r.lpPoles > 1) onePole(v, n, a, lp2_);
    }
    if (r.hp > 0.0f) {
        // High-pass: what the low-pass of the same corner takes away is kept.
        float low[kBlock];
        std::copy(v, v + n, low);
        onePole(low, n, hpCoef_, hpState_);
        for (int i = 0; i < n; ++i) v[i] -= low[i];
    }

    // Envelope and pan into the mix.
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
