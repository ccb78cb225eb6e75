#pragma once
// Decides when flocks, snakes, bonus boxes and the boss are due and walks the
// game through its levels and stages. It creates nothing: it raises requests
// that the game scene serves and clears, and the scene reports kills back.
#include <array>
#include <cstdint>

#include "common/FrameTimer.h"

class Spawner {
public:
    static constexpr unsigned kFlockNoiseSlots = 8;
    // Kills of flocks and snakes that end a stage.
    static constexpr unsigned kStageKills = 1300;
    // The boss comes at this stage; after it the game stays at stage 5.
    static constexpr int kBossStage = 4;

    Spawner();

    // Per-frame step with the current number of flocks and snakes (called only
    // while no boss is present).
    void update(unsigned long flockCount, unsigned long snakeCount);

    // --- Queries ---------------------------------------------------------
    unsigned getLevel() const { return level_; }
    int getStage() const { return stage_; }
    int getMode() const { return mode_; }
    unsigned getFlockType() const { return flockType_; }
    unsigned getFlockPerlinCounter() const { return flockPerlinCounter_; }
    unsigned getFlockTypeCounter() const { return flockTypeCounter_; }
    unsigned getFlockRandomPerlinNum(unsigned slot) const { return flockPerlin_[slot % kFlockNoiseSlots]; }
    unsigned getFlockLeftToKill() const { return flockLeftToKill_; }
    unsigned getFlockSpawnsPrLevel() const { return flockSpawnsPrLevel_; }
    bool thisIsBossStage() const { return bossStage_; }
    bool isSpawning() const { return spawning_; }
    bool isWaitingForBoss() const { return bossWait_; }
    float getSnakeFreq() const { return snakeInterval_; }
    unsigned getStageChangeEnemiesKilledCounter() const { return stageKills_; }

    // --- Requests (read and cleared by the game scene) -------------------
    bool flock_spawn() const { return flockRequest_; }
    void setFlockSpawn(bool on) { flockRequest_ = on; }
    bool snake_spawn() const { return snakeRequest_; }
    void setSnakeSpawn(bool on) { snakeRequest_ = on; }
    bool bonusBox_spawn() const { return bonusBoxRequest_; }
    void setBonusBoxSpawn(bool on) { bonusBoxRequest_ = on; }
    bool spawnBoss() const { return bossRequest_; }
    void setBossSpawn(bool on) { bossRequest_ = on; }
    bool updateWhatLevelLabel() const { return levelUpRequest_; }
    void setUpdateWhatLevelLabel(bool on) { levelUpRequest_ = on; }
    bool updateStageLabel() const { return stageChangeRequest_; }
    void setUpdateStageLabel(bool on) { stageChangeRequest_ = on; }

    // --- Commands ----------------------------------------------------------
    void stopSpawning() { spawning_ = false; }
    void startSpawning() { spawning_ = true; }
    void decreaseFlockLeftToKill();
    void checkIfAllAreDead();
    void increaseStageChangeEnemiesKilledCounter();
    void checkIfBossIsDead(unsigned long bossesLeft);

    // --- Steps of the above, public so they can be driven one at a time ----
    void flock(unsigned long flockCount);
    void snake(unsigned long snakeCount);
    void bonusBox();
    void bossWaitTiming(unsigned long flockCount, unsigned long snakeCount);
    void setFlockType();
    void setSnakeFreq();
    void setFlockRandomPerlin();
    void setFlockSpawnsPrLevel();
    void resetFlockLeftToKill() { flockLeftToKill_ = flockSpawnsPrLevel_; }
    void goToNextLevel();
    void increaseStage();
    void setMusicParameter();
    void checkIfBossStage();

    // Flocks a level needs at `level` (100 at 1, 300 at 20, on by 10.5 a level).
    static unsigned flocksForLevel(unsigned level);
    // Kind of flock (1 small, 2 healthy, 3 shooter) for the kind counter 1..40.
    static unsigned flockTypeFor(unsigned level, unsigned counter);
    // Noise slot a flock takes from the noise counter: bands of five share one.
    static unsigned noiseSlotFor(unsigned perlinCounter);

private:
    int mode_ = 0;
    unsigned level_ = 1;
    int stage_ = 1;
    bool spawning_ = false;

    FrameTimer flockTimer_;
    float flockInterval_ = 0.075f;
    bool flockRequest_ = false;
    std::array<unsigned, kFlockNoiseSlots> flockPerlin_{};
    unsigned flockPerlinCounter_ = 0;
    unsigned flockTypeCounter_ = 10;
    unsigned flockType_ = 1;
    unsigned flockSpawnsPrLevel_ = 0;
    unsigned flockLeftToKill_ = 0;

    FrameTimer snakeTimer_;
    float snakeInterval_ = 15.f;
    bool snakeRequest_ = false;

    FrameTimer bonusBoxTimer_;
    float bonusBoxInterval_ = 10.f;
    bool bonusBoxRequest_ = false;

    unsigned stageKills_ = 0;
    bool bossStage_ = false;
    bool bossWait_ = false;
    FrameTimer bossWaitTimer_;
    bool bossRequest_ = false;
    bool levelUpRequest_ = false;
    bool stageChangeRequest_ = false;
};
