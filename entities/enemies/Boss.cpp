/*
 * Drives a boss whose shell has to be cracked by blasts before its core can be hurt. Hits enter
 * through isHit(), which marks a crack, costs hit points or starts the death; update() moves the
 * body and steps the timers or, once dead_ is set, runs the death sequence instead. Shots, bombs,
 * boxes and explosions are not created here: the timers raise flags such as shoot_ and
 * spawnBarrelBomb_. After removeNodes() the node pointers are null, so update() must not run
 * again.
 */
#include "entities/enemies/Boss.h"

#include "audio/FMODAudioEngine.h"
#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "common/HitSource.h"
#include "common/ShaderEffect.h"
#include "common/WalkBack.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "entities/enemies/HitReaction.h"

namespace {

eng::Sprite* makeBody(eng::Node* layer) {
    auto* director = eng::Director::getInstance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    auto* body = eng::Sprite::createWithSpriteFrameName("Boss_Closed.png");
    const float h = body->getBoundingBox().size.height;
    body->setPosition(0.5f * size.width + origin.x, size.height + h + origin.y);
    layer->addChild(body, 7);
    return body;
}

}  // namespace

Boss::Boss(eng::Node* layer)
    // The body exists before the bar, which is laid out from its size.
    : body_(makeBody(layer)),
      healthBar_(layer, 200, body_->getPosition(), body_->getBoundingBox().size, Bar::BarBoss) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();

    // The core, drawn above the body.
    core_ = eng::Sprite::createWithSpriteFrameName("Boss_CenterGuy.png");
    core_->setVisible(false);
    layer->addChild(core_, 7);

    // Death beams behind the core and a white core over it.
    const eng::Size coreSize = core_->getContentSize();
    deathBeams_ = eng::Sprite::createWithSpriteFrameName("Boss_DeadBeams.png");
    deathBeams_->setPosition(0.5f * coreSize.width, 0.9f * coreSize.height);
    deathBeams_->setScale(0);
    core_->addChild(deathBeams_, -1);
    whiteCore_ = eng::Sprite::createWithSpriteFrameName("Boss_CenterGuy_White.png");
    whiteCore_->setPosition(0.5f * coreSize.width, 0.5f * coreSize.height);
    whiteCore_->setOpacity(0);
    core_->addChild(whiteCore_);

    shadow_ = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    shadow_->setOpacity(100);
    layer->addChild(shadow_, 2);

    // Blobs behind the body; the crack burst waits for a crack.
    const eng::Size bodySize = body_->getContentSize();
    blobs_ = eng::ParticleSystem::create("Particles/BossBlobs.plist");
    blobs_->setPosition(0.5f * bodySize.width, 0.5f * bodySize.height);
    body_->addChild(blobs_, -1);
    crackParticles_ = eng::ParticleSystem::create("Particles/BossBombed.plist");
    crackParticles_->setPosition(0.5f * bodySize.width, 0.5f * bodySize.height);
    crackParticles_->stopSystem();
    body_->addChild(crackParticles_);

    basePoint_ = body_->getPosition();
    noiseOffsetX_ = static_cast<unsigned>(eng::randomInt(1, 10000));
    // Both axes read the same noise function, 10 apart; with equal offsets they would rise and
    // fall together and the boss would swing along a diagonal.
    noiseOffsetY_ = noiseOffsetX_ + 10;
    applyShader();
    placeFollowers();
}

void Boss::applyShader() {
    shaderState_ = ShaderEffect::apply(core_, "Shaders/hueAndWhite.fsh");
}

void Boss::update() {
    // Stands outside the dead check so that the white from the killing hit still wears off.
    if (whiteOn_) changeBackFromWhite();
    if (!dead_) {
        move();
        if (modus_ == BossClosed) barrelBombTimer();
        if (shootingOn_) shotTimer();
        shootingCycle();
        gumBoxTimer();
        if (blastCooldown_) blastCooldownTimer();
        if (modus_ == BossOpen) openTimerStep();
        if (crackPending_) crackTimerStep();
    } else {
        deathSequence();
    }
}

// At speed 0.1 the base sinks by 0.5 per call until it reaches 70 % of the height, with the noise
// already added on the way down. Core and shadow are siblings of the body, not its children, so
// placeFollowers() has to run after the body is placed.
void Boss::move() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float s = speed_;
    eng::Vec2& b = basePoint_;
    if (b.y > 0.7f * H) b.y -= 5.f * s;
    walkBackToTheMiddle(b, 5.f * s, W, cameFromLeft_, cameFromRight_);
    noiseTime_ += s * kFrameStep;
    body_->setPosition(0.6f * W * perlinNoise(noiseTime_ + static_cast<float>(noiseOffsetX_)) + b.x,
                       0.3f * H * perlinNoise(static_cast<float>(noiseOffsetY_) + noiseTime_) + b.y);
    placeFollowers();
}

void Boss::placeFollowers() {
    const eng::Vec2 p = body_->getPosition();
    const float h = body_->getBoundingBox().size.height;
    core_->setPosition(p.x, p.y - 0.125f * h);
    shadow_->setPosition(p.x, p.y - 0.5f * h);
}

void Boss::barrelBombTimer() {
    if (barrelBombTimer_.repeatPast(3.f)) spawnBarrelBomb_ = true;
}

void Boss::shotTimer() {
    if (shootTimer_.repeatPast(shootInterval_)) shoot_ = true;
}

// Firing is on from 1 s to 1.7 s of the cycle, then the timer restarts. update() calls shotTimer()
// before this, so a window that opens here takes effect on the next update.
void Boss::shootingCycle() {
    if (shootingCycleTimer_.stepPast(1.f)) shootingOn_ = true;
    if (shootingCycleTimer_.elapsed() > 1.7f) {
        shootingOn_ = false;
        shootingCycleTimer_.reset();
    }
}

void Boss::gumBoxTimer() {
    if (gumBoxTimer_.repeatPast(10.f)) spawnGumBox_ = true;
}

void Boss::blastCooldownTimer() {
    if (blastCooldownTimer_.repeatPast(2.f)) blastCooldown_ = false;
}

// Closing leaves hitPoints_ alone, so damage to the core carries over to the next opening.
// shellLayers_ was already put back to 2 when the shell opened.
void Boss::openTimerStep() {
    if (!openTimer_.repeatReached(10.f)) return;
    modus_ = BossClosed;
    core_->setVisible(false);
    body_->setSpriteFrame("Boss_Closed.png");
}

// Turns a blast into shell damage 0.3 s after it landed. The cooldown is checked at that moment,
// not at the hit: a blast 1.8 s after a layer broke is judged at 2.1 s, past the 2 s cooldown, and
// counts. A crack that comes due within the cooldown is dropped.
void Boss::crackTimerStep() {
    if (!crackTimer_.stepPast(0.3f)) return;
    if (!blastCooldown_) {
        --shellLayers_;
        blastCooldown_ = true;
        crackParticles_->resetSystem();
    }
    if (shellLayers_ == 1) {
        body_->setSpriteFrame("Boss_Cracked.png");
    } else if (shellLayers_ == 0) {
        body_->setSpriteFrame("Boss_Open.png");
        modus_ = BossOpen;
        core_->setVisible(true);
        shellLayers_ = 2;
        blastCooldown_ = true;
    }
    crackPending_ = false;
    crackTimer_.reset();
}

// A closed shell loses no hit points; a blast marks a crack, and further blasts are ignored while
// one is pending. With the core open a blast costs 30 points, at most once per cooldown, and any
// other hit costs 1.
void Boss::isHit(HitSource source) {
    if (dead_) return;
    if (modus_ == BossClosed) {
        if (source == HitByBlast && !crackPending_) crackPending_ = true;
    } else if (source == HitByBlast) {
        if (!blastCooldown_) {
            hitPoints_ -= 30;
            blastCooldown_ = true;
            changeToWhite();
            hitBounce();
            spawnHitParticles_ = true;
        }
    } else {
        hitPoints_ -= 1;
        changeToWhite();
        hitBounce();
        spawnHitParticles_ = true;
    }
    healthBar_.refresh(body_->getPosition(), hitPoints_, body_->getBoundingBox().size);
    speed_ = 0.1f;
    // A blast can take the points from 20 to -10, hence a test for below 1 and not for zero. Once
    // dead_ is set isHit() returns early, so die() is not entered twice from here.
    if (hitPoints_ < 1) die();
}

void Boss::die() {
    FMODAudioEngine::stopBackgroundMusic();
    FMODAudioEngine::playEvent("event:/Explosions/BossExplode", core_->getPositionX());
    dead_ = true;
    whiteCore_->setOpacity(255);
    deathBeams_->runAction(eng::ScaleTo::create(7.0f, 1.0f));
    body_->runAction(eng::FadeOut::create(3.0f));
    blobs_->stopSystem();
    deathExplosionsRunning_ = true;
}

void Boss::hitBounce() {
    if (modus_ != BossOpen) return;
    HitReaction::hitBounce(core_);
}

void Boss::changeToWhite() {
    HitReaction::changeToWhite(whiteOn_, shaderState_);
}

void Boss::changeBackFromWhite() {
    if (whiteTimer_.repeatPast(0.1f)) {
        whiteOn_ = false;
        ShaderEffect::setInt(shaderState_, "isWhite", 0);
        speed_ = inSlowMotion_ ? 0.05f : 0.1f;
    }
}

void Boss::deathSequence() {
    if (deathExplosionsRunning_ && deathExplosionTimer_.repeatPast(0.2f)) spawnDeadExplosion_ = true;
    // stepPast() stands first because it advances the timer: with the flag tested first, the timer
    // would stop at 10 s and the 13 s mark below would not be reached.
    if (deathTimer_.stepPast(10.f) && deathExplosionsRunning_) {
        deathExplosionsRunning_ = false;
        body_->setVisible(false);
        core_->setVisible(false);
        shadow_->setVisible(false);
    }
    if (deathTimer_.elapsed() > 13.f) destroy_ = true;
}

void Boss::startSlowMotion() {
    inSlowMotion_ = true;
    speed_ = 0.05f;
    shootInterval_ = 5.f;
}

void Boss::resumeAfterSlowMotion() {
    inSlowMotion_ = false;
    speed_ = 0.1f;
    shootInterval_ = 0.05f;
}

void Boss::pause() {
    for (eng::Node* node : std::array<eng::Node*, 4>{body_, core_, shadow_, blobs_}) {
        if (node) node->pause();
    }
}

void Boss::resume() {
    for (eng::Node* node : std::array<eng::Node*, 4>{body_, core_, shadow_, blobs_}) {
        if (node) node->resume();
    }
}

// Beams, white core and both particle systems hang under the core or the body and leave with them,
// so their pointers are cleared too and cannot dangle. The null checks in pause() and resume()
// then skip the cleared nodes.
void Boss::removeNodes() {
    for (eng::Node* node :
         std::array<eng::Node*, 5>{body_, core_, shadow_, healthBar_.getBack(), healthBar_.getFill()}) {
        if (node) node->removeFromParentAndCleanup(true);
    }
    body_ = core_ = shadow_ = nullptr;
    deathBeams_ = whiteCore_ = nullptr;
    blobs_ = crackParticles_ = nullptr;
}
