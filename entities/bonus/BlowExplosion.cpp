/*
 * Runs one area blast as a timeline driven by the frame index of the bubble sprite. The
 * constructor creates all the nodes with the particles stopped and the hit area at scale 0;
 * update() then starts flame, smoke, flash, hit area and poff as the index passes fixed marks. The
 * owner tests hits against the collision sprite, reads and clears the shake request, and calls
 * removeNodes() once destroy() is true.
 */
#include "entities/bonus/BlowExplosion.h"

#include "common/ShaderEffect.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace {
constexpr int kZ = 22;

eng::ParticleSystem* stoppedSystem(eng::Node* layer, const char* file, eng::Vec2 position) {
    auto* system = eng::ParticleSystem::create(file);
    // Keeps the system from emitting until animation() calls resetSystem().
    system->stopSystem();
    system->setPosition(position);
    layer->addChild(system, kZ);
    return system;
}

}  // namespace

BlowExplosion::BlowExplosion(eng::Node* layer, eng::Vec2 position, unsigned kind) : kind_(kind) {
    // Collision sprite, flash, poff, flame, smoke, bubble.
    collisionSprite_ = eng::Sprite::createWithSpriteFrameName("collisionSprite.png");
    collisionSprite_->setVisible(false);
    collisionSprite_->setColor({255, 0, 0});
    // With no size the hit area covers nothing until shrinkCollisionSprite() gives it its scale.
    collisionSprite_->setScale(0);
    collisionSprite_->setPosition(position);
    layer->addChild(collisionSprite_, kZ);

    flashSprite_ = eng::Sprite::createWithSpriteFrameName("collisionSprite.png");
    flashSprite_->setVisible(false);
    flashSprite_->setColor({255, 255, 0});
    flashSprite_->setPosition(position);
    layer->addChild(flashSprite_, kZ);

    poff_ = stoppedSystem(layer, "Particles/BlowExplosion_Poff.plist", position);
    poff_->setVisible(false);
    flame_ = stoppedSystem(layer, "Particles/BlowExplosion_Flame.plist", position);
    smoke_ = stoppedSystem(layer, "Particles/BlowExplosion_Smoke.plist", position);

    bubbleSprite_ = eng::Sprite::createWithSpriteFrameName(framePrefix_ + "1.png");
    bubbleSprite_->setRotation(static_cast<float>(eng::randomInt(0, 359)));
    bubbleSprite_->setPosition(position);
    layer->addChild(bubbleSprite_, kZ);

    comboCount_ = 0;
    frameIndex_ = 1;

    // The barrel's blast is smaller, amber and thinner.
    if (kind_ == BarrelBomb) {
        bubbleSprite_->setScale(0.7f);
        applyHueShader();
        flashSprite_->setScale(0.7f);
        // Cut to a whole number: a speed of 255 gives 178. The smoke takes the flame's reduced
        // speed and particle count, not 70% of its own.
        const float speed = static_cast<float>(static_cast<int>(flame_->getSpeed() * 0.7f));
        flame_->setSpeed(speed);
        smoke_->setSpeed(speed);
        const int total = static_cast<int>(static_cast<float>(flame_->getTotalParticles()) * 0.7f);
        flame_->setTotalParticles(total);
        smoke_->setTotalParticles(total);
    }
}

void BlowExplosion::applyHueShader() {
    // The state is kept for getShaderState(); it stays null for a blast that is not a barrel's.
    shaderState_ = ShaderEffect::apply(bubbleSprite_, "Shaders/hueAndWhite.fsh");
    ShaderEffect::setFloat(shaderState_, "hue", 0.15f);
}

void BlowExplosion::update() {
    destroyAfterTime();
    if (animating_) animation();
}

void BlowExplosion::destroyAfterTime() {
    if (lifeTimer_.stepPast(lifetime_)) destroy_ = true;
}

void BlowExplosion::animation() {
    const float f = 1.0f / static_cast<float>(framesPerSecond_);
    // Eight frames at 24 a second are a third of a second, so a poff life of 0.5 gives about 0.83
    // seconds. The first update still compares against the initial lifetime_, because the check
    // runs before this.
    lifetime_ = poff_->getLife() + 8 * f;
    if (frameTimer_.repeatPast(f)) {
        bubbleSprite_->setSpriteFrame(framePrefix_ + std::to_string(frameIndex_) + ".png");
        ++frameIndex_;
    }
    // The index is one ahead of the picture shown, so this happens as frame 3 appears. The flag
    // keeps later updates from restarting the particles and asking for another shake.
    if (!particlesStarted_ && frameIndex_ > 3) {
        flame_->resetSystem();
        smoke_->resetSystem();
        particlesStarted_ = true;
        shakeScreen_ = true;
    }
    // Runs on every update from frame 4 on, not just once, so the hit area is put back to full
    // size each time until the animation ends.
    if (frameIndex_ > 4) {
        flashSprite_->setVisible(true);
        shrinkCollisionSprite();
    }
    // Must follow the block above, which turns the flash on again at each update; from frame 6 on
    // this hides it within the same call.
    if (flashSprite_->isVisible() && frameIndex_ > 6) flashSprite_->setVisible(false);
    // The poff's own visibility serves as its started flag, so it is reset once.
    if (!poff_->isVisible() && frameIndex_ > 7) {
        poff_->setVisible(true);
        poff_->resetSystem();
    }
    if (frameIndex_ > static_cast<int32_t>(frameCount_)) {
        bubbleSprite_->setVisible(false);
        // Ends the repeated resizing, so the last shrink action can run its 0.2 seconds down to
        // nothing.
        animating_ = false;
    }
}

void BlowExplosion::shrinkCollisionSprite() {
    // Stops the previous shrink first, so that a single action drives the scale.
    collisionSprite_->stopAllActions();
    collisionSprite_->setScale(kind_ == BarrelBomb ? 0.7f : 1.0f);
    collisionSprite_->runAction(eng::ScaleTo::create(0.2f, 0));
}

// pause(), resume() and removeNodes() all walk this list, so a node added to the blast has to be
// listed here and cleared in removeNodes().
std::array<eng::Node*, 6> BlowExplosion::ownedNodes() const {
    return {collisionSprite_, bubbleSprite_, flashSprite_, poff_, flame_, smoke_};
}

void BlowExplosion::pause() {
    for (auto* node : ownedNodes()) {
        if (node) node->pause();
    }
}

void BlowExplosion::resume() {
    for (auto* node : ownedNodes()) {
        if (node) node->resume();
    }
}

void BlowExplosion::removeNodes() {
    for (auto* node : ownedNodes()) {
        if (node) node->removeFromParentAndCleanup(true);
    }
    // Makes the null checks in the loops skip removed nodes. animation() has no such checks, so
    // the blast must not be updated while still animating after this.
    collisionSprite_ = bubbleSprite_ = flashSprite_ = nullptr;
    poff_ = flame_ = smoke_ = nullptr;
}
