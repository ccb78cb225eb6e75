// The input storm: thousands of random touches, drags, taps, keys and focus
// changes thrown at each scene the game can start in, through the same
// scripted input and trace as `quillop --input --trace`. Nothing may crash or
// trip a sanitizer, and on every frame of the trace the game's invariants
// hold: at most one boss and one extra gun, no count below zero (or wrapped
// round), lives never below -1, and the score never falling while one game
// runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "engine/FrameInterval.h"
#include "platform/headless/FrameDriver.h"

namespace fs = std::filesystem;

namespace {

// Events per scene: a short storm by default, the long one from tests/storm/run.
int eventsPerScene() {
    const char* text = std::getenv("QUILLOP_STORM_EVENTS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 5000;
}

const char* const kKeys[] = {"ESCAPE", "SPACE", "P", "A", "F", "J", "N", "Q", "Z", "0", "9"};

// A random script of about `events` lines. Touches land anywhere on the
// screen and a little beyond its edges; drags run over several frames (with
// a second finger's taps now and then); most
// key presses are released later, some never; background is mostly followed
// by foreground. Frames advance by 0 to 3 between events, so several events
// often share a frame.
std::string randomScript(int events, uint32_t seed, uint64_t& lastFrame) {
    std::mt19937 random(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto x = [&] { return std::uniform_real_distribution<float>(-15.f, 184.f)(random); };
    auto y = [&] { return std::uniform_real_distribution<float>(-15.f, 315.f)(random); };
    std::ostringstream out;
    uint64_t frame = 1;
    int written = 0;
    auto line = [&](const std::string& text) {
        out << frame << ' ' << text << '\n';
        ++written;
    };
    while (written < events) {
        frame += static_cast<uint64_t>(uniform(0, 3));
        const int pick = uniform(0, 99);
        std::ostringstream at;
        if (pick < 35) {
            at << "tap " << x() << ' ' << y();
            line(at.str());
        } else if (pick < 75) {
            at << "touch-began " << x() << ' ' << y();
            line(at.str());
            for (int moves = uniform(0, 12); moves > 0; --moves) {
                frame += static_cast<uint64_t>(uniform(0, 2));
                std::ostringstream move;
                // Now and then a second finger taps during the drag.
                move << (uniform(0, 19) == 0 ? "tap " : "touch-moved ") << x() << ' ' << y();
                line(move.str());
            }
            std::ostringstream end;
            end << "touch-ended " << x() << ' ' << y();
            line(end.str());
        } else if (pick < 96) {
            const std::string key = kKeys[uniform(0, std::size(kKeys) - 1)];
            line("key-pressed " + key);
            if (uniform(0, 9) > 0) {
                frame += static_cast<uint64_t>(uniform(0, 30));
                line("key-released " + key);
            }
        } else {
            line("background");
            if (uniform(0, 9) > 0) {
                frame += static_cast<uint64_t>(uniform(0, 20));
                line("foreground");
            }
        }
    }
    lastFrame = frame;
    return out.str();
}

// What the trace must never show. Returns "" or the first broken rule.
class InvariantChecker {
public:
    std::string check(const nlohmann::json& line) {
        const uint64_t frame = line.at("frame").get<uint64_t>();
        if (frame != expectedFrame_) return "trace skipped from frame " + std::to_string(expectedFrame_);
        ++expectedFrame_;
        const std::string scene = line.at("scene").get<std::string>();
        if (!line.contains("game")) {
            inGame_ = false;
            return "";
        }
        const nlohmann::json& game = line.at("game");
        const nlohmann::json& counts = game.at("counts");
        for (const auto& [name, value] : counts.items()) {
            if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 100000)
                return "count " + name + " is " + value.dump();
        }
        if (counts.at("bosses").get<int64_t>() > 1) return "two bosses";
        if (counts.at("extraGuns").get<int64_t>() > 1) return "two extra guns";
        const int64_t lives = game.at("lives").get<int64_t>();
        if (lives < -1) return "lives " + std::to_string(lives);
        const int64_t score = game.at("score").get<int64_t>();
        if (score < 0) return "score " + std::to_string(score);
        if (inGame_ && score < score_)
            return "score fell from " + std::to_string(score_) + " to " + std::to_string(score);
        inGame_ = true;
        score_ = score;
        return "";
    }

private:
    uint64_t expectedFrame_ = 0;
    bool inGame_ = false;  // the previous frame ran the same game
    int64_t score_ = 0;
};

class InputStorm : public ::testing::TestWithParam<const char*> {};

TEST_P(InputStorm, NoCrashAndTheInvariantsHoldOnEveryFrame) {
    const std::string scene = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("quillop-storm-" + scene + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const int events = eventsPerScene();
    uint64_t lastFrame = 0;
    {
        std::ofstream script(dir / "storm.txt");
        script << "# " << events << " random events for the " << scene << " scene\n"
               << randomScript(events, static_cast<uint32_t>(std::hash<std::string>{}(scene)), lastFrame);
    }

    platform::Options options;
    options.headless = true;
    options.scene = scene;
    options.seed = 3;
    options.storePath = (dir / "store.sqlite").string();
    options.inputPath = (dir / "storm.txt").string();
    options.tracePath = (dir / "trace.jsonl").string();
    // A few seconds past the last event, for whatever it set going.
    options.frames = lastFrame + 300;
    {
        platform::FrameDriver driver(options);
        std::string error;
        ASSERT_TRUE(driver.start(error)) << error;
        while (!driver.finished()) driver.frame(eng::kFrameInterval);
        EXPECT_EQ(driver.finish(), 0);
    }

    std::ifstream trace(options.tracePath);
    InvariantChecker checker;
    std::string text;
    uint64_t lines = 0;
    // Where the storm went, for the log: frames by scene, paused game frames.
    std::map<std::string, uint64_t> visited;
    while (std::getline(trace, text)) {
        const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(line.is_discarded()) << "trace line " << lines << " is not JSON";
        ++visited[line.value("scene", "?")];
        if (line.contains("game") && line["game"].value("paused", false)) ++visited["GameScene paused"];
        const std::string broken = checker.check(line);
        ASSERT_EQ(broken, "") << "frame " << line.value("frame", 0) << " in " << line.value("scene", "?")
                              << "; script and trace kept in " << dir;
        ++lines;
    }
    EXPECT_EQ(lines, *options.frames) << "the run ended before its last frame";
    std::ostringstream where;
    for (const auto& [name, frames] : visited) where << ' ' << name << ": " << frames;
    std::printf("%d events over %llu frames;%s\n", events, static_cast<unsigned long long>(lines),
                where.str().c_str());
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, InputStorm,
                         ::testing::Values("home", "game", "intro", "gameover", "endgame"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
