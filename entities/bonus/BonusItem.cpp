/*
 * Carries a pick-up through three states: appearing, ready and pulled. The constructor starts the
 * appearing actions, and update then runs the step of the current state, which moves on to the
 * next one by a timer or by the hero's distance. The sprite's position and scale feed the shadow,
 * so the shadow is refreshed after the state's step. The outcome is left in pickedUp_ or poffAway_
 * for the caller to read; the item does not remove itself.
 */
#include "entities/bonus/BonusItem.h"

#include <cmath>

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/ShaderEffect.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace {

// shadowBaseScale is the shadow's scale while the sprite is at scale 1; shadowOffsetFactor is the
// share of the sprite's height by which the shadow lies below it.
struct ItemLook {
    unsigned kind;
    const char* frame;
    float shadowBaseScale;
    float shadowOffsetFactor;
};

// The gum row must stay first, since lookOf falls back to it.
constexpr ItemLook kLooks[] = {
    {BonusItem::ItemGum, "BonusItem_Gum.png", 0.35f, 0.25f},
    {BonusItem::ItemGumSmall, "BonusItem_GumSmall.png", 0.17f, 0.25f},
    {BonusItem::ItemDiamond1, "BonusItem_Diamond1.png", 0.15f, 0.3f},
    {BonusItem::ItemDiamond2, "BonusItem_Diamond2.png", 0.16f, 0.3f},
    {BonusItem::ItemDiamond3, "BonusItem_Diamond3.png", 0.18f, 0.3f},
    {BonusItem::ItemDiamond4, "BonusItem_Diamond4.png", 0.19f, 0.3f},
    {BonusItem::ItemDiamond5, "BonusItem_Diamond5.png", 0.20f, 0.3f},
    {BonusItem::ItemDiamond6, "BonusItem_Diamond6.png", 0.22f, 0.3f},
    {BonusItem::ItemGumBounce, "BonusItem_Gum.png", 0.35f, 0.25f},
    {BonusItem::ItemGumBomb, "BonusItem_GumBomb.png", 1.0f, 0.25f},
    {BonusItem::ItemExtraGun, "BonusItem_ExtraGun.png", 0.3f, 0.25f},
    {BonusItem::ItemHeart, "BonusItem_Heart.png", 0.3f, 0.3f},
};

// Kinds without a look of their own keep the gum frame and its shadow.
const ItemLook& lookOf(unsigned kind) {
    for (const ItemLook& look : kLooks)
        if (look.kind == kind) return look;
    return kLooks[0];
}

bool isDiamond(unsigned kind) {
    // Relies on the six diamond kinds being numbered without a gap, 3 to 8.
    return kind >= BonusItem::ItemDiamond1 && kind <= BonusItem::ItemDiamond6;
}
bool cyclesHue(unsigned kind) {
    return kind == BonusItem::ItemGumBomb || kind == BonusItem::ItemExtraGun;
}

}  // namespace

BonusItem::BonusItem(eng::Node* gameLayer, eng::Vec2 position, Kind type) : layer_(gameLayer), type_(type) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    startPosition_ = position;

    const ItemLook& look = lookOf(type_);
    sprite_ = eng::Sprite::createWithSpriteFrameName("BonusItem_Gum.png");
    sprite_->setSpriteFrame(look.frame);
    shadowBaseScale_ = look.shadowBaseScale;
    shadowOffsetFactor_ = look.shadowOffsetFactor;
    if (isDiamond(type_)) {
        tintColor_ = myColor("yellow");
        sprite_->setColor(tintColor_);
    }
    if (cyclesHue(type_)) applyShader();

    sprite_->setPosition(position);
    layer_->addChild(sprite_, 20);

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    shadow_->setScale(0.f);
    layer_->addChild(shadow_, 2);

    magnetPosition_ = sprite_->getPosition();
    // appearJump replaces this with the end of its curve; appearBounce leaves it, as the item
    // stays where it is.
    landingPosition_ = position;

    setShadowPos();
    shadow_->setScale(
        scaleValue(sprite_->getScale(), 1.f, 5.f, shadowBaseScale_, 6.f * shadowBaseScale_, true));

    if (type_ == ItemGumBounce)
        appearBounce();
    else
        appearJump();

    sparkles_ = eng::ParticleSystem::create("Particles/Sparkles.plist");
    sparkles_->stopSystem();
    // As a child of the sprite the sparkles move with it and leave the layer with it. They stay
    // stopped until getReadyTimer restarts them.
    sprite_->addChild(sparkles_);
    setSparklesPos();
}

void BonusItem::applyShader() {
    shaderState_ = ShaderEffect::apply(sprite_, "Shaders/blinkHue.fsh");
}

// Runs two actions side by side, the growing and the flight. The growing takes 1.4 seconds and the
// flight at most 1, so the item becomes ready while its size is still settling.
void BonusItem::appearJump() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float x = startPosition_.x;
    const float y = startPosition_.y;

    sprite_->setScale(0.f);
    sprite_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.2f, 3.0f), eng::ScaleTo::create(0.2f, 0.1f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, targetScale_), 0.3f)));

    // Items near an edge always jump back towards the middle.
    bool right;
    if (x > 0.8f * W)
        right = false;
    else if (x < 0.2f * W)
        right = true;
    else
        right = eng::randomInt(0, 1) == 1;

    const int a = static_cast<int>(std::floor(0.15f * W));
    const int b = static_cast<int>(std::floor(0.5f * H));
    const int dx =
        eng::randomInt(static_cast<int>(std::floor(0.1f * W)), static_cast<int>(std::floor(0.25f * W)));
    const int dy =
        eng::randomInt(static_cast<int>(std::floor(0.01f * H)), static_cast<int>(std::floor(0.1f * H)));

    // The curve dips back and down, then swings up and ahead. With W = 1000 and H = 600, a jump to
    // the right from (500, 300) has control points (350, 0) and (650, 600) and lands 100 to 250
    // further right, slightly higher.
    eng::BezierConfig config;
    if (right) {
        config.controlPoint1 = eng::Vec2(x - a, y - b);
        config.controlPoint2 = eng::Vec2(x + a, y + b);
        config.endPosition = eng::Vec2(x + dx, y + dy);
    } else {
        config.controlPoint1 = eng::Vec2(x + a, y - b);
        config.controlPoint2 = eng::Vec2(x - a, y + b);
        config.endPosition = eng::Vec2(x - dx, y + dy);
    }
    landingPosition_ = config.endPosition;

    readyTime_ = 0.7f + 0.3f * eng::randomReal(0.f, 1.f);
    sprite_->runAction(
        eng::EaseCubicBezier::create(eng::BezierTo::create(readyTime_, config), 0.5f, 0.5f, 1.0f, 1.0f));
}

void BonusItem::appearBounce() {
    sprite_->setScale(0.f);
    // The item is ready 0.3 seconds into the elastic settling, which begins after 0.9 seconds.
    readyTime_ = 1.2f;
    sprite_->runAction(eng::Sequence::create(
        eng::DelayTime::create(0.5f), eng::ScaleTo::create(0.2f, 3.0f), eng::ScaleTo::create(0.2f, 0.1f),
        eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, targetScale_), 0.3f)));
}

void BonusItem::update(eng::Vec2 heroPosition, eng::Size heroSize) {
    switch (state_) {
        case StateAppearing:
            getReadyTimer();
            break;
        case StateReady:
            readyToBePickedUp(heroPosition);
            autoDestroyTimer();
            break;
        case StatePulled:
            moveToHero(heroPosition, heroSize);
            break;
        default:
            break;
    }
    setShadowPos();
    shadow_->setScale(
        scaleValue(sprite_->getScale(), 1.f, 5.f, shadowBaseScale_, 6.f * shadowBaseScale_, true));
    if (cyclesHue(type_)) blinkHue();
}

void BonusItem::getReadyTimer() {
    if (readyTimer_.repeatPast(readyTime_)) {
        // Waiting items lie low, under everything that flies.
        if (sprite_->getLocalZOrder() == 20) sprite_->setLocalZOrder(3);
        ready_ = true;
        state_ = StateReady;
        sparkles_->resetSystem();
        setSparklesPos();
    }
}

void BonusItem::readyToBePickedUp(eng::Vec2 heroPosition) {
    // With a visible height of 600 the pull starts within 210 of the hero.
    const double reach = 0.35 * static_cast<double>(visibleSize_.height);
    if (static_cast<double>(distanceToHero(heroPosition)) < reach) {
        if (sprite_->getLocalZOrder() == 3) sprite_->setLocalZOrder(20);
        magnetPosition_ = sprite_->getPosition();
        state_ = StatePulled;
        // Ends the expiry blinking, which repeats forever and may have just hidden the sprite;
        // hence the setVisible below.
        sprite_->stopAllActions();
        sprite_->setVisible(true);
    }
}

void BonusItem::autoDestroyTimer() {
    const bool gumBomb = type_ == ItemGumBomb;
    // The timer is stepped before blinking_ is tested, so it keeps counting towards the end below.
    // A gum bomb blinks from 4 seconds and expires after 6, other kinds from 2 and after 4.
    if (autoDestroyTimer_.stepPast(gumBomb ? 4.0f : 2.0f) && !blinking_) {
        sprite_->runAction(eng::RepeatForever::create(eng::Blink::create(0.075f, 1)));
        blinking_ = true;
    }
    if (autoDestroyTimer_.elapsed() > (gumBomb ? 6.0f : 4.0f)) poffAway_ = true;
}

// Speeds up by 15 per call and steps straight at the hero's present position. Dividing by d leaves
// only the direction, so at speed 300 the step is 300 * kFrameStep whether the hero is 200 or 20
// away. The distance is taken before the step: a hero 120 wide picks the item up once d was below
// 60.
void BonusItem::moveToHero(eng::Vec2 heroPosition, eng::Size heroSize) {
    const eng::Vec2 position = sprite_->getPosition();
    const float d = distanceToHero(heroPosition);
    magnetSpeed_ += 15.f;
    // An item sitting exactly on the hero has no direction to go; it is
    // picked up below anyway.
    if (d > 0.f)
        magnetVelocity_ = (heroPosition - position) * magnetSpeed_ / d * kFrameStep;
    else
        magnetVelocity_ = eng::Vec2(0.f, 0.f);
    magnetPosition_ += magnetVelocity_;
    sprite_->setPosition(magnetPosition_);
    // The speed limit ends the chase by the 54th step at the latest.
    if (d < 0.5f * heroSize.width || magnetSpeed_ > 800.f) pickedUp_ = true;
}

float BonusItem::distanceToHero(eng::Vec2 heroPosition) const {
    return sprite_->getPosition().distance(heroPosition);
}

void BonusItem::setShadowPos() {
    const eng::Vec2 p = sprite_->getPosition();
    const float offset = shadowOffsetFactor_ * sprite_->getBoundingBox().size.height;
    if (state_ == StateAppearing) {
        // The shadow already lies where the item will land.
        shadow_->setPosition(p.x, landingPosition_.y - offset);
    } else if (state_ == StateReady) {
        shadow_->setPosition(p.x, p.y - offset);
    } else {
        // The drop grows from 0, so the shadow sinks away smoothly when the pull begins. With a
        // height of 600 it reaches its limit of 18 after 36 calls.
        if (shadowDrop_ < 0.03f * visibleSize_.height) shadowDrop_ += 0.5f;
        shadow_->setPosition(p.x, p.y - offset - shadowDrop_);
    }
}

void BonusItem::setSparklesPos() {
    const eng::Size size = sprite_->getContentSize();
    sparkles_->setPosition(0.5f * size.width, 0.5f * size.height);
}

// Needs the state made by applyShader, so update calls it under the same cyclesHue test as the
// constructor.
void BonusItem::blinkHue() {
    if (hue_ < 1.0f)
        hue_ += 0.05f;
    else
        hue_ = 0.f;
    ShaderEffect::setFloat(shaderState_, "hue", hue_);
}

// The sparkles are paused on their own as well as the sprite that carries them. The timers and the
// pull advance in update, so that has to stop too.
void BonusItem::pause() {
    sprite_->pause();
    shadow_->pause();
    sparkles_->pause();
}

void BonusItem::showWholeWhilePaused() {
    if (state_ != StateAppearing) return;
    sprite_->setScale(targetScale_);
    // The shadow's offset and scale follow the sprite's scale and must be redone here, as no
    // update does it during a pause.
    setShadowPos();
    shadow_->setScale(
        scaleValue(sprite_->getScale(), 1.f, 5.f, shadowBaseScale_, 6.f * shadowBaseScale_, true));
}

void BonusItem::resume() {
    sprite_->resume();
    shadow_->resume();
    sparkles_->resume();
}

void BonusItem::removeFromLayer() {
    if (shadow_) shadow_->removeFromParentAndCleanup(true);
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    shadow_ = nullptr;
    sprite_ = nullptr;
    // Only the pointer is cleared, because the sparkles went with the sprite. A second call does
    // nothing, but pause, resume and update need the nodes and must not follow.
    sparkles_ = nullptr;
}
