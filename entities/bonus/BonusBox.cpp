/*
 * Moves a shootable box over the field, takes its hits and reports its end through flags. The
 * constructor builds the sprite, shadow, bar and shader state that the other methods share, so
 * those methods must not run once removeFromLayer has cleared them. update drives the wait, the
 * drift, the expiry, the white flash and the release of items; isHit changes hit points, size and
 * speed. A broken box of gum or diamonds lives on as dead_ while update hands out its stock; other
 * contents set destroy_ at once.
 */
#include "entities/bonus/BonusBox.h"

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/HitSource.h"
#include "common/ShaderEffect.h"
#include "common/WalkBack.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Sprite.h"

namespace {

// Kinds and contents are numbered in different orders (kind 10 holds content 4, kind 12 holds
// content 3), so the pairing is looked up and cannot be computed.
struct BoxLook {
    BonusBox::Kind kind;
    BonusBox::Content content;
    const char* frame;
};

constexpr BoxLook kLooks[] = {
    {BonusBox::BoxGum, BonusBox::ContentGum, "BonusBox_Gum.png"},
    {BonusBox::BoxGumBomb, BonusBox::ContentGumBomb, "BonusBox_GumBomb.png"},
    {BonusBox::BoxExtraGun, BonusBox::ContentExtraGun, "BonusBox_ExtraGun.png"},
    {BonusBox::BoxBarrelBomb, BonusBox::ContentBarrelBomb, "BonusBox_BarrelBomb.png"},
    {BonusBox::BoxHeart, BonusBox::ContentHeart, "BonusBox_Heart.png"},
    {BonusBox::BoxMoneyBag, BonusBox::ContentMoneyBag, "BonusBox_MoneyBag.png"},
};

}  // namespace

BonusBox::BonusBox(eng::Node* gameLayer, unsigned kind, eng::Vec2 position, int count) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;

    sprite_ = eng::Sprite::createWithSpriteFrameName("BonusBox_Gum.png");
    float x = position.x;
    // With W = 1000 an x of 950 becomes 800. basePosition_ is read from the sprite below, so the
    // drift starts from the clamped value.
    if (x > 0.8f * W) x = 0.8f * W;
    if (x < 0.2f * W) x = 0.2f * W;
    sprite_->setPosition(x, position.y);
    gameLayer->addChild(sprite_, 18);
    scale_ = 1.0f;

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    shadow_->setScale(0.6f);
    gameLayer->addChild(shadow_, 2);
    setShadowPos();

    basePosition_ = sprite_->getPosition();
    noiseSeedX_ = static_cast<float>(eng::randomInt(1, 10000));
    noiseSeedY_ = noiseSeedX_ + 10.f;

    // Needs the sprite, and must precede the bar, which is given the size of the frame chosen
    // here.
    setContent(kind, count);

    // Barrel bombs wait 0.1 to 2 seconds; until then update does nothing but count.
    waitTime_ = kind == BoxBarrelBomb ? 0.1f + 1.9f * eng::randomReal(0.f, 1.f) : 0.f;

    bar_.emplace(gameLayer, 15.f, sprite_->getPosition(), sprite_->getBoundingBox().size, Bar::BarBonusBox);
    bounce();
    applyShader();
}

void BonusBox::setContent(unsigned kind, int count) {
    kind_ = kind;
    for (const BoxLook& look : kLooks) {
        if (look.kind == kind) {
            content_ = look.content;
            frameName_ = look.frame;
        }
    }
    if (frameName_.empty()) frameName_ = "BonusBox_Gum.png";
    // One piece per hit point: 15 bullets use up the stock, while a blast on a fresh box leaves
    // all 15 for the release after death.
    if (content_ == ContentGum) itemsLeft_ = maxHitPoints_;
    if (content_ == ContentMoneyBag) {
        speed_ = baseSpeed_ = 0.5f;
        itemsLeft_ = count;
    }
    sprite_->setSpriteFrame(frameName_);
}

void BonusBox::applyShader() {
    shaderState_ = ShaderEffect::apply(sprite_, "Shaders/hueAndWhite.fsh");
}

void BonusBox::bounce() {
    sprite_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.1f, 3.0f), eng::ScaleTo::create(0.1f, 0.1f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, scale_), 0.3f)));
}

void BonusBox::update(bool frozen) {
    if (!moving_) {
        if (waitTimer_.repeatPast(waitTime_)) {
            moving_ = true;
        }
        return;
    }
    if (!dead_) perlinMove();
    updateBar();
    if (kind_ == BoxMoneyBag && !dead_) autoDestroy(frozen);
    if (white_) changeBackFromWhite();
    if (dead_) isDeadItemSpawning();
}

// The noise is added afresh to basePosition_ in each step and never stored in it, so the swaying
// cannot build up into a drift. speed_ scales both the base movement and the pace of the noise.
void BonusBox::perlinMove() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float s = speed_;
    eng::Vec2& b = basePosition_;

    if (b.y > 0.6f * H) b.y -= 5.f * s;

    // A box seen beyond 0.7 W or below 0.3 W is walked back to the middle.
    walkBackToTheMiddle(b, 5.f * s, W, sweptLeft_, sweptRight_);

    sprite_->setPosition(b.x + 0.6f * W * perlinNoise(noiseTime_ + noiseSeedX_),
                         b.y + 0.5f * H * perlinNoise(noiseTime_ + noiseSeedY_));
    noiseTime_ += s * kFrameStep;
    setShadowPos();
}

void BonusBox::updateBar() {
    if (bar_) bar_->refresh(sprite_->getPosition(), hitPoints_, sprite_->getBoundingBox().size);
}

void BonusBox::setShadowPos() {
    const eng::Vec2 p = sprite_->getPosition();
    shadow_->setPosition(p.x, p.y - 1.5f * sprite_->getBoundingBox().size.height);
}

void BonusBox::isHit(HitSource source) {
    if (source == HitByBullet) {
        --hitPoints_;
        // The box swells as it weakens. The new size is worked out before
        // the squash so that the squash settles on it; otherwise the box
        // would show the size of the hit before until the next one.
        scale_ = scaleValue(static_cast<float>(hitPoints_), static_cast<float>(maxHitPoints_), 0.f, 1.0f,
                            1.5f, true);
        hitBounce();
        changeToWhite();
        sprite_->setScale(scale_);
        // Lasts until changeBackFromWhite restores the speed together with the colour.
        if (content_ != ContentMoneyBag) speed_ = 0.1f;
        if ((content_ == ContentGum || content_ == ContentMoneyBag) && itemsLeft_ > 0) --itemsLeft_;
    } else if (source == HitByBlast) {
        hitPoints_ = 0;
    }

    if (hitPoints_ <= 0) {
        if (content_ == ContentGum || content_ == ContentMoneyBag) {
            dead_ = true;
            blinking_ = false;
            sprite_->stopAllActions();
            // A blink stopped halfway can leave the sprite hidden, and the release needs it
            // visible at first.
            sprite_->setVisible(true);
            if (bar_) {
                bar_->getFill()->setVisible(false);
                bar_->getBack()->setVisible(false);
            }
        } else {
            destroy_ = true;
        }
    }
}

// Squashes and stretches the height around scale_, ending at scale_ itself. At 1.2 the height
// scale goes to 0.72, then 1.584, then back to 1.2, while the width stays at 1.2.
void BonusBox::hitBounce() {
    const float s = scale_;
    sprite_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.05f, s, s * (s - 0.5f * s)),
                              eng::ScaleTo::create(0.05f, s, s * (s + 0.1f * s)),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(0.5f, s), 0.3f)));
}

void BonusBox::changeToWhite() {
    white_ = true;
    ShaderEffect::setInt(shaderState_, "isWhite", 1);
}

void BonusBox::changeBackFromWhite() {
    if (whiteTimer_.repeatPast(0.1f)) {
        white_ = false;
        ShaderEffect::setInt(shaderState_, "isWhite", 0);
        // Slow motion may have begun during the flash, so its speed takes precedence over the base
        // speed.
        speed_ = slowMotion_ ? 0.05f : baseSpeed_;
    }
}

// Releases one item per interval. A fresh gum box hit by a blast starts with 15: the ninth release
// leaves 6, hides the box and asks for the burst, and the fifteenth sets destroy_. After 15
// bullets the stock is already 0, so a single release does all of this.
void BonusBox::isDeadItemSpawning() {
    if (releaseTimer_.repeatPast(0.05f)) {
        hitBounce();
        changeToWhite();
        spawnItem_ = true;
        --itemsLeft_;
        if (itemsLeft_ <= 6 && !bubbleBurstDone_) {
            sprite_->setVisible(false);
            spawnBubbleBurst_ = true;
            bubbleBurstDone_ = true;
        }
        if (itemsLeft_ < 1) destroy_ = true;
    }
}

void BonusBox::autoDestroy(bool frozen) {
    // The bag's clock stands still while the hero carries a gum bomb.
    if (frozen) return;
    // The timer call stands first in the condition because it also advances the clock; behind the
    // blinking_ test it would be skipped once the blinking began. The bag goes at 3 seconds,
    // before the 2-second blink has finished.
    if (autoDestroyTimer_.stepPast(2.0f) && !blinking_) {
        sprite_->runAction(eng::Blink::create(2.0f, 20));
        blinking_ = true;
    }
    if (autoDestroyTimer_.elapsed() > 3.0f) destroy_ = true;
}

void BonusBox::startSlowMotion() {
    slowMotion_ = true;
    speed_ = 0.05f;
}

void BonusBox::resumeAfterSlowMotion() {
    slowMotion_ = false;
    speed_ = baseSpeed_;
}

// Holds the nodes' actions only. The drift and the timers belong to update, which must not be
// called during a pause.
void BonusBox::pause() {
    sprite_->pause();
    shadow_->pause();
}

void BonusBox::resume() {
    sprite_->resume();
    shadow_->resume();
}

void BonusBox::removeFromLayer() {
    if (bar_) {
        if (bar_->getFill()) bar_->getFill()->removeFromParentAndCleanup(true);
        if (bar_->getBack()) bar_->getBack()->removeFromParentAndCleanup(true);
        bar_.reset();
    }
    if (shadow_) shadow_->removeFromParentAndCleanup(true);
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    shadow_ = nullptr;
    sprite_ = nullptr;
}
