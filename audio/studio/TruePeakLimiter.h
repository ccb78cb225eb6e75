#pragma once
// The master's last word on level: a look-ahead limiter that watches the
// peaks between samples (4x oversampled) as well as the samples, so that a
// converter rebuilding the wave never goes past the ceiling. The gain comes
// down over the look-ahead before a peak and recovers slowly after it, so
// nothing is clipped and nothing clicks.
#include <cstdint>

namespace studio {

class TruePeakLimiter {
public:
    static constexpr int kLookahead = 64;          // samples the gain has to come down in
    static constexpr int kDelay = kLookahead + 5;  // the output's lag behind the input

    explicit TruePeakLimiter(float ceiling, float releaseSeconds = 0.08f);
    // Limits n stereo samples in place (delayed by kDelay).
    void process(float* left, float* right, int n);
    // What process() does over n samples of digital silence once
    // holdsSound() is false: only the gain's recovery moves on.
    void processSilence(int n);
    // True while the delay line or the gain's look-ahead still hold sound;
    // once false, silence in is silence out.
    bool holdsSound() const { return settling_ > 0; }
    float gain() const { return released_; }

private:
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 8;    // per phase
    static constexpr int kRing = 128;  // power of two above kDelay and the window
    static constexpr int kWindow = kDelay + 1;

    float limitOne(float l, float r);

    float ceiling_;
    float release_;
    // By tap, then phase: the four phases' sums run side by side.
    float taps_[kTaps][kPhases];
    // The most any phase's sum can reach for inputs of at most 1, with room
    // for the sums' rounding: below the ceiling over it the sums are skipped.
    float tapBound_ = 1.0f;
    // The detector's input, newest first from histPos_: each sample is
    // written twice, kTaps apart, so the last kTaps always lie side by side
    // without moving the others along.
    float histL_[2 * kTaps] = {}, histR_[2 * kTaps] = {};
    int histPos_ = 0;
    float delayL_[kRing] = {}, delayR_[kRing] = {};
    // Sliding minimum of the required gain: a queue of (index, gain) whose
    // gains rise from front to back.
    int64_t minIndex_[kRing] = {};
    float minGain_[kRing] = {};
    int minFront_ = 0, minBack_ = 0;
    float box_[kRing] = {};
    double boxSum_ = kLookahead;
    float released_ = 1.0f;
    int64_t n_ = 0;
    int settling_ = 0;  // samples until the last sound has left the delay, the window and the box
};

}  // namespace studio
