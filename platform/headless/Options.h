#pragma once
// The command line of build/quillop.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct Options {
    bool headless = false;
    bool offscreen = false;
    std::optional<uint64_t> frames;  // quit after N frames
    std::optional<uint32_t> seed;
    std::string storePath;  // "" = default location
    std::string inputPath;
    std::string dumpPath;
    std::string tracePath;
    std::string screenshotPath;
    std::string audioOutPath;
    std::string recordPath;  // write this run's replay here
    std::string replayPath;  // play a recorded game again
    // Go on from a recorded session (the web's game kept when its tab was
    // killed): its frames run undrawn on the player's own store, set back to
    // what the session started from, and play goes on live after them.
    std::string resumePath;
    std::string watch;         // a world board entry's id or replay address
    std::string boardAddress;  // --board, normalised to ".../api/v1/"
    std::string boardName;     // --board-name
    std::string assetDir;      // "" = the build's asset folder
    std::string scene;         // "", "home", "game", "intro", "gameover", "endgame"
    bool demo = false;
    bool dev = false;
    bool fullscreen = false;
    bool mute = false;
    bool mouseFollow = true;
    bool showFps = false;
    // Set or clear the stored gentler-motion choice for this and later runs.
    bool reduceMotion = false;
    bool noReduceMotion = false;
    // A window run keeps the player's last games in the data folder.
    bool keepReplays = false;
    // The game's steps and nothing a watcher would see or hear: frames are
    // not drawn and no sound is made. Set by the board's verifier, which
    // only wants the outcome; no flag, as a run like that shows nothing.
    bool simulationOnly = false;
    int width = 450, height = 800;  // window size in pixels
    bool help = false;
    bool version = false;
};

// Parses argv. On a bad option returns nullopt and sets `error` to one line
// naming the problem.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usageText();
// One of the names --scene takes (a replay's header names them too).
bool isSceneName(const std::string& name);
// "quillop <version>".
std::string versionText();

}  // namespace platform
