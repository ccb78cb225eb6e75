#pragma once
// What the entity kinds read of the game scene when they step: the layer
// they add nodes to, the stage, and the hero they follow. Each is read when
// asked, not once a walk, since a walk can change it: a kill may end a
// stage, a picked-up gum bomb puts it in the hero's hands.
#include "engine/base/Types.h"

namespace eng {
class Node;
}  // namespace eng

class Hero;
class Hud;
class Spawner;

class StepContext {
public:
    StepContext(eng::Node* gameLayer, const Spawner& spawner, const Hero& hero, const Hud& hud)
        : gameLayer_(gameLayer), spawner_(spawner), hero_(hero), hud_(hud) {}

    eng::Node* gameLayer() const { return gameLayer_; }
    unsigned stage() const;
    eng::Vec2 heroPosition() const;
    eng::Size heroSize() const;
    bool heroIsHoldingGumBomb() const;
    bool heroIsShooting() const;
    bool heroIsDead() const;

private:
    eng::Node* gameLayer_;
    const Spawner& spawner_;
    const Hero& hero_;
    const Hud& hud_;
};
