/*
 * Turns the text of an input script into a list of events ordered by frame, and later hands those
 * events to the engine as the run reaches their frames. load passes what readText returns to
 * parse, which runs parseLines and turns an exception into an error message. parseLines checks the
 * lines one by one, sorts the events and then checks the order of touches. deliver relies on that
 * sorting: its cursor next_ only moves forward, so a script object plays once, from its first
 * frame to its last.
 */
#include "platform/headless/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/base/ParseReal.h"
#include "platform/headless/TextLines.h"

namespace platform {

namespace {

// The touch id of the finger the script moves; a tap made while that finger
// is down uses the next one, as a second finger would.
constexpr int kScriptTouch = 0;
constexpr int kTapOverTouch = 1;

// The table is searched both ways: by name when a line is read, and by kind when a touch out of
// order has to be named in a message.
struct EventName {
    const char* name;
    InputEvent::Kind kind;
};
// A new event needs a row here, a case in deliver and its word in the unknown-event message, which
// is spelled out by hand.
constexpr EventName kEvents[] = {
    {"touch-began", InputEvent::Kind::TouchBegan},
    {"touch-moved", InputEvent::Kind::TouchMoved},
    {"touch-ended", InputEvent::Kind::TouchEnded},
    {"touch-cancelled", InputEvent::Kind::TouchCancelled},
    {"tap", InputEvent::Kind::Tap},
    {"mouse-moved", InputEvent::Kind::MouseMoved},
    {"key-pressed", InputEvent::Kind::KeyPressed},
    {"key-released", InputEvent::Kind::KeyReleased},
    {"background", InputEvent::Kind::Background},
    {"foreground", InputEvent::Kind::Foreground},
};

// Events with a place on the screen; the first four also name their finger.
bool isFinger(InputEvent::Kind k) {
    // Tap is left out because its line takes no touch number; deliver picks the id for it.
    return k == InputEvent::Kind::TouchBegan || k == InputEvent::Kind::TouchMoved ||
           k == InputEvent::Kind::TouchEnded || k == InputEvent::Kind::TouchCancelled;
}
bool isPlaced(InputEvent::Kind k) {
    return isFinger(k) || k == InputEvent::Kind::Tap || k == InputEvent::Kind::MouseMoved;
}

// The two failures are kept apart so that the message can tell "abc", which is no number, from
// "2e6", which is one but too far out.
enum class Coordinate { Good, NotANumber, OutOfRange };

// Finite as a double is not enough: 1e39 becomes an infinite float, and a
// hero placed there leaves NaN wherever it goes; 3e38 stays finite but
// overflows whatever turns a distance into whole points. No finger is a
// million points off a 169 x 300 screen.
constexpr double kFarthestCoordinate = 1e6;

// Succeeds only if the whole token is one number; `out` is written on Good alone and keeps its old
// value otherwise.
Coordinate parseCoordinate(const std::string& token, float& out) {
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    auto [stop, ec] = eng::parseReal(begin, end, value);
    // A range error counts as such only when nothing follows the number; with text left over, the
    // next line reports the token as not a number.
    if (ec == std::errc::result_out_of_range && stop == end) return Coordinate::OutOfRange;
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return Coordinate::NotANumber;
    // Tested on the double, before narrowing to float. The limit itself is allowed: 1000000 and
    // -1000000 pass, 1000001 does not.
    if (std::fabs(value) > kFarthestCoordinate) return Coordinate::OutOfRange;
    out = static_cast<float>(value);
    return Coordinate::Good;
}

}  // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, const std::string& fileName,
                                              std::string& error) {
    // A reader is also a library call (the board plays strangers' files
    // through it): whatever happens inside, the caller gets a line, not a throw.
    try {
        return parseLines(text, fileName, error);
    } catch (const std::exception& e) {
        // There is no line number in this message, since the exception may come from any step of
        // the parsing.
        error = fileName + ": cannot read the script: " + e.what();
        return std::nullopt;
    }
}

// Works in two passes: the first turns lines into events and stops at the first malformed one, the
// second needs the sorted list to follow the touches through time. An error in either pass gives
// up the whole script.
std::optional<InputScript> InputScript::parseLines(const std::string& text, const std::string& fileName,
                                                   std::string& error) {
    InputScript script;
    TextLines lines(text);
    std::string_view view;
    int lineNumber = 0;
    // The line is a parameter because the second pass reports the line an event came from, not the
    // last one read. Returning nullopt lets callers set the error and leave in one statement.
    auto fail = [&](int at, const std::string& message) {
        error = fileName + ":" + std::to_string(at) + ": " + TextLines::printable(message);
        return std::nullopt;
    };
    while (lines.next(view)) {
        lineNumber = lines.number();
        if (lines.tooLong())
            return fail(lineNumber, "line longer than " + std::to_string(TextLines::kMaxLine) + " bytes");
        std::string line(view);
        // The cut comes before the split into words, so a '#' ends the line even inside a word: "5
        // tap 10 20#x" reads as four tokens. A line that is all comment leaves none and is
        // skipped.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string t; fields >> t;) tokens.push_back(t);
        if (tokens.empty()) continue;

        InputEvent event;
        event.line = lineNumber;
        const std::string& frameText = tokens[0];
        // Reading into an unsigned frame refuses "-1" and also "+1"; a number too large for 64
        // bits sets `ec`, and "12a" stops short of the end.
        auto [stop, ec] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), event.frame);
        if (ec != std::errc() || stop != frameText.data() + frameText.size()) {
            return fail(lineNumber, "'" + frameText + "' is not a frame number");
        }
        if (tokens.size() < 2) return fail(lineNumber, "missing event after frame " + frameText);
        const std::string& name = tokens[1];
        const EventName* known = nullptr;
        for (const auto& e : kEvents) {
            if (name == e.name) known = &e;
        }
        if (!known) {
            return fail(lineNumber, "unknown event '" + name +
                                        "' (touch-began, touch-moved, touch-ended, touch-cancelled, tap, "
                                        "mouse-moved, key-pressed, key-released, background, foreground)");
        }
        event.kind = known->kind;
        // Counts the tokens this event may have, frame and name included; the branches below raise
        // it, and the check after them reports the first token beyond it.
        size_t expected = 2;
        if (isPlaced(event.kind)) {
            expected = 4;
            if (tokens.size() < 4) return fail(lineNumber, name + " needs x and y");
            // Lets one loop fill both axes: token 2 goes to x, token 3 to y.
            float* axes[] = {&event.location.x, &event.location.y};
            for (size_t i = 0; i < 2; ++i) {
                const std::string& token = tokens[2 + i];
                const Coordinate c = parseCoordinate(token, *axes[i]);
                if (c == Coordinate::NotANumber) return fail(lineNumber, "'" + token + "' is not a number");
                if (c == Coordinate::OutOfRange)
                    return fail(lineNumber, "'" + token +
                                                "' is out of range for a coordinate (at most 1000000 points "
                                                "either way)");
            }
            // Without a fifth token event.touch keeps its default 0. Tap and mouse-moved do not
            // come in here, so a fifth token on their lines is an error.
            if (isFinger(event.kind) && tokens.size() > 4) {
                expected = 5;
                const std::string& t = tokens[4];
                auto [end, bad] = std::from_chars(t.data(), t.data() + t.size(), event.touch);
                // from_chars accepts a minus sign for an int, so "-1" parses and it is the range
                // test that refuses it.
                if (bad != std::errc() || end != t.data() + t.size() || event.touch < 0 || event.touch > 99) {
                    return fail(lineNumber, "'" + t + "' is not a touch number from 0 to 99");
                }
            }
        } else if (event.kind == InputEvent::Kind::KeyPressed ||
                   event.kind == InputEvent::Kind::KeyReleased) {
            expected = 3;
            if (tokens.size() < 3) return fail(lineNumber, name + " needs a key");
            event.key = eng::keyCodeFromName(tokens[2]);
            // KeyCode::None doubles as the answer for a name that is not known, so no script can
            // press it.
            if (event.key == eng::KeyCode::None) {
                return fail(lineNumber, "unknown key '" + tokens[2] + "' (" + eng::keyNameList() + ")");
            }
        }
        // In "7 tap 10 20 3" there are five tokens and four are expected, so tokens[4], the "3",
        // is named.
        if (tokens.size() > expected) {
            return fail(lineNumber, "unexpected '" + tokens[expected] + "' after " + name);
        }
        script.events_.push_back(event);
    }

    // The sort must be stable: with touch-began and touch-ended both on frame 5, swapping them
    // would make the check below refuse a good script.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });

    // A move or an end without a finger down (or a second began) is a
    // mistake in the script; saying so beats a run that silently differs.
    std::set<int> down;
    // Runs over the sorted events, so a touch-ended written above its touch-began is fine if its
    // frame is later. A finger still down at the end of the script is accepted.
    for (const auto& e : script.events_) {
        if (e.kind == InputEvent::Kind::TouchBegan) {
            if (down.count(e.touch)) return fail(e.line, "touch-began while a touch is already down");
            down.insert(e.touch);
        } else if (isFinger(e.kind)) {
            if (!down.count(e.touch)) {
                // The search cannot come back empty, as every finger kind has a row in kEvents;
                // that is why `n` is used unchecked.
                const EventName* n = std::find_if(std::begin(kEvents), std::end(kEvents),
                                                  [&](const EventName& k) { return k.kind == e.kind; });
                return fail(e.line, std::string(n->name) + " without a touch-began before it");
            }
            // Ending or cancelling frees the number, so the same finger may begin again later.
            if (e.kind != InputEvent::Kind::TouchMoved) down.erase(e.touch);
        }
    }
    return script;
}

std::optional<std::string> InputScript::readText(const std::string& path, std::string& error) {
    // A folder opens as a stream that reads nothing: an empty script.
    std::error_code ec;
    // With `ec` given, a path that does not exist answers false here instead of throwing, and
    // fopen below reports it.
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read input file " + path + ": it is a folder";
        return std::nullopt;
    }
    // Read once, in pieces, and only so far: a pipe (--input <(...)) can be
    // read only once, and /dev/zero never ends.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read input file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    // Outcomes are noted in flags rather than returned from inside the loop, so every way out of
    // it passes the fclose.
    bool tooLarge = false, failed = false;
    int readErrno = 0;
    try {
        std::vector<char> chunk(size_t{1} << 16);
        for (;;) {
            const size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
            // Tested before appending, so `text` never grows past the limit. A file of exactly
            // kMaxFileBytes passes: the read after its last byte gives 0 and ends the loop.
            if (text.size() + n > kMaxFileBytes) {
                tooLarge = true;
                break;
            }
            text.append(chunk.data(), n);
            // A short read means the end of the file or an error, and ferror tells which. errno is
            // saved at once because fclose may change it.
            if (n < chunk.size()) {
                failed = std::ferror(file) != 0;
                readErrno = errno;
                break;
            }
        }
    } catch (const std::exception&) {
        // Allocating the chunk or growing the text may throw; caught here, it still leads to the
        // fclose and is reported as lack of memory.
        failed = true;
        readErrno = ENOMEM;
    }
    std::fclose(file);
    if (tooLarge) {
        // Shifting by 20 turns bytes into megabytes, here 32.
        error = "cannot read input file " + path + ": larger than " + std::to_string(kMaxFileBytes >> 20) +
                " MB, more than any game needs";
        return std::nullopt;
    }
    if (failed) {
        error = "cannot read input file " + path + ": " + std::strerror(readErrno);
        return std::nullopt;
    }
    return text;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& error) {
    std::optional<std::string> text = readText(path, error);
    // readText has already filled `error`.
    if (!text) return std::nullopt;
    return parse(*text, path, error);
}

void InputScript::deliver(uint64_t frame) {
    // Events of frames already gone by (a script asked for late) are dropped
    // rather than delivered out of time.
    while (next_ < events_.size() && events_[next_].frame < frame) ++next_;
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    while (next_ < events_.size() && events_[next_].frame == frame) {
        // The cursor moves on before the event is dispatched, so no event is handed over twice.
        const InputEvent& e = events_[next_++];
        switch (e.kind) {
            case InputEvent::Kind::TouchBegan:
                // Only the script's main finger is tracked, since the flag serves just to choose
                // the id of a tap.
                if (e.touch == kScriptTouch) touchDown_ = true;
                dispatcher->dispatchTouchBegan(e.touch, e.location);
                break;
            case InputEvent::Kind::TouchMoved:
                dispatcher->dispatchTouchMoved(e.touch, e.location);
                break;
            case InputEvent::Kind::TouchEnded:
            case InputEvent::Kind::TouchCancelled:
                if (e.touch == kScriptTouch) touchDown_ = false;
                if (e.kind == InputEvent::Kind::TouchEnded) {
                    dispatcher->dispatchTouchEnded(e.touch, e.location);
                } else {
                    dispatcher->dispatchTouchCancelled(e.touch, e.location);
                }
                break;
            case InputEvent::Kind::MouseMoved:
                dispatcher->dispatchMouseMove(e.location);
                break;
            case InputEvent::Kind::Tap: {
                // With finger 0 held, a tap goes out as touch 1; reusing 0 would begin a touch
                // that is already down and then end the held one.
                const int id = touchDown_ ? kTapOverTouch : kScriptTouch;
                dispatcher->dispatchTouchBegan(id, e.location);
                dispatcher->dispatchTouchEnded(id, e.location);
                break;
            }
            case InputEvent::Kind::KeyPressed:
                dispatcher->dispatchKey(e.key, true);
                break;
            case InputEvent::Kind::KeyReleased:
                dispatcher->dispatchKey(e.key, false);
                break;
            case InputEvent::Kind::Background:
            case InputEvent::Kind::Foreground: {
                const bool away = e.kind == InputEvent::Kind::Background;
                // A handler replaces the call to the application, it does not come on top of it.
                // With neither present the event has no effect.
                if (lifecycle_) {
                    lifecycle_(away);
                } else if (auto* app = eng::Application::getInstance()) {
                    away ? app->applicationDidEnterBackground() : app->applicationWillEnterForeground();
                }
                break;
            }
        }
    }
}

}  // namespace platform
