/*
 * Turns the command line into an Options value or a single error line, and supplies the help and
 * version texts. parseOptions takes each argument through three stages: a table of flags without
 * values, a table of texts stored as given, and a chain of options whose values are checked by the
 * helpers here or by the board code. The first problem ends the parse. Combinations that make no
 * sense are refused after the last argument, when the order in which they were given no longer
 * matters.
 */
#include "platform/headless/Options.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/BoardName.h"
#include "common/WorldBoard.h"

#ifndef QUILLOP_VERSION
// Used when the build does not define the macro. Whatever defines it must give a string literal or
// another value that can be appended to a std::string.
#define QUILLOP_VERSION "unknown"
#endif

namespace platform {

namespace {

// Accepts digits only, with nothing before or after them, and leaves `out` alone on failure.
// Reading through 64 bits lets one comparison serve every type: 4294967296 parses, but exceeds the
// 32-bit maximum given for a seed and is refused rather than wrapped to 0.
template <class T>
bool parseWhole(std::string_view text, T& out, T maxValue) {
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > static_cast<uint64_t>(maxValue)) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// Splits at the first 'x': "450x800" gives 450 and 800, while "450x800x2" leaves "800x2" for the
// height, which parseWhole refuses. A missing side is an empty text and fails as well. `width` may
// already be changed when the height fails, so the caller must drop both on false.
bool parseSize(std::string_view text, int& width, int& height) {
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    // The largest side allowed, itself included; zero is refused separately because parseWhole
    // accepts it.
    constexpr int kLargest = 16384;
    return parseWhole(text.substr(0, x), width, kLargest) &&
           parseWhole(text.substr(x + 1), height, kLargest) && width > 0 && height > 0;
}

}  // namespace

// Matches exact lower-case names, and the empty string is not one. The --scene error message and
// usageText repeat this list by hand, so a new scene has to be added there too.
bool isSceneName(const std::string& name) {
    for (const char* known : {"home", "game", "intro", "gameover", "endgame"}) {
        if (name == known) return true;
    }
    return false;
}

// An option given twice keeps its last value, as each one simply overwrites the field. On an error
// the half-filled Options is discarded.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Only the first '=' separates, so a value may contain more of them: "--store=a=b"
            // gives the option --store and the value "a=b".
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        } else {
            error = "unexpected argument '" + arg + "' (see --help)";
            return std::nullopt;
        }

        // Flags first: they take no value.
        struct Flag {
            const char* name;
            bool Options::*member;
            bool value;
        };
        // `value` is what the field becomes when the flag is present. It is false only for
        // --no-mouse-follow, whose field starts out true.
        static const Flag kFlags[] = {
            {"--headless", &Options::headless, true},
            {"--offscreen", &Options::offscreen, true},
            {"--demo", &Options::demo, true},
            {"--dev", &Options::dev, true},
            {"--fullscreen", &Options::fullscreen, true},
            {"--mute", &Options::mute, true},
            {"--show-fps", &Options::showFps, true},
            {"--reduce-motion", &Options::reduceMotion, true},
            {"--no-reduce-motion", &Options::noReduceMotion, true},
            {"--no-mouse-follow", &Options::mouseFollow, false},
            {"--help", &Options::help, true},
            {"--version", &Options::version, true},
        };
        bool matched = false;
        for (const auto& flag : kFlags) {
            if (arg == flag.name) {
                // Tests whether an '=' was there, not what followed it, so "--mute=" is refused
                // just like "--mute=1".
                if (inlineValue) {
                    error = "option " + arg + " takes no value";
                    return std::nullopt;
                }
                o.*flag.member = flag.value;
                matched = true;
                break;
            }
        }
        if (matched) continue;

        // Options whose value is a path or name taken as it is; the others
        // are checked below.
        struct Text {
            const char* name;
            std::string Options::*member;
        };
        static const Text kTexts[] = {
            {"--store", &Options::storePath},
            {"--input", &Options::inputPath},
            {"--dump", &Options::dumpPath},
            {"--trace", &Options::tracePath},
            {"--screenshot", &Options::screenshotPath},
            {"--audio-out", &Options::audioOutPath},
            {"--assets", &Options::assetDir},
            {"--record", &Options::recordPath},
            {"--replay", &Options::replayPath},
            {"--watch", &Options::watch},
        };
        const Text* text = nullptr;
        for (const auto& t : kTexts) {
            if (arg == t.name) text = &t;
        }
        // Comes before a value is looked for, so a mistyped option is called unknown rather than
        // said to lack a value. An option with a check of its own must be named here and also get
        // a branch in the chain below.
        if (!text && arg != "--frames" && arg != "--seed" && arg != "--size" && arg != "--scene" &&
            arg != "--board" && arg != "--board-name") {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
            value = argv[++i];
        }
        // Catches an option at the end of the line, one followed by another option, "--store=" and
        // an empty argument alike.
        if (value.empty()) {
            error = "option " + arg + " needs a value";
            return std::nullopt;
        }

        if (text) {
            o.*text->member = value;
        } else if (arg == "--frames") {
            uint64_t n = 0;
            // The maximum is that of the type itself, so only a number too long for 64 bits fails
            // on size. 0 is accepted and stays distinct from an absent option, which leaves
            // `frames` empty.
            if (!parseWhole(value, n, std::numeric_limits<uint64_t>::max())) {
                error = "option --frames: '" + value + "' is not a whole number of frames";
                return std::nullopt;
            }
            o.frames = n;
        } else if (arg == "--seed") {
            uint32_t n = 0;
            if (!parseWhole(value, n, std::numeric_limits<uint32_t>::max())) {
                error = "option --seed: '" + value + "' is not a whole number from 0 to 4294967295";
                return std::nullopt;
            }
            o.seed = n;
        } else if (arg == "--size") {
            // Writes straight into the options; that is fine only because a failure returns at
            // once and drops them.
            if (!parseSize(value, o.width, o.height)) {
                error = "option --size: '" + value + "' is not WIDTHxHEIGHT in pixels (for example 450x800)";
                return std::nullopt;
            }
        } else if (arg == "--scene") {
            if (!isSceneName(value)) {
                error =
                    "option --scene: unknown scene '" + value + "' (home, game, intro, gameover, endgame)";
                return std::nullopt;
            }
            o.scene = value;
        } else if (arg == "--board") {
            // The field receives the address in its normalised form, not the text as typed.
            if (!WorldBoard::normaliseAddress(value, o.boardAddress)) {
                error = "option --board: '" + value + "' is not an http:// or https:// address";
                return std::nullopt;
            }
        } else if (arg == "--board-name") {
            // The answer is the text of the complaint, and an empty one means the name is
            // acceptable.
            const std::string problem = boardNameProblem(value);
            if (!problem.empty()) {
                error = "option --board-name: '" + value + "': " + problem;
                return std::nullopt;
            }
            o.boardName = value;
        }
    }
    // Both fields can be true together because each flag sets its own and neither clears the
    // other's.
    if (o.reduceMotion && o.noReduceMotion) {
        error = "options --reduce-motion and --no-reduce-motion contradict each other";
        return std::nullopt;
    }
    if (o.headless && o.offscreen) {
        error =
            "options --headless and --offscreen contradict each other (--offscreen draws, --headless does "
            "not)";
        return std::nullopt;
    }
    // --offscreen passes this test, and the check above has already ruled out having it together
    // with --headless.
    if (o.headless && !o.screenshotPath.empty()) {
        error = "option --screenshot: a headless run draws nothing; use --offscreen to save a picture";
        return std::nullopt;
    }
    if (!o.replayPath.empty() &&
        (!o.inputPath.empty() || !o.recordPath.empty() || !o.scene.empty() || o.demo)) {
        error =
            "option --replay plays the recorded input from its own start: leave out --input, --record, "
            "--scene and --demo";
        return std::nullopt;
    }
    // --replay together with --watch is refused here, since the check above does not look at
    // `watch`.
    if (!o.watch.empty() && (!o.replayPath.empty() || !o.inputPath.empty() || !o.recordPath.empty() ||
                             !o.scene.empty() || o.demo)) {
        error =
            "option --watch plays a game of the world board: leave out --replay, --input, --record, "
            "--scene and --demo";
        return std::nullopt;
    }
    return o;
}

// Written by hand, apart from the tables in parseOptions: an option added there shows up in the
// help only when a line is added here too.
std::string usageText() {
    return "usage: quillop [options]\n"
           "\n"
           "With no options the game opens its window and plays.\n"
           "\n"
           "  --headless          no window, no GPU, no audio device; frames run as fast\n"
           "                      as they can on the virtual clock\n"
           "  --offscreen         render with GL but without a window (screenshots)\n"
           "  --frames N          quit after N frames\n"
           "  --seed N            seed of the shared random generator (headless default 1)\n"
           "  --store PATH        the store file (default $XDG_DATA_HOME/quillop/store.sqlite;\n"
           "                      :memory: keeps records for this run only)\n"
           "  --input FILE        scripted input: '<frame> <event> [args]' per line\n"
           "  --dump FILE         write the game state as JSON when quitting\n"
           "  --trace FILE        write one JSON line of game state per frame\n"
           "  --screenshot FILE   save the last rendered frame as PNG\n"
           "  --audio-out FILE    also write the mixed audio to a WAV file\n"
           "  --record FILE       also write this run's replay to FILE\n"
           "  --replay FILE       play a recorded game again (in the window, or with\n"
           "                      --headless for --dump and --trace); in the window\n"
           "                      Escape, P or a click leaves it for the home screen\n"
           "  --reduce-motion     no screen shakes, fewer and fainter flashes; kept for later\n"
           "                      runs until --no-reduce-motion (the settings panel's\n"
           "                      \"Reduce motion\" switch is the same choice)\n"
           "  --board URL         the world board's address (http:// or https://); kept for\n"
           "                      later runs\n"
           "  --board-name NAME   turn \"World scores\" on, with NAME as the player's name\n"
           "  --watch ID-or-URL   fetch a game of the world board and play it again\n"
           "  --scene NAME        start in home, game, intro, gameover or endgame\n"
           "  --demo              start the self-playing demo at once\n"
           "  --dev               attach the keyboard developer keys\n"
           "  --assets DIR        read the game's assets from DIR\n"
           "  --size WxH          window size in pixels (default 450x800)\n"
           "  --fullscreen        fill the screen\n"
           "  --mute              no sound\n"
           "  --show-fps          show the frame statistics\n"
           "  --no-mouse-follow   the hero does not follow the mouse pointer\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

std::string versionText() {
    // The first part is made a std::string because two string literals cannot be joined with +.
    return std::string("quillop ") + QUILLOP_VERSION;
}

}  // namespace platform
