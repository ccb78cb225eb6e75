/*
 * Runs timers that raise spawn requests, and counts kills to move through two separate
 * progressions: levels, which end when the flock quota reaches zero, and stages, which end after a
 * fixed number of kills. A request is a flag that stays up until the scene clears it, so a second
 * one due before then merges with the first. Reaching the boss stage stops spawning and arms a
 * wait; the boss is requested once the field is empty, and its death either ends the game or
 * resumes spawning at a higher level and stage.
 */
#include "scenes/game/Spawner.h"

#include "audio/FMODAudioEngine.h"
#include "common/Helpers.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/base/Random.h"
#include "engine/store/KeyValueStore.h"

namespace {

constexpr unsigned kKindCounterMax = 40;
constexpr unsigned kNoiseCounterMax = 40;
constexpr unsigned long kMaxFlocksOnScreen = 50;
constexpr float kBossWaitSeconds = 3.f;
constexpr float kEndGameFadeSeconds = 3.f;

}  // namespace

Spawner::Spawner() {
    auto* store = eng::KeyValueStore::getInstance();
    mode_ = store->getIntegerForKey("whatMode");
    // Mode 0 begins at level 1 and ignores the stored start level.
    if (mode_ == 0) {
        level_ = 1;
    } else {
        // A start level the home scene never wrote (or a damaged one) plays
        // from the first level.
        int32_t start = store->getIntegerForKey("startLevel");
        level_ = start <= 0 ? 1u : static_cast<unsigned>(start);
    }
    stage_ = 1;
    setFlockRandomPerlin();
    // The quota depends on level_ and the remaining count copies the quota, so this order matters.
    // The last call turns spawning on, since stage 1 is not the boss stage.
    setFlockSpawnsPrLevel();
    resetFlockLeftToKill();
    checkIfBossStage();
}

void Spawner::update(unsigned long flockCount, unsigned long snakeCount) {
    flock(flockCount);
    snake(snakeCount);
    bonusBox();
    bossWaitTiming(flockCount, snakeCount);
}

void Spawner::flock(unsigned long flockCount) {
    if (!spawning_ || flockCount >= kMaxFlocksOnScreen) return;
    if (flockTimer_.repeatPast(flockInterval_)) {
        // Cycles through 1..40, skipping 0; the kind must be set before the request goes up so the
        // scene reads the matching one.
        flockTypeCounter_ = flockTypeCounter_ >= kKindCounterMax ? 1 : flockTypeCounter_ + 1;
        setFlockType();
        flockRequest_ = true;
        flockPerlinCounter_ = flockPerlinCounter_ >= kNoiseCounterMax ? 0 : flockPerlinCounter_ + 1;
    }
}

void Spawner::snake(unsigned long snakeCount) {
    // Snakes start at level 4, and a new one is not requested while another is alive.
    if (level_ <= 3 || !spawning_ || snakeCount != 0) return;
    if (snakeTimer_.repeatPast(snakeInterval_)) {
        snakeRequest_ = true;
        // Draws a new wait after each request, so the gaps between snakes vary.
        setSnakeFreq();
    }
}

void Spawner::bonusBox() {
    if (!spawning_) return;
    if (bonusBoxTimer_.repeatPast(bonusBoxInterval_)) {
        bonusBoxRequest_ = true;
    }
}

void Spawner::bossWaitTiming(unsigned long flockCount, unsigned long snakeCount) {
    // Leftover flocks and snakes must be gone before the boss timer is consulted.
    if (!bossWait_ || flockCount != 0 || snakeCount != 0) return;
    if (bossWaitTimer_.repeatPast(kBossWaitSeconds)) {
        bossRequest_ = true;
        // Disarms the wait so that one boss stage asks for one boss.
        bossWait_ = false;
    }
}

unsigned Spawner::flockTypeFor(unsigned level, unsigned counter) {
    struct Mix {
        unsigned lastHealthy;
        unsigned lastShooter;
    };
    // Upper counter bounds of the two rarer kinds. At level 7 the mix is {8, 11}: counters 1 to 8
    // give kind 2, 9 to 11 give kind 3, and 12 to 40 give kind 1.
    Mix mix;
    if (level <= 5) {
        mix = {7, 9};
    } else if (level <= 10) {
        mix = {8, 11};
    } else if (level <= 15) {
        mix = {9, 13};
    } else if (level <= 19) {
        mix = {10, 13};
    } else {
        mix = {12, 16};
    }
    if (counter >= 1 && counter <= mix.lastHealthy) return 2;
    if (counter > mix.lastHealthy && counter <= mix.lastShooter) return 3;
    return 1;
}

void Spawner::setFlockType() {
    flockType_ = flockTypeFor(level_, flockTypeCounter_);
}

void Spawner::setSnakeFreq() {
    snakeInterval_ = static_cast<float>(eng::randomInt(5, 15));
}

void Spawner::setFlockRandomPerlin() {
    for (auto& seed : flockPerlin_) seed = static_cast<unsigned>(eng::randomInt(1, 10000));
}

unsigned Spawner::flocksForLevel(unsigned level) {
    // The cast drops the fraction, so a quota is a whole number of flocks.
    return static_cast<unsigned>(scaleValue(static_cast<float>(level), 1, 20, 100, 300, false));
}

void Spawner::setFlockSpawnsPrLevel() {
    flockSpawnsPrLevel_ = flocksForLevel(level_);
}

unsigned Spawner::noiseSlotFor(unsigned c) {
    if (c < 6) return 0;
    // Counter 6 gives 5 / 5 = 1 and 35 gives 34 / 5 = 6; 36 and up share slot 7, the last one.
    if (c <= 35) return (c - 1) / 5;
    return 7;
}

void Spawner::decreaseFlockLeftToKill() {
    if (bossStage_) return;
    // The level ends at 0 in the same call chain, so a further kill never
    // finds the count at 0; the guard keeps the count from wrapping anyway.
    if (flockLeftToKill_ > 0) --flockLeftToKill_;
}

void Spawner::checkIfAllAreDead() {
    if (flockLeftToKill_ == 0) goToNextLevel();
}

void Spawner::goToNextLevel() {
    ++level_;
    levelUpRequest_ = true;
    setFlockRandomPerlin();
    setFlockSpawnsPrLevel();
    resetFlockLeftToKill();
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
}

void Spawner::increaseStage() {
    ++stage_;
    stageChangeRequest_ = true;
}

void Spawner::increaseStageChangeEnemiesKilledCounter() {
    if (bossStage_) return;
    ++stageKills_;
    if (stageKills_ >= kStageKills) {
        // Stage 5 is final: the kill count still restarts at the limit, but nothing else changes.
        if (stage_ < 5) {
            stopSpawning();
            increaseStage();
            setMusicParameter();
            // Must follow increaseStage, as it decides by the new stage whether spawning resumes
            // or the boss wait begins.
            checkIfBossStage();
        }
        stageKills_ = 0;
    }
}

void Spawner::setMusicParameter() {
    float value = 4.f;
    if (stage_ <= 1) {
        value = 1.f;
    } else if (stage_ == 2) {
        value = 2.f;
    } else if (stage_ <= 4) {
        value = 3.f;
    }
    FMODAudioEngine::setBackgroundMusicParam("stageparameter", value);
}

void Spawner::checkIfBossStage() {
    if (stage_ == kBossStage) {
        stopSpawning();
        bossStage_ = true;
        bossWait_ = true;
        FMODAudioEngine::stopBackgroundMusic();
    } else {
        startSpawning();
    }
}

// Does not test bossStage_, so call it only when a boss has been fought: a count of 0 is taken as
// its death.
void Spawner::checkIfBossIsDead(unsigned long bossesLeft) {
    if (bossesLeft != 0) return;
    // Lets kills count toward the level and the stage again.
    bossStage_ = false;
    if (mode_ == 0) {
        if (eng::Scene* next = makeEndGameScene()) {
            eng::Director::getInstance()->replaceSceneWithFade(kEndGameFadeSeconds, next,
                                                               eng::Color3B::black());
        }
    } else {
        goToNextLevel();
        increaseStage();
        startSpawning();
    }
}
