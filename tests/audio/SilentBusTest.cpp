// A bus turned all the way down only keeps its voices' time: the sounds must
// end, fade, get stolen and pick up after unmuting just as if every sample
// had been made.
#include "tests/audio/AudioTestSupport.h"

using audiotest::AudioTest;
using audiotest::peak;
using audiotest::rms;

namespace {

constexpr int kFrame = kAudioFramesPerGameFrame;
constexpr int kLoudFrames = 60;
constexpr int kSilentFrames = 300;
constexpr int kAfterFrames = 720;
// The bus ramp takes 20 ms to reach 0.
constexpr size_t kRampSamples = 2 * 2 * kFrame;
// What the skipped samples would have left in the filter memories, the music
// echo and room, the compressor's envelope and the limiter's gain dies away
// within this after unmuting.
constexpr int kSettleFrames = 480;

struct MixedRun {
    std::vector<float> loud, silent, after;
    std::vector<size_t> instances;  // per frame, the whole run
    uint64_t stolen = 0;
};

std::vector<std::string> oneShots() {
    std::vector<std::string> out;
    for (const auto& p : audiotest::gameEventPaths()) {
        if (p.rfind("event:/Music/", 0) != 0 && p != "event:/Misc/HeroShoot") out.push_back(p);
    }
    return out;
}

}  // namespace

class SilentBusTest : public AudioTest {
protected:
    // The same game-side story each time: music and the firing loop sound,
    // both buses go to 0 while effects pile up and the loop is stopped with
    // its fade, then both come back up and the effects go on.
    MixedRun play(bool skipSilentBuses) {
        studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
        sys->getCoreSystem()->mixer().setSkipSilentBuses(skipSilentBuses);
        const auto shots = oneShots();
        MixedRun run;
        int shot = 0;
        auto step = [&](int n, std::vector<float>& into, int every, int burst) {
            for (int f = 0; f < n; ++f) {
                if (f % every == 0) {
                    for (int k = 0; k < burst; ++k) FMODAudioEngine::playEvent(shots[shot++ % shots.size()]);
                }
                const auto out = frames(1);
                into.insert(into.end(), out.begin(), out.end());
                run.instances.push_back(sys->instanceCount());
            }
        };
        FMODAudioEngine::startBackgroundMusic("event:/Music/BackGroundMusic");
        FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
        FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
        step(kLoudFrames, run.loud, 7, 1);
        FMODAudioEngine::setMusicVolume(0.0f);
        FMODAudioEngine::setFXvolume(0.0f);
        step(kSilentFrames / 3, run.silent, 5, 2);
        FMODAudioEngine::stopHeroShoot();
        step(kSilentFrames / 3, run.silent, 1, 12);  // a flood that steals voices
        FMODAudioEngine::setBackgroundMusicParam("stageparameter", 2);
        step(kSilentFrames / 3, run.silent, 9, 1);
        FMODAudioEngine::setMusicVolume(1.0f);
        FMODAudioEngine::setFXvolume(1.0f);
        step(kAfterFrames, run.after, 6, 1);
        run.stolen = sys->getCoreSystem()->mixer().stolenVoices();
        return run;
    }
};

TEST_F(SilentBusTest, SkippingSilentBusesKeepsEveryVoiceOnTime) {
    const MixedRun full = play(false);
    audioResetForTesting();
    const MixedRun fast = play(true);

    EXPECT_EQ(fast.loud, full.loud);
    EXPECT_EQ(peak(full.silent, kRampSamples), 0.0f);
    EXPECT_EQ(peak(fast.silent, kRampSamples), 0.0f);
    EXPECT_EQ(fast.instances, full.instances) << "one-shots are freed on the same frames";
    EXPECT_EQ(fast.stolen, full.stolen) << "voice stealing decides the same";
    ASSERT_GT(peak(full.after), 0.05f);
    ASSERT_EQ(fast.after.size(), full.after.size());
    // Positions, envelopes and held pitches carried on exactly: once the
    // memories of the unheard samples have died away, not one sample differs.
    const size_t settled = static_cast<size_t>(kSettleFrames) * 2 * kFrame;
    const std::vector<float> fullTail(full.after.begin() + settled, full.after.end());
    const std::vector<float> fastTail(fast.after.begin() + settled, fast.after.end());
    EXPECT_EQ(fastTail, fullTail);
    // Before that a wave that was gliding or a noise that was running while
    // nobody heard them may come back at another point of their cycle, at
    // the same level.
    double worst = 0.0;
    for (size_t f = 0; f < static_cast<size_t>(kSettleFrames); ++f) {
        const size_t from = f * 2 * kFrame, to = from + 2 * kFrame;
        const double a = rms(full.after, from, to), b = rms(fast.after, from, to);
        if (a > 1e-3) worst = std::max(worst, std::fabs(20.0 * std::log10(std::max(b, 1e-9) / a)));
    }
    EXPECT_LT(worst, 3.0) << "the first moments after unmuting keep each frame's level";
}
