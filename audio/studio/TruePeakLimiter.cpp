#include "audio/studio/TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

#include "audio/studio/Recipe.h"

namespace studio {

namespace {

constexpr int kMask = 127;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

TruePeakLimiter::TruePeakLimiter(float ceiling, float releaseSeconds)
    : ceiling_(ceiling), release_(1.0f - std::exp(-1.0f / (releaseSeconds * kSampleRate))) {
    static_assert(kRing == kMask + 1 && kRing > kWindow + 1 && kRing >= kLookahead);
    // A short windowed sinc per phase: the detector only needs the height
    // of what lies between samples, not a clean resampled signal.
    constexpr int n = kPhases * kTaps;
    const double centre = (n - 1) / 2.0;
    for (int p = 0; p < kPhases; ++p) {
        double sum = 0.0;
        double h[kTaps];
        for (int j = 0; j < kTaps; ++j) {
            const int k = p + kPhases * j;
            const double t = (k - centre) / kPhases;
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (k + 0.5) / n);
            h[j] = sinc * w;
            sum += h[j];
        }
        for (int j = 0; j < kTaps; ++j) taps_[j][p] = static_cast<float>(h[j] / sum);
    }
    double bound = 1.0;
    for (int p = 0; p < kPhases; ++p) {
        double s = 0.0;
        for (int j = 0; j < kTaps; ++j) s += std::fabs(static_cast<double>(taps_[j][p]));
        bound = std::max(bound, s);
    }
    tapBound_ = static_cast<float>(bound * 1.001);
    std::fill(box_, box_ + kRing, 1.0f);
}

float TruePeakLimiter::limitOne(float l, float r) {
    histPos_ = (histPos_ + kTaps - 1) % kTaps;
    histL_[histPos_] = histL_[histPos_ + kTaps] = l;
    histR_[histPos_] = histR_[histPos_ + kTaps] = r;
    const float* histL = histL_ + histPos_;
    const float* histR = histR_ + histPos_;
    float peak = std::max(std::fabs(l), std::fabs(r));
    // Nothing between the samples can pass the ceiling while every sample
    // in the filter is this far below it, and most of a mix is: the gain
    // wanted is 1 whatever the sums would say.
    float loudest = 0.0f;
    for (int j = 0; j < kTaps; ++j)
        loudest = std::max(loudest, std::max(std::fabs(histL[j]), std::fabs(histR[j])));
    if (!(loudest * tapBound_ <= ceiling_)) {
        // Each phase's sum in tap order, the phases side by side.
        float yl[kPhases] = {}, yr[kPhases] = {};
        for (int j = 0; j < kTaps; ++j) {
            for (int p = 0; p < kPhases; ++p) {
                yl[p] += taps_[j][p] * histL[j];
                yr[p] += taps_[j][p] * histR[j];
            }
        }
        for (int p = 0; p < kPhases; ++p) peak = std::max(peak, std::max(std::fabs(yl[p]), std::fabs(yr[p])));
    }
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;

    // The lowest gain any sample in the window needs. The window reaches
    // back past the detector's own lag, so every peak near the sample now
    // leaving the delay line is in it.
    while (minBack_ > minFront_ && minGain_[(minBack_ - 1) & kMask] >= need) --minBack_;
    minIndex_[minBack_ & kMask] = n_;
    minGain_[minBack_ & kMask] = need;
    ++minBack_;
    while (minIndex_[minFront_ & kMask] <= n_ - kWindow) ++minFront_;
    const float lowest = minGain_[minFront_ & kMask];

    // Averaging the held minimum over the look-ahead turns the step into a
    // ramp that is at or below every gain it passes.
    const int b = static_cast<int>(n_ % kLookahead);
    boxSum_ += static_cast<double>(lowest) - box_[b];
    box_[b] = lowest;
    const float smooth = std::min(1.0f, static_cast<float>(boxSum_ / kLookahead));
    released_ = smooth < released_ ? smooth : released_ + release_ * (smooth - released_);
    // The last step lands exactly, so an unlimited signal passes bit for bit.
    if (smooth - released_ < 1e-6f) released_ = smooth;
    return released_;
}

void TruePeakLimiter::process(float* left, float* right, int n) {
    for (int i = 0; i < n; ++i) {
        const float l = left[i], r = right[i];
        if (l != 0.0f || r != 0.0f) settling_ = kWindow + kLookahead + kDelay;
        const float g = limitOne(l, r);
        const int slot = static_cast<int>(n_ & kMask);
        const int out = static_cast<int>((n_ - kDelay) & kMask);
        left[i] = delayL_[out] * g;
        right[i] = delayR_[out] * g;
        delayL_[slot] = l;
        delayR_[slot] = r;
        ++n_;
        if (settling_ > 0) --settling_;
    }
}

void TruePeakLimiter::processSilence(int n) {
    if (n <= 0) return;
    // The window and the box are full of 1s by now; the delay line only
    // needs its place kept, and it holds zeros wherever it is read.
    released_ = 1.0f - (1.0f - released_) * std::pow(1.0f - release_, static_cast<float>(n));
    if (1.0f - released_ < 1e-6f) released_ = 1.0f;
    n_ += n;
    std::fill(histL_, histL_ + 2 * kTaps, 0.0f);
    std::fill(histR_, histR_ + 2 * kTaps, 0.0f);
}

}  // namespace studio
