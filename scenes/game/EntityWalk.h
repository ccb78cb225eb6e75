#pragma once
// What the game scene's walks need of every kind of entity it holds: a step,
// whether the entity asks to go, and taking its nodes off their layer before
// it is erased. The kinds keep their own names and arguments for these
// (update with the hero's position or with none, getDestroy or destroy,
// removeNodes or removeFromLayer, a label the scene takes down itself); the
// overloads below are where those names meet, and Entity is the shape every
// container of the scene holds: moved, never copied, since a copy would share
// the nodes and take them down twice.
#include <concepts>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/scene/Label.h"
#include "entities/bonus/BonusBox.h"
#include "entities/bonus/BonusItem.h"
#include "entities/enemies/Flock.h"
#include "entities/enemies/Snake.h"
#include "entities/enemies/SnakeProjectiles.h"
#include "entities/player/Bullet.h"
#include "entities/player/ExtraGun.h"
#include "entities/player/GumBomb.h"
#include "hud/Combo.h"
#include "hud/Popup.h"
#include "scenes/game/StepContext.h"

template <class T>
requires requires(T& entity) {
    entity.update();
}
void stepEntity(T& entity, const StepContext&) {
    entity.update();
}
inline void stepEntity(Snake& snake, const StepContext& context) {
    snake.update(context.gameLayer(), context.stage());
}
// A box freezes while the hero holds a gum bomb.
inline void stepEntity(BonusBox& box, const StepContext& context) {
    box.update(context.heroIsHoldingGumBomb());
}
// Once the hero has died the items hold still: no pull, no pick-up, no
// expiry.
inline void stepEntity(BonusItem& item, const StepContext& context) {
    if (!context.heroIsDead()) item.update(context.heroPosition(), context.heroSize());
}
inline void stepEntity(GumBomb& bomb, const StepContext& context) {
    bomb.update(context.heroPosition(), context.heroSize());
}
inline void stepEntity(ExtraGun& gun, const StepContext& context) {
    gun.update(context.heroPosition(), context.heroSize(), context.heroIsShooting());
}
// A popup's whole step is its clock.
inline void stepEntity(Popup& popup, const StepContext&) {
    popup.destroyAfterTime();
}

inline bool wantsRemoval(const Bullet& bullet) {
    return bullet.getDestroy();
}
inline bool wantsRemoval(const Flock& flock) {
    return flock.getDestroy();
}
template <class T>
requires requires(const T& entity) {
    { entity.destroy() } -> std::same_as<bool>;
}
bool wantsRemoval(const T& entity) {
    return entity.destroy();
}

template <class T>
requires requires(T& entity) {
    entity.removeNodes();
}
void takeOffLayer(T& entity) {
    entity.removeNodes();
}
template <class T>
requires requires(T& entity) {
    entity.removeFromLayer();
}
void takeOffLayer(T& entity) {
    entity.removeFromLayer();
}
// A wave only counts its projectiles; it has no nodes.
inline void takeOffLayer(SnakeProjectiles&) {}
// Labels live on the HUD layer and may already be gone with it.
template <class T>
requires std::same_as<T, Combo> || std::same_as<T, Popup>
void takeOffLayer(T& entity) {
    eng::Label* label = entity.getLabel();
    if (label && label->getParent()) label->removeFromParentAndCleanup(true);
}

// Every kind steps the same way; the extra guns are the one kind that never
// asks to go (the hero's hit takes them all at once).
template <class T>
concept Stepped =
    std::movable<T> && !std::copy_constructible<T> && requires(T & entity, const StepContext& context) {
    stepEntity(entity, context);
    takeOffLayer(entity);
};

template <class T>
concept Entity = Stepped<T> && requires(const T& entity) {
    { wantsRemoval(entity) } -> std::same_as<bool>;
};

// Takes the entity at index i off its layer and out of its container; the
// walk then goes on with the entity that took its place.
template <Entity T>
void removeEntity(std::vector<T>& entities, std::size_t i) {
    takeOffLayer(entities[i]);
    entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
}

// What a walk leaves out does nothing.
struct NoHook {
    template <class... Args>
    void operator()(Args&&...) const {}
};

// The walk of one container, the same for every kind: each entity steps,
// the scene answers what it asks for (hits, shots, drops), and one that asks
// to go gets the scene's farewell (its kill, its last drops), leaves its
// layer and the container, and then the scene settles what its going
// changes (the shader states only it used, the spawner's counts). Entities
// are reached by index, since an answer may add to the container and move it
// in memory: a removed entity's place is taken by the next one, which is
// visited in the same walk, and entities added during the walk are visited
// too. A farewell adds nothing to the container it is called from.
template <Entity T, class Answer = NoHook, class Farewell = NoHook, class Gone = NoHook>
void walkEntities(std::vector<T>& entities, const StepContext& context, Answer answer = {},
                  Farewell farewell = {}, Gone gone = {}) {
    for (std::size_t i = 0; i < entities.size();) {
        stepEntity(entities[i], context);
        answer(entities[i]);
        if (wantsRemoval(std::as_const(entities[i]))) {
            farewell(entities[i]);
            removeEntity(entities, i);
            gone();
            continue;
        }
        ++i;
    }
}
