#pragma once
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/scene/ParticleSystem.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// The gum bubble the hero carries after a gum-bomb pick-up: it inflates over
// the hero's head, launches by itself after 0.75 s and bursts at the aim.
class GumBomb : MoveOnly {
public:
    enum State : unsigned { GumBombHeld = 1, GumBombRising = 2, GumBombBurst = 3 };

    GumBomb(eng::Node* layer, eng::Vec2 heroPosition);

    void update(eng::Vec2 heroPosition, eng::Size heroSize);
    bool destroy() const { return destroy_; }
    unsigned getState() const { return state_; }
    void setState(unsigned s) { state_ = s; }
    void pause();
    void resume();
    void removeNodes();
    eng::Sprite* getSprite() const { return bubble_; }
    eng::Sprite* getAim() const { return aim_; }
    eng::ParticleSystem* getLaunchPuff() const { return launchPuff_.get(); }
    bool isAimAtTop() const { return aimAtTop_; }

private:
    void followHero(eng::Vec2 heroPosition, eng::Size heroSize);
    void autoShootTimer();
    void moveAim(eng::Vec2 heroPosition);
    void rise();

    eng::Sprite* bubble_ = nullptr;
    eng::Sprite* aim_ = nullptr;
    eng::Size visibleSize_;
    FrameTimer autoShootTimer_;
    unsigned state_ = GumBombHeld;
    eng::Vec2 aimPosition_;
    float aimOffset_ = 0.f;
    bool destroy_ = false;
    // Held after it leaves the layer by itself, so pausing stays valid.
    eng::RefPtr<eng::ParticleSystem> launchPuff_;
    bool aimAtTop_ = false;
};
