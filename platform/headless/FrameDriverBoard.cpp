// The frame driver's world-board side: a game played on a board ticket is
// recorded on its own from its first frame, and a board entry can be watched
// on records of its own, then the player's come back. Nothing here runs in
// the game's step: the board's answers are taken between frames.
#include <chrono>

#include "app/SceneSelect.h"
#include "common/WorldBoard.h"
#include "engine/Director.h"
#include "engine/base/Random.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_HighScoreList.h"
#include "platform/headless/FrameDriver.h"
#include "scenes/front/HomeScene.h"

namespace platform {

bool FrameDriver::startWorldBoard(std::string& error) {
    WorldBoard& board = WorldBoard::get();
#ifdef QUILLOP_BOARD_ADDRESS
    board.setDefaultAddress(QUILLOP_BOARD_ADDRESS);
#endif
    if (!options_.boardAddress.empty()) board.setAddress(options_.boardAddress);
    if (!options_.boardName.empty() && !replaying_) {
        std::string why;
        if (!board.turnOn(options_.boardName, why)) {
            error = "option --board-name: " + why;
            return false;
        }
    }
    // A kept game catching up takes no ticket: its game was seeded already.
    board.setSuspended(replaying_ || resumeFrames_ > 0);
    // A kept board game (the only kind whose replay begins in the game) is
    // recorded again from its first frame as it catches up, so that its
    // end sends the whole game, as if it had never been away.
    resumedBoardGame_ =
        resumeFrames_ > 0 && !replaying_ && replayStart_ && replayStart_->scene == "game" && board.isOn();
    if (resumedBoardGame_ && board.keptGameMatches(replayStart_->seed)) {
        boardRecorder_ = std::make_unique<ReplayRecorder>(*replayStart_);
        boardStart_ = 0;
        boardEndAt_.reset();
        boardReplay_.clear();
        gameWasBoard_ = true;
    }
    board.setGameStartObserver([this](uint32_t seed) { startBoardGame(seed); });
    // Where --watch could not be fetched before the start (the page), the
    // game is fetched now and played when it comes.
    if (!options_.watch.empty() && !replaying_) board.requestWatch(options_.watch);
    return true;
}

void FrameDriver::tickWorldBoard() {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    WorldBoard::get().tick(now);
}

void FrameDriver::startWatching(const std::string& text) {
    std::string error;
    std::optional<Replay> replay = Replay::parse(text, "the board's game", error);
    if (!replay) {
        // One line, such as a version this build cannot play.
        WorldBoard::get().setWatchProblem(error.substr(error.find(": ") + 2));
        return;
    }
    auto* store = eng::KeyValueStore::getInstance();
    store->flush();
    storeBeforeWatching_ = store->entries();
    // The game plays on records of its own; the player's are untouched.
    eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
    for (const auto& [key, value] : replay->start().store) store->setValue(key, value);
    WorldBoard::get().setSuspended(true);
    boardRecorder_.reset();
    inputBeforeWatching_ = std::move(input_);
    input_ = std::move(replay->script());
    // Whoever played the game chose what it taps: no link of theirs opens
    // on the watcher's machine.
    openerBeforeWatching_ = eng::urlOpener();
    eng::setUrlOpener([](const std::string&) { return false; });
    watchStart_ = frame_;
    watchEnd_ = frame_ + replay->start().frames;
    eng::setRandomSeed(replay->start().seed);
    if (!startScene(replay->start().scene.empty() ? "home" : replay->start().scene, replay->start().demo))
        endWatching();
}

void FrameDriver::endWatching() {
    watchEnd_.reset();
    input_ = std::move(inputBeforeWatching_);
    inputBeforeWatching_.reset();
    eng::setUrlOpener(std::move(openerBeforeWatching_));
    openerBeforeWatching_ = nullptr;
    const std::string path =
        options_.storePath.empty() ? eng::KeyValueStore::defaultStorePath() : options_.storePath;
    if (path.empty() || path == ":memory:") {
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
        for (const auto& [key, value] : storeBeforeWatching_)
            eng::KeyValueStore::getInstance()->setValue(key, value);
    } else {
        eng::KeyValueStore::openFile(path);
    }
    storeBeforeWatching_.clear();
    WorldBoard::get().setSuspended(false);
    // Back to the list the game was chosen from.
    auto* home = static_cast<HomeScene*>(HomeScene::createScene());
    eng::Director::getInstance()->replaceScene(home);
    home->getMenuBox()->show();
    home->getMenuBox()->setActiveUndermenu(MenuBox::TabHighScores);
    home->getMenuBox()->getHighScoreList()->showPage(true);
}

void FrameDriver::startBoardGame(uint32_t seed) {
    ReplayStart start;
    start.version = QUILLOP_VERSION;
    start.seed = seed;
    start.dev = options_.dev;
    start.scene = "game";
    for (const auto& [key, value] : eng::KeyValueStore::getInstance()->entries())
        start.store.emplace_back(key, value);
    boardRecorder_ = std::make_unique<ReplayRecorder>(std::move(start));
    boardStart_ = frame_;
    boardEndAt_.reset();
    boardReplay_.clear();
    gameWasBoard_ = true;
}

void FrameDriver::noteBoardGameEnd(bool finishing) {
    if (!boardRecorder_) return;
    const eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    const std::string scene = running ? running->getSceneName() : "";
    if (!boardEndAt_) {
        // The game ended (game over, or the story's boss beaten): its replay
        // runs on a second past it, so the board sees the screen after.
        if (scene == "GameOverScene" || scene == "EndGameScene") {
            constexpr uint64_t kFramesAfterTheGame = 60;
            boardEndAt_ = frame_ + kFramesAfterTheGame;
        } else if (scene != "GameScene" && !scene.empty()) {
            // Left for home in the middle: nothing to send.
            boardRecorder_.reset();
            WorldBoard::get().gameLeft();
            return;
        }
    }
    if (boardEndAt_ && (frame_ >= *boardEndAt_ || finishing)) {
        const std::string text = boardRecorder_->text(frame_ - boardStart_);
        boardRecorder_.reset();
        boardReplay_ = text;
        WorldBoard::get().gameRecorded(text, eng::KeyValueStore::getInstance()->getIntegerForKey("score"));
    }
}

}  // namespace platform
