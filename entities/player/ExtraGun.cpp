/*
 * Eases the gun toward a resting place beside the hero, then sets shadow and lean from the step
 * just taken. The sprite has to be placed before its shadow, because setShadowPos reads the
 * sprite's position. Both nodes are null after removeFromLayer, so update and pause must not
 * follow it.
 */
#include "entities/player/ExtraGun.h"

#include <cmath>

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "engine/scene/Sprite.h"

ExtraGun::ExtraGun(eng::Node* gameLayer, eng::Vec2 position) {
    sprite_ = eng::Sprite::createWithSpriteFrameName("Helper_Idle.png");
    sprite_->setPosition(position);
    // Positioned by its top centre.
    sprite_->setAnchorPoint(eng::Vec2(0.5f, 1.0f));
    gameLayer->addChild(sprite_, 6);

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    shadow_->setScale(0.3f);
    gameLayer->addChild(shadow_, 2);
    setShadowPos();

    position_ = sprite_->getPosition();
}

void ExtraGun::update(eng::Vec2 heroPosition, eng::Size heroSize, bool heroShooting) {
    // The frame is swapped only when the shooting state changes, not on every frame.
    if (heroShooting && !shootingFrameShown_) {
        sprite_->setSpriteFrame("Helper_Shoot.png");
        shootingFrameShown_ = true;
    } else if (!heroShooting && shootingFrameShown_) {
        sprite_->setSpriteFrame("Helper_Idle.png");
        shootingFrameShown_ = false;
    }

    // Closes 5 % of the gap to a point beside and above the hero each frame,
    // so it lags behind a fast hero and never overshoots.
    const float w = sprite_->getBoundingBox().size.width;
    const eng::Vec2 p = sprite_->getPosition();
    // The gap is zero when the gun stands one width to the right of the hero. With the hero at
    // 100, a width of 40 and the gun at 120, the gap is 20 and the gun moves right.
    dx_ = (heroPosition.x - (p.x - w)) * 3.f * kFrameStep;
    const float dy = (heroPosition.y - (p.y - heroSize.height / 3.f)) * 3.f * kFrameStep;
    position_.x += dx_;
    position_.y += dy;
    sprite_->setPosition(position_);
    setShadowPos();

    // The sign is opposite to the motion. Steps under one point truncate to 0, so the gun stands
    // upright when it has nearly settled.
    const float lean = dx_ > 0.f ? -17.f : 17.f;
    sprite_->setSkewX(scaleValue(std::fabs(std::trunc(dx_)), 0.f, 5.f, 0.f, lean, true));
}

void ExtraGun::setShadowPos() {
    const eng::Vec2 p = sprite_->getPosition();
    shadow_->setPosition(p.x, p.y - 3.5f * sprite_->getBoundingBox().size.height);
}

void ExtraGun::pause() {
    sprite_->pause();
    shadow_->pause();
}

void ExtraGun::resume() {
    sprite_->resume();
    shadow_->resume();
}

void ExtraGun::removeFromLayer() {
    if (shadow_) shadow_->removeFromParentAndCleanup(true);
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    shadow_ = nullptr;
    sprite_ = nullptr;
}
