#pragma once
// A pick-up on the play field. It jumps out of its drop point (or grows in
// place), waits sparkling, is pulled to the hero once the hero comes near
// and reports when it reaches the hero; left alone it blinks and expires.
// What a pick-up does is the game scene's business.
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
class ParticleSystem;
class ProgramState;
}  // namespace eng

class BonusItem : MoveOnly {
public:
    // Kinds; the numbers are the ones the dump and the drop tables use.
    enum Kind : unsigned {
        ItemGum = 1,
        ItemGumSmall = 2,
        ItemDiamond1 = 3,
        ItemDiamond2 = 4,
        ItemDiamond3 = 5,
        ItemDiamond4 = 6,
        ItemDiamond5 = 7,
        ItemDiamond6 = 8,
        ItemGumBounce = 9,
        ItemGumBomb = 10,
        ItemExtraGun = 11,
        ItemHeart = 13,
    };

    enum State : unsigned {
        StateAppearing = 1,
        StateReady = 2,
        StatePulled = 3,
    };

    BonusItem(eng::Node* gameLayer, eng::Vec2 position, Kind type);

    // The per-frame step, with the hero's position and bounding-box size.
    void update(eng::Vec2 heroPosition, eng::Size heroSize);

    bool isReadyToBePickedUp() const { return ready_; }
    bool isPickedUp() const { return pickedUp_; }
    void setIsPickedUp(bool picked) { pickedUp_ = picked; }
    bool poffAway() const { return poffAway_; }
    bool destroy() const { return destroy_; }
    void setDestroy(bool destroy) { destroy_ = destroy; }
    Kind getType() const { return type_; }
    float distanceToHero(eng::Vec2 heroPosition) const;
    void pause();
    void resume();
    // Under the opening overlay the items are shown as they will lie, not at
    // the nothing their appearing grows from; their appearing carries on
    // from there once the game runs.
    void showWholeWhilePaused();

    void appearJump();
    void appearBounce();
    void getReadyTimer();
    void readyToBePickedUp(eng::Vec2 heroPosition);
    void autoDestroyTimer();
    void moveToHero(eng::Vec2 heroPosition, eng::Size heroSize);
    void setShadowPos();
    void setSparklesPos();
    void blinkHue();
    void applyShader();

    // The scene takes the shadow and the sprite (with its sparkles) off the
    // layer when it erases the item.
    eng::Sprite* getSprite() const { return sprite_; }
    eng::Sprite* getShadow() const { return shadow_; }
    eng::ParticleSystem* getSparkles() const { return sparkles_; }
    void removeFromLayer();

    unsigned getState() const { return state_; }
    float getReadyTime() const { return readyTime_; }
    eng::Vec2 getStartPosition() const { return startPosition_; }
    eng::Vec2 getLandingPosition() const { return landingPosition_; }
    bool isBlinking() const { return blinking_; }
    float getMagnetSpeed() const { return magnetSpeed_; }
    float getShadowDrop() const { return shadowDrop_; }
    float getHue() const { return hue_; }
    float getShadowBaseScale() const { return shadowBaseScale_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }

private:
    eng::Sprite* sprite_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    eng::ParticleSystem* sparkles_ = nullptr;
    eng::Node* layer_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    Kind type_ = ItemGum;
    unsigned state_ = StateAppearing;
    eng::Vec2 startPosition_;
    eng::Vec2 landingPosition_;
    float readyTime_ = 0.f;
    FrameTimer readyTimer_;
    bool ready_ = false;
    FrameTimer autoDestroyTimer_;
    bool blinking_ = false;
    bool poffAway_ = false;
    eng::Vec2 magnetPosition_;
    eng::Vec2 magnetVelocity_;
    float magnetSpeed_ = 0.f;
    bool pickedUp_ = false;
    bool destroy_ = false;
    float targetScale_ = 1.f;
    float shadowBaseScale_ = 0.35f;
    float shadowOffsetFactor_ = 0.25f;
    float shadowDrop_ = 0.f;
    eng::Color3B tintColor_;
    eng::ProgramState* shaderState_ = nullptr;
    float hue_ = 0.f;
};
