/*
 * Adds a short stereo reverb to a signal in place. Both sides are fed the same mono middle, and
 * each runs it through three parallel combs and then one all-pass, all of which keep their state
 * between calls until clear().
 */
#include "audio/studio/StereoRoom.h"

#include <algorithm>

namespace studio {

namespace {

constexpr float kFeedback = 0.72f;
constexpr float kDamping = 0.35f;
constexpr float kAllPassGain = 0.5f;
// Lengths in samples at 48 kHz, all prime and different per side (17 to 33 ms).
constexpr int kCombLength[2][3] = {{1201, 1361, 1523}, {1277, 1433, 1597}};
constexpr int kAllPassLength[2] = {241, 317};

}  // namespace

float StereoRoom::Comb::run(float x) {
    const float out = line[pos];
    damp += kDamping * (out - damp);
    // The feedback passes through the damp low-pass, so highs die sooner. With a factor of 0.72 a
    // trip, ten trips leave at most about 0.04 of the level.
    line[pos] = x + kFeedback * damp;
    if (++pos == static_cast<int>(line.size())) pos = 0;
    return out;
}

float StereoRoom::AllPass::run(float x) {
    const float delayed = line[pos];
    const float y = delayed - kAllPassGain * x;
    // Storing x plus the scaled output, with the same gain subtracted above, keeps all frequencies
    // equally loud and only smears them in time.
    line[pos] = x + kAllPassGain * y;
    if (++pos == static_cast<int>(line.size())) pos = 0;
    return y;
}

StereoRoom::StereoRoom() {
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < 3; ++c) combs_[s][c].line.assign(kCombLength[s][c], 0.0f);
        allPass_[s].line.assign(kAllPassLength[s], 0.0f);
    }
}

void StereoRoom::clear() {
    for (int s = 0; s < 2; ++s) {
        for (auto& c : combs_[s]) {
            std::fill(c.line.begin(), c.line.end(), 0.0f);
            c.damp = 0.0f;
            c.pos = 0;
        }
        std::fill(allPass_[s].line.begin(), allPass_[s].line.end(), 0.0f);
        allPass_[s].pos = 0;
    }
}

void StereoRoom::process(float* left, float* right, int n, float wet) {
    float* out[2] = {left, right};
    for (int i = 0; i < n; ++i) {
        // Taken before either side is written, so the room never hears its own output for this
        // sample.
        const float mid = 0.5f * (left[i] + right[i]);
        float room[2];
        for (int s = 0; s < 2; ++s) {
            float sum = 0.0f;
            for (auto& c : combs_[s]) sum += c.run(mid);
            room[s] = allPass_[s].run(sum * (1.0f / 3.0f));
        }
        out[0][i] += wet * room[0];
        out[1][i] += wet * room[1];
    }
}

}  // namespace studio
