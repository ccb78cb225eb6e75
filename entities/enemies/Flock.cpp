/*
 * Builds an enemy whose look, hit points and pace depend on kind, level and stage, then moves and
 * animates it. update() runs movement, animation and the end of the white flash; once a blast has
 * set frozen_, the freeze timer replaces them. isHit() changes the state that update() reads.
 * Shots and removal are requested through shoot_ and destroy_, not carried out here. After
 * removeFromLayer() neither update(), pause() nor resume() may run, as they use the sprites
 * unchecked.
 */
#include "entities/enemies/Flock.h"

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/HitSource.h"
#include "common/ShaderEffect.h"
#include "common/WalkBack.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"
#include "entities/enemies/HitReaction.h"

namespace {

struct KindLook {
    int hitPoints;
    const char* kindPrefix;       // stages 1-4
    const char* possessedPrefix;  // stage 5 on
    unsigned frameCount;
    int zOrder;
    float shadowScale;
    float shadowOffsetDivisor;
};

// Indexed by kind (1..3). The shooter's prefixes here are its moving ones.
constexpr KindLook kLooks[] = {
    {0, "", "", 10, 8, 0.25f, 2.5f},
    {1, "FlockSmall_Kind", "FlockSmall_Possessed", 10, 8, 0.25f, 2.5f},
    {7, "FlockHealthy_Kind", "FlockHealthy_Possessed", 10, 9, 0.5f, 2.5f},
    {13, "FlockShooter_Moving_Kind", "FlockShooter_Moving_Possessed", 20, 10, 0.7f, 2.0f},
};

// Entry 0 of the table is never chosen: a kind outside 1 to 3 gets the small look. Only the look
// falls back, since kind_ keeps the number passed in.
const KindLook& lookOf(unsigned kind) {
    return kLooks[(kind >= Flock::FlockSmall && kind <= Flock::FlockShooter) ? kind : Flock::FlockSmall];
}

}  // namespace

Flock::Flock(eng::Node* gameLayer, unsigned perlinOffset, unsigned level, unsigned kind, unsigned stage) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    kind_ = kind;

    const KindLook& look = lookOf(kind);
    const bool possessed = stage >= 5;
    movingPrefix_ = possessed ? look.possessedPrefix : look.kindPrefix;
    firePrefix_ = possessed ? "FlockShooter_Fire_Possessed" : "FlockShooter_Fire";
    framePrefix_ = movingPrefix_;

    hitPoints_ = look.hitPoints;
    frameCount_ = look.frameCount;
    zOrder_ = static_cast<unsigned>(look.zOrder);
    shadowOffsetDivisor_ = look.shadowOffsetDivisor;

    // Just above the top edge.
    sprite_ = eng::Sprite::createWithSpriteFrameName(std::string(framePrefix_).append("1.png"));
    const float h = sprite_->getBoundingBox().size.height;
    sprite_->setPosition(0.5f * W + visibleOrigin_.x, H + h + visibleOrigin_.y);
    gameLayer->addChild(sprite_, look.zOrder);

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    shadow_->setScale(look.shadowScale);
    gameLayer->addChild(shadow_, 2);
    setShadowPos();

    // Level 1 gives 0.2 and level 20 gives 0.5; beyond that the speed is proportional to the level
    // and has no cap, so level 30 gives 0.66.
    if (level <= 20)
        baseSpeed_ = scaleValue(static_cast<float>(level), 1.f, 20.f, 0.2f, 0.5f, true);
    else
        baseSpeed_ = static_cast<float>(level) * 0.022f;
    speed_ = baseSpeed_;

    basePoint_ = sprite_->getPosition();
    noiseOffsetX_ = perlinOffset;
    noiseOffsetY_ = perlinOffset + 10;

    // The cast cuts to whole seconds, so the 2.5 of level 1 becomes 2.
    if (level <= 20)
        baseShootInterval_ =
            static_cast<unsigned>(scaleValue(static_cast<float>(level), 1.f, 20.f, 2.5f, 1.0f, true));
    else
        baseShootInterval_ = 1;
    shootInterval_ = baseShootInterval_;

    xAmplitude_ = 0.5f + 0.3f * eng::randomReal(0.f, 1.f);
    freezeDuration_ = 0.1f + 0.2f * eng::randomReal(0.f, 1.f);

    // Has to be taken before updateCollisionRect(), which uses it as the fixed width of a shooter.
    creationWidth_ = sprite_->getBoundingBox().size.width;
    applyShader();
    if (kind_ == FlockSmall) setShaderHue(0.5f);
    updateCollisionRect();
}

void Flock::applyShader() {
    shaderState_ = ShaderEffect::apply(sprite_, "Shaders/hueAndWhite.fsh");
    shaderProgram_ = shaderState_ ? shaderState_->getProgram() : nullptr;
}

void Flock::setShaderHue(float hue) {
    ShaderEffect::setFloat(shaderState_, "hue", hue);
}

void Flock::update() {
    if (!frozen_) {
        noiseMove();
        if (kind_ == FlockShooter)
            shooterAnimation();
        else
            plainAnimation();
        if (whiteOn_) changeBackFromWhite();
    } else {
        freezeTimer();
    }
    updateCollisionRect();
}

// The position is rebuilt on each call as base point plus noise, so the noise never accumulates in
// the base. The two offsets lie 10 apart to keep x and y from moving in step, and flocks built
// with different perlinOffset values read different stretches of the noise.
void Flock::noiseMove() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float s = speed_;
    eng::Vec2& b = basePoint_;

    // Sink into view until the base reaches 70 % of the height.
    if (b.y > 0.7f * H) b.y -= 5.f * s;

    // Flocks start at the centre, so this only acts when the visible origin
    // shifts the start outside the middle band.
    walkBackToTheMiddle(b, 5.f * s, W, cameFromLeft_, cameFromRight_);

    const float x = W * xAmplitude_ * perlinNoise(static_cast<float>(noiseOffsetX_) + noiseTime_) + b.x;
    const float y = H * 0.4f * perlinNoise(static_cast<float>(noiseOffsetY_) + noiseTime_) + b.y;
    noiseTime_ += s * kFrameStep;
    sprite_->setPosition(x, y);
    setShadowPos();
}

void Flock::setShadowPos() {
    const eng::Vec2 p = sprite_->getPosition();
    const float h = sprite_->getBoundingBox().size.height;
    shadow_->setPosition(p.x, p.y - h / shadowOffsetDivisor_);
}

// frameIndex_ is the next frame to show and stands one past the end once the last is shown, so the
// callers must wrap it before the next step or a frame that is not in the set is requested. At 12
// frames a second a frame lasts about 0.083 s, and 0.25 s with the slow-motion scale of 3.
void Flock::advanceFrame() {
    if (frameTimer_.repeatPast((1.f / static_cast<float>(framesPerSecond_)) * timeScale_)) {
        sprite_->setSpriteFrame(std::string(framePrefix_).append(std::to_string(frameIndex_)).append(".png"));
        ++frameIndex_;
    }
}

void Flock::plainAnimation() {
    advanceFrame();
    if (frameIndex_ > frameCount_) frameIndex_ = 1;
}

// Moving frames loop until shootInterval_ has passed, then the 20 fire frames play once, in about
// 1.7 s at normal speed. The timer is reset when that run ends, so the next interval counts from
// there and not from the shot.
void Flock::shooterAnimation() {
    shootTimer_.step();
    advanceFrame();
    if (shooterState_ == ShooterMoving && frameIndex_ > frameCount_) frameIndex_ = 1;
    if (shootTimer_.elapsed() > static_cast<float>(shootInterval_) && shooterState_ == ShooterMoving) {
        framePrefix_ = firePrefix_;
        shooterState_ = ShooterFiring;
        frameIndex_ = 1;
    }
    if (shooterState_ == ShooterFiring && frameIndex_ > frameCount_) {
        framePrefix_ = movingPrefix_;
        shooterState_ = ShooterMoving;
        frameIndex_ = 1;
        shootTimer_.reset();
        hasFired_ = false;
    }
    // One request per fire animation, late in it.
    if (shooterState_ == ShooterFiring && frameIndex_ >= 18 && !hasFired_) {
        shoot_ = true;
        hasFired_ = true;
    }
}

// A blast leaves the hit points alone and freezes the flock, which then dies by timer. Other hits
// kill a small flock at once, a healthy one at the seventh and a shooter at the thirteenth.
void Flock::isHit(HitSource source) {
    whatHitMe_ = source;
    if (kind_ == FlockHealthy || kind_ == FlockShooter) {
        if (source == HitByBlast) {
            freezeByBomb();
            return;
        }
        --hitPoints_;
        if (hitPoints_ < 1) destroy_ = true;
        hitBounce();
        changeToWhite();
        // Nearly stops while white.
        speed_ = 0.1f;
    } else if (kind_ == FlockSmall) {
        if (source == HitByBlast)
            freezeByBomb();
        else
            destroy_ = true;
    }
}

void Flock::hitBounce() {
    HitReaction::hitBounce(sprite_);
}

void Flock::changeToWhite() {
    HitReaction::changeToWhite(whiteOn_, shaderState_);
}

void Flock::changeBackFromWhite() {
    if (whiteTimer_.repeatPast(0.1f)) {
        whiteOn_ = false;
        ShaderEffect::setInt(shaderState_, "isWhite", 0);
        speed_ = inSlowMotion_ ? 0.05f : baseSpeed_;
    }
}

// There is no way back from freezing: update() stops calling changeBackFromWhite(), so the flock
// hangs still and white until freezeTimer() sets destroy_ after its random 0.1 to 0.3 s. A second
// blast changes nothing.
void Flock::freezeByBomb() {
    if (frozen_) return;
    frozen_ = true;
    changeToWhite();
}

void Flock::freezeTimer() {
    if (freezeTimer_.stepPast(freezeDuration_)) destroy_ = true;
}

// The bounding box follows the bounce, so a flock squashed to half its height is also a lower
// target for that moment.
void Flock::updateCollisionRect() {
    const eng::Vec2 p = sprite_->getPosition();
    const eng::Size size = sprite_->getBoundingBox().size;
    // The shooter keeps its creation width so the wider fire frames do not
    // widen its target.
    if (kind_ == FlockShooter)
        collisionRect_ =
            eng::Rect(p.x - 0.5f * creationWidth_, p.y - 0.5f * size.height, creationWidth_, size.height);
    else
        collisionRect_ =
            eng::Rect(p.x - 0.5f * size.width, p.y - 0.5f * size.height, size.width, size.height);
}

void Flock::startSlowMotion() {
    inSlowMotion_ = true;
    speed_ = 0.05f;
    shootInterval_ = 5;
    timeScale_ = 3.f;
}

void Flock::resumeAfterSlowMotion() {
    inSlowMotion_ = false;
    speed_ = baseSpeed_;
    shootInterval_ = baseShootInterval_;
    timeScale_ = 1.f;
}

void Flock::pause() {
    sprite_->pause();
    shadow_->pause();
}

void Flock::resume() {
    sprite_->resume();
    shadow_->resume();
}

void Flock::removeFromLayer() {
    if (sprite_) sprite_->removeFromParentAndCleanup(true);
    if (shadow_) shadow_->removeFromParentAndCleanup(true);
    sprite_ = nullptr;
    shadow_ = nullptr;
}
