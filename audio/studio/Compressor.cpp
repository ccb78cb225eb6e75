#include "audio/studio/Compressor.h"

#include <algorithm>
#include <cmath>

#include "audio/studio/Recipe.h"

namespace studio {

Compressor::Compressor(float threshold, float ratio, float attackSeconds, float releaseSeconds)
    : threshold_(threshold),
      slope_(1.0f - 1.0f / std::max(1.0f, ratio)),
      attack_(1.0f - std::exp(-1.0f / (attackSeconds * kSampleRate))),
      release_(1.0f - std::exp(-1.0f / (releaseSeconds * kSampleRate))) {}

void Compressor::process(float* left, float* right, int n) {
    float env = env_;
    float g = lastGain_;
    for (int i = 0; i < n; ++i) {
        const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
        env += (level > env ? attack_ : release_) * (level - env);
        // Above the threshold the level grows at 1/ratio: gain = (env/thr)^-slope.
        g = env > threshold_ ? std::pow(threshold_ / env, slope_) : 1.0f;
        left[i] *= g;
        right[i] *= g;
    }
    env_ = env;
    lastGain_ = g;
}

void Compressor::processSilence(int n) {
    if (n <= 0) return;
    // With a level of 0 the envelope only ever releases.
    float env = env_;
    for (int i = 0; i < n; ++i) {
        const float next = env + release_ * (0.0f - env);
        if (next == env) break;  // settled: every later sample leaves it there too
        env = next;
    }
    env_ = env;
    lastGain_ = env > threshold_ ? std::pow(threshold_ / env, slope_) : 1.0f;
}

}  // namespace studio
