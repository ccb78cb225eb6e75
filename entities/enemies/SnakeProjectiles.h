#pragma once
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

// The record of one snake volley of 12 fast projectiles: shot down to the
// last one without a miss, it releases ten diamonds where the last one fell.
class SnakeProjectiles : MoveOnly {
public:
    // The scene argument is not used; the record only counts.
    SnakeProjectiles(const void* scene, unsigned long waveId);

    void update();
    unsigned long getSnakeID() const { return waveId_; }
    void increaseNumKilled(eng::Vec2 position);
    void increaseNumMissed();
    bool isAllKilled() const { return allKilled_; }
    bool spawnDiamond() const { return spawnDiamond_; }
    void setSpawnDiamond(bool s) { spawnDiamond_ = s; }
    eng::Vec2 getProjectilePos() const { return lastKillPosition_; }
    bool hasSpawnedPopup() const { return hasSpawnedPopup_; }
    void setHasSpawnedPopup(bool s) { hasSpawnedPopup_ = s; }
    bool destroy() const { return done_; }
    int getNumKilled() const { return killed_; }
    int getNumMissed() const { return missed_; }
    int getDiamondsReleased() const { return diamondsReleased_; }

private:
    void check();

    unsigned long waveId_ = 0;
    int killed_ = 0;
    int missed_ = 0;
    bool done_ = false;
    bool allKilled_ = false;
    eng::Vec2 lastKillPosition_;
    bool spawnDiamond_ = false;
    FrameTimer diamondTimer_;
    int diamondsReleased_ = 0;
    bool hasSpawnedPopup_ = false;
};
