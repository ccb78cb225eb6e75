#include "board/verify/ReplayRun.h"

#include <unistd.h>

#include <cstring>
#include <optional>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "hud/Hud.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Options.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"

namespace board {

namespace {

std::string runningScene() {
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? scene->getSceneName() : "";
}

// Read straight from the scene every frame: the dump's JSON would cost a
// fifth of the verification.
const GameScene* runningGame() {
    const eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || std::strcmp(scene->getSceneName(), "GameScene") != 0) return nullptr;
    const auto* game = dynamic_cast<const GameScene*>(scene);
    return game && game->getHud() && game->getSpawner() ? game : nullptr;
}

}  // namespace

nlohmann::json playReplay(const std::string& replayPath, const std::string& assetDir) {
    platform::Options options;
    options.headless = true;
    options.mute = true;
    options.replayPath = replayPath;
    options.assetDir = assetDir;
    options.storePath = ":memory:";
    platform::FrameDriver driver(options);
    std::string error;
    if (!driver.start(error)) return {{"error", error}};

    auto* store = eng::KeyValueStore::getInstance();
    bool inGame = false, developer = false, autoPlay = false;
    std::string mode, end;
    int64_t startLevel = 0, score = 0, hudScore = 0, level = 0, stage = 0;
    uint64_t frames = 0;
    while (!driver.finished()) {
        driver.frame(eng::kFrameInterval);
        const GameScene* game = runningGame();
        // A home screen left alone plays the demo until it is touched: those
        // games are the game's own, and the player's comes after them.
        if (game && game->isAutoMode() && !inGame) continue;
        if (game) {
            level = game->getSpawner()->getLevel();
            if (!inGame) {
                inGame = true;
                mode = store->getIntegerForKey("whatMode") == 1 ? "infinity" : "story";
                startLevel = level;
            }
            // Whatever the settings said when the game began, a cheat
            // switched on in the pause menu counts as much.
            developer |= store->getBoolForKey("isInvincible") || store->getBoolForKey("devModeIsOn");
            autoPlay |= game->isAutoMode();
            hudScore = game->getHud()->getScore();
            stage = game->getSpawner()->getStage();
            continue;
        }
        if (inGame) {
            // The first game is the one judged; the replay may run on past it.
            const std::string scene = runningScene();
            end = scene == "GameOverScene" ? "gameover" : scene == "EndGameScene" ? "bossBeaten" : "";
            // The end scene shows what the game saved as it ended, points
            // still on their way included.
            score = end.empty() ? hudScore : store->getIntegerForKey("score");
            frames = driver.frameIndex();
            break;
        }
    }
    if (!inGame) frames = driver.frameIndex();
    driver.finish();
    return {{"ended", !end.empty()},  {"end", end},
            {"played", inGame},       {"score", score},
            {"hudScore", hudScore},   {"level", level},
            {"stage", stage},         {"mode", mode},
            {"frames", frames},       {"startLevel", startLevel},
            {"developer", developer}, {"auto", autoPlay}};
}

int verifyChildMain(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string result = playReplay(argv[2], argv[3]).dump() + "\n";
    size_t done = 0;
    while (done < result.size()) {
        const ssize_t n = ::write(3, result.data() + done, result.size() - done);
        if (n <= 0) return 1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace board
