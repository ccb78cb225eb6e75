/*
 * Gives sound tests a clean audio service, a way to step it by game frames, and measurements to
 * judge the resulting mix. The fixture resets the service around each test and gathers log lines
 * in a member that tests can search. frames() returns interleaved stereo, left sample first, which
 * the free functions then take: peak and rms count single samples, while the frequency search
 * counts stereo frames and reads the left channel. The list of event paths lets a test go through
 * the game's sounds by name.
 */
#pragma once
// Shared fixture for the sound tests: a fresh sound service on the null
// device, banks read from the source tree, log lines captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/AudioPlatform.h"
#include "audio/FMODAudioEngine.h"
#include "audio/studio/StudioSystem.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace audiotest {

inline const std::string kAssetDir = std::string(QUILLOP_SOURCE_DIR) + "/assets";

// GoogleTest makes a new fixture object for each test, so logs starts empty without being cleared.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the sink is installed, so lines it logs do not land in this
        // test's logs.
        audioResetForTesting();
        eng::FileUtils::getInstance()->setSearchPaths({kAssetDir});
        // The sink captures this fixture, so it must be removed before the fixture is destroyed;
        // TearDown does that.
        eng::setLogSink(
            [this](eng::LogLevel, const std::string&, const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        // Reset first, while the sink and logs still exist, so that lines written during the
        // shutdown have somewhere to go. Swapping the two steps would lose them from logs.
        audioResetForTesting();
        eng::setLogSink(nullptr);
    }

    // Runs n game frames through the null device; returns the stereo mix.
    std::vector<float> frames(int n) {
        std::vector<float> out;
        // Two samples per frame of the mix, so the result holds n * 2 * kAudioFramesPerGameFrame
        // floats and is empty for n = 0.
        out.reserve(static_cast<size_t>(n) * 2 * kAudioFramesPerGameFrame);
        std::vector<float> buf(2 * kAudioFramesPerGameFrame);
        studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
        for (int i = 0; i < n; ++i) {
            // A game frame is one mixed block with an update on either side. Each mixNow() call
            // overwrites buf, so its samples are appended before the next round.
            sys->update();
            sys->getCoreSystem()->mixNow(buf.data(), kAudioFramesPerGameFrame);
            sys->update();
            out.insert(out.end(), buf.begin(), buf.end());
        }
        return out;
    }

    int logsContaining(const std::string& text) const {
        // Counts lines, not occurrences: a line that holds the text twice adds one.
        return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    std::vector<std::string> logs;
};

// Largest absolute sample in [from, to). The range is in samples, so stereo frame k starts at 2 *
// k. The end is cut to the size of s, which makes the default mean up to the end, and an empty
// range gives 0.
inline float peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Root mean square over the same kind of range as peak(): samples 0.5 and -0.5 give 0.5. The sum
// is kept in double so that long signals don't lose their small terms, and an empty range returns
// 0 instead of dividing by zero.
inline double rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i, ++n) sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Strongest frequency of the left channel between lo and hi Hz, on a grid of
// quarter semitones (Goertzel at each grid point).
inline double dominantFrequency(const std::vector<float>& stereo, size_t fromFrame, size_t frames,
                                double lo = 100.0, double hi = 6000.0) {
    // Has to match the rate of the mix, or each reported frequency is off by the ratio of the two.
    const double rate = 48000.0;
    double best = 0.0, bestPower = -1.0;
    // Each step multiplies by 2^(1/48), a quarter of a semitone, so the default range takes about
    // 284 steps. The answer is a grid point, so compare it with a tolerance and not for equality.
    for (double f = lo; f <= hi; f *= std::pow(2.0, 1.0 / 48.0)) {
        const double w = 2.0 * M_PI * f / rate;
        const double c = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        // Stops early if the signal ends first, though the window is still shaped for the full
        // length. The factor 2 picks the left sample of each frame.
        for (size_t i = 0; i < frames && 2 * (fromFrame + i) < stereo.size(); ++i) {
            // Hann window keeps neighbouring partials from leaking in.
            const double win =
                0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(frames));
            // The Goertzel recursion keeps just the last two states, which is why s1 and s2 start
            // from zero again for each frequency.
            const double s0 = stereo[2 * (fromFrame + i)] * win + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Squared magnitude at f, without scaling, since it is only compared with the other grid
        // points.
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        // bestPower starts below zero, so the first point is always taken and silence returns lo.
        // On a tie the lower frequency stays.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// Every sound event the game plays, by the name it plays it with.
inline const std::vector<std::string>& gameEventPaths() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The first two paths differ only in the case of one letter; they are separate
    // names and must both stay.
    static const std::vector<std::string> kPaths = {"event:/Music/BackGroundMusic",
                                                    "event:/Music/BackgroundMusic",
                                                    "event:/Music/BossMusic",
                                                    "event:/Misc/HeroShoot",
                                                    "event:/Misc/HeroDead",
                                                    "event:/Hits/HeroHit",
                                                    "event:/Hits/FlockHealthyHit",
                                                    "event:/Hits/FlockShooterHit",
                                                    "event:/Hits/ProjectileHit",
                                                    "event:/Hits/SnakeHit",
                                                    "event:/Hits/BonusBoxHit",
                                                    "event:/Explosions/FlockSmallExplode",
                                                    "event:/Explosions/FlockHealthyExplode",
                                                    "event:/Explosions/FlockShooterExplode",
                                                    "event:/Explosions/ProjectileSlowExplode",
                                                    "event:/Explosions/ProjectileFastExplode",
                                                    "event:/Explosions/SnakeExplode",
                                                    "event:/Explosions/SnakeMiniExplode",
                                                    "event:/Explosions/BonusBoxExplode",
                                                    "event:/Explosions/BombExplode",
                                                    "event:/Explosions/BossExplode",
                                                    "event:/Misc/ProjectileSlowTrigger",
                                                    "event:/Misc/ProjectileFastTrigger",
                                                    "event:/Misc/SnakeCharge",
                                                    "event:/Misc/GotThemAll",
                                                    "event:/Misc/LevelUp",
                                                    "event:/Pickups/GumPickupBig",
                                                    "event:/Pickups/GumPickupSmall",
                                                    "event:/Pickups/GumBombPickup",
                                                    "event:/Pickups/ExtraGunPickup",
                                                    "event:/Pickups/HeartPickup",
                                                    "event:/Pickups/Diamond_1_Pickup",
                                                    "event:/Pickups/Diamond_2_Pickup",
                                                    "event:/Pickups/Diamond_3_Pickup",
                                                    "event:/Pickups/Diamond_4_Pickup",
                                                    "event:/Pickups/Diamond_5_Pickup",
                                                    "event:/Pickups/Diamond_6_Pickup"};
    return kPaths;
}

}  // namespace audiotest
