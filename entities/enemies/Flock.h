#pragma once
// The common enemy: drops in from above and wanders over the upper part of
// the screen along a noise path. Small flocks die at the first bullet,
// healthy ones take several, shooters play a fire animation and ask the
// scene for a slow projectile.
#include <string>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
class ShaderProgram;
class ProgramState;
}  // namespace eng

class Flock : MoveOnly {
public:
    enum Kind : unsigned { FlockSmall = 1, FlockHealthy = 2, FlockShooter = 3 };
    // A shooter flies with its moving frames, then plays its fire animation.
    enum ShooterState : unsigned { ShooterMoving = 1, ShooterFiring = 2 };

    Flock(eng::Node* gameLayer, unsigned perlinOffset, unsigned level, unsigned kind, unsigned stage);

    void update();

    unsigned getType() const { return kind_; }
    eng::Rect getCollisionRect() const { return collisionRect_; }
    void isHit(HitSource source);
    HitSource getWhatHitMe() const { return whatHitMe_; }
    void freezeByBomb();
    bool isFreezed() const { return frozen_; }
    bool getDestroy() const { return destroy_; }
    void setDestroy(bool destroy) { destroy_ = destroy; }
    bool shoot() const { return shoot_; }
    void setShoot(bool shoot) { shoot_ = shoot; }
    void startSlowMotion();
    void resumeAfterSlowMotion();
    void pause();
    void resume();

    void applyShader();
    void setShaderHue(float hue);
    void changeToWhite();
    void changeBackFromWhite();

    // The scene takes both sprites off the layer (with clean-up) when it
    // erases the flock.
    eng::Sprite* getSprite() const { return sprite_; }
    eng::Sprite* getShadow() const { return shadow_; }
    void removeFromLayer();

private:
    void noiseMove();
    void plainAnimation();
    void shooterAnimation();
    void advanceFrame();
    void freezeTimer();
    void hitBounce();
    void setShadowPos();
    void updateCollisionRect();

    eng::Sprite* sprite_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    eng::ShaderProgram* shaderProgram_ = nullptr;
    eng::ProgramState* shaderState_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;

    float baseSpeed_ = 0.f;
    float speed_ = 0.f;
    float noiseTime_ = 0.f;
    eng::Vec2 basePoint_;
    bool cameFromLeft_ = false;
    bool cameFromRight_ = false;
    unsigned noiseOffsetX_ = 0;
    unsigned noiseOffsetY_ = 0;
    bool destroy_ = false;
    bool shoot_ = false;
    FrameTimer shootTimer_;
    unsigned baseShootInterval_ = 0;
    unsigned shootInterval_ = 0;
    unsigned kind_ = FlockSmall;
    int hitPoints_ = 1;
    bool whiteOn_ = false;
    FrameTimer whiteTimer_;
    bool inSlowMotion_ = false;
    HitSource whatHitMe_ = NotHit;
    float xAmplitude_ = 0.5f;
    ShooterState shooterState_ = ShooterMoving;
    bool hasFired_ = false;
    bool frozen_ = false;
    FrameTimer freezeTimer_;
    float freezeDuration_ = 0.1f;
    eng::Rect collisionRect_;
    float creationWidth_ = 0.f;
    // Frame-name prefixes, all literals: a walk that erases a flock moves
    // every flock after it, and three strings were most of each move.
    const char* framePrefix_ = "";
    const char* firePrefix_ = "";
    const char* movingPrefix_ = "";
    unsigned framesPerSecond_ = 12;
    unsigned frameCount_ = 10;
    FrameTimer frameTimer_;
    unsigned frameIndex_ = 1;
    float timeScale_ = 1.f;
    unsigned zOrder_ = 8;
    float shadowOffsetDivisor_ = 2.5f;
};
