// The heaviest frames the game can be asked for, each timed whole: the
// director's frame (scheduled steps, the game step, particles, actions, the
// visit of every node through the null renderer) and the sound tick, in the
// CPU time of the game's thread. Judged by the worst frame and the 99th
// percentile, not the mean (bench/run): every frame at most 2 ms, and a cost
// per flock that grows no worse than linearly.
//
// BM_CrowdAndBlast: the developer keys F (a snake) and J (the boss), Space
// held for 300 frames (three new flocks a frame, 900 on the field), then N:
// a gum-bomb blast in the middle of the crowd, and 120 frames after it.
// BM_BossProjectiles: the same crowd, then the boss phase played on until
// the projectiles in flight reach 900 (or 3000 frames pass). BM_Flocks/N:
// N flocks brought on three a frame, then kept on the field for 300 timed
// frames. The hero cannot be hit, so the game does not end under the
// benchmark.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioPlatform.h"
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

// The director's interval, spelt out: bench/run builds this file into the
// landed tree too, which has no header for it.
constexpr float kFrame = 1.f / 60.f;

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A running infinity game at level 1 on the null renderer, with the sound
// mixed at each frame's end as in a headless run.
class BenchGame {
public:
    BenchGame() {
        eng::Director::destroyInstance();
        audioResetForTesting();
        audioConfigure(AudioConfig{true, "", false});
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
        game_->getHud()->resumeGame();
        game_->resumeGame();
    }
    ~BenchGame() {
        setDevKeysEnabled(false);
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().clear();
        audioShutdown();
        audioResetForTesting();
    }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    GameScene* game() const { return game_; }
    void key(eng::KeyCode k) {
        game_->onKeyPressed(k, nullptr);
        game_->onKeyReleased(k, nullptr);
    }
    // One whole frame; returns its CPU seconds.
    double frame() {
        game_->getHero()->setInvulnerable(true);
        const double start = threadSeconds();
        eng::Director::getInstance()->mainLoop(kFrame);
        audioFrameTick();
        const double end = threadSeconds();
        audioTakeFrameEvents();
        return end - start;
    }

private:
    GameScene* game_ = nullptr;
};

// Frame times of one scripted run, and what was on the field at its peak.
class FrameTimes {
public:
    void add(double seconds, const GameScene::Counts& c) {
        us_.push_back(seconds * 1e6);
        flocks_ = std::max(flocks_, c.flocks);
        projectiles_ = std::max(projectiles_, c.projectiles);
        particles_ = std::max(particles_, c.particles);
    }
    void report(benchmark::State& state, const GameScene::Counts& last) const {
        std::vector<double> sorted = us_;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted) sum += v;
        const size_t n = sorted.size();
        state.counters["frames"] = static_cast<double>(n);
        state.counters["mean_us"] = n ? sum / static_cast<double>(n) : 0;
        state.counters["p99_us"] = n ? sorted[std::min(n - 1, n * 99 / 100)] : 0;
        state.counters["worst_us"] = n ? sorted.back() : 0;
        state.counters["worst_frame"] =
            n ? static_cast<double>(std::max_element(us_.begin(), us_.end()) - us_.begin()) : 0;
        state.counters["peak_flocks"] = static_cast<double>(flocks_);
        state.counters["peak_projectiles"] = static_cast<double>(projectiles_);
        state.counters["peak_particles"] = static_cast<double>(particles_);
        state.counters["snakes"] = static_cast<double>(last.snakes);
        state.counters["bosses"] = static_cast<double>(last.bosses);
    }
    double total() const {
        double sum = 0;
        for (double v : us_) sum += v;
        return sum * 1e-6;
    }

private:
    std::vector<double> us_;
    size_t flocks_ = 0, projectiles_ = 0, particles_ = 0;
};

// F, J and 300 frames of Space: the crowd every later frame runs in.
void buildTheCrowd(BenchGame& bench, FrameTimes& times) {
    bench.key(eng::KeyCode::F);
    bench.key(eng::KeyCode::J);
    bench.game()->onKeyPressed(eng::KeyCode::Space, nullptr);
    for (int i = 0; i < 300; ++i) times.add(bench.frame(), bench.game()->getCounts());
    bench.game()->onKeyReleased(eng::KeyCode::Space, nullptr);
}

void BM_CrowdAndBlast(benchmark::State& state) {
    for (auto _ : state) {
        BenchGame bench;
        FrameTimes times;
        buildTheCrowd(bench, times);
        bench.key(eng::KeyCode::N);
        for (int i = 0; i < 120; ++i) times.add(bench.frame(), bench.game()->getCounts());
        state.SetIterationTime(times.total());
        times.report(state, bench.game()->getCounts());
    }
}
BENCHMARK(BM_CrowdAndBlast)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BossProjectiles(benchmark::State& state) {
    for (auto _ : state) {
        BenchGame bench;
        FrameTimes times;
        buildTheCrowd(bench, times);
        for (int i = 0; i < 3000 && bench.game()->getCounts().projectiles < 900; ++i)
            times.add(bench.frame(), bench.game()->getCounts());
        for (int i = 0; i < 60; ++i) times.add(bench.frame(), bench.game()->getCounts());
        state.SetIterationTime(times.total());
        times.report(state, bench.game()->getCounts());
    }
}
BENCHMARK(BM_BossProjectiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Flocks(benchmark::State& state) {
    for (auto _ : state) {
        BenchGame bench;
        GameScene* game = bench.game();
        game->getSpawner()->stopSpawning();
        const size_t wanted = static_cast<size_t>(state.range(0));
        // The three kinds the Space key adds, in turn.
        const unsigned kinds[] = {Flock::FlockHealthy, Flock::FlockShooter, Flock::FlockSmall};
        size_t added = 0;
        // Three new flocks a frame, as Space brings them, so that they do not
        // all fire and leave on the same frame; then the timed frames.
        auto topUp = [&](size_t most) {
            for (size_t n = 0; n < most && game->getFlocks().size() < wanted; ++n)
                game->addFlock(static_cast<unsigned>(eng::randomInt(10, 100)), kinds[added++ % 3]);
        };
        while (game->getFlocks().size() < wanted) {
            topUp(3);
            bench.frame();
        }
        FrameTimes times;
        for (int i = 0; i < 300; ++i) {
            topUp(3);
            times.add(bench.frame(), game->getCounts());
        }
        state.SetIterationTime(times.total());
        times.report(state, game->getCounts());
        state.counters["flocks_kept"] = static_cast<double>(wanted);
    }
}
BENCHMARK(BM_Flocks)->Arg(100)->Arg(300)->Arg(900)->UseManualTime()->Iterations(1)->Unit(
    benchmark::kMillisecond);

}  // namespace
