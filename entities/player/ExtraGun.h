#pragma once
// The companion gun of an extra-gun pick-up: trails the hero with a smoothed
// lag, leans against its own motion and shows its shooting frame while the
// hero shoots. The scene adds its bullet to every volley.
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

class ExtraGun : MoveOnly {
public:
    ExtraGun(eng::Node* gameLayer, eng::Vec2 position);

    // The per-frame step, with the hero's position, bounding-box size and
    // whether the hero is shooting.
    void update(eng::Vec2 heroPosition, eng::Size heroSize, bool heroShooting);

    void pause();
    void resume();

    // The scene takes both sprites off the layer when the hero is hit.
    eng::Sprite* getSprite() const { return sprite_; }
    eng::Sprite* getShadow() const { return shadow_; }
    void removeFromLayer();

    eng::Vec2 getPosition() const { return position_; }
    float getStepDx() const { return dx_; }
    bool isShootingFrameShown() const { return shootingFrameShown_; }

private:
    void setShadowPos();

    eng::Sprite* sprite_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    eng::Vec2 position_;
    float dx_ = 0.f;
    bool shootingFrameShown_ = false;
};
