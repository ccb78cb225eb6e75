/*
 * Keeps the whole chain in one fixed array of parts and exposes it by index, so the caller can
 * test each part for hits and react to it. The caller steps update every frame, and deadSpawning
 * once allPartsKilled is true. The shoot and spawnStuff flags go up inside the class and stay up
 * until the caller clears them. Part indexes are not checked and must be below kParts.
 */
#pragma once
#include <array>
#include <string>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class ParticleSystem;
class ProgramState;
class Sprite;
}  // namespace eng

// A chain of 12 parts behind an invisible head that wanders the upper
// screen. A charge runs from the tail to the front; each part fires one fast
// projectile as its build-up ends, so a volley has 12 shots.
class Snake : MoveOnly {
public:
    // The limits 10 in spawnStep and 11 in hideThisPart, the start value of pitchParameter_ and
    // the volley size in SnakeProjectiles.cpp all follow from this number and must change with it.
    static constexpr unsigned kParts = 12;

    Snake(eng::Node* layer, unsigned level, unsigned stage);

    void update(eng::Node* layer, unsigned stage);
    bool everyoneHasSpawned() const { return everyoneHasSpawned_; }
    bool shoot(unsigned part) const { return parts_[part].shoot; }
    // The caller must clear the flag after firing, or the same build-up would seem to fire again
    // on the next read.
    void setShoot(unsigned part, bool s) { parts_[part].shoot = s; }
    void isHit(unsigned part, HitSource source);
    bool isThisPartDead(unsigned part) const { return parts_[part].dead; }
    bool isFreezed(unsigned part) const { return parts_[part].frozen; }
    void freezeByBomb(unsigned part);
    bool hasSpawnedDiamond(unsigned part) const { return parts_[part].hasSpawnedDiamond; }
    // The class only resets this when it creates the part; the mark is the caller's own.
    void setHasSpawnedDiamond(unsigned part, bool s) { parts_[part].hasSpawnedDiamond = s; }
    unsigned getKilledPartsCount() const { return killedCount_; }
    bool allPartsKilled() const { return allPartsKilled_; }
    // Advances its own timer, so it must be called once per frame.
    void deadSpawning();
    bool spawnStuff(unsigned part) const { return parts_[part].spawnStuff; }
    void setSpawnStuff(unsigned part, bool s) { parts_[part].spawnStuff = s; }
    bool destroy() const { return destroy_; }
    void setDestroy(bool d) { destroy_ = d; }
    void startSlowMotion();
    void resumeAfterSlowMotion();
    void pause();
    void resume();
    void removeNodes();

    // nullptr for a part not created yet.
    eng::Sprite* getPart(unsigned part) const { return parts_[part].sprite; }
    eng::Sprite* getHead() const { return head_; }
    eng::ProgramState* getShaderState(unsigned part) const { return parts_[part].shaderState; }
    bool isCharging(unsigned part) const { return parts_[part].charging; }
    int getHitPoints(unsigned part) const { return parts_[part].hitPoints; }
    unsigned getPitchParameter() const { return pitchParameter_; }
    float getShootInterval() const { return shootInterval_; }
    float getFollowFactor() const { return followFactor_; }
    float getSpeed() const { return speed_; }
    int getSpawnIndex() const { return spawnIndex_; }

private:
    struct Part {
        eng::Sprite* sprite = nullptr;
        eng::Sprite* shadow = nullptr;
        eng::ProgramState* shaderState = nullptr;
        // The running position that follow adds to; the sprite and the shadow are placed from it.
        eng::Vec2 position;
        bool dead = false;
        bool shoot = false;
        bool spawnStuff = false;
        bool deathBurstDone = false;
        int hitPoints = 3;
        FrameTimer chargeFrameTimer;
        unsigned chargeFrameIndex = 1;
        bool charging = false;
        eng::ParticleSystem* hitParticles = nullptr;
        eng::Sprite* buildUp = nullptr;
        // True while the node pointers above and below are set, so loops over the nodes test this
        // first.
        bool created = false;
        bool whiteOn = false;
        FrameTimer whiteTimer;
        bool frozen = false;
        FrameTimer freezeTimer;
        // Drawn once per part, so that parts hit by the same bomb die at slightly different
        // moments.
        float freezeDuration = 0.f;
        bool hasSpawnedDiamond = false;
    };

    void spawnStep(eng::Node* layer, unsigned stage);
    void createPart(eng::Node* layer, unsigned stage, unsigned i);
    void headMove();
    void shootTiming();
    void follow(unsigned i, eng::Vec2 target);
    void chargeStep();
    void buildUpStep(unsigned i);
    void hitBounce(unsigned i);
    void changeToWhite(unsigned i);
    void changeBackFromWhite(unsigned i);
    void hideThisPart(unsigned i);
    template <class F>
    void forEachOwnedNode(F f);

    std::array<Part, kParts> parts_{};
    eng::Sprite* head_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    eng::Vec2 startPoint_;
    // The point the noise swings around, not the head's actual place.
    eng::Vec2 basePoint_;
    float speed_ = 0.f;
    float baseSpeed_ = 0.f;
    bool cameFromLeft_ = false;
    bool cameFromRight_ = false;
    float noiseTime_ = 0.f;
    float noiseOffsetX_ = 0.f;
    float noiseOffsetY_ = 0.f;
    // The share of the gap to the leader closed per second: 5 normally, 1 in slow motion.
    float followFactor_ = 5.f;
    unsigned killedCount_ = 0;
    bool allPartsKilled_ = false;
    bool destroy_ = false;
    FrameTimer shootTimer_;
    float shootInterval_ = 0.f;
    // The level's own interval, kept because slow motion overwrites shootInterval_.
    float baseShootInterval_ = 0.f;
    FrameTimer deathTimer_;
    std::string buildUpPrefix_ = "SnakeBuildUp";
    unsigned buildUpRate_ = 12;
    unsigned buildUpFrameCount_ = 21;
    float buildUpTimeScale_ = 1.f;
    bool chargeRunning_ = false;
    // Counts from the tail at 0 up to the front at 11, then wraps.
    unsigned nextPartToCharge_ = 0;
    FrameTimer chargeStepTimer_;
    bool everyoneHasSpawned_ = false;
    FrameTimer spawnTimer_;
    // Stops at 11, when spawning ends.
    int spawnIndex_ = 0;
    unsigned pitchParameter_ = 12;
};
