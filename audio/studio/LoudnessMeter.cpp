/*
 * Filters stereo frames as they arrive and reduces them to hop energies and running totals, from
 * which the queries work out loudness, peak and width. add() carries its filter, hop and history
 * state from call to call, so a render may come in pieces of any length. integrated() and
 * windows() read finished hops and leave out a trailing partial one, while the mid and side
 * energies take in every frame.
 */
#include "audio/studio/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace studio {

namespace {

constexpr size_t kHopFrames = 4800;  // 100 ms at 48 kHz
constexpr size_t kBlockHops = 4;     // 400 ms gating blocks, 75 % overlap
constexpr double kPi = 3.14159265358979323846;

// A mean square of 0.1 gives -10.691. Zero gives -inf, which fails the gate comparisons.
double toLufs(double meanSquare) {
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare)
                            : -std::numeric_limits<double>::infinity();
}

}  // namespace

double LoudnessMeter::Biquad::run(double x, int ch) {
    // Transposed direct form II.
    const double y = b0 * x + z1[ch];
    // Needs the previous z2, so it has to run before the next line overwrites it.
    z1[ch] = b1 * x - a1 * y + z2[ch];
    z2[ch] = b2 * x - a2 * y;
    return y;
}

LoudnessMeter::LoudnessMeter(bool truePeak)
    // The two K-weighting stages at 48 kHz as the recommendation gives them:
    // a high shelf for the head, then the revised low-frequency B curve.
    : shelf_{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
      highpass_{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621},
      truePeak_(truePeak) {
    // Polyphase windowed sinc, cut at the original Nyquist frequency; each
    // phase sums to 1 so a constant stays a constant.
    constexpr int n = kPhases * kTaps;
    const double centre = (n - 1) / 2.0;
    for (int p = 0; p < kPhases; ++p) {
        double sum = 0.0;
        for (int j = 0; j < kTaps; ++j) {
            // Deals the 64 prototype taps out in turn: phase 1 gets taps 1, 5, 9 and so on.
            const int k = p + kPhases * j;
            const double t = (k - centre) / kPhases;
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double w =
                0.42 - 0.5 * std::cos(2.0 * kPi * k / (n - 1)) + 0.08 * std::cos(4.0 * kPi * k / (n - 1));
            taps_[p][j] = sinc * w;
            sum += taps_[p][j];
        }
        for (int j = 0; j < kTaps; ++j) taps_[p][j] /= sum;
    }
}

void LoudnessMeter::add(const float* interleaved, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        const float l = interleaved[2 * i], r = interleaved[2 * i + 1];
        const double kl = highpass_.run(shelf_.run(l, 0), 0);
        const double kr = highpass_.run(shelf_.run(r, 1), 1);
        // The channels add up rather than average, so equal sound in both reads about 3 dB above
        // one alone.
        hopSum_ += kl * kl + kr * kr;
        if (++hopFill_ == kHopFrames) {
            hops_.push_back(hopSum_ / kHopFrames);
            hopSum_ = 0.0;
            hopFill_ = 0;
        }
        mid_ += 0.25 * (kl + kr) * (kl + kr);
        side_ += 0.25 * (kl - kr) * (kl - kr);

        if (!truePeak_) continue;
        // Steps backwards with wrap (0 goes to 15), so historyPos_ + j is the frame from j steps
        // ago.
        historyPos_ = (historyPos_ + kTaps - 1) % kTaps;
        history_[0][historyPos_] = l;
        history_[1][historyPos_] = r;
        for (int ch = 0; ch < 2; ++ch) {
            for (int p = 0; p < kPhases; ++p) {
                double y = 0.0;
                for (int j = 0; j < kTaps; ++j) y += taps_[p][j] * history_[ch][(historyPos_ + j) % kTaps];
                peak_ = std::max(peak_, std::fabs(y));
            }
        }
    }
}

double LoudnessMeter::integrated() const {
    std::vector<double> blocks;
    // Written as a sum because size() is unsigned: under 4 hops there are no blocks and the result
    // is -inf; 10 hops give 7.
    for (size_t i = 0; i + kBlockHops <= hops_.size(); ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < kBlockHops; ++k) sum += hops_[i + k];
        blocks.push_back(sum / kBlockHops);
    }
    auto gatedMean = [&](double gateLufs) {
        double sum = 0.0;
        size_t n = 0;
        for (double b : blocks) {
            if (toLufs(b) > gateLufs) {
                sum += b;
                ++n;
            }
        }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0) return -std::numeric_limits<double>::infinity();
    // If the first pass averages -20 LUFS, this one keeps the blocks above -30.
    return toLufs(gatedMean(toLufs(absolute) - 10.0));
}

std::vector<double> LoudnessMeter::windows(double windowSeconds, double hopSeconds) const {
    // Lengths count in 100 ms hops, so 3 s is 30. The minimum of 1 keeps the division valid and
    // the loop below moving.
    const size_t len = std::max<size_t>(1, static_cast<size_t>(std::lround(windowSeconds * 10.0)));
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(std::lround(hopSeconds * 10.0)));
    std::vector<double> out;
    for (size_t i = 0; i + len <= hops_.size(); i += hop) {
        double sum = 0.0;
        for (size_t k = 0; k < len; ++k) sum += hops_[i + k];
        out.push_back(toLufs(sum / static_cast<double>(len)));
    }
    return out;
}

// Gives -inf for a meter built without truePeak, as peak_ then stays 0.
double LoudnessMeter::truePeakDb() const {
    return peak_ > 0.0 ? 20.0 * std::log10(peak_) : -std::numeric_limits<double>::infinity();
}

double LoudnessMeter::sideToMidDb() const {
    // Total silence reads 0 dB, pure side +inf and pure mid -inf.
    if (mid_ <= 0.0) return side_ > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return side_ > 0.0 ? 10.0 * std::log10(side_ / mid_) : -std::numeric_limits<double>::infinity();
}

}  // namespace studio
