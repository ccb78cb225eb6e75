// Replays: a recorded game read back as it was written, damage refused with
// one line, the last games kept, and whole runs of the binary recorded and
// played again to the same final dump (headless, and from a window under
// Xvfb with its input sent as the window's own events).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Replay.h"
#include "tests/engine/store/TempFolderTest.h"
#include "tests/support/RunQuillop.h"

namespace {

namespace fs = std::filesystem;
using platform::Replay;
using platform::ReplayRecorder;
using platform::ReplayStart;
using Kind = eng::DispatchedInput::Kind;

// The start that the tests of the file format share. The version is a parameter so that a test can
// make a recording that seems to come from another release; with the default, the reader in this
// build accepts it.
ReplayStart someStart(const std::string& version = QUILLOP_VERSION) {
    ReplayStart start;
    start.version = version;
    // Above 2147483647, so a seed that passed through a signed 32-bit number on its way would come
    // back changed.
    start.seed = 4000000000u;
    // Not the length of the game: the recorder's text() is given that number, and the reader test
    // expects its 600 here after the round trip.
    start.frames = 0;
    start.dev = true;
    // One value of each of three types, bool, int32_t and float, so the type has to survive the
    // text as well as the value. The first key has a blank and a dot inside it, and the float has
    // enough digits to show a rounding.
    start.store = {{"1.000 points", eng::StoreValue{true}},
                   {"startLevel", eng::StoreValue{int32_t{-12}}},
                   {"slider_ball_posX_2", eng::StoreValue{101.123456f}}};
    return start;
}

// The text of a short game, used whole or damaged by the tests below. Finger 2 goes down while
// finger 0 is still down and is cancelled before finger 0 lifts, so touch numbers must be kept for
// the events to pair up. Of the eleven calls that add something, the one with F11 leaves no line,
// which makes ten events.
std::string recorded(const std::string& version = QUILLOP_VERSION) {
    ReplayRecorder recorder(someStart(version));
    recorder.input(0, {Kind::MouseMoved, 0, {84.5f, 150.f}, eng::KeyCode::None});
    // One third has no finite binary or decimal form, so it comes back equal only if enough digits
    // are written.
    recorder.input(3, {Kind::TouchBegan, 0, {1.f / 3.f, 299.99f}, eng::KeyCode::None});
    recorder.input(3, {Kind::TouchBegan, 2, {10.f, 20.f}, eng::KeyCode::None});
    recorder.input(4, {Kind::TouchMoved, 0, {-1.5f, 7.f}, eng::KeyCode::None});
    recorder.input(5, {Kind::TouchCancelled, 2, {10.f, 20.f}, eng::KeyCode::None});
    recorder.input(5, {Kind::TouchEnded, 0, {-1.5f, 7.f}, eng::KeyCode::None});
    recorder.input(6, {Kind::KeyPressed, 0, {}, eng::KeyCode::Left});
    recorder.input(6, {Kind::KeyPressed, 0, {}, eng::KeyCode::F11});  // the window's own: not written
    recorder.input(7, {Kind::KeyReleased, 0, {}, eng::KeyCode::Left});
    recorder.lifecycle(8, true);
    recorder.lifecycle(9, false);
    // The length of the run in frames. It may lie well past the last event, which here is at frame
    // 9.
    return recorder.text(600);
}

TEST(ReplayFile, ReadsBackTheStartAndEveryEventBitForBit) {
    std::string error;
    std::optional<Replay> replay = Replay::parse(recorded(), "r.replay", error);
    ASSERT_TRUE(replay) << error;
    const ReplayStart& start = replay->start();
    EXPECT_EQ(start.seed, 4000000000u);
    EXPECT_EQ(start.frames, 600u);
    EXPECT_TRUE(start.dev);
    // Compares with a fresh someStart(), so a stored value that is lost, reordered or changed in
    // type fails here.
    EXPECT_EQ(start.store, someStart().store);
    struct Expect {
        uint64_t frame;
        platform::InputEvent::Kind kind;
        int touch;
        eng::Vec2 at;
        eng::KeyCode key;
    };
    using K = platform::InputEvent::Kind;
    // The two lifecycle calls come back as events of their own: true at frame 8 as Background,
    // false at frame 9 as Foreground.
    const Expect expected[] = {
        {0, K::MouseMoved, 0, {84.5f, 150.f}, eng::KeyCode::None},
        {3, K::TouchBegan, 0, {1.f / 3.f, 299.99f}, eng::KeyCode::None},
        {3, K::TouchBegan, 2, {10.f, 20.f}, eng::KeyCode::None},
        {4, K::TouchMoved, 0, {-1.5f, 7.f}, eng::KeyCode::None},
        {5, K::TouchCancelled, 2, {10.f, 20.f}, eng::KeyCode::None},
        {5, K::TouchEnded, 0, {-1.5f, 7.f}, eng::KeyCode::None},
        {6, K::KeyPressed, 0, {}, eng::KeyCode::Left},
        {7, K::KeyReleased, 0, {}, eng::KeyCode::Left},
        {8, K::Background, 0, {}, eng::KeyCode::None},
        {9, K::Foreground, 0, {}, eng::KeyCode::None},
    };
    const auto& events = replay->script().events();
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].touch, expected[i].touch);
        EXPECT_EQ(events[i].location, expected[i].at);  // exact: floats survive the text
        EXPECT_EQ(events[i].key, expected[i].key);
    }
    // And an input-script reader takes the same file, its header as comments.
    EXPECT_TRUE(platform::InputScript::parse(recorded(), "r.replay", error)) << error;
}

// Damages a good recording in one place per row and expects one exact message. An edit normally
// breaks the check line, so the rows that are meant to reach a later test of the contents pass
// through Replay::resign, which makes the check fit the edited text.
TEST(ReplayFile, DamageOrAnotherVersionIsRefusedWithOneLineSayingWhat) {
    const std::string good = recorded();
    // Works on a copy, so the rows do not build on one another. If the text to replace is not
    // found, string::replace throws std::out_of_range, so a change in the written format shows up
    // here at once instead of leaving a row undamaged.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"0 tap 1 2\n", "r.replay: not a replay (no '# quillop replay' line first)"},
        {replaced("# quillop replay 1", "# quillop replay 2"),
         "r.replay: replay format '2' is not the one this quillop reads (1)"},
        {replaced("6 key-pressed LEFT", "6 key-pressed RIGHT"),
         "r.replay: the replay was changed after it was recorded (its check does not match)"},
        {replaced("# seed 4000000000", "# seed 4000000001"),
         "r.replay: the replay was changed after it was recorded (its check does not match)"},
        {replaced("# check ", "# checked "), "r.replay: damaged replay: its check line is missing"},
        {recorded("0.0.1"),
         std::string("r.replay: recorded by quillop 0.0.1, and this is quillop ") + QUILLOP_VERSION},
        {"# quillop replay\n", "r.replay: line 1: damaged replay: the format number is missing"},
        // What reaches the terminal is shown, not sent raw.
        {"# quillop replay \x1b]0;owned\x07\n",
         "r.replay: replay format '\\x1b]0;owned\\x07' is not the one this quillop reads (1)"},
        {Replay::resign(replaced("# seed 4000000000", "# seed \x1b[2J")),
         "r.replay: line 3: damaged replay: '\\x1b[2J' is not a seed"},
        // Signed as it should be, but it would run for ever.
        {Replay::resign(replaced("# frames 600", "# frames 18446744073709551615")),
         "r.replay: line 4: damaged replay: 18446744073709551615 frames is longer than any game (24 hours is "
         "5184000)"},
        {Replay::resign(replaced("# dev on", "# dev on\n# scene \x1b[31mgame")),
         "r.replay: line 6: damaged replay: unknown scene '\\x1b[31mgame'"},
        {Replay::resign(replaced("# dev on", "# dev " + std::string(5000, 'o'))),
         "r.replay: line 5: damaged replay: longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Replay::parse(c.text, "r.replay", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ReplayFile, AReplaySavedWithCarriageReturnsReadsAsRecorded) {
    std::string crlf;
    // Both the header and the events get the longer line end. The check was made over text with
    // bare line feeds, so it can match only if the reader leaves the carriage returns out of
    // account.
    for (char c : recorded()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string error;
    std::optional<Replay> replay = Replay::parse(crlf, "r.replay", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->start().seed, 4000000000u);
    // The ten events that recorded() leaves in its text.
    EXPECT_EQ(replay->script().events().size(), 10u);
}

TEST(ReplayFile, AStoredKeyThatWouldBreakTheHeaderIsLeftOut) {
    ReplayStart start = someStart();
    // Written as it is, this key would end its header line early, and the rest of it would stand
    // on a line of its own and read as a tap at frame 0.
    start.store.emplace_back("evil\n0 tap 1 2", eng::StoreValue{true});
    start.store.emplace_back(" padded", eng::StoreValue{true});
    start.store.emplace_back("bell\x07", eng::StoreValue{true});
    ReplayRecorder recorder(start);
    std::string error;
    std::optional<Replay> replay = Replay::parse(recorder.text(60), "r.replay", error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(replay->start().store.size(), 3u);  // the three of someStart()
    EXPECT_EQ(replay->start().store.back().first, "slider_ball_posX_2");
    // The recorder was given no input, so an event found here could only have come out of a stored
    // key.
    EXPECT_TRUE(replay->script().events().empty());
}

using ReplayKeeping = TempFolderTest;

TEST_F(ReplayKeeping, TheLastTwentyGamesAreKeptAndTheOldestDropped) {
    for (int i = 0; i < 20; ++i) {
        char name[64];
        // The seconds run from 00 to 19 with two digits, so sorting by name is also sorting by
        // time. The name takes 42 characters of the 64.
        std::snprintf(name, sizeof name, "2020-01-01_00-00-%02d_score-000000001.replay", i);
        // The content is no replay, so these files have to be counted and dropped without being
        // readable as one.
        write(name, "old");
    }
    write("notes.txt", "not a replay, left alone");
    ReplayRecorder recorder(someStart());
    std::string error;
    // Twenty old games and the new one make 21, and with a limit of 20 the oldest has to go: the
    // file of second 00 is dropped and that of second 01 stays. The score goes into the name
    // padded to nine digits, 123450 as 000123450.
    const std::string kept = platform::keepReplay(recorder, 60, dir_.string(), 123450, 20, error);
    ASSERT_FALSE(kept.empty()) << error;
    EXPECT_NE(kept.find("_score-000123450.replay"), std::string::npos) << kept;
    EXPECT_TRUE(Replay::load(kept, error)) << error;
    // The prefix takes in the 19 old games that are left and the new one, whose name starts with
    // its year, but not notes.txt.
    EXPECT_EQ(filesStartingWith("20").size(), 20u);
    EXPECT_FALSE(fs::exists(path("2020-01-01_00-00-00_score-000000001.replay")));
    EXPECT_TRUE(fs::exists(path("2020-01-01_00-00-01_score-000000001.replay")));
    EXPECT_TRUE(fs::exists(path("notes.txt")));
}

// Replays are kept beside the store the game was played on; a run on
// memory keeps none, and nothing goes to the player's own data folder.
TEST_F(ReplayKeeping, AWindowKeepsEachPlayersGameRunningOnPastItsEndButNotTheDemo) {
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may overwrite or free the text that getenv points
    // to. Afterwards the pointer serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    // Points the player's data folder into the test's own, where a replay kept in the wrong place
    // can be found by the check further down.
    setenv("XDG_DATA_HOME", (dir_ / "home").c_str(), 1);
    struct Case {
        const char* what;
        bool demo;
        std::string store;
        bool kept;
    };
    const Case cases[] = {
        {"a player's game", false, (dir_ / "profile" / "store.sqlite").string(), true},
        {"the demo", true, (dir_ / "profile" / "store.sqlite").string(), false},
        {"a game on memory", false, ":memory:", false},
    };
    const fs::path folder = dir_ / "profile" / "replays";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Options o;
        o.headless = true;
        o.storePath = c.store;
        o.assetDir = QUILLOP_ASSET_DIR;
        o.scene = "game";
        o.demo = c.demo;
        // Switched on by hand, so that a headless driver, which needs no display, goes through the
        // keeping of games.
        o.keepReplays = true;
        platform::FrameDriver driver(o);
        std::string error;
        ASSERT_TRUE(driver.start(error)) << error;
        for (int i = 0; i < 30; ++i) driver.frame(eng::kFrameInterval);
        eng::Director::getInstance()->replaceScene(makeHomeScene());  // the game is left
        // One frame short of three seconds at 60 frames a second. The game has been left but is
        // still being recorded, so no file may be there yet.
        for (int i = 0; i < 179; ++i) driver.frame(eng::kFrameInterval);
        // The order matters: is_empty throws for a path that does not exist, and the folder need
        // not have been made yet.
        EXPECT_FALSE(fs::exists(folder) && !fs::is_empty(folder));
        // Carries the run past the three seconds, with a few frames to spare for the change of
        // scene.
        for (int i = 0; i < 10; ++i) driver.frame(eng::kFrameInterval);
        // Written while the window still runs, not only when it closes.
        std::vector<fs::path> kept;
        // A directory_iterator on a missing folder throws, and the runs that keep nothing need not
        // make one. The list is filled before finish(), so a file written on closing would not
        // count.
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) kept.push_back(e.path());
        EXPECT_EQ(driver.finish(), 0);
        EXPECT_FALSE(fs::exists(dir_ / "home" / "quillop" / "replays")) << "kept among the player's own";
        // Without a kept file there is no kept[0] to load, so these cases end here.
        if (!c.kept) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        ASSERT_EQ(kept.size(), 1u);
        std::optional<Replay> replay = Replay::load(kept[0].string(), error);
        ASSERT_TRUE(replay) << error;
        // The game's frames, the few of the way home, then three seconds more.
        EXPECT_GE(replay->start().frames, 31u + 180u);
        // The loops above make 30 + 179 + 10 = 219 calls to frame, and the bounds ask for 211 to
        // 221. A recording that stopped when the game was left, or went on much longer, would fall
        // outside.
        EXPECT_LE(replay->start().frames, 31u + 180u + 10u);
        EXPECT_EQ(replay->start().scene, "game");
        // The demo case uses the same store path, so the player's replay has to be gone before it
        // or it would be taken for one the demo kept.
        fs::remove_all(folder);
    }
    if (before) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        // A variable that was not set is removed again, since one set to an empty string is not
        // the same thing for later code.
        unsetenv("XDG_DATA_HOME");
    }
}

// Runs the real binary as a process of its own and compares the files it leaves. A test records a
// run with playScript() as input, replays the recording in a second process and compares the two
// JSON dumps, so nothing can carry over in memory between the two.
class ReplayRun : public TempFolderTest {
protected:
    // The data folder is the test's own, so no run touches the player's.
    RunResult quillop(const std::vector<std::string>& args, const std::string& wrapper = "") {
        // The third argument goes in front of the command in the shell. The assignment has to come
        // first there, and a wrapper such as xvfb-run inherits it and passes it on. A wrapper must
        // end in a blank, or it would run into the program's name.
        return runProgram(QUILLOP_BINARY, args, "XDG_DATA_HOME=" + shellQuoted(path("data")) + " " + wrapper);
    }
    // The last argument turns exceptions off: a broken or empty file gives a discarded value,
    // which contains no "game" and fails the ASSERT in the test instead of throwing.
    nlohmann::json dump(const std::string& file) { return nlohmann::json::parse(read(file), nullptr, false); }

    // Resumes with Enter, steers with the keys, drags a finger, moves the
    // mouse, pauses and resumes: every road into the game.
    std::string playScript() {
        // The last event is at frame 190, so a run of 240 frames plays the whole script, while one
        // of 60 frames gets as far as pressing LEFT at frame 30. The touch at 130 to 160 comes
        // after the keys are released, and the SPACE at 190 undoes the pause made by ESCAPE at
        // 180.
        return write("play.txt",
                     "5 key-pressed ENTER\n6 key-released ENTER\n"
                     "30 key-pressed LEFT\n80 key-released LEFT\n"
                     "85 key-pressed UP\n86 key-pressed D\n120 key-released UP\n121 key-released D\n"
                     "130 touch-began 100 60\n140 touch-moved 120 80\n150 touch-moved 40 70\n"
                     "160 touch-ended 40 70\n170 mouse-moved 90 50\n"
                     "180 key-pressed ESCAPE\n190 key-pressed SPACE\n");
    }
};

TEST_F(ReplayRun, AHeadlessRecordingReplaysToTheSameDumpWithoutTouchingTheStore) {
    // This run may write to mine.sqlite. Its bytes are read after it has ended, so a difference
    // found later can come only from a replay.
    RunResult a = quillop({"--headless", "--scene", "game", "--seed", "9", "--frames", "240", "--store",
                           path("mine.sqlite"), "--input", playScript(), "--record", path("game.replay"),
                           "--dump", path("recorded.json")});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    const std::string before = read(path("mine.sqlite"));
    RunResult b = quillop({"--headless", "--replay", path("game.replay"), "--dump", path("replayed.json")});
    ASSERT_EQ(b.exitCode, 0) << b.output;
    nlohmann::json recordedDump = dump(path("recorded.json")), replayedDump = dump(path("replayed.json"));
    // Guards the comparison below: two dumps with no game in them could be equal and prove
    // nothing.
    ASSERT_TRUE(recordedDump.contains("game"));
    // The script paused at frame 180 and resumed at 190, so a dump that is still paused means the
    // last key did not arrive.
    EXPECT_FALSE(recordedDump["game"]["paused"].get<bool>());
    // The hero must have left x 84.5, y 90, so that the dumps are compared on a game the input has
    // steered.
    EXPECT_NE(recordedDump["game"]["hero"], (nlohmann::json{{"x", 84.5}, {"y", 90.0}}));
    EXPECT_EQ(recordedDump, replayedDump);
    // The replay ran on a store of its own: neither the default one nor the recording's was written.
    EXPECT_FALSE(fs::exists(path("data/quillop/store.sqlite")));
    EXPECT_EQ(read(path("mine.sqlite")), before);

    // The same replay after an editor or a mail gave it Windows line endings
    // plays the same game.
    std::string crlf;
    for (char ch : read(path("game.replay"))) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    write("crlf.replay", crlf);
    RunResult c = quillop({"--headless", "--replay", path("crlf.replay"), "--dump", path("crlf.json")});
    ASSERT_EQ(c.exitCode, 0) << c.output;
    // Compared with the dump of the recording itself, not with that of the first replay.
    EXPECT_EQ(dump(path("crlf.json")), recordedDump);
}

TEST_F(ReplayRun, AMissingReplayIsNoSuchReplay) {
    RunResult r = quillop({"--headless", "--replay", path("gone.replay")});
    EXPECT_EQ(r.exitCode, 2);
    // Comparing the whole output also shows that nothing else was printed, with exit code 2 as for
    // a replay that is refused.
    EXPECT_EQ(r.output, "quillop: no such replay: " + path("gone.replay") + "\n");
}

TEST_F(ReplayRun, AnEditedReplayIsRefusedWithOneLine) {
    RunResult a = quillop({"--headless", "--scene", "game", "--frames", "60", "--store",
                           ":memory:", "--input", playScript(), "--record", path("game.replay")});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    std::string text = read(path("game.replay"));
    // The 19 is the length of "30 key-pressed LEFT". RIGHT is a valid key, so the edited line
    // still reads well and the refusal has to come from the check over the text. If the recorder
    // wrote the event at another frame, find would fail and replace would throw.
    text.replace(text.find("30 key-pressed LEFT"), 19, "30 key-pressed RIGHT");
    write("game.replay", text);
    RunResult b = quillop({"--headless", "--replay", path("game.replay")});
    EXPECT_EQ(b.exitCode, 2);
    EXPECT_EQ(lineCount(b.output), 1u) << b.output;
    EXPECT_NE(b.output.find("changed after it was recorded"), std::string::npos) << b.output;
}

TEST_F(ReplayRun, AWindowGameUnderXvfbReplaysHeadlessToTheSameDump) {
    // The shell looks for xvfb-run first, so a machine without it skips the test instead of
    // failing it.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
    // A real window on a virtual display: the script's events go in as the
    // window's own mouse and key events, as a player's would.
    RunResult window =
        quillop({"--mute", "--store", path("mine.sqlite"), "--scene", "game", "--frames", "240", "--input",
                 playScript(), "--record", path("window.replay"), "--dump", path("window.json")},
                "timeout 120 xvfb-run -a ");
    // Looked at before the exit code, so that a machine that cannot draw skips here and does not
    // fail the ASSERT below.
    if (window.output.find("no usable OpenGL ES") != std::string::npos) GTEST_SKIP() << window.output;
    ASSERT_EQ(window.exitCode, 0) << window.output;
    RunResult replay =
        quillop({"--headless", "--mute", "--replay", path("window.replay"), "--dump", path("replayed.json")});
    ASSERT_EQ(replay.exitCode, 0) << replay.output;
    nlohmann::json played = dump(path("window.json")), replayed = dump(path("replayed.json"));
    ASSERT_TRUE(played.contains("game")) << played.dump();
    // A window draws only the last of the steps a display frame owes, so its
    // drawing statistics count fewer frames; the game itself must not differ.
    played["render"].erase("run");
    // Taken out of both dumps, since a key present on one side alone would make them unequal.
    replayed["render"].erase("run");
    EXPECT_EQ(played, replayed);
    // The window kept the game among the replays beside its store too.
    EXPECT_FALSE(fs::exists(path("data/quillop/replays")));
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(path("replays"))) kept.push_back(e.path());
    // The file named by --record does not replace the kept one: the run writes window.replay and
    // also this copy in the replays folder next to mine.sqlite. The dump above still has a game in
    // it, so a game that is cut off by the end of the run is kept as well as one the player
    // leaves.
    ASSERT_EQ(kept.size(), 1u);
    std::string error;
    EXPECT_TRUE(Replay::load(kept[0].string(), error)) << error;
}

}  // namespace
