/*
 * Feeds small input scripts to the parser and checks the events or the error text that come back.
 * The parse calls take the script's text, a name to put in front of messages and a string for the
 * error; a refused script gives a result that tests as false. Reading from disk is checked apart,
 * with readText on an endless device and load on a pipe and on a path that does not exist. The
 * messages for malformed lines are compared as whole strings, so a change of wording in the parser
 * has to be made here too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless/InputScript.h"

namespace {

using Kind = platform::InputEvent::Kind;

TEST(InputScriptTest, ReadsEveryKindOfEvent) {
    const std::string text =
        "# a short game\n"
        "\n"
        "0 tap 84.5 150\n"
        "3 touch-began 10 20   # finger down\n"
        "4 touch-moved -1.25 +300.5\n"
        "5 touch-ended 12 22\n"
        "6 key-pressed ESCAPE\n"
        "6 key-released SPACE\n"
        "7 key-pressed A\n"
        "7 key-pressed Z\n"
        "7 key-pressed 0\n"
        "7 key-pressed 9\n"
        "7 key-pressed LEFT\n"
        "7 key-released ENTER\n"
        "\t8   background  \n"
        "9 foreground\n";
    std::string error;
    auto script = platform::InputScript::parse(text, "play.txt", error);
    ASSERT_TRUE(script) << error;
    struct Expect {
        uint64_t frame;
        Kind kind;
        eng::Vec2 at;
        eng::KeyCode key;
        int line;
    };
    // The rows follow the order of the text, which is already sorted by frame. The fractions are
    // .5 and .25, exact in binary, so the float literals here are the same values as the decimal
    // text and no rounding enters the comparison.
    const Expect expected[] = {
        {0, Kind::Tap, {84.5f, 150.f}, eng::KeyCode::None, 3},
        {3, Kind::TouchBegan, {10.f, 20.f}, eng::KeyCode::None, 4},
        {4, Kind::TouchMoved, {-1.25f, 300.5f}, eng::KeyCode::None, 5},
        {5, Kind::TouchEnded, {12.f, 22.f}, eng::KeyCode::None, 6},
        {6, Kind::KeyPressed, {}, eng::KeyCode::Escape, 7},
        {6, Kind::KeyReleased, {}, eng::KeyCode::Space, 8},
        {7, Kind::KeyPressed, {}, eng::KeyCode::A, 9},
        {7, Kind::KeyPressed, {}, eng::KeyCode::Z, 10},
        {7, Kind::KeyPressed, {}, eng::KeyCode::Num0, 11},
        {7, Kind::KeyPressed, {}, eng::KeyCode::Num9, 12},
        {7, Kind::KeyPressed, {}, eng::KeyCode::Left, 13},
        {7, Kind::KeyReleased, {}, eng::KeyCode::Enter, 14},
        {8, Kind::Background, {}, eng::KeyCode::None, 15},
        {9, Kind::Foreground, {}, eng::KeyCode::None, 16},
    };
    // An ASSERT, because the loop below indexes the events by the length of the expected table and
    // would run past the end of a shorter list.
    ASSERT_EQ(script->events().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& e = script->events()[i];
        EXPECT_EQ(e.frame, expected[i].frame);
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.location, expected[i].at);
        EXPECT_EQ(e.key, expected[i].key);
        EXPECT_EQ(e.line, expected[i].line);
    }
}

TEST(InputScriptTest, EventsOfAFrameKeepTheirLineOrderWhateverTheFileOrder) {
    std::string error;
    auto script =
        platform::InputScript::parse("9 key-pressed B\n2 key-pressed C\n9 key-released B\n", "s", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events().size(), 3u);
    EXPECT_EQ(script->events()[0].line, 2);
    EXPECT_EQ(script->events()[1].line, 1);
    EXPECT_EQ(script->events()[2].line, 3);
}

TEST(InputScriptTest, MalformedLinesAreReportedWithFileAndLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"tap 1 2", "in.txt:1: 'tap' is not a frame number"},
        {"-1 tap 1 2", "in.txt:1: '-1' is not a frame number"},
        {"1.5 tap 1 2", "in.txt:1: '1.5' is not a frame number"},
        {"# header\n\n12", "in.txt:3: missing event after frame 12"},
        {"1 jump",
         "in.txt:1: unknown event 'jump' (touch-began, touch-moved, touch-ended, touch-cancelled, tap, "
         "mouse-moved, key-pressed, key-released, background, foreground)"},
        {"1 TAP 1 2",
         "in.txt:1: unknown event 'TAP' (touch-began, touch-moved, touch-ended, touch-cancelled, tap, "
         "mouse-moved, key-pressed, key-released, background, foreground)"},
        {"1 tap 5", "in.txt:1: tap needs x and y"},
        {"1 touch-began", "in.txt:1: touch-began needs x and y"},
        {"1 tap x 5", "in.txt:1: 'x' is not a number"},
        {"1 tap 5 12px", "in.txt:1: '12px' is not a number"},
        {"1 tap nan 5", "in.txt:1: 'nan' is not a number"},
        {"1 tap 5 inf", "in.txt:1: 'inf' is not a number"},
        // Past what a float holds, or finite but far past any screen.
        {"1 tap 1e39 5",
         "in.txt:1: '1e39' is out of range for a coordinate (at most 1000000 points either way)"},
        {"1 touch-began 5 -3.4e38",
         "in.txt:1: '-3.4e38' is out of range for a coordinate (at most 1000000 points either way)"},
        {"1 tap 5 1e400",
         "in.txt:1: '1e400' is out of range for a coordinate (at most 1000000 points either way)"},
        {"1 mouse-moved 1000000.5 5",
         "in.txt:1: '1000000.5' is out of range for a coordinate (at most 1000000 points either way)"},
        {"0 tap 1 2\n1 tap " + std::string(5000, '7') + " 2", "in.txt:2: line longer than 4096 bytes"},
        {"1 tap 1 2 3", "in.txt:1: unexpected '3' after tap"},
        {"1 mouse-moved 1 2 3", "in.txt:1: unexpected '3' after mouse-moved"},
        {"1 touch-began 1 2 x", "in.txt:1: 'x' is not a touch number from 0 to 99"},
        {"1 touch-began 1 2 100", "in.txt:1: '100' is not a touch number from 0 to 99"},
        {"1 touch-began 1 2 3 4", "in.txt:1: unexpected '4' after touch-began"},
        // Fingers are told apart: the second one's end does not end the first.
        {"1 touch-began 1 2\n2 touch-began 3 4 1\n3 touch-ended 3 4 1\n4 touch-cancelled 1 2 1",
         "in.txt:4: touch-cancelled without a touch-began before it"},
        {"1 key-pressed", "in.txt:1: key-pressed needs a key"},
        {"1 key-pressed F11",
         "in.txt:1: unknown key 'F11' (LEFT, RIGHT, UP, DOWN, ENTER, SPACE, BACKSPACE, ESCAPE, A..Z, 0..9)"},
        {"1 key-released a",
         "in.txt:1: unknown key 'a' (LEFT, RIGHT, UP, DOWN, ENTER, SPACE, BACKSPACE, ESCAPE, A..Z, 0..9)"},
        {"1 key-pressed 10",
         "in.txt:1: unknown key '10' (LEFT, RIGHT, UP, DOWN, ENTER, SPACE, BACKSPACE, ESCAPE, A..Z, 0..9)"},
        {"1 key-pressed P Q", "in.txt:1: unexpected 'Q' after key-pressed"},
        {"1 background now", "in.txt:1: unexpected 'now' after background"},
        {"1 touch-moved 1 2", "in.txt:1: touch-moved without a touch-began before it"},
        {"1 touch-began 1 2\n2 touch-ended 1 2\n3 touch-ended 1 2",
         "in.txt:3: touch-ended without a touch-began before it"},
        {"1 touch-began 1 2\n2 touch-began 3 4", "in.txt:2: touch-began while a touch is already down"},
        // Order is by frame, not by line: this end comes before its began.
        {"5 touch-began 1 2\n3 touch-ended 1 2", "in.txt:2: touch-ended without a touch-began before it"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a message left by the row before cannot pass for this one's.
        std::string error;
        auto script = platform::InputScript::parse(c.text, "in.txt", error);
        EXPECT_FALSE(script) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(InputScriptTest, ACoordinateFarOffTheScreenButWithinTheBoundIsTaken) {
    std::string error;
    // Both values lie exactly on the limit of 1000000, one written out and one with an exponent,
    // so the limit itself is allowed.
    auto script = platform::InputScript::parse("1 tap -1000000 1e6\n", "in.txt", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events()[0].location, eng::Vec2(-1e6f, 1e6f));
}

TEST(InputScriptTest, ALineEndingInCarriageReturnReadsAsItsLine) {
    std::string error;
    // If the carriage return stayed on the line, the y of the tap would read as 2 with a stray
    // character and the key would not be A. The last line holds nothing but its line end and must
    // count as blank, which leaves two events.
    auto script = platform::InputScript::parse("# saved elsewhere\r\n0 tap 1 2\r\n3 key-pressed A\r\n\r\n",
                                               "in.txt", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events().size(), 2u);
    EXPECT_EQ(script->events()[0].location, eng::Vec2(1.f, 2.f));
    EXPECT_EQ(script->events()[1].key, eng::KeyCode::A);
}

TEST(InputScriptTest, AFileIsReadOnceAndOnlySoFar) {
    std::string error;
    // Endless: refused at the size limit instead of read until memory runs out.
    EXPECT_FALSE(platform::InputScript::readText("/dev/zero", error));
    EXPECT_EQ(error, "cannot read input file /dev/zero: larger than 32 MB, more than any game needs");
    // A pipe gives its text once; it is read once.
    int fds[2];
    // The ten bytes fit in the pipe's buffer, so the write below finishes although nobody is
    // reading yet.
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "0 tap 1 2\n";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // A reader meets the end of a pipe once no write end is open. With this one still open, load
    // would wait for more text and the test would hang.
    close(fds[1]);
    // The path names the read end this process already holds, so that end must stay open until
    // load returns. A second pass over the path would find the pipe empty.
    auto script = platform::InputScript::load("/dev/fd/" + std::to_string(fds[0]), error);
    close(fds[0]);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events().size(), 1u);
}

TEST(InputScriptTest, AnUnreadableFileIsNamed) {
    std::string error;
    EXPECT_FALSE(platform::InputScript::load("/nonexistent/input.txt", error));
    // With a start position of 0, rfind can match at the very beginning and nowhere else, so this
    // is a test for a prefix. What follows the path in the message is left open.
    EXPECT_EQ(error.rfind("cannot read input file /nonexistent/input.txt", 0), 0u) << error;
}

}  // namespace
