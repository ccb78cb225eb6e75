// The heaviest frames the game can be asked for, and how the step grows with
// the number of flocks. Goals: at most 2 ms a step with 900 flocks, and a
// cost that grows no worse than linearly with them (bench/run compares the
// 100, 300 and 900 flock figures).
//
// BM_SpaceHeld: the developer keys F (a snake), J (the boss) and N (a gum-bomb
// blast), then Space held for 300 frames, three new flocks a frame; every
// step is timed. BM_AfterSpaceHeld: the 120 frames after that, with the crowd
// on screen. BM_Flocks/N: N flocks kept on the field (topped up between the
// timed steps). The hero cannot be hit, so the game does not end under the
// benchmark; drawing runs through the null renderer, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"
#include "engine/render/null/NullRenderer.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/store/KeyValueStore.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/DevKeys.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

// A running infinity game at level 1 on the null renderer, its step taken
// out of the scheduler so that it can be timed alone.
class BenchGame {
public:
    BenchGame() {
        eng::Director::destroyInstance();
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
        eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
        eng::setRandomSeed(9);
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
        auto* store = eng::KeyValueStore::getInstance();
        store->setIntegerForKey("whatMode", 1);
        store->setIntegerForKey("startLevel", 1);
        store->setBoolForKey("isItAutoMode", false);
        setDevKeysEnabled(true);
        game_ = GameScene::create();
        director->runWithScene(game_);
        director->mainLoop(0);
        game_->unscheduleUpdate();
        game_->getHud()->resumeGame();
        game_->resumeGame();
    }
    ~BenchGame() {
        setDevKeysEnabled(false);
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().clear();
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    GameScene* game() const { return game_; }
    void key(eng::KeyCode k) {
        game_->onKeyPressed(k, nullptr);
        game_->onKeyReleased(k, nullptr);
    }
    // One frame: the game step timed, then the engine's frame (actions,
    // drawing, the release pool) untimed. Returns the step's seconds.
    double frame() {
        game_->getHero()->setInvulnerable(true);
        const auto start = std::chrono::steady_clock::now();
        game_->update(kFrame);
        const auto end = std::chrono::steady_clock::now();
        eng::Director::getInstance()->mainLoop(kFrame);
        return std::chrono::duration<double>(end - start).count();
    }

private:
    GameScene* game_ = nullptr;
};

void report(benchmark::State& state, const BenchGame& bench, double slowest) {
    const GameScene::Counts counts = bench.game()->getCounts();
    state.counters["flocks"] = static_cast<double>(counts.flocks);
    state.counters["snakes"] = static_cast<double>(counts.snakes);
    state.counters["bosses"] = static_cast<double>(counts.bosses);
    state.counters["slowest_us"] = slowest * 1e6;
}

void startTheCrowd(BenchGame& bench) {
    bench.key(eng::KeyCode::F);
    bench.key(eng::KeyCode::J);
    bench.key(eng::KeyCode::N);
    bench.game()->onKeyPressed(eng::KeyCode::Space, nullptr);
}

void BM_SpaceHeld(benchmark::State& state) {
    BenchGame bench;
    startTheCrowd(bench);
    double slowest = 0;
    for (auto _ : state) {
        const double step = bench.frame();
        slowest = std::max(slowest, step);
        state.SetIterationTime(step);
    }
    report(state, bench, slowest);
}
BENCHMARK(BM_SpaceHeld)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_AfterSpaceHeld(benchmark::State& state) {
    BenchGame bench;
    startTheCrowd(bench);
    for (int i = 0; i < 300; ++i) bench.frame();
    bench.game()->onKeyReleased(eng::KeyCode::Space, nullptr);
    double slowest = 0;
    for (auto _ : state) {
        const double step = bench.frame();
        slowest = std::max(slowest, step);
        state.SetIterationTime(step);
    }
    report(state, bench, slowest);
}
BENCHMARK(BM_AfterSpaceHeld)->UseManualTime()->Iterations(120)->Unit(benchmark::kMicrosecond);

void BM_Flocks(benchmark::State& state) {
    BenchGame bench;
    GameScene* game = bench.game();
    game->getSpawner()->stopSpawning();
    const size_t wanted = static_cast<size_t>(state.range(0));
    // The three kinds the Space key adds, in turn.
    const unsigned kinds[] = {Flock::FlockHealthy, Flock::FlockShooter, Flock::FlockSmall};
    size_t added = 0;
    double slowest = 0;
    for (auto _ : state) {
        while (game->getFlocks().size() < wanted)
            game->addFlock(static_cast<unsigned>(eng::randomInt(10, 100)), kinds[added++ % 3]);
        const double step = bench.frame();
        slowest = std::max(slowest, step);
        state.SetIterationTime(step);
    }
    report(state, bench, slowest);
    state.counters["flocks_kept"] = static_cast<double>(wanted);
}
BENCHMARK(BM_Flocks)->Arg(100)->Arg(300)->Arg(900)->UseManualTime()->Iterations(300)->Unit(
    benchmark::kMicrosecond);

}  // namespace
