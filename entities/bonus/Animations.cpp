/*
 * Plays one short effect on a sprite that it adds to the given layer. The constructor picks the
 * effect by kind, which creates the sprite and sets the lifetime; update() then counts that
 * lifetime and, for the frame-by-frame kinds, changes pictures, while the other kinds run on
 * actions. When the time is up it only raises destroy_, and the owner has to call removeNodes().
 */
#include "entities/bonus/Animations.h"

#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"

Animations::Animations(eng::Node* layer, eng::Vec2 position, unsigned kind) : kind_(kind) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    switch (kind_) {
        case EnemySplat:
            enemySplat(layer, position);
            break;
        case StarRing:
            starRing(layer, position);
            break;
        case BubbleBurst:
            bubbleBurst(layer, position);
            break;
        case HeartPopup:
            heartPopup(layer, position);
            break;
        case ExtraGunPopup:
            extraGunPopup(layer, position);
            break;
        // An unknown kind gets no sprite and expires after the default 3 seconds, which is why the
        // methods below check sprite_ for null.
        default:
            break;
    }
}

void Animations::startFrames(eng::Node* layer, eng::Vec2 position, const char* prefix, int z, int frameCount,
                             float fps) {
    framePrefix_ = prefix;
    sprite_ = eng::Sprite::createWithSpriteFrameName(framePrefix_ + "1.png");
    sprite_->setPosition(position);
    // A random whole-degree angle makes repeated effects look different.
    sprite_->setRotation(static_cast<float>(eng::randomInt(0, 359)));
    layer->addChild(sprite_, z);
    frameCount_ = frameCount;
    framesPerSecond_ = fps;
    animating_ = true;
}

void Animations::enemySplat(eng::Node* layer, eng::Vec2 position) {
    startFrames(layer, position, "Explosion_V01_", 17, 14, 16);
    // 14 frames at 16 a second last 0.875 seconds; animation() works out the same value again from
    // the stored count and rate.
    lifetime_ = 14.f / 16.f;
}

void Animations::bubbleBurst(eng::Node* layer, eng::Vec2 position) {
    startFrames(layer, position, "GumBubble_Explosion", 21, 12, 24);
    // startFrames() creates sprite_, so the scale has to be set after it.
    sprite_->setScale(0.7f);
    lifetime_ = 12.f / 24.f;
}

void Animations::starRing(eng::Node* layer, eng::Vec2 position) {
    sprite_ = eng::Sprite::createWithSpriteFrameName("StarRing.png");
    sprite_->setPosition(position);
    sprite_->setScale(0);
    layer->addChild(sprite_, 17);
    // The growth takes as long as the lifetime, so the ring reaches full size as it expires.
    // animating_ stays false, so update() changes no frames.
    sprite_->runAction(eng::ScaleTo::create(1.0f, 1.0f));
    lifetime_ = 1.0f;
}

void Animations::startPopup(eng::Node* layer, eng::Vec2 position, const char* frame) {
    sprite_ = eng::Sprite::createWithSpriteFrameName(frame);
    sprite_->setPosition(position);
    sprite_->setScale(2.0f);
    layer->addChild(sprite_, 24);
    lifetime_ = 1.0f;
    // The icon rises by twice its content height during its whole lifetime: a height of 40 moves
    // it up 80.
    sprite_->runAction(eng::MoveBy::create(1.0f, {0, 2 * sprite_->getContentSize().height}));
}

void Animations::heartPopup(eng::Node* layer, eng::Vec2 position) {
    startPopup(layer, position, "BonusItem_Heart.png");
}

void Animations::extraGunPopup(eng::Node* layer, eng::Vec2 position) {
    startPopup(layer, position, "BonusItem_ExtraGun.png");
}

void Animations::update() {
    if (lifeTimer_.stepPast(lifetime_)) destroy_ = true;
    if (animating_) animation();
}

void Animations::animation() {
    const float f = 1.0f / framesPerSecond_;
    lifetime_ = f * static_cast<float>(frameCount_);
    // frameIndex_ is the picture to show next, counted from 1; after the last one it wraps to 1,
    // so a name past frameCount_ is not asked for.
    if (frameTimer_.repeatPast(f)) {
        sprite_->setSpriteFrame(framePrefix_ + std::to_string(frameIndex_) + ".png");
        ++frameIndex_;
        if (frameIndex_ > frameCount_) frameIndex_ = 1;
    }
}

void Animations::pause() {
    // Only the sprite is paused; the two timers are stepped from update().
    if (sprite_) sprite_->pause();
}

void Animations::resume() {
    if (sprite_) sprite_->resume();
}

// Clearing the pointer makes a second call harmless. A frame effect must not be updated
// afterwards, since animation() uses sprite_ unchecked.
void Animations::removeNodes() {
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    sprite_ = nullptr;
}
