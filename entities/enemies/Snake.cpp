/*
 * Runs the snake through three phases: parts are created one by one above the screen, then the
 * chain wanders and charges, and once the twelfth part dies update does nothing more and the
 * caller steps deadSpawning instead. In the middle phase noise moves the head, part 11 chases the
 * head, and each lower index chases the one above it, so part 0 is the tail. Shots and death
 * bursts leave only as flags in parts_, for the caller to read and clear. Bullet kills and bomb
 * freezes both end in hideThisPart, where kills are counted.
 */
#include "entities/enemies/Snake.h"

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

Snake::Snake(eng::Node* layer, unsigned level, unsigned /*stage*/) {
    // The invisible head leads the chain.
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    head_ = eng::Sprite::createWithSpriteFrameName("Snake.png");
    const float headHeight = head_->getBoundingBox().size.height;
    startPoint_ = {0.5f * W + visibleOrigin_.x, H + headHeight + visibleOrigin_.y};
    head_->setPosition(startPoint_);
    head_->setVisible(false);
    head_->setColor({255, 0, 0});
    layer->addChild(head_, 12);

    // Wandering speed grows with the level, and falls back a little at 20.
    basePoint_ = head_->getPosition();
    const float l = static_cast<float>(level);
    // From level 20 on the speed is a plain product: 20 gives 0.44, and 23 gives 0.506.
    baseSpeed_ = level < 20 ? scaleValue(l, 4, 20, 0.2f, 0.5f, true) : l * 0.022f;
    speed_ = baseSpeed_;

    noiseOffsetX_ = static_cast<float>(eng::randomInt(1, 10000));
    // Both axes read the same noise function, so the gap of 10 keeps x and y from moving in step.
    noiseOffsetY_ = noiseOffsetX_ + 10.f;

    baseShootInterval_ = shootInterval_ = scaleValue(l, 1, 20, 3, 1.8f, true);
}

void Snake::update(eng::Node* layer, unsigned stage) {
    // Nothing moves or shoots until all parts exist, because follow uses each part's sprite
    // without a check.
    if (!everyoneHasSpawned_) {
        spawnStep(layer, stage);
        return;
    }
    if (allPartsKilled_) return;
    headMove();
    shootTiming();
    follow(kParts - 1, head_->getPosition());
    // Front to back, so each part chases the place its leader has just taken in this frame. The
    // index is signed because an unsigned one could not drop below zero and the loop would not
    // end.
    for (int i = static_cast<int>(kParts) - 2; i >= 0; --i) {
        follow(static_cast<unsigned>(i), parts_[static_cast<unsigned>(i) + 1].sprite->getPosition());
    }
    // Dead parts are not skipped: they still finish their build-up and raise shoot, which keeps a
    // volley at 12. Since this runs before chargeStep, a part marked in this frame begins its
    // build-up in the next.
    for (unsigned i = 0; i < kParts; ++i) {
        if (parts_[i].charging) buildUpStep(i);
    }
    if (chargeRunning_) chargeStep();
    for (unsigned i = 0; i < kParts; ++i) {
        Part& part = parts_[i];
        if (part.dead) continue;
        // A frozen part does not reach the branch that turns the white off, so it stays white for
        // its 0.1 to 0.3 s and then dies.
        if (part.frozen) {
            if (part.freezeTimer.stepPast(part.freezeDuration)) hideThisPart(i);
        } else if (part.whiteOn) {
            changeBackFromWhite(i);
        }
    }
}

void Snake::spawnStep(eng::Node* layer, unsigned stage) {
    if (spawnTimer_.repeatPast(0.05f)) {
        ++spawnIndex_;
    }
    // The index can stand still between timer ticks, so created keeps a part from being built
    // twice. It starts at 0, so part 0 appears in the very first call.
    if (spawnIndex_ < static_cast<int>(kParts) && !parts_[static_cast<unsigned>(spawnIndex_)].created) {
        createPart(layer, stage, static_cast<unsigned>(spawnIndex_));
    }
    // Index 11 is the last part, and it has been created just above in this same call.
    if (spawnIndex_ > 10) everyoneHasSpawned_ = true;
}

void Snake::createPart(eng::Node* layer, unsigned stage, unsigned i) {
    Part& part = parts_[i];
    const float a = 0.45f * visibleSize_.width;
    part.sprite = eng::Sprite::createWithSpriteFrameName("Snake.png");
    if (stage > 4) part.sprite->setSpriteFrame("SnakePossessed.png");
    // The random factor runs from -1 to 1: a draw of 0.25 gives -0.5, which is 0.225 of the screen
    // width left of the start point.
    part.sprite->setPosition(startPoint_.x + a * (2 * eng::randomReal(0.f, 1.f) - 1), startPoint_.y);
    layer->addChild(part.sprite, 11);

    part.shadow = eng::Sprite::createWithSpriteFrameName("Shadow.png");
    part.shadow->setOpacity(100);
    part.shadow->setScale(0.4f);
    layer->addChild(part.shadow, 2);
    const eng::Size size = part.sprite->getContentSize();
    const eng::Vec2 centre{0.5f * size.width, 0.5f * size.height};

    part.buildUp = eng::Sprite::createWithSpriteFrameName(buildUpPrefix_ + "1.png");
    part.buildUp->setPosition(centre);
    part.sprite->addChild(part.buildUp);
    part.hitParticles = eng::ParticleSystem::create("Particles/SnakeHit.plist");
    part.hitParticles->setPosition(centre);
    // Keeps the emitter quiet until hideThisPart restarts it.
    part.hitParticles->stopSystem();
    part.sprite->addChild(part.hitParticles);

    part.deathBurstDone = part.spawnStuff = part.charging = part.dead = part.shoot = false;
    part.whiteOn = part.frozen = false;
    part.chargeFrameTimer.reset();
    part.chargeFrameIndex = 1;
    // follow adds its steps to this copy and writes it back to the sprite, so it must begin at the
    // sprite's random start.
    part.position = part.sprite->getPosition();
    part.hitPoints = 3;
    part.whiteTimer.reset();
    part.freezeTimer.reset();
    part.freezeDuration = 0.1f + 0.2f * eng::randomReal(0.f, 1.f);
    part.hasSpawnedDiamond = false;

    part.shaderState = ShaderEffect::apply(part.sprite, "Shaders/whiteTexture.fsh");
    part.created = true;

    part.shadow->setPosition(part.position.x, part.position.y - part.sprite->getBoundingBox().size.height);
}

void Snake::headMove() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float s = speed_;
    eng::Vec2& b = basePoint_;
    // The base sinks by 5 times the speed per frame, 2.5 points at speed 0.5, until it reaches 0.6
    // of the height. The noise then swings the head around it.
    if (b.y > 0.6f * H) b.y -= 5.f * s;
    walkBackToTheMiddle(b, 5.f * s, W, cameFromLeft_, cameFromRight_);
    head_->setPosition(0.8f * W * perlinNoise(noiseTime_ + noiseOffsetX_) + b.x,
                       0.3f * H * perlinNoise(noiseTime_ + noiseOffsetY_) + b.y);
    // Scaled by the speed, so slow motion slows the swing together with the drift.
    noiseTime_ += s * kFrameStep;
}

void Snake::shootTiming() {
    if (allPartsKilled_) return;
    if (shootTimer_.repeatPast(shootInterval_)) {
        FMODAudioEngine::playEvent("event:/Misc/SnakeCharge");
        chargeRunning_ = true;
    }
}

void Snake::follow(unsigned i, eng::Vec2 target) {
    Part& part = parts_[i];
    const eng::Vec2 current = part.sprite->getPosition();
    // Closes a fixed share of the gap: factor 5 at a 1/60 s step takes about 8 %, so a gap of 60
    // points shrinks by 5. A lower factor lets the chain lag further behind.
    part.position.x += followFactor_ * (target.x - current.x) * kFrameStep;
    part.position.y += followFactor_ * (target.y - current.y) * kFrameStep;
    part.sprite->setPosition(part.position);
    part.shadow->setPosition(part.position.x, part.position.y - part.sprite->getBoundingBox().size.height);
}

void Snake::chargeStep() {
    if (chargeStepTimer_.repeatPast(0.025f)) {
        parts_[nextPartToCharge_].charging = true;
        ++nextPartToCharge_;
    }
    // All 12 parts are marked, roughly 0.3 s after the first tick was due. Rewinding to the tail
    // readies the next charge.
    if (nextPartToCharge_ > kParts - 1) {
        nextPartToCharge_ = 0;
        chargeRunning_ = false;
    }
}

void Snake::buildUpStep(unsigned i) {
    Part& part = parts_[i];
    // At 12 frames a second the 21 frames take about 1.75 s.
    if (part.chargeFrameTimer.repeatPast((1.0f / static_cast<float>(buildUpRate_)) * buildUpTimeScale_)) {
        part.buildUp->setSpriteFrame(buildUpPrefix_ + std::to_string(part.chargeFrameIndex) + ".png");
        ++part.chargeFrameIndex;
    }
    // True once the index has stepped past the last frame, to 22. The rewind lets the next charge
    // start again from the first frame.
    if (part.chargeFrameIndex > buildUpFrameCount_) {
        part.shoot = true;
        part.chargeFrameIndex = 1;
        part.buildUp->setSpriteFrame(buildUpPrefix_ + "1.png");
        part.charging = false;
        // Part 11 is charged last, so the trigger sounds once per volley and not 12 times.
        if (i == kParts - 1)
            FMODAudioEngine::playEvent("event:/Misc/ProjectileFastTrigger", part.sprite->getPositionX());
    }
}

void Snake::isHit(unsigned i, HitSource source) {
    Part& part = parts_[i];
    // Keeps a dead part from being counted in killedCount_ a second time.
    if (part.dead) return;
    if (source == HitByBullet) {
        --part.hitPoints;
        if (part.hitPoints < 1) hideThisPart(i);
        changeToWhite(i);
        hitBounce(i);
    } else {
        freezeByBomb(i);
    }
}

void Snake::hitBounce(unsigned i) {
    parts_[i].sprite->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.05f, 2.0f), eng::ScaleTo::create(0.05f, 0.4f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(0.5f, 1.0f), 0.3f)));
}

void Snake::changeToWhite(unsigned i) {
    parts_[i].whiteOn = true;
    ShaderEffect::setInt(parts_[i].shaderState, "isWhite", 1);
}

void Snake::changeBackFromWhite(unsigned i) {
    Part& part = parts_[i];
    // The timer is not restarted by a new hit, so a hit 0.06 s into a flash does not make it last
    // longer than the 0.1 s.
    if (part.whiteTimer.repeatReached(0.1f)) {
        part.whiteOn = false;
        ShaderEffect::setInt(part.shaderState, "isWhite", 0);
    }
}

void Snake::freezeByBomb(unsigned i) {
    Part& part = parts_[i];
    if (part.frozen) return;
    part.frozen = true;
    changeToWhite(i);
}

void Snake::hideThisPart(unsigned i) {
    Part& part = parts_[i];
    // The pitch value is sent before it drops, so the first kill plays with 12 and the twelfth
    // with 1.
    FMODAudioEngine::playEventWithParam("event:/Explosions/SnakeMiniExplode", "pitch",
                                        static_cast<float>(pitchParameter_), part.sprite->getPositionX());
    if (pitchParameter_ > 1) --pitchParameter_;
    part.dead = true;
    ++killedCount_;
    // From here on update returns early, so an overlay still visible would stay stuck on its
    // current frame.
    if (killedCount_ > 11) {
        for (auto& p : parts_) {
            if (p.buildUp) p.buildUp->setVisible(false);
        }
        allPartsKilled_ = true;
    }
    // A killed part keeps its place in the chain but reads as gone.
    ShaderEffect::setInt(part.shaderState, "isTransparent", 1);
    part.hitParticles->resetSystem();
}

void Snake::deadSpawning() {
    deathTimer_.step();
    for (unsigned i = 0; i < kParts; ++i) {
        Part& part = parts_[i];
        // Part 0 bursts as soon as time has passed and part 11 after 0.55 s, just before the end
        // at 0.6 s. deathBurstDone keeps the flag from rising again once the caller has cleared
        // it.
        if (!part.deathBurstDone && deathTimer_.elapsed() > static_cast<float>(i) * 0.05f) {
            part.spawnStuff = true;
            part.deathBurstDone = true;
        }
    }
    if (deathTimer_.elapsed() > 0.6f) destroy_ = true;
}

void Snake::startSlowMotion() {
    speed_ = 0.05f;
    followFactor_ = 1.f;
    shootInterval_ = 5.f;
}

void Snake::resumeAfterSlowMotion() {
    speed_ = baseSpeed_;
    followFactor_ = 5.f;
    shootInterval_ = baseShootInterval_;
    // Time gathered against the 5 s interval could already exceed the normal one, say 4 s against
    // 3 s, and would set off a charge at once.
    shootTimer_.reset();
}

template <class F>
void Snake::forEachOwnedNode(F f) {
    if (head_) f(static_cast<eng::Node*>(head_));
    for (auto& part : parts_) {
        // Before creation the node pointers are null. The build-up overlay is left out because no
        // action runs on it here; buildUpStep alone changes its frames.
        if (!part.created) continue;
        f(static_cast<eng::Node*>(part.sprite));
        f(static_cast<eng::Node*>(part.shadow));
        f(static_cast<eng::Node*>(part.hitParticles));
    }
}

void Snake::pause() {
    forEachOwnedNode([](eng::Node* node) { node->pause(); });
}

void Snake::resume() {
    forEachOwnedNode([](eng::Node* node) { node->resume(); });
}

void Snake::removeNodes() {
    if (head_) head_->removeFromParentAndCleanup(true);
    head_ = nullptr;
    for (auto& part : parts_) {
        if (!part.created) continue;
        // The overlay and the hit emitter are children of the part.
        part.sprite->removeFromParentAndCleanup(true);
        part.shadow->removeFromParentAndCleanup(true);
        // Clears the pointers and created, so a second call finds nothing to remove. A snake with
        // living parts must not be updated after this, since headMove uses head_ without a check.
        part = Part{};
    }
}
