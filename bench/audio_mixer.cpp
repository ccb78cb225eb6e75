// The mixer's cost in real time: one game frame (800 stereo samples at
// 48 kHz) with 32 effect voices sounding, with and without music. The CPU
// share of one core is the time per iteration divided by 16.67 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/studio/StudioSystem.h"
#include "engine/base/FileUtils.h"

namespace {

// The effects the game plays most, the long ones included, so that the
// voices are a fair sample of a busy moment.
const std::vector<std::string> kBusyEffects = {
    "event:/Hits/FlockHealthyHit",
    "event:/Explosions/FlockSmallExplode",
    "event:/Hits/FlockShooterHit",
    "event:/Explosions/FlockHealthyExplode",
    "event:/Pickups/GumPickupSmall",
    "event:/Explosions/SnakeExplode",
    "event:/Hits/BonusBoxHit",
    "event:/Explosions/BombExplode",
    "event:/Misc/LevelUp",
    "event:/Pickups/Diamond_6_Pickup",
    "event:/Misc/SnakeCharge",
    "event:/Explosions/BossExplode",
    "event:/Explosions/FlockShooterExplode",
    "event:/Pickups/ExtraGunPickup",
    "event:/Misc/HeroDead",
    "event:/Pickups/HeartPickup",
};

class MixerBench {
public:
    explicit MixerBench(bool music)
        : sys_(studio::StudioSystem::create(studio::StudioSystem::kHeaderVersion)) {
        eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
        sys_->initialize(30, 0, 0, nullptr);
        sys_->loadBankFile("file:///android_asset/Audio/Mobile/MasterBank.bank", 0);
        sys_->loadBankFile("file:///android_asset/Audio/Mobile/MasterBank.strings.bank", 0);
        for (const auto& p : kBusyEffects) {
            if (auto* d = sys_->getEvent(p)) effects_.push_back(d);
        }
        if (auto* shoot = sys_->getEvent("event:/Misc/HeroShoot")) {
            auto* inst = shoot->createInstance();
            inst->getParameter("HeroShootParameter")->setValue(100);
            inst->start();
        }
        if (music) {
            if (auto* song = sys_->getEvent("event:/Music/BackGroundMusic")) {
                auto* inst = song->createInstance();
                inst->getParameter("stageparameter")->setValue(4);
                inst->getParameter("ExtraGunIsOn")->setValue(1);
                inst->start();
            }
        }
        topUp();
    }

    // Starts effects until every effect voice is busy again.
    void topUp() {
        studio::Mixer& mixer = sys_->getCoreSystem()->mixer();
        for (int tries = 0; tries < 64 && mixer.activeSfxVoices() < studio::Mixer::kSfxVoices; ++tries) {
            auto* inst = effects_[next_++ % effects_.size()]->createInstance();
            inst->start();
            inst->release();
            sys_->update();
            float scratch[2 * 1];
            sys_->getCoreSystem()->mixNow(scratch, 1);  // lets the mixer take the start
        }
    }

    void frame() {
        sys_->getCoreSystem()->mixNow(buffer_.data(), 800);
        sys_->update();
    }

    int voices() { return sys_->getCoreSystem()->mixer().activeSfxVoices(); }

private:
    std::unique_ptr<studio::StudioSystem> sys_;
    std::vector<studio::EventDescription*> effects_;
    size_t next_ = 0;
    std::vector<float> buffer_ = std::vector<float>(1600);
};

void runMixer(benchmark::State& state, bool music) {
    MixerBench bench(music);
    double voiceSum = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.topUp();
        voiceSum += bench.voices();
        state.ResumeTiming();
        bench.frame();
    }
    state.counters["sfx_voices"] = voiceSum / static_cast<double>(state.iterations());
    // Seconds of sound mixed per second of work: 50 or more is at most 2 % of a core.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_Mixer32EffectVoices(benchmark::State& state) {
    runMixer(state, false);
}
void BM_Mixer32EffectVoicesAndMusic(benchmark::State& state) {
    runMixer(state, true);
}

}  // namespace

BENCHMARK(BM_Mixer32EffectVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mixer32EffectVoicesAndMusic)->Unit(benchmark::kMicrosecond);
