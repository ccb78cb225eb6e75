#pragma once
// Runs the game frame by frame, with or without a window: the headless loop
// drives it as fast as it can on the virtual clock, the desktop runner from
// its window's frame loop.
//
// Frame numbers: frameIndex() is the number of frames run so far, so the
// frame about to run has that index (input-script frames count the same way,
// from 0). A trace line carries the index of the frame it describes; the
// dump's "frame" is the number of frames run (10 after --frames 10).
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/base/OpenUrl.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/Options.h"
#include "platform/headless/Replay.h"

namespace platform {

// The files the command line names, each read once before anything starts:
// a pipe (--replay <(...)) can be read only once, and what main() checked
// is what is played.
struct NamedFiles {
    std::optional<InputScript> input;
    std::optional<Replay> replay;
};
// Reads --input or --replay; nullopt with one line in `error`.
std::optional<NamedFiles> readNamedFiles(const Options& options, std::string& error);

class FrameDriver {
public:
    // Files not given are read from the paths the options name.
    explicit FrameDriver(const Options& options, NamedFiles files = {});
    // Tears down the director, the application and the store (which flushes).
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // Reads the input script, sets the asset search path, opens the store,
    // seeds the random generator, installs the virtual clock (headless),
    // configures audio, creates the application and runs its start hook, then
    // applies --scene / --demo. A view (frame size from --size) and, when
    // headless, the null renderer are installed unless the caller set its
    // own on the director first. On failure `error` is one line naming the
    // problem (the caller exits with code 2).
    bool start(std::string& error);
    // start() in two steps, for a caller that lets its host breathe between
    // them (the browser's page): everything up to the application (the
    // store opened, the seed, the clock, audio configured), then the
    // application and its first scene.
    bool prepare(std::string& error);
    bool launch(std::string& error);
    // One frame: the script's events for this frame, the director's frame
    // (the first one with delta 0), the audio tick, the trace line. `draw`
    // false skips the drawing (a frame the display will never show).
    void frame(float dt, bool draw = true);
    // --frames reached, the director ending, or a stop signal.
    bool finished() const;
    // Writes the dump, flushes the store, shuts audio down. Returns the
    // process exit code. Safe to call more than once.
    int finish();
    // The window going away and coming back: recorded, then told to the application.
    void enterBackground();
    void enterForeground();
    // A window run that feeds its script through the window's own events
    // takes it over; the driver then delivers nothing itself.
    std::optional<InputScript> takeInputScript();
    bool isReplaying() const { return replaying_; }
    // A world board entry playing in the middle of a run: the player's hands
    // stay out of it, and at its end the run is back home on the world list.
    bool isWatching() const { return watchEnd_.has_value(); }
    // Stops watching a board game (its end, or the watcher's Escape): the
    // player's records again, home on the world list.
    void endWatching();
    uint64_t frameIndex() const { return frame_; }
    uint32_t seed() const { return seed_; }
    nlohmann::json dumpState() const;
    // A run started with --resume: the frames the session had, run by
    // catchUp() (0 for any other run).
    uint64_t resumeFrames() const { return resumeFrames_; }
    // Runs up to `most` of the resumed session's frames undrawn and, once
    // they are all run, the input of its last one (the page hidden, as a
    // rule), so that the game stands where it stood when the session was
    // kept, on the same frame. True when it is there.
    bool catchUp(uint64_t most);
    // This run so far as a replay ("" when it is not recorded).
    std::string replaySoFar() const;
    // The dump's "game" object while the game scene runs, else nullopt.
    std::optional<nlohmann::json> gameState() const;

private:
    nlohmann::json traceLine(uint64_t frame) const;
    bool startReplay(std::string& error);
    bool startResume(std::string& error);
    void startRecording();
    void noteGameEnd();
    void keepGame();
    // Where kept replays go; "" when none are kept.
    std::string replayFolder() const;
    // The world board's side of a run: the switch and address from the
    // command line, the replay of each game that goes to the board.
    bool startWorldBoard(std::string& error);
    void startBoardGame(uint32_t seed);
    void noteBoardGameEnd(bool finishing);
    void tickWorldBoard();
    void startWatching(const std::string& text);

    Options options_;
    NamedFiles files_;
    std::optional<InputScript> input_;
    std::optional<ReplayStart> replayStart_;
    std::unique_ptr<ReplayRecorder> recorder_;
    // The game being played for the world board, recorded from its own
    // first frame with the ticket's seed.
    std::unique_ptr<ReplayRecorder> boardRecorder_;
    uint64_t boardStart_ = 0;
    std::optional<uint64_t> boardEndAt_;
    // A board game's own replay, kept in place of the run's: the run's
    // would not reseed where the ticket did.
    std::string boardReplay_;
    bool gameWasBoard_ = false;
    // A kept board game is catching up: its board side goes on at the end.
    bool resumedBoardGame_ = false;
    // While watching: where its frames count from, where they end, and what
    // the run had before (its input and the player's records).
    uint64_t watchStart_ = 0;
    std::optional<uint64_t> watchEnd_;
    std::optional<InputScript> inputBeforeWatching_;
    eng::UrlOpener openerBeforeWatching_;
    std::map<std::string, eng::StoreValue> storeBeforeWatching_;
    bool replaying_ = false;
    uint64_t resumeFrames_ = 0;
    // The game being played, for naming its replay when it ends.
    bool inGame_ = false;
    bool gameIsDemo_ = false;
    int64_t gameScore_ = 0;
    bool keepPending_ = false;
    uint64_t keepAt_ = 0;
    std::unique_ptr<eng::Application> app_;
    // Through the stream's small default buffer every trace line is a write
    // call; in the browser each one crosses into JavaScript and grows the
    // in-memory file, which made tracing cost more than the game. Declared
    // before trace_ so it outlives the stream that writes into it.
    std::vector<char> traceBuffer_;
    std::ofstream trace_;
    uint64_t frame_ = 0;
    uint32_t seed_ = 1;
    bool started_ = false;
    bool finished_ = false;
    int exitCode_ = 0;
};

// The loop of --headless. Returns the exit code.
int runHeadless(const Options& options, NamedFiles files = {});

// SIGINT and SIGTERM end the run cleanly at the next frame.
void installStopSignalHandlers();
bool stopRequested();
void clearStopRequest();

}  // namespace platform
