/*
 * Fixes a shot's angle, start point and final size once in the constructor, then moves it along
 * that line by an equal step per frame. position_ leads and the sprite is placed from it, while
 * destroy_ only asks for removal. After removeFromLayer the sprite is null, so no other step may
 * follow.
 */
#include "entities/player/Bullet.h"

#include <cmath>
#include <numbers>

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/PortableMath.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"

namespace {
constexpr double kSpeed = 300.0;  // points per second
}  // namespace

Bullet::Bullet(eng::Node* gameLayer, eng::Vec2 p, eng::Size s, float shootPower, unsigned long /*extraGuns*/,
               unsigned hand, bool fromExtraGun, float gunWidth) {
    visibleSize_ = eng::Director::getInstance()->getVisibleSize();

    startY_ = p.y + 0.5f * s.height;

    // Straight up is 90 degrees. Below power 90 a shot strays by at most 2 degrees; from 90 on the
    // left hand leans left around 99 and the right hand leans right around 81.
    int degrees;
    if (shootPower < 90.f)
        degrees = eng::randomInt(88, 92);
    else if (hand == HandLeft)
        degrees = eng::randomInt(97, 101);
    else
        degrees = eng::randomInt(79, 83);
    angle_ = static_cast<float>(degrees * std::numbers::pi / 180.0);

    // An extra gun's shot ignores the hand here, though the hand still picks its angle at high
    // power.
    float startX;
    if (fromExtraGun)
        startX = p.x + 0.5f * gunWidth;
    else if (hand == HandLeft)
        startX = p.x - 0.25f * s.width;
    else
        startX = p.x + 0.25f * s.width;

    position_ = eng::Vec2(startX, startY_);
    targetScale_ = scaleValue(shootPower, 0.f, 100.f, 0.25f, 1.0f, true);

    // The sprite starts at the muzzle's own height; the first step puts it
    // at the start point.
    sprite_ = eng::Sprite::createWithSpriteFrameName("Bullet.png");
    sprite_->setPosition(startX, p.y);
    sprite_->setScale(0.25f);
    gameLayer->addChild(sprite_, 13);
    grow();
}

void Bullet::grow() {
    sprite_->runAction(eng::ScaleTo::create(0.2f, targetScale_));
}

void Bullet::update() {
    // At a 1/60 s step the bullet covers 5 points per frame.
    position_.x +=
        static_cast<float>(eng::portable::cos(static_cast<double>(angle_)) * kSpeed * kFrameStepPrecise);
    position_.y +=
        static_cast<float>(eng::portable::sin(static_cast<double>(angle_)) * kSpeed * kFrameStepPrecise);
    sprite_->setPosition(position_);

    // On a screen 1000 high, a shot started at 100 ends above 600. A bullet 40 high also ends
    // above 920, whichever comes first.
    const float H = visibleSize_.height;
    const float h = sprite_->getBoundingBox().size.height;
    if (position_.y > startY_ + 0.5f * H)
        destroy_ = true;
    else if (position_.y > H - (0.04f * H + h))
        destroy_ = true;
}

void Bullet::pause() {
    sprite_->pause();
}

void Bullet::resume() {
    sprite_->resume();
}

void Bullet::removeFromLayer() {
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    sprite_ = nullptr;
}
