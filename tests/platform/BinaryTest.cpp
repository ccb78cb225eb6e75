// Runs build/quillop itself: the exit codes and messages a caller sees.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "tests/engine/store/TempFolderTest.h"
#include "tests/support/RunQuillop.h"

namespace {

using Result = RunResult;

// Every call starts a new process, so one run can hand something to the next only through files
// such as the store; runs that want no carry-over name :memory: as their store.
Result runQuillop(const std::vector<std::string>& args) {
    return runProgram(QUILLOP_BINARY, args);
}

using BinaryTest = TempFolderTest;

TEST_F(BinaryTest, ProblemsEndWithOneLineAndExitCodeTwo) {
    // The first script line is sound and the fault sits on the second, so the message has to carry
    // the right line number: the case below expects ':2:' after the file's path.
    const std::string badScript = write("bad.txt", "0 tap 10 10\n3 key-pressed F11\n");
    // Junk that would clear the screen, ring the bell and return the cursor
    // if it reached the terminal raw.
    const std::string junkScript = write("junk.bin", std::string("0 \x1b[2J\x07\xff\x00z\r1 2\n", 16));
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
        std::string mode = "--headless";  // a screenshot needs a drawn run
    };
    // Each entry pairs the arguments with a part of the message that must appear. For the junk
    // script that part spells the unprintable bytes as escapes and stops before the carriage
    // return, where the event's word ends.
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
        // Printable ASCII and the newline may pass. The byte 0xff from the junk script would be
        // caught whether char is signed or not: as -1 it fails the lower bound, as 255 the upper
        // one.
        for (char ch : r.output)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f))
                << "a raw byte " << int(ch) << " in the message";
    }
}

// An output named over the store, over a file the run reads or over another
// output would destroy it; refused before anything is opened, so the file
// is as it was.
TEST_F(BinaryTest, AnOutputThatWouldOverwriteAKeptFileIsRefusedBeforeTheRun) {
    // Plain text serves as the store, since the runs are to be refused before they would open it;
    // a changed file then shows as a changed string.
    const std::string store = write("store.sqlite", "records");
    const std::string script = write("in.txt", "0 tap 1 2\n");
    std::filesystem::create_directory(path("sub"));
    // This path differs from the store's as text but leads to the same file through sub and back,
    // so comparing the strings alone would miss it.
    const std::string storeByAnotherName = path("sub/../store.sqlite");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
        std::string mode = "--headless";  // a screenshot needs a drawn run
    };
    // Entries that leave out the third value run with --headless; the screenshot entry asks for
    // --offscreen, so that its refusal is for the store and not for the lack of a drawn picture.
    const Case cases[] = {
        {{"--dump", store}, "--dump " + store + " is the store file"},
        {{"--trace", storeByAnotherName}, "is the store file"},
        {{"--record", store}, "is the store file"},
        {{"--audio-out", store}, "is the store file"},
        {{"--screenshot", store}, "is the store file", "--offscreen"},
        {{"--input", script, "--dump", script}, "is the --input file"},
        {{"--trace", path("t"), "--dump", path("t")}, "--trace and --dump both name " + path("t")},
        {{"--dump", path("nowhere/d.json")},
         "cannot write --dump " + path("nowhere/d.json") + ": its folder does not exist"},
        {{"--trace", path("sub")}, "cannot write --trace " + path("sub") + ": it is a folder"},
        // Unwritable even for root: refused at the start, not after the run.
        {{"--frames", "100000000", "--trace", "/proc/quillop-trace.jsonl"},
         "cannot write --trace /proc/quillop-trace.jsonl: its folder cannot be written"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {c.mode, "--frames", "5", "--store", store};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = runQuillop(args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(lineCount(r.output), 1u) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        // Compared after every run, not once at the end, so that the first failure belongs to the
        // case that did the damage.
        EXPECT_EQ(read(store), "records");
        EXPECT_EQ(read(script), "0 tap 1 2\n");
    }
    // Two outputs to a device are no loss.
    Result r = runQuillop({"--headless", "--frames", "5", "--store", ":memory:", "--trace", "/dev/null",
                           "--dump", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(BinaryTest, EndlessOrHugeFilesAreRefusedAndAPipedReplayPlays) {
    for (const char* option : {"--replay", "--input"}) {
        // These devices have no end and report no size, so the limit has to be kept while reading;
        // a check of the file's length beforehand would let them through.
        for (const char* endless : {"/dev/zero", "/dev/urandom"}) {
            Result r = runQuillop({"--headless", option, endless, "--store", ":memory:"});
            EXPECT_EQ(r.exitCode, 2) << r.output;
            EXPECT_EQ(lineCount(r.output), 1u) << r.output;
            EXPECT_NE(r.output.find("larger than 32 MB"), std::string::npos) << r.output;
        }
    }
    // Recorded, then played from a pipe: read once, and played, not refused.
    const std::string replay = path("r.replay");
    const std::string script = write("in.txt", "30 tap 109.85 30\n90 tap 84.5 30\n");
    // This run is the reference for both piped runs below: a.json holds the labels the replay must
    // reach and the scene the piped script must reach.
    Result recording = runQuillop({"--headless", "--frames", "200", "--store", ":memory:", "--input", script,
                                   "--record", replay, "--dump", path("a.json")});
    ASSERT_EQ(recording.exitCode, 0) << recording.output;
    // The prefix makes the command a shell pipeline, whose exit code is that of its last program,
    // here quillop. No --frames is given, so the end of the recording has to end the run.
    Result piped =
        runProgram(QUILLOP_BINARY, {"--headless", "--replay", "/dev/stdin", "--dump", path("b.json")},
                   "cat " + shellQuoted(replay) + " | ");
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_EQ(nlohmann::json::parse(read(path("a.json")))["labels"],
              nlohmann::json::parse(read(path("b.json")))["labels"]);
    Result pipedScript = runProgram(QUILLOP_BINARY,
                                    {"--headless", "--frames", "200", "--store", ":memory:", "--input",
                                     "/dev/stdin", "--dump", path("c.json")},
                                    "cat " + shellQuoted(script) + " | ");
    ASSERT_EQ(pipedScript.exitCode, 0) << pipedScript.output;
    EXPECT_EQ(nlohmann::json::parse(read(path("c.json")))["scene"],
              nlohmann::json::parse(read(path("a.json")))["scene"]);
}

TEST_F(BinaryTest, HelpAndVersion) {
    Result version = runQuillop({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("quillop ") + QUILLOP_VERSION + "\n");
    Result help = runQuillop({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match at the start only, so this tests for a prefix and leaves the
    // rest of the help free to change.
    EXPECT_EQ(help.output.rfind("usage: quillop", 0), 0u);
}

TEST_F(BinaryTest, HeadlessRunWritesTheDump) {
    Result r = runQuillop({"--headless", "--frames", "10", "--store", ":memory:", "--dump", path("d.json")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto dump = nlohmann::json::parse(read(path("d.json")));
    EXPECT_EQ(dump["frame"], 10);
    EXPECT_EQ(dump["scene"], "HomeScene");
}

}  // namespace

namespace {

TEST_F(BinaryTest, ReduceMotionSticksInTheStoreAndLeavesTheGameAsItIs) {
    const std::string calm = path("calm.sqlite"), usual = path("usual.sqlite");
    // An empty option leaves the switch off the command line, which is different from
    // --no-reduce-motion: the stored choice then has to stand. An empty trace name runs without a
    // trace.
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
        std::vector<nlohmann::json> lines;
        std::istringstream in(read(path(trace)));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(nlohmann::json::parse(line));
            lines.back().erase("perf");
        }
        return lines;
    };
    const auto calmFrames = frames("calm.jsonl"), usualFrames = frames("usual.jsonl");
    // The sizes are settled first, so the loop can index both lists alike and two short traces
    // can't pass as equal.
    ASSERT_EQ(calmFrames.size(), 1500u);
    ASSERT_EQ(usualFrames.size(), 1500u);
    for (size_t i = 0; i < calmFrames.size(); ++i) ASSERT_EQ(calmFrames[i], usualFrames[i]) << "frame " << i;
    // A run on the calm store with no option at all: the setting must outlive it.
    ASSERT_EQ(demo(calm, "", ""), 0);
    // Asks the store through another one-frame run and its dump. A key that is absent reads as
    // false, just like a stored false. EXPECT is used because gtest's ASSERT returns without a
    // value, which a lambda that returns one can't do.
    auto stored = [&](const std::string& store) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string script = write("keys.txt", c.keys);
        // The last key comes at frame 150, which leaves 50 frames for the scene it starts to show
        // up in the trace.
        RunResult r = runQuillop({"--headless", "--scene", c.scene, "--frames", "200", "--store",
                                  ":memory:", "--input", script, "--trace", path("t.jsonl")});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::vector<std::string> seen;
        std::istringstream in(read(path("t.jsonl")));
        for (std::string line; std::getline(in, line);) {
            const std::string scene = nlohmann::json::parse(line)["scene"];
            // Repeats in a row fold into one entry: HomeScene, HomeScene, IntroScene gives two. A
            // scene that came back later would be listed again and fail the comparison below.
            if (seen.empty() || seen.back() != scene) seen.push_back(scene);
        }
        EXPECT_EQ(seen, c.scenes);
    }
}

}  // namespace
