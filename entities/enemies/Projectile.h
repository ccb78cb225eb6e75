/*
 * Holds one enemy shot: its nodes, motion values, hit state and a set of flags that outside code
 * polls. The explode and destroy flags can be both read and set from outside, while the
 * out-of-screen, frozen, white and ready-to-move flags can only be read. Slow motion, bomb freeze
 * and pause each have their own entry point, and the getters hand out the stored values as they
 * are, without a null check on the nodes.
 */
#pragma once
#include <array>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
// Forward declarations are enough because this header only stores and returns pointers. Code that
// calls into a node got from here must include that node's own header.
class Node;
class ParticleSystem;
class ProgramState;
class Sprite;
}  // namespace eng

// An enemy shot aimed at the hero. The slow kind flies at once; the fast
// kind hangs for a moment, then accelerates toward where the hero was.
class Projectile : MoveOnly {
public:
    // Unscoped with an unsigned base, so the names convert directly to the plain unsigned that the
    // constructor takes and getType returns.
    enum Kind : unsigned { ProjectileSlow = 5, ProjectileFast = 6 };

    Projectile(eng::Node* layer, eng::Vec2 spawnPoint, eng::Vec2 target, unsigned level, unsigned kind,
               eng::Size shooterSize, unsigned long snakeId, unsigned partIndex, bool inSlowMotion);

    void update();
    void isHit(HitSource source);
    HitSource getWhatHitMe() const { return whatHitMe_; }
    void freezeByBomb();
    bool isFreezed() const { return frozen_; }
    bool explode() const { return explode_; }
    void setExplode(bool e) { explode_ = e; }
    bool outOfScreen() const { return outOfScreen_; }
    bool destroy() const { return destroy_; }
    void setDestroy(bool d) { destroy_ = d; }
    unsigned getType() const { return kind_; }
    unsigned long getSnakeID() const { return snakeId_; }
    void startSlowMotion();
    void resumeAfterSlowMotion(unsigned level);
    void pause();
    void resume();
    void removeNodes();

    eng::Sprite* getSprite() const { return body_; }
    eng::Sprite* getAimingLine() const { return aimingLine_; }
    eng::Sprite* getRedCore() const { return redCore_; }
    eng::Sprite* getWhiteCore() const { return whiteCore_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }
    int getHitPoints() const { return hitPoints_; }
    float getAngle() const { return angle_; }
    float getSpeed() const { return speed_; }
    float getAcceleration() const { return acceleration_; }
    float getWaitTime() const { return waitTime_; }
    bool isReadyToMove() const { return readyToMove_; }
    bool isWhite() const { return whiteOn_; }

private:
    void applyShader();
    void wait();
    void move();
    void changeToWhite();
    void changeBackFromWhite();
    void checkOutOfScreen();
    void placeFollowers();
    // Everything pause and resume reach.
    std::array<eng::Node*, 5> ownedNodes() const;

    // A raw pointer, like the other node members: it does not keep the node alive by itself, and
    // it starts as null.
    eng::Sprite* body_ = nullptr;
    eng::ParticleSystem* tail_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    eng::Size visibleSize_;
    float baseSpeed_ = 0.f;
    float speed_ = 0.f;
    eng::Vec2 position_;
    float angle_ = 0.f;
    float acceleration_ = 0.f;
    bool destroy_ = false;
    unsigned kind_ = ProjectileSlow;
    // The same starting count as a snake part.
    int hitPoints_ = 3;
    bool explode_ = false;
    bool outOfScreen_ = false;
    unsigned long snakeId_ = 0;
    FrameTimer whiteTimer_;
    eng::Sprite* redCore_ = nullptr;
    eng::Sprite* aimingLine_ = nullptr;
    eng::Sprite* whiteCore_ = nullptr;
    eng::ProgramState* shaderState_ = nullptr;
    bool whiteOn_ = false;
    bool frozen_ = false;
    // Starts as NotHit, so the source needs no separate flag to say that no hit is recorded.
    HitSource whatHitMe_ = NotHit;
    FrameTimer freezeTimer_;
    float freezeDuration_ = 0.f;
    FrameTimer waitTimer_;
    float waitTime_ = 0.f;
    bool readyToMove_ = false;
};
