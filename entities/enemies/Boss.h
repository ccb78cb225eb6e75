/*
 * Declares the state and interface of the final enemy. update() is the public entry point, while
 * the single steps for movement, timers and death stay private. Its phases live in plain fields,
 * with flags for mode, cooldown and death sitting beside the timers. Spawns and effects are
 * exposed as boolean requests: outside code can read one through its getter and clear it through
 * the matching setter. Slow motion and pausing each come as a pair of start and resume calls.
 */
#pragma once
#include <array>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"
#include "hud/Bar.h"

namespace eng {
// Forward declarations are enough because these classes appear here only as pointers; Bar and
// FrameTimer are held by value and need their full headers.
class Node;
class ParticleSystem;
class ProgramState;
class Sprite;
}  // namespace eng

// The story's final enemy: a shell that only gum-bomb blasts can crack; two
// cracks open it and expose the core to bullets and blasts for 10 s.
class Boss : MoveOnly {
public:
    // Values start at 1, so a zeroed number matches neither mode.
    enum Modus : unsigned { BossOpen = 1, BossClosed = 2 };

    explicit Boss(eng::Node* layer);

    void update();
    Modus getModus() const { return modus_; }
    void isHit(HitSource source);
    bool isDead() const { return dead_; }
    bool shoot() const { return shoot_; }
    void setShoot(bool s) { shoot_ = s; }
    bool spawnBarrelBomb() const { return spawnBarrelBomb_; }
    void setSpawnBarrelBomb(bool s) { spawnBarrelBomb_ = s; }
    bool spawnGumBox() const { return spawnGumBox_; }
    void setSpawnGumBox(bool s) { spawnGumBox_ = s; }
    bool spawnHitParticles() const { return spawnHitParticles_; }
    void setSpawnHitParticles(bool s) { spawnHitParticles_ = s; }
    bool spawnDeadExplosion() const { return spawnDeadExplosion_; }
    void setSpawnDeadExplosion(bool s) { spawnDeadExplosion_ = s; }
    // Has no public setter: unlike the spawn requests above, this state cannot be cleared from
    // outside.
    bool getDeadExplosionsAreSpawning() const { return deathExplosionsRunning_; }
    bool destroy() const { return destroy_; }
    void setDestroy(bool d) { destroy_ = d; }
    void startSlowMotion();
    void resumeAfterSlowMotion();
    void pause();
    void resume();
    void removeNodes();

    eng::Sprite* getBodySprite() const { return body_; }
    eng::Sprite* getCoreSprite() const { return core_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }
    int getHitPoints() const { return hitPoints_; }
    int getShellLayers() const { return shellLayers_; }
    bool isBlastCooldown() const { return blastCooldown_; }
    float getSpeed() const { return speed_; }
    // Gives the time elapsed, not the time left: a reading of 4 in the 10 s opening means 6 s
    // remain.
    float getOpenTimer() const { return openTimer_.elapsed(); }
    const Bar& getHealthBar() const { return healthBar_; }

private:
    void applyShader();
    void move();
    void placeFollowers();
    void barrelBombTimer();
    void shotTimer();
    void shootingCycle();
    void gumBoxTimer();
    void blastCooldownTimer();
    void openTimerStep();
    void crackTimerStep();
    void hitBounce();
    void changeToWhite();
    void changeBackFromWhite();
    void deathSequence();
    void die();

    // Plain pointers that start null, so they refer to no node until one is assigned.
    eng::Sprite* body_ = nullptr;
    eng::Sprite* core_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    Bar healthBar_;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    int hitPoints_ = 200;
    int shellLayers_ = 2;
    bool destroy_ = false;
    bool spawnBarrelBomb_ = false;
    FrameTimer barrelBombTimer_;
    // Starts closed, in line with the two uncracked layers in shellLayers_.
    Modus modus_ = BossClosed;
    bool shoot_ = false;
    FrameTimer shootTimer_;
    eng::Vec2 basePoint_;
    bool cameFromLeft_ = false;
    bool cameFromRight_ = false;
    float speed_ = 0.1f;
    float noiseTime_ = 0.f;
    unsigned noiseOffsetX_ = 0;
    unsigned noiseOffsetY_ = 0;
    bool inSlowMotion_ = false;
    float shootInterval_ = 0.05f;
    bool spawnGumBox_ = false;
    FrameTimer gumBoxTimer_;
    bool blastCooldown_ = false;
    FrameTimer blastCooldownTimer_;
    FrameTimer openTimer_;
    bool shootingOn_ = false;
    FrameTimer shootingCycleTimer_;
    bool whiteOn_ = false;
    FrameTimer whiteTimer_;
    eng::ProgramState* shaderState_ = nullptr;
    // Written only inside the class, whereas destroy_ can also be changed through setDestroy().
    bool dead_ = false;
    FrameTimer deathTimer_;
    FrameTimer deathExplosionTimer_;
    bool spawnDeadExplosion_ = false;
    bool deathExplosionsRunning_ = false;
    FrameTimer crackTimer_;
    bool crackPending_ = false;
    bool spawnHitParticles_ = false;
    eng::Sprite* deathBeams_ = nullptr;
    eng::Sprite* whiteCore_ = nullptr;
    eng::ParticleSystem* blobs_ = nullptr;
    eng::ParticleSystem* crackParticles_ = nullptr;
};
