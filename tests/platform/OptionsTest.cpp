/*
 * Runs command lines through platform::parseOptions and checks what comes out. The local parse
 * helper turns a list of strings into the argc and argv of a real start. Accepted lines are judged
 * by a small function that looks at the fields they should have set, refused ones by the whole
 * error text. The last test looks for option names in the usage text and compares the version
 * text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/Options.h"

namespace {

// Takes the arguments by value because it adds the program name and hands out writable pointers
// into the strings. The caller's list, which is printed when a case fails, stays as it was.
std::optional<platform::Options> parse(std::vector<std::string> args, std::string& error) {
    // The program name has to go in before the pointers are taken: inserting at the front moves
    // the strings, and pointers taken earlier could dangle.
    args.insert(args.begin(), "quillop");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The C standard ends argv with a null pointer that argc does not count. For --frames 10 that
    // makes argc 3 and four pointers.
    argv.push_back(nullptr);
    return platform::parseOptions(static_cast<int>(args.size()), argv.data(), error);
}

TEST(OptionsTest, GoodCommandLines) {
    using platform::Options;
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Options&)> holds;
    };
    // A value may follow its option as the next word or after an equals sign, and the table uses
    // both forms. The seed 4294967295 is the largest that 32 bits hold; the table of refused lines
    // has the number after it.
    const Case cases[] = {
        {{},
         [](const Options& o) {
             return !o.headless && !o.frames && !o.seed && o.mouseFollow && o.width == 450;
         }},
        {{"--headless", "--frames", "10"}, [](const Options& o) { return o.headless && o.frames == 10u; }},
        {{"--frames=0"}, [](const Options& o) { return o.frames == 0u; }},
        {{"--seed", "4294967295"}, [](const Options& o) { return o.seed == 4294967295u; }},
        {{"--seed", "0"}, [](const Options& o) { return o.seed == 0u; }},
        {{"--store", "/tmp/s.sqlite", "--input", "in.txt", "--dump", "d.json", "--trace", "t.jsonl"},
         [](const Options& o) {
             return o.storePath == "/tmp/s.sqlite" && o.inputPath == "in.txt" && o.dumpPath == "d.json" &&
                    o.tracePath == "t.jsonl";
         }},
        {{"--screenshot", "s.png", "--audio-out", "a.wav", "--assets", "/a"},
         [](const Options& o) {
             return o.screenshotPath == "s.png" && o.audioOutPath == "a.wav" && o.assetDir == "/a";
         }},
        {{"--scene", "gameover", "--demo", "--dev"},
         [](const Options& o) { return o.scene == "gameover" && o.demo && o.dev; }},
        {{"--size", "720x1280", "--fullscreen", "--mute", "--show-fps", "--no-mouse-follow", "--offscreen"},
         [](const Options& o) {
             return o.width == 720 && o.height == 1280 && o.fullscreen && o.mute && o.showFps &&
                    !o.mouseFollow && o.offscreen;
         }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"--record", "r.replay", "--reduce-motion"},
         [](const Options& o) { return o.recordPath == "r.replay" && o.reduceMotion && !o.noReduceMotion; }},
        {{"--replay=r.replay", "--headless"}, [](const Options& o) { return o.replayPath == "r.replay"; }},
        {{"--version"}, [](const Options& o) { return o.version; }},
        {{"--seed", "1", "--seed", "2"}, [](const Options& o) { return o.seed == 2u; }},  // the last one wins
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        auto options = parse(c.args, error);
        // An ASSERT, since the next line dereferences the options.
        ASSERT_TRUE(options) << error;
        EXPECT_TRUE(c.holds(*options));
    }
}

TEST(OptionsTest, BadCommandLinesNameTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A missing value and a bad one are told apart. In --frames --headless the second word is an
    // option, so the value counts as missing, while in --frames -1 the -1 is taken as the value
    // and then refused as a number. The size 0x800 has the right shape but a width of 0.
    const Case cases[] = {
        {{"--no-such-option"}, "unknown option '--no-such-option' (see --help)"},
        {{"-h"}, "unexpected argument '-h' (see --help)"},
        {{"stray"}, "unexpected argument 'stray' (see --help)"},
        {{"--frames"}, "option --frames needs a value"},
        {{"--frames", "--headless"}, "option --frames needs a value"},
        {{"--dump="}, "option --dump needs a value"},
        {{"--replay", "r.replay", "--input", "in.txt"},
         "option --replay plays the recorded input from its own start: leave out --input, --record, --scene "
         "and "
         "--demo"},
        {{"--reduce-motion", "--no-reduce-motion"},
         "options --reduce-motion and --no-reduce-motion contradict each other"},
        {{"--frames", "ten"}, "option --frames: 'ten' is not a whole number of frames"},
        {{"--frames", "-1"}, "option --frames: '-1' is not a whole number of frames"},
        {{"--frames", "12abc"}, "option --frames: '12abc' is not a whole number of frames"},
        {{"--seed", "4294967296"}, "option --seed: '4294967296' is not a whole number from 0 to 4294967295"},
        {{"--seed", "1.5"}, "option --seed: '1.5' is not a whole number from 0 to 4294967295"},
        {{"--size", "720"}, "option --size: '720' is not WIDTHxHEIGHT in pixels (for example 450x800)"},
        {{"--size", "0x800"}, "option --size: '0x800' is not WIDTHxHEIGHT in pixels (for example 450x800)"},
        {{"--size", "99999x800"},
         "option --size: '99999x800' is not WIDTHxHEIGHT in pixels (for example 450x800)"},
        {{"--scene", "shop"}, "option --scene: unknown scene 'shop' (home, game, intro, gameover, endgame)"},
        {{"--headless=yes"}, "option --headless takes no value"},
        {{"--headless", "--offscreen"},
         "options --headless and --offscreen contradict each other (--offscreen draws, --headless does not)"},
        {{"--headless", "--screenshot", "s.png"},
         "option --screenshot: a headless run draws nothing; use --offscreen to save a picture"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = parse(c.args, error);
        EXPECT_FALSE(options) << c.error;
        EXPECT_EQ(error, c.error);
        // Holds the table to the rule as well: an expected text with a line break in it could
        // match the parser's message and would still fail here.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(OptionsTest, UsageListsEveryOption) {
    const std::string usage = platform::usageText();
    // The names are written out by hand, so an option added to the parser is looked for in the
    // usage text once it is added here.
    for (const char* option :
         {"--headless", "--offscreen",  "--frames",         "--seed",      "--store",   "--input",
          "--dump",     "--trace",      "--screenshot",     "--audio-out", "--demo",    "--dev",
          "--size",     "--fullscreen", "--mute",           "--help",      "--version", "--scene",
          "--assets",   "--show-fps",   "--no-mouse-follow"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(platform::versionText(), std::string("quillop ") + QUILLOP_VERSION);
}

}  // namespace
