/*
 * Steps the bomb through held, rising and burst. While held, the bubble sticks to the hero and the
 * aim glides after him; the launch then hides the aim and leaves it in place as the height the
 * bubble must pass. The burst state lasts until the next update, which sets destroy_, so other
 * code has a chance to see it first.
 */
#include "entities/player/GumBomb.h"

#include "common/FrameStep.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

GumBomb::GumBomb(eng::Node* layer, eng::Vec2 heroPosition) {
    visibleSize_ = eng::Director::getInstance()->getVisibleSize();
    aimOffset_ = 0.4f * visibleSize_.height;

    bubble_ = eng::Sprite::createWithSpriteFrameName("Bubble.png");
    // Anchored at the bottom centre, so the bubble swells upward from the hero's head and does not
    // cover him.
    bubble_->setAnchorPoint({0.5f, 0});
    bubble_->setScale(0.1f);
    layer->addChild(bubble_, 22);

    aimPosition_ = {heroPosition.x, heroPosition.y + aimOffset_};
    aim_ = eng::Sprite::createWithSpriteFrameName("CrossAim.png");
    aim_->setPosition(aimPosition_);
    layer->addChild(aim_, 22);

    launchPuff_ = eng::ParticleSystem::create("Particles/ShootPoff.plist");
    launchPuff_->setAutoRemoveOnFinish(true);
    // Keeps the puff quiet until the launch restarts it.
    launchPuff_->stopSystem();
    layer->addChild(launchPuff_.get(), 22);

    // The first 0.75 s of swelling match the hold time in autoShootTimer; the quick pop and the
    // elastic return play while the bubble rises. A change to one time needs the other.
    auto* inflate = eng::Sequence::create(eng::ScaleTo::create(0.75f, 1, 1), eng::ScaleTo::create(0.1f, 2),
                                          eng::ScaleTo::create(0.1f, 0.1f),
                                          eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, 1), 0.3f));
    bubble_->runAction(eng::Spawn::create(eng::FadeTo::create(0.75f, 200), inflate));
}

void GumBomb::update(eng::Vec2 heroPosition, eng::Size heroSize) {
    switch (state_) {
        case GumBombHeld:
            followHero(heroPosition, heroSize);
            autoShootTimer();
            // Still runs in the frame of the launch, so the aim takes one last step before it
            // stays put.
            moveAim(heroPosition);
            break;
        case GumBombRising:
            rise();
            break;
        case GumBombBurst:
            destroy_ = true;
            break;
        default:
            break;
    }
}

void GumBomb::followHero(eng::Vec2 heroPosition, eng::Size heroSize) {
    const eng::Vec2 top{heroPosition.x, heroPosition.y + 0.5f * heroSize.height};
    bubble_->setPosition(top);
    launchPuff_->setPosition(top);
}

void GumBomb::autoShootTimer() {
    if (autoShootTimer_.stepPast(0.75f)) {
        aim_->setVisible(false);
        launchPuff_->resetSystem();
        state_ = GumBombRising;
    }
}

void GumBomb::moveAim(eng::Vec2 heroPosition) {
    const float H = visibleSize_.height;
    const float a = aim_->getBoundingBox().size.height;
    // With a height of 1000 and an aim 60 high, the aim's centre stops at 930.
    const float top = H - 0.04f * H - 0.5f * a;
    const float dx = (heroPosition.x - aim_->getPositionX()) * 10 * kFrameStep;
    if (aim_->getPositionY() > top) aimAtTop_ = true;
    // Lets go only when the hero's own target, 400 above him in that example, falls below 930
    // again, so the hero must drop under 530.
    if (aimAtTop_ && heroPosition.y < top - aimOffset_) aimAtTop_ = false;
    if (!aimAtTop_) {
        // At a 1/60 s step this closes a sixth of the gap per frame.
        aimPosition_.y += (heroPosition.y - aim_->getPositionY() + aimOffset_) * 10 * kFrameStep;
    } else {
        aimPosition_.y = top;
    }
    aimPosition_.x += dx;
    aim_->setPosition(aimPosition_);
}

void GumBomb::rise() {
    // At 0.9 of the screen height per second, a climb of 0.4 takes about 0.44 s.
    bubble_->setPositionY(bubble_->getPositionY() + 0.9f * visibleSize_.height * kFrameStep);
    if (bubble_->getPositionY() > aim_->getPositionY()) state_ = GumBombBurst;
}

void GumBomb::pause() {
    bubble_->pause();
    aim_->pause();
    launchPuff_->pause();
}

void GumBomb::resume() {
    bubble_->resume();
    aim_->resume();
    launchPuff_->resume();
}

void GumBomb::removeNodes() {
    // The null checks let this be called twice, but update, pause and resume use the nodes
    // unchecked and must not follow it.
    if (bubble_) bubble_->removeFromParentAndCleanup(true);
    if (aim_) aim_->removeFromParentAndCleanup(true);
    bubble_ = aim_ = nullptr;
    // The puff leaves the layer by itself; only our hold on it ends here.
    launchPuff_.reset();
}
