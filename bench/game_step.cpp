// Cost of the play scene's per-frame step (the game loop alone: actions and
// drawing run outside the measured time). Goals: 50 us a frame on average in
// the demo, 200 us in a frame with 50 flocks and 40 bullets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/render/null/NullRenderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/store/KeyValueStore.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"

namespace {

void setUpEngine() {
    eng::Director::destroyInstance();
    eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
    eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
    eng::setRandomSeed(5);
    auto* director = eng::Director::getInstance();
    auto view = std::make_unique<eng::View>();
    view->setFrameSize(750, 1334);
    view->setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
    director->setView(std::move(view));
    director->setRenderer(std::make_unique<eng::NullRenderer>());
    director->setContentScaleFactor(750.f / 169.f);
    for (int i = 0; i < 4; ++i) {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteSheets/spriteSheet-" +
                                                                      std::to_string(i) + ".plist");
    }
}

// Builds a game, makes it the running scene and takes its step out of the
// scheduler so the benchmark can time it alone.
GameScene* startGame(bool demo) {
    auto* store = eng::KeyValueStore::getInstance();
    store->setIntegerForKey("whatMode", 1);
    store->setIntegerForKey("startLevel", 1);
    store->setBoolForKey("isItAutoMode", demo);
    GameScene* game = GameScene::create();
    auto* director = eng::Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(game);
    } else {
        director->runWithScene(game);
    }
    director->mainLoop(0);
    game->unscheduleUpdate();
    if (!demo) {
        game->getHud()->resumeGame();
        game->resumeGame();
    }
    return game;
}

// One frame: the game step timed, then the engine's own frame untimed.
double timedFrame(GameScene* game) {
    const auto start = std::chrono::steady_clock::now();
    game->update(eng::kFrameInterval);
    const auto end = std::chrono::steady_clock::now();
    eng::Director::getInstance()->mainLoop(eng::kFrameInterval);
    return std::chrono::duration<double>(end - start).count();
}

void BM_DemoStep(benchmark::State& state) {
    setUpEngine();
    GameScene* game = startGame(true);
    int64_t frames = 0;
    for (auto _ : state) {
        // A demo that ends (the hero's death) starts again.
        if (eng::Director::getInstance()->getRunningScene() != game) game = startGame(true);
        state.SetIterationTime(timedFrame(game));
        ++frames;
    }
    state.counters["flocks"] = static_cast<double>(game->getCounts().flocks);
    state.SetItemsProcessed(frames);
    eng::Director::destroyInstance();
    eng::AutoreleasePool::instance().clear();
}
BENCHMARK(BM_DemoStep)->UseManualTime()->Iterations(7200)->Unit(benchmark::kMicrosecond);

void BM_FiftyFlocksFortyBullets(benchmark::State& state) {
    setUpEngine();
    GameScene* game = startGame(false);
    game->getSpawner()->stopSpawning();
    const eng::Size heroSize = game->getHero()->getSprite()->getBoundingBox().size;
    for (auto _ : state) {
        // Keep the field full: killed flocks and spent bullets are replaced
        // outside the timed step.
        game->getHero()->setInvulnerable(true);
        while (game->getFlocks().size() < 50)
            game->addFlock(static_cast<unsigned>(eng::randomInt(1, 10000)), 2);
        auto& bullets = game->getBullets();
        while (bullets.size() < 40) {
            const eng::Vec2 muzzle{eng::randomReal(10, 159), eng::randomReal(120, 200)};
            bullets.emplace_back(game->getGameLayer(), muzzle, heroSize, 0.f, 0ul, 1u, false, 0.f);
        }
        state.SetIterationTime(timedFrame(game));
    }
    eng::Director::destroyInstance();
    eng::AutoreleasePool::instance().clear();
}
BENCHMARK(BM_FiftyFlocksFortyBullets)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
