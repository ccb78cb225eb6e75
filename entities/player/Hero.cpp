/*
 * Moves the player's figure by finger or along a noise path, and animates it, fires and shows
 * pick-ups. Touch calls place the body between updates; update() then derives the motion from the
 * change of position, keeps the body on screen and lets moving_, holdingGumBomb_ and shootPower_
 * drive a state machine that picks frames and sound. Firing follows from moving, and a shot is a
 * request left in fireNow_. The tracker has to run before the state machine, which reads its
 * moving_.
 */
#include "entities/player/Hero.h"

#include <cmath>

#include "audio/FMODAudioEngine.h"
#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/ShaderEffect.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace {

struct FrameSet {
    const char* prefix;
    unsigned count;
    unsigned framesPerSecond;
    const char* glow;
};

// Indexed by animation state (1..7).
constexpr FrameSet kFrameSets[] = {
    {"", 0, 0, ""},
    {"Hero_Idle", 4, 8, "HeroGlow.png"},
    {"Hero_Shooting", 2, 12, "HeroGlowShoot.png"},
    {"Hero_Charging", 2, 12, "HeroGlow.png"},
    {"Hero_Charging", 2, 12, "HeroGlow.png"},
    {"Hero_HandDown", 2, 48, "HeroGlow.png"},
    {"Hero_ShootingTwoHands", 2, 12, "HeroGlowTwoHands.png"},
    {"Hero_TwoHandsDown", 2, 48, "HeroGlow.png"},
};

// A finger far off any screen (a damaged script, a driver gone wrong) can
// arrive as a number that is not finite; a hero standing on it would take
// every sprite drawn from its place with it.
bool finite(eng::Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

Hero::Hero(eng::Node* gameLayer, bool autoMode) : layer_(gameLayer), autoMode_(autoMode) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;

    body_ = eng::Sprite::createWithSpriteFrameName(framePrefix_ + "1.png");
    body_->setPosition(visibleOrigin_.x + 0.5f * W, visibleOrigin_.y + 0.3f * H);
    layer_->addChild(body_, 5);

    const eng::Size bodySize = body_->getBoundingBox().size;
    glow_ = eng::Sprite::createWithSpriteFrameName("HeroGlow.png");
    glow_->setPosition(0.5f * bodySize.width, bodySize.height / 3.f);
    glow_->setOpacity(0);
    body_->addChild(glow_);
    glow_->setLocalZOrder(-1);

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    shadow_->setScale(0.5f);
    setShadowPos();
    layer_->addChild(shadow_, 2);

    triggerSpeed_ = 1.0f;
    setTriggerSpeed();

    // With the tracker starting on the body, the first update sees no motion; from (0, 0) the hero
    // would count as moving and begin to shoot.
    tracker_ = body_->getPosition();

    touchOffset_ = eng::Vec2(0.f, 0.f);
    // Until the first state change the idle frames run at 12 per second;
    // every later entry into idle uses the frame-set rate.

    dust_ = eng::ParticleSystem::create("Particles/HeroDust.plist");
    dust_->pauseEmissions();
    layer_->addChild(dust_, 4);
    setDustPos();

    applyShader();
}

void Hero::applyShader() {
    shaderState_ = ShaderEffect::apply(body_, "Shaders/changeColor.fsh");
    ShaderEffect::setInt(shaderState_, "isWhite", 0);
}

void Hero::update() {
    movementTracker();
    stretch();
    keepOnScreen();
    setShadowPos();
    setDustPos();
    animation();
    if (autoMode_) autoMove();
    if (invulnerable_) invulnerableTimer();
    animationStateMachine();
    if (animationState_ == HeroShooting || animationState_ == HeroShootingTwoHands) shootingCadence();
    if (animationState_ == HeroShooting || animationState_ == HeroChargingFromShooting ||
        animationState_ == HeroShootingTwoHands)
        dustControl();
}

// tracker_ trails the body and closes part of the gap on each call; dx_ and dy_ are that part.
// With a frame step of 1/60 s it would be two thirds: a gap of 9 gives 6, the remaining 3 gives 2,
// and so on. moving_ has no threshold, so it stays true for some updates after the body has
// stopped.
void Hero::movementTracker() {
    const eng::Vec2 p = body_->getPosition();
    dx_ = (p.x - tracker_.x) * 40.f * kFrameStep;
    dy_ = (p.y - tracker_.y) * 40.f * kFrameStep;
    movementSpeed_ = std::fabs(dx_) + std::fabs(dy_);
    moving_ = movementSpeed_ > 0.f;
    tracker_.x += dx_;
    tracker_.y += dy_;
}

// Truncation drops shifts below 1, so a trembling finger leaves the body upright; a shift of 5
// gives the full 17 degrees.
void Hero::stretch() {
    const float lean = dx_ > 0.f ? -17.f : 17.f;
    body_->setSkewX(scaleValue(std::fabs(std::trunc(dx_)), 0.f, 5.f, 0.f, lean, true));
}

void Hero::keepOnScreen() {
    const eng::Size size = body_->getBoundingBox().size;
    const float w = size.width;
    const float h = size.height;
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    eng::Vec2 p = body_->getPosition();
    // Must come before the bounds: comparisons with NaN are false, so such a position would pass
    // all four unchanged.
    if (!finite(p)) p = {visibleOrigin_.x + 0.5f * W, visibleOrigin_.y + 0.3f * H};
    if (p.x <= 0.5f * w) p.x = 0.5f * w;
    // The right bound is the full width: the body may stand half off screen.
    if (p.x >= W) p.x = W;
    if (p.y <= 1.5f * h) p.y = 1.5f * h;
    // With a height of 1000 and a body 100 tall, y is held between 150 and 910.
    const float top = H - 0.5f * h - 0.04f * H;
    if (p.y >= top) p.y = top;
    body_->setPosition(p);
}

void Hero::setShadowPos() {
    const eng::Vec2 p = body_->getPosition();
    const float h = body_->getBoundingBox().size.height;
    shadow_->setPosition(p.x, p.y - h / 1.5f);
}

void Hero::setDustPos() {
    if (!dust_) return;
    const eng::Vec2 p = body_->getPosition();
    const float h = body_->getBoundingBox().size.height;
    dust_->setPosition(p.x, p.y - 0.25f * h);
}

eng::Rect Hero::getCollisionRect() const {
    const eng::Vec2 p = body_->getPosition();
    const eng::Size size = body_->getBoundingBox().size;
    return eng::Rect(p.x - 0.25f * size.width, p.y - size.height / 2.5f, 0.5f * size.width,
                     0.5f * size.height);
}

void Hero::showFrame(unsigned index) {
    body_->setSpriteFrame(framePrefix_ + std::to_string(index) + ".png");
}

// The two hand-down states play once and lead to idle, while the others loop. The state machine
// has no exit from those two, so a new movement or a bomb waits until they have finished.
void Hero::animation() {
    if (frameTimer_.repeatPast(1.f / static_cast<float>(framesPerSecond_))) {
        showFrame(frameIndex_);
        ++frameIndex_;
    }
    if (frameIndex_ > frameCount_) {
        if (animationState_ == HeroHandDown || animationState_ == HeroTwoHandsDown) {
            animationState_ = HeroIdle;
            setAnimationFrames(HeroIdle);
        }
        frameIndex_ = 1;
    }
}

void Hero::setAnimationFrames(State state) {
    if (state >= 1 && state <= 7) {
        const FrameSet& set = kFrameSets[state];
        framePrefix_ = set.prefix;
        frameCount_ = set.count;
        framesPerSecond_ = set.framesPerSecond;
        glow_->setSpriteFrame(set.glow);
    }
    frameTimer_.reset();
    frameIndex_ = 1;
    // Shows the first frame at once; otherwise the old state's picture would stay until the frame
    // timer next fires.
    showFrame(1);
}

// Runs after the clamp and the shadow step of update(), so it places the shadow itself, and the
// new position is clamped in the next update. There movementTracker() reads the shift as motion,
// which makes the hero shoot without a finger.
void Hero::autoMove() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float t = autoMoveTime_;
    body_->setPosition(0.8f * W * perlinNoise(t) + 0.5f * W, 0.4f * H * perlinNoise(t + 1.f) + 0.3f * H);
    // A speed of 0.5: the enemies' noise paths too advance by their speed
    // times the frame step.
    autoMoveTime_ += 0.5f * kFrameStep;
    setShadowPos();
}

void Hero::invulnerableTimer() {
    invulnerableTimer_.step();
    body_->setVisible(std::fmod(invulnerableTimer_.elapsed(), 0.1f) > 0.05f);
    if (invulnerableTimer_.elapsed() > 4.f) {
        invulnerable_ = false;
        // The last blink may have left the body hidden, and nothing would show it again once the
        // timer stops.
        body_->setVisible(true);
        invulnerableTimer_.reset();
    }
}

void Hero::changeState(State state) {
    animationState_ = state;
    setAnimationFrames(state);
}

// The tests run in sequence and each sees the state left by the one before, so one update can pass
// through several states. An idle hero with power 90 who starts moving enters HeroShooting, which
// starts the sound, and goes straight on to HeroShootingTwoHands, which leaves it running.
// Reordering the tests changes such chains.
void Hero::animationStateMachine() {
    const bool holding = holdingGumBomb_;
    auto startSound = [] { FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot"); };
    auto stopSound = [] { FMODAudioEngine::stopHeroShoot(); };

    if (animationState_ == HeroIdle && moving_) {
        changeState(HeroShooting);
        startSound();
    }
    if (animationState_ == HeroShooting && !moving_) {
        changeState(HeroHandDown);
        stopSound();
    }
    if (animationState_ == HeroIdle && holding) {
        changeState(HeroChargingFromIdle);
        stopSound();
    }
    if (animationState_ == HeroShooting && holding) {
        changeState(HeroChargingFromShooting);
        stopSound();
    }
    if (animationState_ == HeroChargingFromShooting && !holding) {
        changeState(HeroShooting);
        startSound();
    }
    if (animationState_ == HeroChargingFromIdle && !holding) {
        changeState(HeroIdle);
        stopSound();
    }
    if (animationState_ == HeroShooting && shootPower_ >= 90.f) changeState(HeroShootingTwoHands);
    if (animationState_ == HeroShootingTwoHands && shootPower_ < 90.f) changeState(HeroShooting);
    if (animationState_ == HeroShootingTwoHands && !moving_) {
        changeState(HeroTwoHandsDown);
        stopSound();
    }
    if (animationState_ == HeroShootingTwoHands && holding) {
        changeState(HeroChargingFromShooting);
        stopSound();
    }
}

void Hero::shootingCadence() {
    // Motion is tested again because a hero back from charging enters HeroShooting even when
    // standing still, and may stay there until the next update.
    if (holdingGumBomb_ || !moving_) return;
    if (shootTimer_.repeatPast(triggerSpeed_)) {
        fireNow_ = true;
    }
}

void Hero::dustControl() {
    if (!dust_) return;
    if (movementSpeed_ > 1.5f && dust_->isEmissionPaused())
        dust_->resumeEmissions();
    else
        dust_->pauseEmissions();
    dust_->setStartSize(scaleValue(movementSpeed_, 0.f, 3.f, 0.f, 7.f, true));
}

bool Hero::isShooting() const {
    return animationState_ == HeroShooting || animationState_ == HeroShootingTwoHands;
}

// The result is the time between shots: 0.08 s at power 0, falling to 0.03 s at 100.
void Hero::setTriggerSpeed() {
    triggerSpeed_ = scaleValue(shootPower_, 0.f, 100.f, 0.08f, 0.03f, true);
}

void Hero::increaseShootPower(BonusItem::Kind itemKind) {
    const float step = itemKind == BonusItem::ItemGum ? 5.f : 2.5f;
    // A value just under 100 may end above it; the next pick-up settles it.
    if (shootPower_ < 100.f)
        shootPower_ += step;
    else
        shootPower_ = 100.f;
    setTriggerSpeed();
    setFmodShootParameter();
}

void Hero::decreaseShootPower(unsigned long /*amount*/) {}

void Hero::setFmodShootParameter() {
    FMODAudioEngine::setHeroShootParameter("HeroShootParameter", shootPower_);
}

// Ignored while the glide of moveToFinger() runs, since its action sets the same position and the
// body would jump between the two.
void Hero::touchMove(eng::Vec2 p, float fingerDistance) {
    if (movingToFinger_ || !finite(p)) return;
    body_->setPosition(p.x, p.y + fingerDistance);
}

// The flag stays set for the 0.1 s glide until the callback clears it. The callback captures this,
// so the hero has to outlive the action on its body.
void Hero::moveToFinger(eng::Vec2 p, float fingerDistance) {
    if (!finite(p)) return;
    movingToFinger_ = true;
    body_->runAction(eng::Sequence::create(eng::MoveTo::create(0.1f, eng::Vec2(p.x, p.y + fingerDistance)),
                                           eng::CallFunc::create([this] { setMovingToFingerFalse(); })));
}

// Keeps the finger's distance from the body so that touchMoveOffset() can drag without a jump.
// Body (100, 200) and finger (130, 150) give (30, -50); moving the finger to (140, 150) then puts
// the body at (110, 200).
void Hero::setTouchOffset(eng::Vec2 p) {
    if (!finite(p)) return;
    touchOffset_ = p - body_->getPosition();
}

void Hero::touchMoveOffset(eng::Vec2 p) {
    if (!finite(p)) return;
    body_->setPosition(p - touchOffset_);
}

void Hero::gumPickupGlow() {
    glow_->setOpacity(255);
    glow_->runAction(eng::FadeOut::create(0.2f));
}

// The swell and the shrink take 0.05 s each, so the white ends after 0.1 s, before the elastic
// return to scale 1.
void Hero::gumPickupBounce() {
    whiteOn_ = true;
    ShaderEffect::setInt(shaderState_, "isWhite", 1);
    body_->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.05f, 1.1f), eng::ScaleTo::create(0.05f, 0.9f),
                              eng::CallFunc::create([this] { turnOffShader(); }),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(0.5f, 1.0f), 0.3f)));
}

void Hero::turnOffShader() {
    whiteOn_ = false;
    ShaderEffect::setInt(shaderState_, "isWhite", 0);
}

void Hero::pause() {
    // The flash is a tenth of a second; held by the paused body's actions it
    // would keep the hero white for the whole pause.
    if (whiteOn_) turnOffShader();
    body_->pause();
    if (dust_) dust_->pause();
    shadow_->pause();
    glow_->pause();
    FMODAudioEngine::stopHeroShoot();
}

void Hero::resume() {
    body_->resume();
    if (dust_) dust_->resume();
    shadow_->resume();
    glow_->resume();
    // The pause stopped the firing loop; a hero that comes back firing (the
    // finger still dragging) would otherwise fire in silence until it stops
    // and starts again.
    if (isShooting()) FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
}
