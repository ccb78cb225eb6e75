#pragma once
// What the game scene's walks need of every kind of entity it holds: whether
// the entity asks to go, and taking its nodes off their layer before it is
// erased. The kinds keep their own names for these (getDestroy or destroy,
// removeNodes or removeFromLayer, a label the scene takes down itself); the
// overloads below are where those names meet, and Entity is the shape every
// container of the scene holds: moved, never copied, since a copy would share
// the nodes and take them down twice.
#include <concepts>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/scene/Label.h"
#include "entities/enemies/Flock.h"
#include "entities/enemies/SnakeProjectiles.h"
#include "entities/player/Bullet.h"
#include "hud/Combo.h"
#include "hud/Popup.h"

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

template <class T>
concept Entity = std::movable<T> && !std::copy_constructible<T> && requires(T & entity) {
    { wantsRemoval(std::as_const(entity)) } -> std::same_as<bool>;
    takeOffLayer(entity);
};

// Takes the entity at index i off its layer and out of its container; the
// walk then goes on with the entity that took its place.
template <Entity T>
void removeEntity(std::vector<T>& entities, std::size_t i) {
    takeOffLayer(entities[i]);
    entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
}
