// Whole runs of build/quillop through the desktop platform without a display:
// the offscreen screenshot shows the scene with its letterbox, the dump's
// render figures match a headless run of the same game, and a run that asks
// for a window where there is no display stops with one clear line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/render/Texture2D.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string stderrText;
};

class DesktopRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("quillop-desktop-run-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game with DISPLAY unset, so nothing can reach a real screen.
    Outcome run(const std::string& args) {
        fs::path err = dir_ / "stderr.txt";
        std::string cmd = "timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(QUILLOP_BINARY) +
                          "' --store :memory: " + args + " >/dev/null 2>'" + err.string() + "'";
        int status = std::system(cmd.c_str());
        std::ifstream in(err);
        std::stringstream ss;
        ss << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
    }
    nlohmann::json dump(const fs::path& p) {
        std::ifstream in(p);
        return nlohmann::json::parse(in, nullptr, false);
    }
    // The desktop platform's own "no GL" exit, as opposed to a failure.
    static bool noGl(const Outcome& o) {
        return o.exitCode == 1 && o.stderrText.find("no usable OpenGL ES") != std::string::npos;
    }
    fs::path dir_;
};

TEST_F(DesktopRun, OffscreenScreenshotShowsTheSceneInsideItsLetterbox) {
    fs::path shot = dir_ / "shot.png";
    Outcome r = run("--offscreen --size 800x800 --frames 30 --screenshot '" + shot.string() + "'");
    if (noGl(r)) GTEST_SKIP() << "no OpenGL ES here: " << r.stderrText;
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    eng::Texture2D* png = eng::Texture2D::createFromFile(shot.string());
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->getPixelsWide(), 800);
    ASSERT_EQ(png->getPixelsHigh(), 800);
    const auto& px = png->getPixels();
    auto sum = [&](int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * 800 + x) * 4];
        return p[0] + p[1] + p[2];
    };
    // 800 x 800 shows the 169 x 300 area 450 pixels wide: bars of 175.
    long bars = 0, picture = 0;
    for (int y = 0; y < 800; y += 8) {
        for (int x = 0; x < 170; x += 8) bars += sum(x, y) + sum(799 - x, y);
        for (int x = 180; x < 620; x += 8) picture += sum(x, y) > 0;
    }
    EXPECT_EQ(bars, 0);
    EXPECT_GT(picture, 2000);  // most of the design area has something drawn
}

// The twenty gums every game starts with lie right of the middle, around
// (0.65 W, 0.45 H), while the opening overlay holds the game still: they are
// drawn whole there, not left at the nothing their appearing grows from.
TEST_F(DesktopRun, TheOpeningGumsAreDrawnUnderTheOpeningOverlay) {
    fs::path shot = dir_ / "opening.png", dumped = dir_ / "opening.json";
    Outcome r = run("--offscreen --scene game --frames 60 --seed 1 --screenshot '" + shot.string() +
                    "' --dump '" + dumped.string() + "'");
    if (noGl(r)) GTEST_SKIP() << "no OpenGL ES here: " << r.stderrText;
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(dump(dumped)["game"]["paused"], true);
    eng::Texture2D* png = eng::Texture2D::createFromFile(shot.string());
    ASSERT_NE(png, nullptr);
    const int w = png->getPixelsWide(), h = png->getPixelsHigh();
    ASSERT_EQ(w, 450);
    const auto& px = png->getPixels();
    // Rows run from the top; the gums are pink on a green field.
    int pink = 0;
    for (int y = h * 45 / 100; y < h * 65 / 100; ++y) {
        for (int x = w * 55 / 100; x < w * 78 / 100; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            pink += p[0] > 150 && p[1] < 110 && p[2] > 90;
        }
    }
    EXPECT_GT(pink, 600) << "the opening gums are not drawn";
}

// Without a sound card (most machines that run these tests) the game says so
// in one line of its own; the sound library's own lines about each step of
// its probe stay out of the player's console.
TEST_F(DesktopRun, NoSoundDeviceIsOneLineOfOurs) {
    Outcome r = run("--offscreen --frames 5");
    if (noGl(r)) GTEST_SKIP() << "no OpenGL ES here: " << r.stderrText;
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("ALSA lib"), std::string::npos) << r.stderrText;
    size_t audioLines = 0;
    std::istringstream lines(r.stderrText);
    for (std::string line; std::getline(lines, line);) audioLines += line.find("audio") != std::string::npos;
    EXPECT_LE(audioLines, 1u) << r.stderrText;
}

TEST_F(DesktopRun, OffscreenAndHeadlessCountTheSameDrawCalls) {
    // With a spell in the background on the way: the stopped loop must keep
    // counting frames and take the scripted foreground, or the run never ends.
    fs::path gl = dir_ / "gl.json", headless = dir_ / "headless.json", script = dir_ / "input.txt";
    std::ofstream(script) << "10 background\n40 foreground\n";
    const std::string common = "--scene game --seed 7 --frames 90 --input '" + script.string() + "' --dump ";
    Outcome a = run("--offscreen " + common + "'" + gl.string() + "'");
    if (noGl(a)) GTEST_SKIP() << "no OpenGL ES here: " << a.stderrText;
    ASSERT_EQ(a.exitCode, 0) << a.stderrText;
    Outcome b = run("--headless " + common + "'" + headless.string() + "'");
    ASSERT_EQ(b.exitCode, 0) << b.stderrText;
    nlohmann::json ga = dump(gl), hb = dump(headless);
    ASSERT_TRUE(ga.contains("render"));
    EXPECT_EQ(ga["frame"], 90);
    EXPECT_GT(ga["render"]["drawCalls"].get<int>(), 0);
    EXPECT_EQ(ga["render"], hb["render"]);
}

TEST_F(DesktopRun, AWindowWithoutADisplayIsOneClearLine) {
    Outcome r = run("--frames 5");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.stderrText.find("no display"), std::string::npos) << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
}

}  // namespace
