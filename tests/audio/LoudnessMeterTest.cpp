// The meter that judges the mix, against the reference points of BS.1770: a
// full-scale 997 Hz tone in one channel reads -3.01 LUFS, the gates leave
// silence out, and a peak that falls between samples is found.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/studio/LoudnessMeter.h"

namespace {

// `seconds` of a tone in the left channel (and the right one too if `both`).
std::vector<float> tone(double hz, double amplitude, double seconds, bool both, double phase = 0.0) {
    const size_t n = static_cast<size_t>(seconds * 48000.0);
    std::vector<float> out(2 * n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float s = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / 48000.0 + phase));
        out[2 * i] = s;
        if (both) out[2 * i + 1] = s;
    }
    return out;
}

}  // namespace

TEST(AudioMeter, ReadsTheReferenceToneGatesSilenceAndFindsPeaksBetweenSamples) {
    studio::LoudnessMeter reference;
    const auto full = tone(997.0, 1.0, 10.0, false);
    reference.add(full.data(), full.size() / 2);
    EXPECT_NEAR(reference.integrated(), -3.01, 0.05);

    // Half the time silent, then the tone 20 dB down in both channels:
    // silence is gated out, and two channels add 3 dB.
    studio::LoudnessMeter gated;
    const std::vector<float> silence(2 * 48000 * 10, 0.0f);
    gated.add(silence.data(), silence.size() / 2);
    const auto quiet = tone(997.0, 0.1, 10.0, true);
    gated.add(quiet.data(), quiet.size() / 2);
    EXPECT_NEAR(gated.integrated(), -20.0, 0.1);
    EXPECT_TRUE(std::isinf(gated.sideToMidDb()) && gated.sideToMidDb() < 0.0)
        << "identical channels have no side";

    // A quarter of the sample rate, sampled 45 degrees off its crests: every
    // sample is at 0.707, the wave itself reaches 1.
    studio::LoudnessMeter between;
    const auto offset = tone(12000.0, 1.0, 1.0, false, M_PI / 4.0);
    between.add(offset.data(), offset.size() / 2);
    EXPECT_NEAR(between.truePeakDb(), 0.0, 0.3);

    studio::LoudnessMeter none;
    none.add(silence.data(), silence.size() / 2);
    EXPECT_TRUE(std::isinf(none.integrated()));
}
