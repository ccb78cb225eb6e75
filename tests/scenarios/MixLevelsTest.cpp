// The game's mix as a listener meets it: a minute of scripted play, of the
// boss fight and of the pause menu's music, rendered through our mixer and
// measured with our loudness meter. Loud enough and no louder, peaks kept off
// the ceiling, the music audible under the effects, and effects spread
// across the stereo field as they are across the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FrontFixture.h"
#include "audio/FMODAudioEngine.h"
#include "audio/studio/CoreSystem.h"
#include "audio/studio/LoudnessMeter.h"

namespace {

constexpr int kMinute = 3600;  // frames

struct Figures {
    double lufs, truePeak, effectsOverMusic, sideToMid;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The hero follows a finger that sweeps the field for `frames` frames, as in
// a player's game: wide slow swings across, short ones up and down. `extra`
// lines join the script at their frames.
std::string sweep(int from, int frames, const std::vector<std::pair<int, std::string>>& extra = {}) {
    std::vector<std::pair<int, std::string>> lines = extra;
    // Taps down the middle find the button that starts the paused game.
    for (int y : {90, 80, 70, 60, 100}) lines.push_back({from, "tap 84.5 " + std::to_string(y)});
    lines.push_back({from + 1, "touch-began 84.5 70"});
    for (int i = 0; i < frames; ++i) {
        std::ostringstream move;
        move << "touch-moved " << 84.5 + 60.0 * std::sin(i / 97.0) << " " << 70.0 + 30.0 * std::sin(i / 41.0);
        lines.push_back({from + 2 + i, move.str()});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream s;
    for (const auto& [f, line] : lines) s << f << " " << line << "\n";
    return s.str();
}

}  // namespace

class MixLevels : public FrontFixture {
protected:
    void TearDown() override {
        if (auto* core = FMODAudioEngine::lowLevelSystem()) core->mixer().setTap(nullptr);
        FrontFixture::TearDown();
    }

    void listen() {
        tap_ = {};
        FMODAudioEngine::lowLevelSystem()->mixer().setTap(&tap_);
    }

    Figures measure(const char* what) {
        studio::LoudnessMeter master, music(false), effects(false);
        master.add(tap_.master.data(), tap_.master.size() / 2);
        music.add(tap_.bus[studio::kBusMusic].data(), tap_.bus[studio::kBusMusic].size() / 2);
        effects.add(tap_.bus[studio::kBusSfx].data(), tap_.bus[studio::kBusSfx].size() / 2);
        const auto m = music.windows(3.0, 3.0), e = effects.windows(3.0, 3.0);
        std::vector<double> diff;
        for (size_t i = 0; i < std::min(m.size(), e.size()); ++i) {
            if (m[i] > -70.0 && e[i] > -70.0) diff.push_back(e[i] - m[i]);
        }
        Figures f{master.integrated(), master.truePeakDb(), median(diff), master.sideToMidDb()};
        std::printf(
            "%s: %.1f LUFS, %.2f dBTP, effects %+.1f LU over the music (music %.1f, effects %.1f), "
            "side %.1f dB from mid (music %.1f, effects %.1f)\n",
            what, f.lufs, f.truePeak, f.effectsOverMusic, music.integrated(), effects.integrated(),
            f.sideToMid, music.sideToMidDb(), effects.sideToMidDb());
        return f;
    }

    studio::Mixer::Tap tap_;
};

TEST_F(MixLevels, ActivePlayIsAtStandardLoudnessWithTheMusicHeardAndEffectsSpreadAcross) {
    start("game", {}, 0, 3);
    script(sweep(1, kMinute + 60));
    frame(60);
    listen();
    frame(kMinute);
    ASSERT_FALSE(dump()["game"]["heroDead"].get<bool>());
    ASSERT_GT(dump()["audio"]["eventCounts"].size(), 5u) << "the game got going";
    const Figures f = measure("active play");
    EXPECT_NEAR(f.lufs, -16.0, 1.5);
    EXPECT_LE(f.truePeak, -1.0);
    EXPECT_LE(f.effectsOverMusic, 3.0);
    EXPECT_GE(f.sideToMid, -12.0);
}

TEST_F(MixLevels, BossFightIsAtStandardLoudness) {
    start("game", {}, Dev, 3);
    script(sweep(1, kMinute + 60, {{30, "key-pressed J"}}));
    frame(30);
    // What the game does when the boss arrives; the key brings the boss.
    FMODAudioEngine::startBackgroundMusic("event:/Music/BossMusic");
    frame(30);
    listen();
    frame(kMinute);
    const Figures f = measure("boss fight");
    EXPECT_NEAR(f.lufs, -16.0, 1.5);
    EXPECT_LE(f.truePeak, -1.0);
}

TEST_F(MixLevels, PauseMenuMusicIsAtStandardLoudness) {
    start("game", {}, 0, 3);
    script(sweep(1, 200, {{200, "background"}, {240, "foreground"}}));
    frame(300);
    ASSERT_TRUE(dump()["game"]["paused"].get<bool>());
    listen();
    frame(kMinute);
    const Figures f = measure("pause menu");
    EXPECT_NEAR(f.lufs, -16.0, 1.5);
    EXPECT_LE(f.truePeak, -1.0);
}
