/*
 * Creates one particle system for the requested kind and counts its time. The constructor picks a
 * builder, which loads an effect, puts it on the layer and copies the system's particle life into
 * lifetime_. destroyTimer() counts up to that value and raises destroy_, but the node stays on the
 * layer until removeNodes() is called.
 */
#include "entities/bonus/Particles.h"

#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/base/Random.h"
#include "engine/scene/ParticleSystem.h"

namespace {
// On a shared layer this lies above waiting items (3) and below bonus boxes (18) and flying items
// (20).
constexpr int kZ = 17;
}  // namespace

Particles::Particles(eng::Node* layer, eng::Vec2 position, unsigned kind) : kind_(kind) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    switch (kind_) {
        case PickupSparkle:
            pickupSparkle(layer, position);
            break;
        case Poff:
            poff(layer, position);
            break;
        case ShootPoff:
            shootPoff(layer, position);
            break;
        case GumPickup:
            gumPickup(layer, position);
            break;
        case PoffSmall:
            poffSmall(layer, position);
            break;
        case BossHit:
            bossHit(layer, position);
            break;
        case ConfettiLevelUp:
            confetti_levelUp(layer, position);
            break;
        case ConfettiCongratulations:
            confetti_congratulations(layer, position);
            break;
        // The system stays null and lifetime_ keeps its default of 10 seconds. This case is why
        // pause(), resume() and removeNodes() test the pointer.
        default:
            break;  // nothing to show; it just times out
    }
}

// Leaves the system off the layer, so that a builder can still change colour or particle count
// before adding it.
void Particles::make(eng::Vec2 position, const char* file) {
    system_ = eng::ParticleSystem::create(file);
    system_->setPosition(position);
}

// Needs make() to have run first. Equal start and end colours keep a particle from shifting to
// another hue as it ages.
void Particles::setColour(eng::Color3B colour) {
    const eng::Color4F c(colour, 1.0f);
    system_->setStartColor(c);
    system_->setEndColor(c);
}

void Particles::pickupSparkle(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/PickupSparkle.plist");
    setColour(myColor("yellow"));
    layer->addChild(system_, kZ);
    // Read from the loaded effect, so a longer particle life there also delays the removal.
    lifetime_ = system_->getLife();
}

void Particles::poff(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/Poff.plist");
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::shootPoff(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/ShootPoff.plist");
    // Replaces the count given by the effect file.
    system_->setTotalParticles(20);
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::gumPickup(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/GumPickup.plist");
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::poffSmall(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/PoffSmall.plist");
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::bossHit(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/BossHit.plist");
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::confetti_levelUp(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/Confetti.plist");
    setColour(myColor("level"));
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::confetti_congratulations(eng::Node* layer, eng::Vec2 position) {
    make(position, "Particles/Confetti.plist");
    static constexpr eng::Color3B kColours[3] = {{217, 141, 93}, {209, 28, 187}, {42, 171, 222}};
    // The range must match the table: indices 0 to 2 for three colours.
    setColour(kColours[eng::randomInt(0, 2)]);
    layer->addChild(system_, kZ);
    lifetime_ = system_->getLife();
}

void Particles::destroyTimer() {
    if (lifeTimer_.stepPast(lifetime_)) destroy_ = true;
}

void Particles::pause() {
    if (system_) system_->pause();
}

void Particles::resume() {
    if (system_) system_->resume();
}

void Particles::removeNodes() {
    if (system_) system_->removeFromParentAndCleanup(true);
    // Cleared so that a later pause(), resume() or second removal does not touch the removed node.
    system_ = nullptr;
}
