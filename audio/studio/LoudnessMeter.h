#pragma once
// Loudness as a listener hears it, after ITU-R BS.1770: K-weighted mean
// square in 400 ms blocks, gated integrated loudness, short-term windows and
// a 4x oversampled true peak. Offline: tests and tools feed it whole renders
// of 48 kHz stereo.
#include <cstddef>
#include <vector>

namespace studio {

class LoudnessMeter {
public:
    // Without `truePeak` the meter skips the oversampled peak (the costly part).
    explicit LoudnessMeter(bool truePeak = true);
    void add(const float* interleaved, size_t frames);

    // Gated integrated loudness in LUFS (-70 absolute, -10 relative gate);
    // -inf for a render that never passes the absolute gate.
    double integrated() const;
    // Ungated loudness of each `windowSeconds` window, one every
    // `hopSeconds` (3 s windows are the standard short-term loudness).
    std::vector<double> windows(double windowSeconds, double hopSeconds) const;
    // The highest inter-sample peak, in dB relative to full scale.
    double truePeakDb() const;
    // K-weighted energy of the side (L - R) against the mid (L + R), in dB:
    // weighted as loudness is, so a bass kept in the middle (as it should
    // be) does not count as a narrow mix.
    double sideToMidDb() const;

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        double run(double x, int ch);
    };
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 16;  // per phase

    Biquad shelf_, highpass_;
    std::vector<double> hops_;  // K-weighted sum of both channels' squares per 100 ms
    double hopSum_ = 0.0;
    size_t hopFill_ = 0;
    double taps_[kPhases][kTaps];
    float history_[2][kTaps] = {};
    int historyPos_ = 0;
    double peak_ = 0.0;
    bool truePeak_ = true;
    double mid_ = 0.0, side_ = 0.0;
};

}  // namespace studio
