#pragma once
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class ParticleSystem;
}  // namespace eng

// A one-shot particle effect that asks to be removed once its particles
// have lived their span.
class Particles : MoveOnly {
public:
    enum Kind : unsigned {
        PickupSparkle = 1,
        Poff = 2,
        ShootPoff = 3,
        GumPickup = 4,
        PoffSmall = 5,
        BossHit = 6,
        ConfettiLevelUp = 7,
        ConfettiCongratulations = 8,
    };

    Particles(eng::Node* layer, eng::Vec2 position, unsigned kind);

    // Counts the effect down to its end, once a frame.
    void destroyTimer();
    void update() { destroyTimer(); }
    bool destroy() const { return destroy_; }
    unsigned getType() const { return kind_; }
    float getLifetime() const { return lifetime_; }
    eng::ParticleSystem* getSystem() const { return system_; }
    void pause();
    void resume();
    // Takes the effect off its layer; the scene calls it before erasing.
    void removeNodes();

private:
    void make(eng::Vec2 position, const char* file);
    void pickupSparkle(eng::Node* layer, eng::Vec2 position);
    void poff(eng::Node* layer, eng::Vec2 position);
    void shootPoff(eng::Node* layer, eng::Vec2 position);
    void gumPickup(eng::Node* layer, eng::Vec2 position);
    void poffSmall(eng::Node* layer, eng::Vec2 position);
    void bossHit(eng::Node* layer, eng::Vec2 position);
    void confetti_levelUp(eng::Node* layer, eng::Vec2 position);
    void confetti_congratulations(eng::Node* layer, eng::Vec2 position);
    void setColour(eng::Color3B colour);

    eng::ParticleSystem* system_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    unsigned kind_ = 0;
    float lifetime_ = 10.0f;
    FrameTimer lifeTimer_;
    bool destroy_ = false;
};
