#pragma once
// One sounding oscillator: the inner loop of every effect and instrument.
#include <array>
#include <cstdint>

#include "audio/studio/Recipe.h"
#include "audio/studio/WideVectors.h"

namespace studio {

constexpr int kBlock = 64;  // samples between envelope and pitch updates (1.3 ms)

// What the owner adds on top of the recipe for one block.
struct LayerMods {
    float semis = 0.0f;
    float gain = 1.0f;
    float cutoff = 1.0f;
    float duty = 0.0f;
    float pan = 0.0f;
};

class LayerVoice {
public:
    static constexpr int kOversampling = 4;    // for waves with edges, corners or a crush
    static constexpr int kDecimatorTaps = 64;  // the low-pass back to the output rate

    // Starts (or restarts) the layer. `baseFreq` is the recipe's own pitch for
    // effects and the note's pitch times the recipe ratio for instruments;
    // `length` < 0 keeps the recipe's own note length.
    // Instruments start a fresh note at a phase drawn from `seed`, so that
    // tracks doubling each other do not cancel; effects start at phase 0
    // for a repeatable attack.
    void trigger(const LayerRecipe& recipe, float baseFreq, float length, float velocity, uint32_t seed,
                 float glideFromSemis = 0.0f, float glideTime = 0.0f, bool randomPhase = false);
    // Adds up to kBlock samples to L/R. Returns false once the layer is over.
    bool render(float* __restrict left, float* __restrict right, int n, const LayerMods& mods);
    // Moves time on without sound (a layer muted by a parameter).
    void advance(int n);
    // Moves on as render() would without making the samples, for a layer
    // whose bus nobody hears: position, ending and envelope exactly, the
    // phase exactly once the pitch holds (a glide and the noise register
    // only matter to the samples). The filter memories keep their values.
    bool skip(int n, const LayerMods& mods);
    void stop() {
        active_ = false;
        envPending_ = false;
        lastAmp_ = lastEnv_ = 0.0f;
    }
    bool active() const { return active_; }
    float lastAmp() const { return lastAmp_; }
    float frequency() const { return lastFreq_; }

    static float envelopeAt(const Envelope& env, float t, float length, float attackFrom);

private:
    struct BlockStart {
        float t0, e0, e1, inc, g;
        uint32_t dPhase;
    };
    enum { kBlockEnded, kBlockWaiting, kBlockQuiet, kBlockSounding };
    // The bookkeeping of one block that render() and skip() share.
    int beginBlock(int n, const LayerMods& mods, BlockStart& b);
    // The samples of a sounding block. Built twice (see WideVectors.h) and
    // called only from render(): clang's clones can be called only from the
    // file that builds them.
    QUILLOP_WIDE_VECTORS bool renderSounding(float* __restrict left, float* __restrict right, int n,
                                             const LayerMods& mods, const BlockStart& b);
    // The crush on the oversampled wave, each stair's edge band-limited where
    // it falls between two samples.
    void crushSmoothly(float* w, int m);
    // The phase word's step per sample at `t0`, and the same in cycles.
    uint32_t phaseStep(float t0, const LayerMods& mods, float& inc);
    // True when nothing in the recipe moves the pitch from `t0` on.
    bool pitchHoldsAt(float t0) const;
    // Works out the envelope skip() left for later.
    void settleEnvelope();

    const LayerRecipe* r_ = nullptr;
    bool active_ = false;
    int64_t pos_ = 0;
    float baseFreq_ = 440.0f;
    float length_ = 0.0f;
    float end_ = 0.0f;
    float velocity_ = 1.0f;
    float attackFrom_ = 0.0f;
    uint32_t phase_ = 0;  // a full turn is 2^32
    float lp1_ = 0.0f, lp2_ = 0.0f, hpState_ = 0.0f;
    uint32_t lfsr_ = 1;
    float lastAmp_ = 0.0f;
    float lastEnv_ = 0.0f;
    float lastFreq_ = 0.0f;
    float glideSemis_ = 0.0f, glideTime_ = 0.0f;
    int64_t envPos_ = -1;  // sample position envNext_ belongs to
    float envNext_ = 0.0f;
    float lastSemis_ = 0.0f;
    float hpCoef_ = 0.0f;
    bool oversampled_ = false;
    // skip(): the pitch has stopped moving (for these mods) and steps the
    // phase by steadyPhaseStep_ a sample; the envelope at pendingT1_ waits.
    bool steady_ = false;
    float steadyModSemis_ = 0.0f;
    uint32_t steadyPhaseStep_ = 0;
    bool envPending_ = false;
    float pendingT1_ = 0.0f;
    std::array<float, kDecimatorTaps> decimatorHistory_{};
    float crushRaw_ = 0.0f, crushLevel_ = 0.0f;  // the last oversampled sample before and after the crush
};

}  // namespace studio
