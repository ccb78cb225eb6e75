#pragma once
// One gum shot of the hero or of an extra gun: flies straight at a slightly
// random angle, grows with the shoot power and marks itself for removal
// after half a screen of travel or near the top edge.
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

class Bullet : MoveOnly {
public:
    // Hands: 1 the left hand or a single shot, 2 the right hand.
    enum Hand : unsigned { HandLeft = 1, HandRight = 2 };

    // p and s are the muzzle sprite's position and bounding-box size (the
    // hero's or the extra gun's). The extra-gun count is not used by the
    // bullet itself.
    Bullet(eng::Node* gameLayer, eng::Vec2 p, eng::Size s, float shootPower, unsigned long extraGuns,
           unsigned hand, bool fromExtraGun, float gunWidth);

    // The per-frame step: move, then check the travel limit.
    void update();

    bool getDestroy() const { return destroy_; }
    void setDestroy(bool destroy) { destroy_ = destroy; }
    void grow();
    void pause();
    void resume();

    // The scene takes the sprite off the layer (with clean-up) when it
    // erases the bullet.
    eng::Sprite* getSprite() const { return sprite_; }
    void removeFromLayer();

    eng::Vec2 getPosition() const { return position_; }
    float getAngle() const { return angle_; }
    float getStartY() const { return startY_; }
    float getTargetScale() const { return targetScale_; }

private:
    eng::Sprite* sprite_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 position_;
    float angle_ = 0.f;
    float startY_ = 0.f;
    bool destroy_ = false;
    float targetScale_ = 0.25f;
};
