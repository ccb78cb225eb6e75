#include "platform/headless/FrameDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <variant>

#include "app/GameApplicationFactory.h"
#include "app/SceneSelect.h"
#include "common/StoredKeys.h"
#include "common/WorldBoard.h"
#include "engine/Director.h"
#include "engine/DumpHook.h"
#include "engine/FrameInterval.h"
#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/OutputPaths.h"
#include "platform/headless/StateDump.h"
#include "scenes/game/DevKeys.h"

#if __has_include("engine/render/null/NullRenderer.h")
#include "engine/render/null/NullRenderer.h"
#define QUILLOP_HAVE_NULL_RENDERER 1
#endif

// The sound service's platform side: configuration, the per-frame tick, its
// part of the dump and the frame's sound events for the trace.
#if __has_include("audio/AudioPlatform.h")
#include "audio/AudioPlatform.h"
#define QUILLOP_HAVE_AUDIO_PLATFORM 1
#endif

#ifndef QUILLOP_DEFAULT_ASSET_DIR
#define QUILLOP_DEFAULT_ASSET_DIR "assets"
#endif

namespace fs = std::filesystem;

namespace platform {

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void onStopSignal(int) {
    gStopRequested = 1;
}

// 1000/60 ms per frame, kept as a product so it never drifts.
int64_t virtualMilliseconds(uint64_t frame) {
    return static_cast<int64_t>(frame * 1000 / 60);
}

std::string sceneName(const eng::Scene* scene) {
    return scene ? scene->getSceneName() : "";
}

// CPU time of the game's thread: a frame's own cost, whatever else the
// machine runs meanwhile. Where the thread clock is missing, wall time.
int64_t cpuMicros() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The assets travel with the game's binary, so an installed tree can move:
// beside it in a build tree, in ../share/quillop/assets under an install
// prefix. Test and benchmark programs live elsewhere in the build tree and
// take the build's own folder.
std::string defaultAssetDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.filename() != "quillop") return QUILLOP_DEFAULT_ASSET_DIR;
    const fs::path beside = exe.parent_path() / "assets";
    const fs::path installed = exe.parent_path().parent_path() / "share" / "quillop" / "assets";
    return fs::is_directory(beside, ec) ? beside.string() : installed.string();
}

}  // namespace

void installStopSignalHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    // A second signal takes the default way out, for a run that hangs.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() {
    return gStopRequested != 0;
}
void clearStopRequest() {
    gStopRequested = 0;
}

std::optional<NamedFiles> readNamedFiles(const Options& options, std::string& error) {
    NamedFiles files;
    if (!options.replayPath.empty()) {
        files.replay = Replay::load(options.replayPath, error);
        if (!files.replay) return std::nullopt;
    } else if (!options.inputPath.empty()) {
        files.input = InputScript::load(options.inputPath, error);
        if (!files.input) return std::nullopt;
    }
    return files;
}

FrameDriver::FrameDriver(const Options& options, NamedFiles files)
    : options_(options), files_(std::move(files)) {}

FrameDriver::~FrameDriver() {
    if (!started_) return;
    eng::Director::destroyInstance();
    app_.reset();
    eng::setGameDumpHook(nullptr);
#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    // The sound service lives as long as its process; a driver's run is one
    // process as far as the game knows, so the next run in the same process
    // (scenario tests) starts from silence too.
    audioResetForTesting();
#endif
    eng::setClockSource(nullptr);
    // The board's memory (its observer of this driver among it) ends with the run.
    WorldBoard::resetForTesting();
    eng::KeyValueStore::destroyInstance();
}

bool FrameDriver::startReplay(std::string& error) {
    std::optional<Replay> replay = std::move(files_.replay);
    files_.replay.reset();
    if (!replay) replay = Replay::load(options_.replayPath, error);
    if (!replay) return false;
    input_ = std::move(replay->script());
    replayStart_ = replay->start();
    replaying_ = true;
    // A replay plays on a store of its own, so it never touches the player's records.
    options_.storePath = ":memory:";
    options_.seed = replayStart_->seed;
    options_.dev = replayStart_->dev;
    options_.scene = replayStart_->scene;
    options_.demo = replayStart_->demo;
    if (!options_.frames) options_.frames = replayStart_->frames;
    return true;
}

bool FrameDriver::startResume(std::string& error) {
    std::optional<Replay> replay = Replay::load(options_.resumePath, error);
    if (!replay) return false;
    input_ = std::move(replay->script());
    replayStart_ = replay->start();
    resumeFrames_ = replayStart_->frames;
    options_.seed = replayStart_->seed;
    options_.dev = replayStart_->dev;
    options_.scene = replayStart_->scene;
    options_.demo = replayStart_->demo;
    return true;
}

bool FrameDriver::catchUp(uint64_t most) {
    auto* director = eng::Director::getInstance();
    // As the window ran them: a stopped director's frames count with no time.
    for (uint64_t n = 0; n < most && frame_ < resumeFrames_ && !finished(); ++n)
        frame(director->isAnimating() ? eng::kFrameInterval : 0.f, false);
    if (frame_ < resumeFrames_ && !finished()) return false;
    if (input_ && frame_ == resumeFrames_) input_->deliver(frame_);
    if (!replaying_) WorldBoard::get().setSuspended(false);
    if (resumedBoardGame_) {
        resumedBoardGame_ = false;
        WorldBoard::get().resumeGame(replayStart_->seed);
    }
    return true;
}

std::string FrameDriver::replaySoFar() const {
    // A board game is kept as its own replay, which starts at the game with
    // the ticket's seed; the run's would start the game on the run's seed.
    if (boardRecorder_) return boardRecorder_->text(frame_ - boardStart_);
    return recorder_ ? recorder_->text(frame_) : std::string();
}

void FrameDriver::startRecording() {
    ReplayStart start;
    start.version = QUILLOP_VERSION;
    start.seed = seed_;
    start.dev = options_.dev;
    start.scene = options_.scene;
    start.demo = options_.demo;
    for (const auto& [key, value] : eng::KeyValueStore::getInstance()->entries())
        start.store.emplace_back(key, value);
    recorder_ = std::make_unique<ReplayRecorder>(std::move(start));
}

void FrameDriver::enterBackground() {
    if (recorder_) recorder_->lifecycle(frame_, true);
    if (boardRecorder_) boardRecorder_->lifecycle(frame_ - boardStart_, true);
    if (auto* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
}

void FrameDriver::enterForeground() {
    if (recorder_) recorder_->lifecycle(frame_, false);
    if (boardRecorder_) boardRecorder_->lifecycle(frame_ - boardStart_, false);
    if (auto* app = eng::Application::getInstance()) app->applicationWillEnterForeground();
}

std::optional<InputScript> FrameDriver::takeInputScript() {
    std::optional<InputScript> script = std::move(input_);
    input_.reset();
    return script;
}

bool FrameDriver::start(std::string& error) {
    return prepare(error) && launch(error);
}

bool FrameDriver::prepare(std::string& error) {
    // Before anything is read or opened: a run that would overwrite the
    // store, or write where it cannot, is refused while nothing is lost.
    if (!checkOutputPaths(options_, error)) return false;
    if (!options_.replayPath.empty()) {
        if (!startReplay(error)) return false;
    } else if (!options_.resumePath.empty()) {
        if (!startResume(error)) return false;
    } else if (!options_.inputPath.empty()) {
        input_ = std::move(files_.input);
        files_.input.reset();
        if (!input_) input_ = InputScript::load(options_.inputPath, error);
        if (!input_) return false;
    }
    const std::string assetDir = options_.assetDir.empty() ? defaultAssetDir() : options_.assetDir;
    std::error_code ec;
    if (!fs::is_directory(assetDir, ec)) {
        error = "asset folder " + assetDir + " not found";
        return false;
    }
    if (!options_.tracePath.empty()) {
        traceBuffer_.resize(size_t{1} << 18);
        trace_.rdbuf()->pubsetbuf(traceBuffer_.data(), static_cast<std::streamsize>(traceBuffer_.size()));
        trace_.open(options_.tracePath, std::ios::binary | std::ios::trunc);
        if (!trace_) {
            error = "cannot write trace file " + options_.tracePath + ": " + std::strerror(errno);
            return false;
        }
    }

    started_ = true;
    eng::FileUtils::getInstance()->setSearchPaths({assetDir});

    const std::string storePath =
        options_.storePath.empty() ? eng::KeyValueStore::defaultStorePath() : options_.storePath;
    if (storePath != ":memory:" && !storePath.empty()) {
        eng::FileUtils::getInstance()->setWritablePath(fs::path(storePath).parent_path().string());
    }
    eng::KeyValueStore::openFile(storePath);
    if (replayStart_) {
        auto* store = eng::KeyValueStore::getInstance();
        // A resumed session runs on the player's own store, which has moved
        // on since it started: it goes back to what the session began with,
        // and the session's frames bring it to where it was again.
        if (resumeFrames_) {
            std::vector<std::string> extra;
            for (const auto& entry : store->entries()) {
                const std::string& key = entry.first;
                // Text values (the world board's name, key, tickets and
                // waiting sends) are no replay's: they stay as they are.
                if (std::holds_alternative<std::string>(entry.second)) continue;
                const bool kept = std::any_of(replayStart_->store.begin(), replayStart_->store.end(),
                                              [&key](const auto& start) { return start.first == key; });
                if (!kept) extra.push_back(key);
            }
            for (const std::string& key : extra) store->deleteValueForKey(key);
        }
        for (const auto& [key, value] : replayStart_->store) {
            store->setValue(key, value);
        }
    }
    if (options_.reduceMotion || options_.noReduceMotion) {
        auto* store = eng::KeyValueStore::getInstance();
        if (options_.reduceMotion) {
            store->setBoolForKey(kReduceMotionKey, true);
        } else {
            store->deleteValueForKey(kReduceMotionKey);
        }
        store->flush();
    }

    // Headless runs must repeat exactly, so they get a fixed seed unless told
    // otherwise; play gets a fresh one.
    if (options_.seed) {
        seed_ = *options_.seed;
    } else if (options_.headless) {
        seed_ = 1;
    } else {
        seed_ = std::random_device{}() ^ static_cast<uint32_t>(std::time(nullptr));
    }
    eng::setRandomSeed(seed_);

    // Every run keeps time by its frames, so a game played in the window
    // lasts, to the millisecond, as long as its replay.
    eng::setClockSource([this] { return virtualMilliseconds(frame_); });

#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    audioConfigure({options_.headless, options_.audioOutPath, options_.mute, !options_.simulationOnly});
#endif

    auto* director = eng::Director::getInstance();
    if (!director->getOpenGLView()) {
        auto view = std::make_unique<eng::View>();
        view->setFrameSize(static_cast<float>(options_.width), static_cast<float>(options_.height));
        director->setView(std::move(view));
    }
#ifdef QUILLOP_HAVE_NULL_RENDERER
    if (options_.headless && !director->getRenderer())
        director->setRenderer(std::make_unique<eng::NullRenderer>());
#endif
    director->setDisplayStats(options_.showFps);
    // Only the dump shows the fill.
    if (eng::Renderer* renderer = director->getRenderer()) renderer->setCountFill(!options_.dumpPath.empty());

    // The developer keys reach the play scene only when asked for.
    setDevKeysEnabled(options_.dev);

    if (options_.keepReplays && replayFolder().empty()) options_.keepReplays = false;
    if (!replaying_ && (options_.keepReplays || !options_.recordPath.empty())) startRecording();
    if (!startWorldBoard(error)) return false;
    director->getEventDispatcher()->setInputObserver([this](const eng::DispatchedInput& in) {
        // A game watched in the middle of a run is nobody's input.
        if (recorder_ && !watchEnd_) recorder_->input(frame_, in);
        if (boardRecorder_) boardRecorder_->input(frame_ - boardStart_, in);
    });
    // A run without a player has time to wait for the tickets, so that the
    // same script meets the same board every time; a player never waits.
    if (options_.headless && WorldBoard::get().isOn() && !replaying_) {
        tickWorldBoard();
        if (eng::HttpClient* client = eng::httpClient()) client->settle(5000);
        tickWorldBoard();
    }
    if (input_)
        input_->setLifecycleHandler([this](bool away) { away ? enterBackground() : enterForeground(); });
    return true;
}

bool FrameDriver::launch(std::string& error) {
    app_ = createGameApplication();
    app_->initGLContextAttrs();
    if (!app_->applicationDidFinishLaunching()) {
        error = "the game did not start";
        return false;
    }
    if (!startScene(options_.scene, options_.demo)) {
        error = "cannot start scene '" + options_.scene + "'";
        return false;
    }
    return true;
}

void FrameDriver::frame(float dt, bool draw) {
    if (frame_ == 0) dt = 0.f;
    const int64_t cpuStart = trace_.is_open() ? cpuMicros() : 0;
    if (input_) input_->deliver(watchEnd_ ? frame_ - watchStart_ : frame_);
    eng::Director::getInstance()->mainLoop(dt, draw && !options_.simulationOnly);
#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    audioFrameTick();
#endif
    if (trace_.is_open()) {
        nlohmann::json line = traceLine(frame_);
        line["perf"] = {{"frameMicros", cpuMicros() - cpuStart}};
        trace_ << line.dump() << '\n';
    }
    ++frame_;
    if (options_.keepReplays && recorder_ && !watchEnd_) noteGameEnd();
    noteBoardGameEnd(false);
    tickWorldBoard();
    // A run without a player waits for the board's answers before its next
    // frame, so the same script meets the same board every time.
    if (eng::HttpClient* client = eng::httpClient(); options_.headless && client && client->pending() > 0) {
        client->settle(5000);
        tickWorldBoard();
    }
    if (watchEnd_ && frame_ >= *watchEnd_) {
        endWatching();
    } else if (!watchEnd_ && !replaying_) {
        if (std::optional<std::string> text = WorldBoard::get().takeWatch()) startWatching(*text);
    }
}

void FrameDriver::noteGameEnd() {
    // The score is read while the game still runs: once its scene is gone,
    // so is the number.
    if (std::optional<nlohmann::json> game = gameState()) {
        // A new game before the last one's replay was written: write it now.
        if (keepPending_) keepGame();
        if (!inGame_ && !boardRecorder_) gameWasBoard_ = false;
        inGame_ = true;
        gameIsDemo_ = game->value("auto", false);
        gameScore_ = game->value("score", int64_t{0});
        return;
    }
    if (inGame_) {
        inGame_ = false;
        // The replay runs on a little past the game, so that watching it
        // ends on the screen that came after; the demo plays itself and
        // leaves nothing of the player's to keep.
        constexpr uint64_t kFramesAfterTheGame = 180;
        keepPending_ = !gameIsDemo_;
        keepAt_ = frame_ + kFramesAfterTheGame;
    }
    if (keepPending_ && frame_ >= keepAt_) keepGame();
}

void FrameDriver::keepGame() {
    if (!keepPending_) return;
    keepPending_ = false;
    std::string error;
    const std::string folder = replayFolder();
    if (folder.empty()) return;
    constexpr int kKeptGames = 20;
    const bool board = gameWasBoard_ && !boardReplay_.empty();
    if ((board ? keepReplayText(boardReplay_, folder, gameScore_, kKeptGames, error)
               : keepReplay(*recorder_, frame_, folder, gameScore_, kKeptGames, error))
            .empty())
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
}

std::string FrameDriver::replayFolder() const {
    // Beside the store the games were played on: a run on a store of its
    // own (a test, a second profile) keeps its replays there, not among the
    // player's, and a run on memory keeps none.
    const std::string store =
        options_.storePath.empty() ? eng::KeyValueStore::defaultStorePath() : options_.storePath;
    if (store.empty() || store == ":memory:") return "";
    return (fs::path(store).parent_path() / "replays").string();
}

bool FrameDriver::finished() const {
    if (stopRequested()) return true;
    if (options_.frames && frame_ >= *options_.frames) return true;
    return eng::Director::getInstance()->isEnding();
}

std::optional<nlohmann::json> FrameDriver::gameState() const {
    // Only the game scene has a "game" object; a hook left behind by a scene
    // that is going away must not describe the next one.
    if (sceneName(eng::Director::getInstance()->getRunningScene()) != "GameScene") return std::nullopt;
    const eng::GameDumpHook& hook = eng::gameDumpHook();
    if (!hook) return std::nullopt;
    nlohmann::json game = nlohmann::json::object();
    hook(game);
    return game;
}

nlohmann::json FrameDriver::traceLine(uint64_t frame) const {
    nlohmann::json line;
    line["frame"] = frame;
    line["scene"] = sceneName(eng::Director::getInstance()->getRunningScene());
    if (auto game = gameState()) line["game"] = std::move(*game);
#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    line["sounds"] = audioTakeFrameEvents();
#else
    line["sounds"] = nlohmann::json::array();
#endif
    return line;
}

nlohmann::json FrameDriver::dumpState() const {
    auto* director = eng::Director::getInstance();
    const eng::Scene* scene = director->getRunningScene();
    nlohmann::json dump;
    dump["frame"] = frame_;
    dump["seed"] = seed_;
    dump["scene"] = sceneName(scene);
    dump["store"] = dumpStore();
    dump["labels"] = dumpLabels(scene);
#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    dump["audio"] = audioDumpState();
#else
    dump["audio"] = nlohmann::json::object();
#endif
    if (auto game = gameState()) dump["game"] = std::move(*game);
    eng::FrameStats stats;
    eng::RunStats run;
    if (const eng::Renderer* renderer = director->getRenderer()) {
        stats = renderer->getLastFrameStats();
        run = renderer->getRunStats();
    }
    auto rounded = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    const double frames = run.frames > 0 ? static_cast<double>(run.frames) : 1.0;
    // The last frame's figures, and the whole run's for the benchmarks.
    dump["render"] = {{"drawCalls", stats.drawCalls},
                      {"sprites", stats.sprites},
                      {"runs", stats.runs},
                      {"fill", rounded(stats.fill)},
                      {"run",
                       {{"frames", run.frames},
                        {"fillMean", rounded(run.fillSum / frames)},
                        {"fillMax", rounded(run.fillMax)},
                        {"drawCallsMean", rounded(static_cast<double>(run.drawCallsSum) / frames)},
                        {"drawCallsMax", run.drawCallsMax},
                        {"drawCallsOverRunsMax", run.excessMax}}}};
    return dump;
}

int FrameDriver::finish() {
    if (finished_ || !started_) return exitCode_;
    finished_ = true;
    if (recorder_) {
        eng::Director::getInstance()->getEventDispatcher()->setInputObserver(nullptr);
        // A window closed in the middle of a game still keeps that game.
        if (options_.keepReplays && inGame_ && !gameIsDemo_) keepPending_ = true;
        if (options_.keepReplays) keepGame();
        std::string error;
        if (!options_.recordPath.empty() && !recorder_->write(options_.recordPath, frame_, error)) {
            std::fprintf(stderr, "quillop: %s\n", error.c_str());
            exitCode_ = 1;
        }
    }
    noteBoardGameEnd(true);
    // What waits to be sent stays in the store for the next run; a run
    // without a player gives it time to go now.
    if (eng::HttpClient* client = eng::httpClient(); client && WorldBoard::get().isOn() && !replaying_) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.headless ? 15000 : 1500);
        while (std::chrono::steady_clock::now() < deadline) {
            tickWorldBoard();
            if (client->pending() == 0 && !WorldBoard::get().isSending()) break;
            client->settle(100);
        }
    }
    if (!options_.dumpPath.empty()) {
        std::ofstream out(options_.dumpPath, std::ios::binary | std::ios::trunc);
        out << dumpState().dump(2) << '\n';
        out.close();
        if (!out) {
            std::fprintf(stderr, "quillop: cannot write dump file %s\n", options_.dumpPath.c_str());
            exitCode_ = 1;
        }
    }
    if (trace_.is_open()) {
        trace_.close();
        if (!trace_) {
            std::fprintf(stderr, "quillop: cannot write trace file %s\n", options_.tracePath.c_str());
            exitCode_ = 1;
        }
    }
    eng::KeyValueStore::getInstance()->flush();
#ifdef QUILLOP_HAVE_AUDIO_PLATFORM
    audioShutdown();
#endif
    return exitCode_;
}

int runHeadless(const Options& options, NamedFiles files) {
    installStopSignalHandlers();
    FrameDriver driver(options, std::move(files));
    std::string error;
    if (!driver.start(error)) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        return 2;
    }
    while (!driver.finished()) driver.frame(eng::kFrameInterval);
    return driver.finish();
}

}  // namespace platform
