#pragma once
// A recorded game: an input script with a header of '#' lines that says what
// the game started from, so the same frames can run again anywhere and give
// the same game. Input-script readers skip the header as comments.
//
//   # quillop replay 1
//   # version 0.1.0
//   # seed 2718281828
//   # frames 5400
//   # dev off
//   # scene game                       (only when it did not start at home)
//   # demo on                          (only for the demo)
//   # store int startLevel 12          (every stored key: type, value, key)
//   # check 9c1e0f5d2a7b3e11           (of everything else in the file)
//   0 touch-began 84.5 60
//   ...
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/InputScript.h"

namespace platform {

struct ReplayStart {
    std::string version;
    uint32_t seed = 0;
    uint64_t frames = 0;  // frames the recorded run took
    bool dev = false;
    std::string scene;  // "" = home, as a player starts
    bool demo = false;
    std::vector<std::pair<std::string, eng::StoreValue>> store;
};

class Replay {
public:
    // nullopt with one line in `error` for another format or version, a
    // damaged header, a file changed after it was recorded, or bad events.
    static std::optional<Replay> parse(const std::string& text, const std::string& fileName,
                                       std::string& error);
    static std::optional<Replay> load(const std::string& path, std::string& error);
    // The text with its check line made to match what it holds (for tools
    // and fuzzing that change a replay on purpose).
    static std::string resign(const std::string& text);
    // 24 hours at 60 frames a second: a replay claiming more is damaged,
    // and would otherwise run for as long as it says.
    static constexpr uint64_t kMaxFrames = uint64_t{24} * 60 * 60 * 60;

    const ReplayStart& start() const { return start_; }
    InputScript& script() { return *script_; }

private:
    static std::optional<Replay> parseText(const std::string& text, const std::string& fileName,
                                           std::string& error);

    ReplayStart start_;
    std::optional<InputScript> script_;
};

// Writes down a game while it is played: the start, then every piece of
// input on the frame it was handled.
class ReplayRecorder {
public:
    explicit ReplayRecorder(ReplayStart start) : start_(std::move(start)) {}

    void input(uint64_t frame, const eng::DispatchedInput& in);
    void lifecycle(uint64_t frame, bool background);
    // The whole file for a run of `frames` frames.
    std::string text(uint64_t frames) const;
    bool write(const std::string& path, uint64_t frames, std::string& error) const;

private:
    ReplayStart start_;
    std::string events_;
};

// Keeps the player's last games: FOLDER/<date>_<time>_score-<score>.replay,
// the oldest dropped beyond `keep`. Returns the file written, or "" with
// `error` set.
// The same for a replay already written out (a world board game, which
// replays from its own start).
std::string keepReplayText(const std::string& text, const std::string& folder, int64_t score, int keep,
                           std::string& error);
std::string keepReplay(const ReplayRecorder& recorder, uint64_t frames, const std::string& folder,
                       int64_t score, int keep, std::string& error);

}  // namespace platform
