/*
 * Writes a played game out as text with a check line, and reads such a text back only if the
 * check, version and header hold. The recorder gathers event lines as they come and builds the
 * header when the text is asked for. Reading runs from load, which evens out line endings, through
 * parse, which turns exceptions into an error, to parseText. Writer, reader and resign must sum
 * the same bytes, which are the lines in file order without the check line, or good replays are
 * refused.
 */
#include "platform/headless/Replay.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/ParseReal.h"
#include "platform/headless/Options.h"
#include "platform/headless/TextLines.h"

#ifndef QUILLOP_VERSION
// A build without a version accepts only replays whose version line says "unknown" too.
#define QUILLOP_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kFormatLine = "# quillop replay 1";
constexpr const char* kCheckPrefix = "# check ";

// FNV-1a: not a defence against anyone, only a way to tell that a file is
// no longer what was recorded, since a changed line would replay as another game.
uint64_t checksum(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    // Unsigned, because a signed char above 0x7f would be sign-extended and flip the high bits of
    // h as well.
    for (unsigned char c : text) {
        // Changing this order or either constant gives every text another check, so replays
        // already recorded would be refused.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Pads to 16 lower-case digits (255 gives 00000000000000ff), because parseText compares checks as
// text. With the closing null that fills the 17 bytes exactly.
std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Nine significant digits bring every float back bit for bit.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// True only when the entire text is one number in T's range: "12x" stops at the x and is refused,
// as are "" and a leading space. `out` may already hold the 12 then, so use it only on true.
template <class T>
bool whole(const std::string& text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Whatever is neither bool nor int is called float, so string values must be filtered out before
// this, as ReplayRecorder::text does.
const char* storeType(const eng::StoreValue& v) {
    if (std::holds_alternative<bool>(v)) return "bool";
    return std::holds_alternative<int32_t>(v) ? "int" : "float";
}

std::string storeText(const eng::StoreValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const int32_t* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return number(*f);
    return "";
}

// The inverse of storeType and storeText. Only their exact spellings pass: "1" is no bool, and the
// int 2147483648 is out of range. An unknown type gives nullopt, which parseText reports as
// damage.
std::optional<eng::StoreValue> storeValue(const std::string& type, const std::string& text) {
    if (type == "bool" && (text == "true" || text == "false")) return eng::StoreValue{text == "true"};
    int32_t i = 0;
    if (type == "int" && whole(text, i)) return eng::StoreValue{i};
    if (type == "float") {
        double d = 0;
        auto [end, ec] = eng::parseReal(text.data(), text.data() + text.size(), d);
        if (ec == std::errc() && end == text.data() + text.size())
            return eng::StoreValue{static_cast<float>(d)};
    }
    return std::nullopt;
}

// A key the game never wrote (a store edited by hand) may hold a line break,
// which would end the header in the middle and damage every replay recorded
// after it; such a key, or one a reader would not get back as it is (a
// leading space, a control byte), is no key the game reads, so the replay
// leaves it out.
bool keyReadsBack(const std::string& key) {
    // parseText skips white space before the key, so a leading space would be lost. Spaces further
    // in survive, since the key runs to the end of its line.
    if (key.empty() || key.front() == ' ' || key.size() > 256) return false;
    return std::none_of(key.begin(), key.end(), [](char c) {
        // Without the cast, UTF-8 bytes could count as negative, fall below 0x20 and get their
        // keys dropped.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
}

// Gives one script line without its line break, or "" when there is nothing to record. Frame 0
// with a touch at 84.5, 60 and id 2 becomes "0 touch-began 84.5 60 2"; id 0 is left off.
std::string inputLine(uint64_t frame, const eng::DispatchedInput& in) {
    using Kind = eng::DispatchedInput::Kind;
    std::string at = number(in.location.x) + " " + number(in.location.y);
    std::string finger = in.id ? std::string(" ").append(std::to_string(in.id)) : "";
    std::string f = std::to_string(frame) + " ";
    switch (in.kind) {
        case Kind::TouchBegan:
            return f + "touch-began " + at + finger;
        case Kind::TouchMoved:
            return f + "touch-moved " + at + finger;
        case Kind::TouchEnded:
            return f + "touch-ended " + at + finger;
        case Kind::TouchCancelled:
            return f + "touch-cancelled " + at + finger;
        case Kind::MouseMoved:
            return f + "mouse-moved " + at;
        case Kind::KeyPressed:
        case Kind::KeyReleased: {
            // Keys without a name never reach the game (the window keeps them).
            const std::string name = eng::keyCodeName(in.key);
            if (name.empty()) return "";
            return f + (in.kind == Kind::KeyPressed ? "key-pressed " : "key-released ") + name;
        }
    }
    return "";
}

}  // namespace

// Events are kept in the order of the calls, lifecycle lines among them; nothing here sorts them
// by frame.
void ReplayRecorder::input(uint64_t frame, const eng::DispatchedInput& in) {
    std::string line = inputLine(frame, in);
    if (!line.empty()) events_ += line + "\n";
}

void ReplayRecorder::lifecycle(uint64_t frame, bool background) {
    events_ += std::to_string(frame) + (background ? " background\n" : " foreground\n");
}

// Changes nothing in the recorder, so it can be called during a game and again later with a higher
// frame count.
std::string ReplayRecorder::text(uint64_t frames) const {
    std::string head = std::string(kFormatLine) + "\n";
    head += "# version " + start_.version + "\n";
    head += "# seed " + std::to_string(start_.seed) + "\n";
    head += "# frames " + std::to_string(frames) + "\n";
    head += std::string("# dev ") + (start_.dev ? "on" : "off") + "\n";
    if (!start_.scene.empty()) head += "# scene " + start_.scene + "\n";
    if (start_.demo) head += "# demo on\n";
    // Text values (the world board's name, key and waiting sends) never
    // reach the game, so a replay leaves them out: a game sent to the board
    // must not carry the player's key.
    for (const auto& [key, value] : start_.store) {
        if (std::holds_alternative<std::string>(value) || !keyReadsBack(key)) continue;
        head += std::string("# store ") + storeType(value) + " " + storeText(value) + " " + key + "\n";
    }
    // `head` does not hold the check line yet, so the sum covers just what parseText collects in
    // `rest`.
    return head + kCheckPrefix + hex(checksum(head + events_)) + "\n" + events_;
}

bool ReplayRecorder::write(const std::string& path, uint64_t frames, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text(frames);
    // Closing flushes what is still buffered, so the test has to come after it. It also catches a
    // failed open, which leaves the stream in a failed state.
    out.close();
    if (!out) {
        error = "cannot write replay " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<Replay> Replay::parse(const std::string& text, const std::string& fileName,
                                    std::string& error) {
    // Replays come from strangers (and the board plays them unattended):
    // whatever is inside, the caller gets one line, never a throw.
    try {
        return parseText(text, fileName, error);
    } catch (const std::exception& e) {
        error = fileName + ": cannot read the replay: " + e.what();
        return std::nullopt;
    }
}

std::optional<Replay> Replay::parseText(const std::string& text, const std::string& fileName,
                                        std::string& error) {
    // The nullopt converts to the optional parseText returns, so a bad line can be reported and
    // left in one statement.
    auto fail = [&](const std::string& message) {
        error = fileName + ": " + TextLines::printable(message);
        return std::nullopt;
    };
    TextLines lines(text);
    std::string_view view;
    std::string rest;
    std::optional<std::string> check;
    // Zero is a valid seed and frame count, so the values alone could not show that a line was
    // missing.
    bool seed = false, frames = false;
    Replay replay;
    bool inHeader = true;
    while (lines.next(view)) {
        const int number = lines.number();
        auto damaged = [&](const std::string& what) {
            return fail("line " + std::to_string(number) + ": damaged replay: " + what);
        };
        // Must come before the line is used: what next() gave was cut, and would be summed and
        // read as if it were whole.
        if (lines.tooLong()) return damaged("longer than " + std::to_string(TextLines::kMaxLine) + " bytes");
        const std::string line(view);
        const bool header = inHeader && line.rfind("#", 0) == 0;
        // The first line without a '#', even a blank one, ends the header for good. Later '#'
        // lines still count in the sum but set nothing.
        if (!header) inHeader = false;
        // An empty text never gets here; it fails after the loop for want of a check line.
        if (number == 1) {
            constexpr std::string_view kFormatName = "# quillop replay";
            // Compared without the number, so "# quillop replay 2" is reported as another format
            // and not as a file of some other kind.
            if (line.rfind(kFormatName, 0) != 0)
                return fail("not a replay (no '# quillop replay' line first)");
            if (line != kFormatLine) {
                std::string format = line.substr(kFormatName.size());
                format.erase(0, format.find_first_not_of(' '));
                if (format.empty()) return damaged("the format number is missing");
                return fail("replay format '" + format + "' is not the one this quillop reads (1)");
            }
            rest += line + "\n";
            continue;
        }
        if (header && line.rfind(kCheckPrefix, 0) == 0) {
            check = line.substr(std::strlen(kCheckPrefix));
            continue;
        }
        // The break is added even if the last line had none, so losing the final line break does
        // not spoil the check. Header lines with unknown names are summed too, though nothing
        // below reads them.
        rest += line + "\n";
        if (!header) continue;
        std::istringstream fields(line.substr(1));
        std::string name, value;
        fields >> name >> value;
        if (name == "version") {
            replay.start_.version = value;
        } else if (name == "seed") {
            // The seed is 32 bits wide: 4294967295 passes and 4294967296 is refused.
            if (!whole(value, replay.start_.seed)) return damaged("'" + value + "' is not a seed");
            seed = true;
        } else if (name == "frames") {
            if (!whole(value, replay.start_.frames)) return damaged("'" + value + "' is not a frame count");
            // The limit is 24 * 60 * 60 * 60 = 5184000 frames, and exactly that many still pass.
            if (replay.start_.frames > kMaxFrames)
                return damaged(value + " frames is longer than any game (24 hours is " +
                               std::to_string(kMaxFrames) + ")");
            frames = true;
        } else if (name == "dev") {
            if (value != "on" && value != "off") return damaged("dev is '" + value + "', not on or off");
            replay.start_.dev = value == "on";
        } else if (name == "scene") {
            if (value.empty()) return damaged("no scene named");
            if (!isSceneName(value)) return damaged("unknown scene '" + value + "'");
            replay.start_.scene = value;
        } else if (name == "demo") {
            if (value != "on") return damaged("demo is '" + value + "', not on");
            replay.start_.demo = true;
        } else if (name == "store") {
            std::string stored, key;
            // `value` holds the type here. In "# store int 12 startLevel" it is "int", `stored` is
            // "12" and the rest of the line is the key. A line that stops after the value leaves
            // the key empty and is refused.
            fields >> stored >> std::ws;
            std::getline(fields, key);
            std::optional<eng::StoreValue> v = storeValue(value, stored);
            if (!v || key.empty()) return damaged("'" + line + "' is not a stored key");
            replay.start_.store.emplace_back(key, *v);
        }
    }
    // The check comes first: a changed version or seed is damage too.
    if (!check) return fail("damaged replay: its check line is missing");
    if (*check != hex(checksum(rest)))
        return fail("the replay was changed after it was recorded (its check does not match)");
    if (replay.start_.version != QUILLOP_VERSION)
        return fail("recorded by quillop " + replay.start_.version +
                    ", and this is quillop " QUILLOP_VERSION);
    if (!seed || !frames)
        return fail(std::string("damaged replay: no ") + (seed ? "frames" : "seed") + " line");
    // The script reader gets the text with its header and sets `error` itself when an event is
    // bad.
    replay.script_ = InputScript::parse(text, fileName, error);
    if (!replay.script_) return std::nullopt;
    return replay;
}

std::string Replay::resign(const std::string& text) {
    // The limit is the size of the text, so no line can be cut; the usual limit would lose the
    // tail of a long line.
    TextLines lines(text, text.size());
    std::string_view view;
    std::string rest, events;
    bool inHeader = true;
    while (lines.next(view)) {
        const std::string line(view);
        if (inHeader && line.rfind("#", 0) != 0) inHeader = false;
        if (inHeader && line.rfind(kCheckPrefix, 0) == 0) continue;
        (inHeader ? rest : events) += line + "\n";
    }
    // The check line lands at the end of the header, wherever it stood there before, as the
    // recorder places it.
    return rest + kCheckPrefix + hex(checksum(rest + events)) + "\n" + events;
}

std::optional<Replay> Replay::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // Only a certain absence is reported here. When the lookup itself fails, `ec` is set and
    // readText goes on to try the path.
    if (!fs::exists(path, ec) && !ec) {
        error = "no such replay: " + path;
        return std::nullopt;
    }
    std::optional<std::string> text = InputScript::readText(path, error);
    if (!text) return std::nullopt;
    // A replay that went through a Windows editor or mail keeps its lines,
    // and its check was made over them, not over their endings.
    std::string lines;
    lines.reserve(text->size());
    for (size_t i = 0; i < text->size(); ++i) {
        // Only a '\r' right before '\n' goes; a lone one is kept as part of its line.
        if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
        lines += (*text)[i];
    }
    return parse(lines, path, error);
}

// Saves first and prunes after, so a failed write costs no older game. Failures while pruning are
// ignored and the path is still returned. `keep` should be at least 1, since 0 removes the new
// file as well.
std::string keepReplayText(const std::string& text, const std::string& folder, int64_t score, int keep,
                           std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories also returns false for a folder that is already there, so the error code
    // is what tells.
    if (ec) {
        error = "cannot make the replay folder " + folder + ": " + ec.message();
        return "";
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    char scoreText[24];
    // Negative scores are written as 0, and 1234 becomes 000001234. A longer score widens the
    // name, and 24 bytes hold the longest one.
    std::snprintf(scoreText, sizeof scoreText, "%09lld", static_cast<long long>(std::max<int64_t>(0, score)));
    std::string base = fs::path(folder) / (std::string(stamp) + "_score-" + scoreText);
    std::string path = base + ".replay";
    // A second game with the same second and score gets "-2", then "-3", and so on until a name is
    // free.
    for (int n = 2; fs::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + ".replay";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write replay " + path + ": " + std::strerror(errno);
        return "";
    }

    // The names sort by date, so the oldest are the first ones.
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Other files in the folder are neither counted nor removed.
        if (entry.path().extension() == ".replay") kept.push_back(entry.path());
    }
    std::sort(kept.begin(), kept.end());
    // With 12 replays and `keep` 10, indexes 0 and 1 are removed. Adding on the left avoids size()
    // - keep, which would wrap round when there are fewer files than `keep`.
    for (size_t i = 0; i + keep < kept.size(); ++i) fs::remove(kept[i], ec);
    return path;
}

std::string keepReplay(const ReplayRecorder& recorder, uint64_t frames, const std::string& folder,
                       int64_t score, int keep, std::string& error) {
    return keepReplayText(recorder.text(frames), folder, score, keep, error);
}

}  // namespace platform
