/*
 * Plays one sound effect by adding up to eight layers into the same stretch of output. start()
 * copies the parameters, draws the random pitch and gain once for the whole sound and fires the
 * layers. render() then cuts each request at the loop points and hands the pieces to renderSpan(),
 * which applies the parameter modulations layer by layer. The recipe is only borrowed through r_,
 * so it must outlive the playing voice.
 */
#include "audio/studio/SfxVoice.h"

#include <algorithm>
#include <cmath>

#include "audio/studio/Xorshift.h"

namespace studio {

void SfxVoice::start(const SfxRecipe& recipe, const float* params, uint32_t seed, float pan) {
    r_ = &recipe;
    pan_ = pan;
    for (int i = 0; i < kMaxEventParams; ++i) params_[i] = params[i];
    // A xorshift generator never leaves a zero state, so a zero seed is swapped for a fixed one.
    seed_ = seed ? seed : 0x9e3779b9u;
    randSemis_ = recipe.randomPitch * xorshiftSigned(seed_);
    randGain_ = 1.0f + recipe.randomGain * xorshiftSigned(seed_);
    pos_ = 0;
    // retrigger() fires only the new recipe's layers. One left active from a longer recipe would
    // never be rendered, yet would keep render() returning true.
    for (auto& l : layers_) l.stop();
    retrigger();
    nextLoop_ = 0;
    if (recipe.loopPeriod > 0.0f) {
        float mult = 1.0f;
        for (const auto& m : recipe.mods) {
            if (m.target == ModTarget::Period) mult *= evaluateMod(m, params_[m.param]);
        }
        // With loopPeriod 0.1 s and mult 0.5 this is 2400 samples at 48 kHz. The kBlock floor
        // keeps the loop advancing even when mult is zero.
        nextLoop_ = std::max<int64_t>(kBlock, std::llround(recipe.loopPeriod * mult * kSampleRate));
    }
}

void SfxVoice::retrigger() {
    const int n = std::min<int>(kMaxLayers, static_cast<int>(r_->layers.size()));
    for (int i = 0; i < n; ++i) {
        const LayerRecipe& l = r_->layers[i];
        layers_[i].trigger(l, l.freq, -1.0f, 1.0f, xorshift(seed_));
    }
}

void SfxVoice::setParam(int index, float value) {
    if (index >= 0 && index < kMaxEventParams) params_[index] = value;
}

float SfxVoice::frequency() const {
    for (const auto& l : layers_) {
        if (l.active()) return l.frequency();
    }
    return 0.0f;
}

bool SfxVoice::render(float* left, float* right, int n, bool silent) {
    if (!r_) return false;
    int done = 0;
    while (done < n) {
        int span = n - done;
        if (r_->loopPeriod > 0.0f) {
            if (pos_ >= nextLoop_) {
                retrigger();
                float mult = 1.0f;
                for (const auto& m : r_->mods) {
                    if (m.target == ModTarget::Period) mult *= evaluateMod(m, params_[m.param]);
                }
                // The period is worked out afresh at each firing, so a parameter change never
                // moves a firing already scheduled.
                nextLoop_ += std::max<int64_t>(kBlock, std::llround(r_->loopPeriod * mult * kSampleRate));
            }
            // Ending the span at the loop point makes the retrigger sample-exact: with n = 64,
            // pos_ = 4780 and nextLoop_ = 4800, the spans are 20 and 44.
            span = static_cast<int>(std::min<int64_t>(span, nextLoop_ - pos_));
        }
        renderSpan(left + done, right + done, span, silent);
        done += span;
        pos_ += span;
    }
    // Looping and sustained sounds never end by themselves; the caller has to stop them.
    if (r_->loopPeriod > 0.0f || r_->sustained) return true;
    for (const auto& l : layers_) {
        if (l.active()) return true;
    }
    return false;
}

void SfxVoice::renderSpan(float* left, float* right, int n, bool silent) {
    const int count = std::min<int>(kMaxLayers, static_cast<int>(r_->layers.size()));
    float modValue[16];
    const int nMods = std::min<int>(16, static_cast<int>(r_->mods.size()));
    for (int m = 0; m < nMods; ++m) modValue[m] = evaluateMod(r_->mods[m], params_[r_->mods[m].param]);
    for (int i = 0; i < count; ++i) {
        if (!layers_[i].active()) continue;
        LayerMods mods;
        mods.semis = randSemis_;
        mods.gain = r_->gain * randGain_;
        mods.pan = pan_;
        for (int m = 0; m < nMods; ++m) {
            const ParamMod& pm = r_->mods[m];
            // Bit i selects layer i, so a mask of 5 reaches layers 0 and 2.
            if (!(pm.layerMask & (1u << i))) continue;
            switch (pm.target) {
                case ModTarget::Pitch:
                    mods.semis += modValue[m];
                    break;
                case ModTarget::Gain:
                    mods.gain *= modValue[m];
                    break;
                case ModTarget::Cutoff:
                    mods.cutoff *= modValue[m];
                    break;
                case ModTarget::Duty:
                    mods.duty += modValue[m];
                    break;
                case ModTarget::Period:
                    break;
            }
        }
        if (mods.gain <= 0.0f) {
            // A layer the parameters have faded out still keeps time.
            layers_[i].advance(n);
            continue;
        }
        if (silent) {
            layers_[i].skip(n, mods);
        } else {
            layers_[i].render(left, right, n, mods);
        }
    }
}

}  // namespace studio
