/*
 * Forwards each question to the spawner, hero or HUD held by reference, so all three must outlive
 * the context.
 */
#include "scenes/game/StepContext.h"

#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/Spawner.h"

unsigned StepContext::stage() const {
    return static_cast<unsigned>(spawner_.getStage());
}

eng::Vec2 StepContext::heroPosition() const {
    return hero_.getSprite()->getPosition();
}

eng::Size StepContext::heroSize() const {
    return hero_.getSprite()->getBoundingBox().size;
}

bool StepContext::heroIsHoldingGumBomb() const {
    return hero_.isHoldingGumBomb();
}

bool StepContext::heroIsShooting() const {
    return hero_.isShooting();
}

// Death is read from the HUD, whereas the other hero queries ask the hero itself.
bool StepContext::heroIsDead() const {
    return hud_.heroIsDead();
}
