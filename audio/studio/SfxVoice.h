#pragma once
// A playing sound effect: the recipe's layers, the event's parameters applied
// to them, and the loop retrigger for firing loops.
#include <array>
#include <cstdint>

#include "audio/studio/LayerVoice.h"

namespace studio {

class SfxVoice {
public:
    static constexpr int kMaxLayers = 8;

    // `pan` places the whole sound (-1 left .. 1 right) on top of its layers' own pans.
    void start(const SfxRecipe& recipe, const float* params, uint32_t seed, float pan = 0.0f);
    void setParam(int index, float value);
    // Adds n samples (n <= kBlock). False once every layer has ended.
    // `silent` keeps time exactly without making the samples (nothing is added).
    bool render(float* left, float* right, int n, bool silent = false);
    // Pitch of the first sounding layer in the last block (tests measure it).
    float frequency() const;

private:
    void renderSpan(float* left, float* right, int n, bool silent);
    void retrigger();

    const SfxRecipe* r_ = nullptr;
    std::array<float, kMaxEventParams> params_{};
    std::array<LayerVoice, kMaxLayers> layers_;
    int64_t pos_ = 0;
    int64_t nextLoop_ = 0;
    float randSemis_ = 0.0f;
    float randGain_ = 1.0f;
    float pan_ = 0.0f;
    uint32_t seed_ = 1;
};

}  // namespace studio
