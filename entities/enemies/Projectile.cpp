/*
 * Flies one enemy shot along a straight line fixed at creation. A slow one moves at once at
 * constant speed, while a fast one waits, then shows its cores and accelerates. update() drives
 * waiting, moving and the white flash, or the countdown after a blast, and finally checks the
 * screen limits. position_ is the master position, from which body, tail and shadow are placed.
 * The outcome is reported through explode_ and outOfScreen_; the nodes stay until removeNodes() is
 * called.
 */
#include "entities/enemies/Projectile.h"

#include <cmath>

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/HitSource.h"
#include "common/ShaderEffect.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/PortableMath.h"
#include "engine/base/Random.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

Projectile::Projectile(eng::Node* layer, eng::Vec2 spawnPoint, eng::Vec2 target, unsigned level,
                       unsigned kind, eng::Size shooterSize, unsigned long snakeId, unsigned partIndex,
                       bool inSlowMotion)
    : snakeId_(snakeId) {
    // Every value other than ProjectileFast is treated as slow, so the branches below need only
    // two cases.
    kind_ = kind == ProjectileFast ? ProjectileFast : ProjectileSlow;
    const bool fast = kind_ == ProjectileFast;
    position_ = {0, 0};
    visibleSize_ = eng::Director::getInstance()->getVisibleSize();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;

    // Body.
    body_ = eng::Sprite::createWithSpriteFrameName(fast ? "ProjectileFast.png" : "ProjectileSlow.png");
    redCore_ =
        eng::Sprite::createWithSpriteFrameName(fast ? "ProjectileFast_Red.png" : "ProjectileSlow_Red.png");
    whiteCore_ = eng::Sprite::createWithSpriteFrameName("ProjectileSlow_White.png");
    whiteCore_->setSpriteFrame(fast ? "ProjectileFast_White.png" : "ProjectileSlow_White.png");
    // With the anchor at the top centre, position_ marks the upper edge of the body, which is why
    // the followers are placed below it.
    body_->setAnchorPoint({0.5f, 1.0f});
    body_->setPosition(spawnPoint.x, spawnPoint.y + 0.5f * shooterSize.height);
    layer->addChild(body_, 16);
    const eng::Size bodySize = body_->getBoundingBox().size;

    // The blinking red core.
    redCore_->setPosition(0.5f * bodySize.width, 0.5f * bodySize.height);
    body_->addChild(redCore_);
    // Hidden until wait() ends. The blink still runs meanwhile, as it fades opacity and leaves
    // visibility alone.
    if (fast) redCore_->setVisible(false);
    redCore_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::FadeOut::create(0.05f), eng::FadeIn::create(0.05f))));

    // Shadow.
    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setScale(fast ? 0.4f : 0.5f);
    shadow_->setOpacity(100);
    layer->addChild(shadow_, 2);

    // White core behind the body.
    whiteCore_->setPosition(0.5f * bodySize.width, 0.5f * bodySize.height);
    body_->addChild(whiteCore_);
    if (fast) whiteCore_->setVisible(false);
    whiteCore_->setLocalZOrder(-1);

    // Speeds.
    if (fast) {
    } else {
        baseSpeed_ = static_cast<float>(level) * 10.f;
        // baseSpeed_ keeps the normal value even when created in slow motion, so
        // resumeAfterSlowMotion() can restore it: level 3 starts at 10 and returns to 30.
        speed_ = inSlowMotion ? 10.f : baseSpeed_;
    }

    // Aimed from the spawn point, not the placed body.
    position_ = body_->getPosition();
    angle_ = eng::portable::atan2(target.y - spawnPoint.y, target.x - spawnPoint.x);

    // Acceleration and the tail's particle life.
    float tailLife;
    if (inSlowMotion) {
        acceleration_ = 0.001f;
        tailLife = 1.0f;
    } else if (!fast) {
        // move() does not accelerate the slow kind, so here the value only determines the tail
        // life.
        acceleration_ = static_cast<float>(level) * 0.1f;
        tailLife = scaleValue(acceleration_, 0.3f, 2.1f, 0.5f, 0.2f, true);
    } else {
        acceleration_ = static_cast<float>(level) * 0.5f;
        tailLife = scaleValue(acceleration_, 2.8f, 14.7f, 0.25f, 0.2f, true);
    }

    // Tail pointing back along the flight.
    tail_ = eng::ParticleSystem::create(fast ? "Particles/Projectile_Fast_Tail.plist"
                                             : "Particles/Projectile_Slow_Tail.plist");
    tail_->setLife(tailLife);
    // Converts radians to degrees and turns by half a circle: a shot flying straight down at -90
    // gets a tail angle of 90, straight up.
    tail_->setAngle(angle_ * 180.f / static_cast<float>(M_PI) + 180.f);
    layer->addChild(tail_, 15);
    if (fast) tail_->stopSystem();
    // Needs position_, tail_ and shadow_ to be set, and gives the last two their first position.
    placeFollowers();

    hitPoints_ = fast ? 2 : 3;
    freezeDuration_ = 0.1f + 0.2f * eng::randomReal(0.f, 1.f);
    // Later parts of a snake start sooner: part 0 waits 0.6 s and part 11 waits 0.3 s. Only the
    // fast kind uses this.
    waitTime_ = scaleValue(static_cast<float>(partIndex), 0, 11, 0.3f, 0, true) + 0.3f;

    // The aiming line hangs from the projectile toward the target.
    aimingLine_ = eng::Sprite::create("Images/square1px.png");
    aimingLine_->setTextureRect({0, 0, 0.005f * W, H});
    aimingLine_->setAnchorPoint({0.5f, 1.0f});
    aimingLine_->setPosition(0.5f * bodySize.width, 0.5f * bodySize.height);
    aimingLine_->setColor({255, 0, 0});
    // Order -2 puts the line behind the white core, which sits at -1.
    body_->addChild(aimingLine_, -2);
    const eng::Vec2 b = body_->getPosition();
    // The arguments are swapped compared with angle_ because the line hangs down from its top
    // anchor: a target straight below gives 0 degrees, one 100 right and 100 below gives -45.
    aimingLine_->setRotation(eng::portable::atan2(b.x - target.x, b.y - target.y) * 180.f /
                             static_cast<float>(M_PI));
    aimingLine_->runAction(eng::FadeOut::create(0.5f));

    applyShader();
}

void Projectile::applyShader() {
    shaderState_ = ShaderEffect::apply(body_, "Shaders/whiteTexture.fsh");
}

// Offsets count from the body's top edge: half a height puts the tail at its middle, one and a
// half puts the shadow half a height below its lower edge.
void Projectile::placeFollowers() {
    const float h = body_->getBoundingBox().size.height;
    if (tail_) tail_->setPosition(position_.x, position_.y - 0.5f * h);
    if (shadow_) shadow_->setPosition(position_.x, position_.y - 1.5f * h);
}

// A frozen projectile neither moves nor leaves its white state; it only waits for freezeDuration_
// to pass and then asks to explode.
void Projectile::update() {
    if (!frozen_) {
        if (kind_ == ProjectileFast && !readyToMove_) {
            wait();
        } else {
            move();
        }
        if (whiteOn_) changeBackFromWhite();
    } else {
        if (freezeTimer_.stepPast(freezeDuration_)) explode_ = true;
    }
    checkOutOfScreen();
}

// Once readyToMove_ is set, update() goes to move() instead, so this reveal happens once.
void Projectile::wait() {
    if (waitTimer_.stepReached(waitTime_)) {
        readyToMove_ = true;
        redCore_->setVisible(true);
        whiteCore_->setVisible(true);
    }
}

void Projectile::move() {
    // Added once per call without the frame step: at level 10 the speed grows by 5 with each
    // update.
    if (kind_ == ProjectileFast) speed_ += acceleration_;
    const double dx =
        static_cast<double>(speed_) * eng::portable::cos(static_cast<double>(angle_)) * kFrameStepPrecise;
    const double dy =
        static_cast<double>(speed_) * eng::portable::sin(static_cast<double>(angle_)) * kFrameStepPrecise;
    // The step is computed in double and narrowed only here, when added to the stored position.
    position_.x += static_cast<float>(dx);
    position_.y += static_cast<float>(dy);
    body_->setPosition(position_);
    placeFollowers();
}

// Leaves a margin of one full screen on every side: with a width of 400, x must pass 800 or fall
// below -400. The flag is not cleared when the projectile comes back.
void Projectile::checkOutOfScreen() {
    const float x = body_->getPositionX();
    const float y = body_->getPositionY();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    if (x > 2 * W || x < -W || y > 2 * H || y < -H) outOfScreen_ = true;
}

// The source is recorded even if it has no effect. A slow projectile explodes at the third bullet,
// a fast one at the second; a blast freezes it without taking hit points.
void Projectile::isHit(HitSource source) {
    whatHitMe_ = source;
    if (source == HitByBullet) {
        --hitPoints_;
        if (hitPoints_ < 1) explode_ = true;
        changeToWhite();
    } else if (source == HitByBlast) {
        freezeByBomb();
    }
}

void Projectile::changeToWhite() {
    whiteOn_ = true;
    ShaderEffect::setInt(shaderState_, "isWhite", 1);
    // The shader is applied to the body only, so the red core would go on blinking over the white
    // flash.
    redCore_->setVisible(false);
}

void Projectile::changeBackFromWhite() {
    if (whiteTimer_.repeatReached(0.1f)) {
        whiteOn_ = false;
        ShaderEffect::setInt(shaderState_, "isWhite", 0);
        redCore_->setVisible(true);
    }
}

// The early return keeps a second blast from restarting the flash.
void Projectile::freezeByBomb() {
    if (frozen_) return;
    frozen_ = true;
    changeToWhite();
}

// Applies to both kinds. The tiny acceleration keeps a fast projectile close to speed 10: 100
// updates add only 0.1.
void Projectile::startSlowMotion() {
    acceleration_ = 0.001f;
    speed_ = 10.f;
}

// Uses the constructor's factors, so pass the same level to get the original acceleration back.
// The slow kind returns to baseSpeed_ at once, while the fast kind builds up again from its
// current speed.
void Projectile::resumeAfterSlowMotion(unsigned level) {
    if (kind_ == ProjectileFast) {
        acceleration_ = static_cast<float>(level) * 0.5f;
    } else {
        acceleration_ = static_cast<float>(level) * 0.1f;
        speed_ = baseSpeed_;
    }
}

void Projectile::pause() {
    for (eng::Node* node : ownedNodes()) {
        if (node) node->pause();
    }
}

void Projectile::resume() {
    for (eng::Node* node : ownedNodes()) {
        if (node) node->resume();
    }
}

// Entries are null after removeNodes(), hence the checks in pause() and resume(). The red core and
// aiming line are listed beside the body because they run actions of their own.
std::array<eng::Node*, 5> Projectile::ownedNodes() const {
    return {body_, tail_, shadow_, aimingLine_, redCore_};
}

// The child pointers are cleared as well, since they would otherwise outlast the body they belong
// to. A second call does nothing, but update() needs the body and must not follow.
void Projectile::removeNodes() {
    // Children (cores, aiming line) go with the body.
    if (body_) body_->removeFromParentAndCleanup(true);
    if (tail_) tail_->removeFromParentAndCleanup(true);
    if (shadow_) shadow_->removeFromParentAndCleanup(true);
    body_ = nullptr;
    tail_ = nullptr;
    shadow_ = nullptr;
    redCore_ = aimingLine_ = whiteCore_ = nullptr;
}
