#pragma once
// The player's character: follows the finger near the bottom of the screen
// and, while it moves, raises a fire-now flag that the game scene turns into
// bullets. It keeps the shoot power that sets the fire rate, the bullet size
// and whether it fires with one or two hands.
#include <string>

#include "common/FrameTimer.h"
#include "engine/base/Types.h"
#include "entities/bonus/BonusItem.h"

namespace eng {
class Node;
class Sprite;
class ParticleSystem;
class ProgramState;
}  // namespace eng

class Hero {
public:
    // Animation states.
    enum State : unsigned {
        HeroIdle = 1,
        HeroShooting = 2,
        HeroChargingFromShooting = 3,
        HeroChargingFromIdle = 4,
        HeroHandDown = 5,
        HeroShootingTwoHands = 6,
        HeroTwoHandsDown = 7,
    };

    Hero(eng::Node* gameLayer, bool autoMode);
    // The glide call-back points at this hero, so it stays where it was made.
    Hero(const Hero&) = delete;
    Hero& operator=(const Hero&) = delete;

    void update();

    bool shoot() const { return fireNow_; }
    void setMoveShoot(bool fire) { fireNow_ = fire; }

    float getShootPower() const { return shootPower_; }
    float getTriggerSpeed() const { return triggerSpeed_; }
    void setTriggerSpeed();
    void increaseShootPower(BonusItem::Kind itemKind);
    // Called after every volley; the shoot power never falls during a game.
    void decreaseShootPower(unsigned long amount);
    void setFmodShootParameter();

    bool isShooting() const;
    bool isMoving() const { return moving_; }
    void setIsHoldingGumBomb(bool holding) { holdingGumBomb_ = holding; }
    bool isHoldingGumBomb() const { return holdingGumBomb_; }
    void setInvulnerable(bool on) { invulnerable_ = on; }
    bool isInvulnerable() const { return invulnerable_; }
    eng::Rect getCollisionRect() const;

    // Direct control.
    void touchMove(eng::Vec2 p, float fingerDistance);
    void moveToFinger(eng::Vec2 p, float fingerDistance);
    // Offset control.
    void setTouchOffset(eng::Vec2 p);
    void touchMoveOffset(eng::Vec2 p);
    void setMovingToFingerFalse() { movingToFinger_ = false; }
    bool isMovingToFinger() const { return movingToFinger_; }

    void gumPickupGlow();
    void gumPickupBounce();
    void turnOffShader();

    void pause();
    void resume();

    bool hasShownDeadLayer() const { return hasShownDeadLayer_; }
    void setHasShownDeadLayer(bool shown) { hasShownDeadLayer_ = shown; }

    void applyShader();
    void setAnimationFrames(State state);

    // Display nodes (the scene reads positions and bounding boxes).
    eng::Sprite* getSprite() const { return body_; }
    eng::Sprite* getGlow() const { return glow_; }
    eng::Sprite* getShadow() const { return shadow_; }
    eng::ParticleSystem* getDust() const { return dust_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }

    State getAnimationState() const { return animationState_; }
    float getMovementSpeed() const { return movementSpeed_; }
    float getStepDx() const { return dx_; }
    float getStepDy() const { return dy_; }
    eng::Vec2 getTrackerPoint() const { return tracker_; }
    eng::Vec2 getTouchOffset() const { return touchOffset_; }
    bool isWhiteOn() const { return whiteOn_; }
    bool isAutoMode() const { return autoMode_; }
    float getAutoMoveTime() const { return autoMoveTime_; }
    float getInvulnerableTimer() const { return invulnerableTimer_.elapsed(); }
    float getShootTimer() const { return shootTimer_.elapsed(); }
    const std::string& getFramePrefix() const { return framePrefix_; }
    unsigned getFrameIndex() const { return frameIndex_; }
    unsigned getFrameCount() const { return frameCount_; }
    unsigned getFramesPerSecond() const { return framesPerSecond_; }

private:
    void movementTracker();
    void stretch();
    void keepOnScreen();
    void setShadowPos();
    void setDustPos();
    void animation();
    void autoMove();
    void invulnerableTimer();
    void animationStateMachine();
    void shootingCadence();
    void dustControl();
    void changeState(State state);
    void showFrame(unsigned index);

    eng::Node* layer_ = nullptr;
    eng::Sprite* body_ = nullptr;
    eng::Sprite* glow_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    eng::ParticleSystem* dust_ = nullptr;
    eng::ProgramState* shaderState_ = nullptr;

    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;

    bool fireNow_ = false;
    eng::Vec2 tracker_;
    eng::Vec2 touchOffset_;
    FrameTimer shootTimer_;
    float shootPower_ = 0.f;
    float triggerSpeed_ = 1.f;
    bool holdingGumBomb_ = false;
    bool invulnerable_ = false;
    FrameTimer invulnerableTimer_;
    State animationState_ = HeroIdle;
    float dx_ = 0.f;
    float dy_ = 0.f;
    float movementSpeed_ = 0.f;
    bool moving_ = false;
    bool movingToFinger_ = false;
    bool whiteOn_ = false;
    float autoMoveTime_ = 0.f;
    bool autoMode_ = false;
    bool hasShownDeadLayer_ = false;
    FrameTimer frameTimer_;
    unsigned frameIndex_ = 1;
    std::string framePrefix_ = "Hero_Idle";
    unsigned frameCount_ = 4;
    unsigned framesPerSecond_ = 12;
};
