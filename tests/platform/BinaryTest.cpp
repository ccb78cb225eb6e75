// Runs build/quillop itself: the exit codes and messages a caller sees.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "tests/engine/store/TempFolderTest.h"
#include "tests/support/RunQuillop.h"

namespace {

using Result = RunResult;

// Starts the program as a process of its own, so that exit codes and printed text are those a
// shell would see. QUILLOP_BINARY is set by the build.
Result runQuillop(const std::vector<std::string>& args) {
    return runProgram(QUILLOP_BINARY, args);
}

using BinaryTest = TempFolderTest;

TEST_F(BinaryTest, ProblemsEndWithOneLineAndExitCodeTwo) {
    const std::string badScript = write("bad.txt", "0 tap 10 10\n3 key-pressed F11\n");
    // Junk that would clear the screen, ring the bell and return the cursor
    // if it reached the terminal raw.
    const std::string junkScript = write("junk.bin", std::string("0 \x1b[2J\x07\xff\x00z\r1 2\n", 16));
    // A folder can be opened like a file on some systems, so it needs a message of its own rather
    // than passing for an empty script.
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Each case pairs the arguments with text the message must contain. The junk script's entry
    // expects escapes spelled out as visible characters, with the event's name ending at the
    // carriage return.
    const Case cases[] = {
        {{"--no-such-option"}, "--no-such-option"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--headless", "--frames", "many"}, "'many'"},
        {{"--headless", "--input", "/nonexistent/in.txt"}, "/nonexistent/in.txt"},
        {{"--headless", "--input", badScript}, badScript + ":2: unknown key 'F11'"},
        {{"--headless", "--input", path("folder")}, path("folder") + ": it is a folder"},
        {{"--headless", "--input", junkScript}, "unknown event '\\x1b[2J\\x07\\xff\\x00z'"},
        {{"--headless", "--assets", "/nonexistent/assets"}, "asset folder /nonexistent/assets not found"},
        // Refused before any window opens.
        {{"--replay", badScript}, badScript + ": not a replay (no '# quillop replay' line first)"},
    };
    for (const auto& c : cases) {
        Result r = runQuillop(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(lineCount(r.output), 1u) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        // Only newlines and printable ASCII may come out. A byte of 0x80 or more fails whether
        // char is signed (it is negative) or unsigned (it is above 0x7f).
        for (char ch : r.output)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f))
                << "a raw byte " << int(ch) << " in the message";
    }
}

TEST_F(BinaryTest, HelpAndVersion) {
    Result version = runQuillop({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("quillop ") + QUILLOP_VERSION + "\n");
    Result help = runQuillop({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(help.output.rfind("usage: quillop", 0), 0u);
}

// The in-memory store keeps the run away from saved games on disk. The exit code is asserted first
// because a failed run may leave no dump to parse.
TEST_F(BinaryTest, HeadlessRunWritesTheDump) {
    Result r = runQuillop({"--headless", "--frames", "10", "--store", ":memory:", "--dump", path("d.json")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto dump = nlohmann::json::parse(read(path("d.json")));
    EXPECT_EQ(dump["frame"], 10);
    EXPECT_EQ(dump["scene"], "HomeScene");
}

}  // namespace

namespace {

// Two stores keep the runs apart: one receives the option, the other never does. The traces must
// agree frame by frame, and the setting must then outlast a run that does not mention it, until
// the opposite option takes it back.
TEST_F(BinaryTest, ReduceMotionSticksInTheStoreAndLeavesTheGameAsItIs) {
    const std::string calm = path("calm.sqlite"), usual = path("usual.sqlite");
    // An empty option or trace is left out of the command line altogether, since an empty argument
    // would be read as one.
    auto demo = [&](const std::string& store, const std::string& option, const std::string& trace) {
        std::vector<std::string> args = {"--headless", "--demo", "--frames", "1500", "--store", store};
        if (!option.empty()) args.push_back(option);
        if (!trace.empty()) args.insert(args.end(), {"--trace", path(trace)});
        return runQuillop(args).exitCode;
    };
    ASSERT_EQ(demo(calm, "--reduce-motion", "calm.jsonl"), 0);
    ASSERT_EQ(demo(usual, "", "usual.jsonl"), 0);
    // The shakes are gone from the picture, not from the game (the frames'
    // CPU times aside, which differ run to run).
    auto frames = [&](const std::string& trace) {
        // The trace holds one JSON object per line and per frame. Dropping "perf" leaves only what
        // the game itself decides.
        std::vector<nlohmann::json> lines;
        std::istringstream in(read(path(trace)));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::json::parse(line));
            lines.back().erase("perf");
        }
        return lines;
    };
    const auto calmFrames = frames("calm.jsonl"), usualFrames = frames("usual.jsonl");
    ASSERT_EQ(calmFrames.size(), 1500u);
    ASSERT_EQ(usualFrames.size(), 1500u);
    // Comparing one frame at a time stops at the first difference and names it, instead of
    // printing 1500 objects.
    for (size_t i = 0; i < calmFrames.size(); ++i) ASSERT_EQ(calmFrames[i], usualFrames[i]) << "frame " << i;
    // This run passes no option, so it would reveal a start that resets the stored choice to its
    // default.
    ASSERT_EQ(demo(calm, "", ""), 0);
    // Reads the setting back through the program: a run of one frame dumps its store, and a key
    // that is missing counts as false.
    auto stored = [&](const std::string& store) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return one.
        EXPECT_EQ(
            runQuillop({"--headless", "--frames", "1", "--store", store, "--dump", path("d.json")}).exitCode,
            0);
        return nlohmann::json::parse(read(path("d.json")))["store"].value("reduceMotion", false);
    };
    EXPECT_TRUE(stored(calm));
    EXPECT_FALSE(stored(usual));
    ASSERT_EQ(demo(calm, "--no-reduce-motion", ""), 0);
    EXPECT_FALSE(stored(calm));
}

}  // namespace

namespace {

// The scripts hold only key presses, no touches and no releases, so each change of scene must come
// from a press alone.
TEST_F(BinaryTest, SpaceAndEnterPressTheFrontScenesDefaultButtons) {
    struct Case {
        std::string scene, keys;
        std::vector<std::string> scenes;  // the scenes passed through, in order
    };
    const Case cases[] = {
        // Story mode: play leads to the intro, whose Next starts the game.
        {"home", "30 key-pressed ENTER\n90 key-pressed SPACE\n", {"HomeScene", "IntroScene", "GameScene"}},
        // Three pages of Next, then the game over scene's play.
        {"endgame",
         "30 key-pressed SPACE\n60 key-pressed ENTER\n90 key-pressed SPACE\n150 key-pressed ENTER\n",
         {"EndGameScene", "GameOverScene", "GameScene"}},
    };
    // Every case writes the same script and trace files anew, which works because each run has
    // ended before the next begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string script = write("keys.txt", c.keys);
        RunResult r = runQuillop({"--headless", "--scene", c.scene, "--frames", "200", "--store",
                                  ":memory:", "--input", script, "--trace", path("t.jsonl")});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The trace names the scene on every frame. Keeping a name only when it differs from the
        // last turns 200 entries into the order of scenes, and a return to an earlier scene would
        // still show.
        std::vector<std::string> seen;
        std::istringstream in(read(path("t.jsonl")));
        for (std::string line; std::getline(in, line);) {
            const std::string scene = nlohmann::json::parse(line)["scene"];
            if (seen.empty() || seen.back() != scene) seen.push_back(scene);
        }
        EXPECT_EQ(seen, c.scenes);
    }
}

}  // namespace
