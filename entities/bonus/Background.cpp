/*
 * Draws the stage backdrop with two sprites that cross-fade as the stage changes, and lays the
 * screen effects over or into it. Flashes and the red blink animate uniforms of one shader state
 * shared by both sprites, each on its own carrier node, so restarting one leaves the other and the
 * cross-fade running. The death scene is separate: showDeadLayer() starts it and update() steps it
 * frame by frame.
 */
#include "entities/bonus/Background.h"

#include "common/ShaderEffect.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Clock.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"

namespace {
constexpr const char* kFlash = "flash";
constexpr const char* kRedBlink = "redBlink";
}  // namespace

// Reads visibleSize_ and centre_, so the constructor sets those before calling it.
eng::Sprite* Background::makeScreenSquare(eng::Node* layer, int z) {
    auto* square = eng::Sprite::create("Images/square1px.png");
    square->setTextureRect({0, 0, visibleSize_.width, visibleSize_.height});
    square->setPosition(centre_);
    layer->addChild(square, z);
    return square;
}

Background::Background(eng::Node* layer, unsigned stage) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    centre_ = {static_cast<float>(0.5 * visibleSize_.width + visibleOrigin_.x),
               static_cast<float>(0.5 * visibleSize_.height + visibleOrigin_.y)};

    backdropA_ = eng::Sprite::createWithSpriteFrameName("Background1.png");
    backdropA_->setPosition(centre_);
    backdropA_->setOpaque(true);
    layer->addChild(backdropA_, 1);
    backdropB_ = eng::Sprite::createWithSpriteFrameName("Background2.png");
    backdropB_->setPosition(centre_);
    backdropB_->setOpacity(0);
    backdropB_->setOpaque(true);
    layer->addChild(backdropB_, 1);
    tintState_ = ShaderEffect::apply(backdropA_, "Shaders/backdropTint.fsh");
    // Sharing one state means a single uniform change tints both sprites, even halfway through a
    // cross-fade. If the shader could not be applied, tintState_ is null and the tints are
    // skipped.
    if (tintState_) backdropB_->setProgramState(tintState_);

    flashCarrier_ = eng::Node::create();
    layer->addChild(flashCarrier_, 1);
    redBlinkCarrier_ = eng::Node::create();
    layer->addChild(redBlinkCarrier_, 1);
    deadLayer_ = makeScreenSquare(layer, 26);
    deadLayer_->setColor({255, 0, 0});
    deadLayer_->setVisible(false);

    redBorder_ = eng::Sprite::createWithSpriteFrameName("RedBorder.png");
    redBorder_->setPosition(centre_);
    redBorder_->setVisible(false);
    layer->addChild(redBorder_, 26);

    deathSprite_ = eng::Sprite::createWithSpriteFrameName("Hero_Death1.png");
    deathSprite_->setVisible(false);
    layer->addChild(deathSprite_, 26);

    // Runs last because it starts actions on the sprites made above. Stage 1 matches no branch and
    // keeps the first backdrop.
    changeImage(stage);
}

void Background::changeImage(unsigned stage) {
    if (stage == 2) {
        backdropA_->runAction(eng::FadeOut::create(5.0f));
        backdropB_->runAction(eng::FadeIn::create(5.0f));
    } else if (stage == 3) {
        // The first sprite is reused for the third picture, so the swap is hidden only once stage
        // 2 has faded it out.
        backdropA_->setSpriteFrame("Background3.png");
        backdropB_->runAction(eng::FadeOut::create(5.0f));
        backdropA_->runAction(eng::FadeIn::create(5.0f));
    }
}

// Limits flashes only in reduced motion; otherwise lastMs is left alone. A negative lastMs means
// none has been recorded. After a flash at 1000, one at 1333 is refused and one at 1334 is
// accepted and recorded through the reference, despite the const.
bool Background::mayFlash(int64_t& lastMs) const {
    if (!reduceMotion_) return true;
    // A third of a second and a little more between two, so never a fourth
    // within one second; the one running meanwhile just fades on.
    constexpr int64_t kGapMs = 334;
    const int64_t now = eng::nowMilliseconds();
    if (lastMs >= 0 && now - lastMs < kGapMs) return false;
    lastMs = now;
    return true;
}

void Background::tint(eng::Node* carrier, eng::Action* fade) {
    // Drops the fade still running on this carrier, so two fades do not write the same uniform at
    // once.
    carrier->stopAllActions();
    if (tintState_) carrier->runAction(fade);
}

void Background::flashSmall() {
    // Small and big flashes share one time stamp, so in reduced motion either can hold back the
    // other.
    if (!mayFlash(lastFlashMs_)) return;
    tint(flashCarrier_, eng::Sequence::create(eng::UniformTo::create(0.01f, tintState_, kFlash, strength(10)),
                                              eng::UniformTo::create(0.25f, tintState_, kFlash, 0.f)));
}

void Background::flashBig() {
    if (!mayFlash(lastFlashMs_)) return;
    tint(flashCarrier_,
         eng::Sequence::create(eng::UniformTo::create(0.01f, tintState_, kFlash, strength(100)),
                               eng::UniformTo::create(0.5f, tintState_, kFlash, 0.f)));
}

void Background::blinkRed() {
    if (!mayFlash(lastRedBlinkMs_)) return;
    tint(redBlinkCarrier_,
         eng::Sequence::create(eng::UniformTo::create(0.01f, tintState_, kRedBlink, strength(255)),
                               eng::DelayTime::create(0.5f),
                               eng::UniformTo::create(2.0f, tintState_, kRedBlink, 0.f)));
}

float Background::getFlash() const {
    return tintState_ ? tintState_->getUniformFloat(kFlash) : 0.f;
}

float Background::getRedBlink() const {
    return tintState_ ? tintState_->getUniformFloat(kRedBlink) : 0.f;
}

void Background::showRedBorder() {
    redBorder_->setVisible(true);
}
void Background::hideRedBorder() {
    redBorder_->setVisible(false);
}
bool Background::isRedBorderVisible() const {
    return redBorder_->isVisible();
}

void Background::showDeadLayer(eng::Vec2 heroPosition) {
    deadLayer_->setVisible(true);
    deathSprite_->setVisible(true);
    // Places the sprite a quarter of its height below the hero: 50 lower for a height of 200. The
    // frame index is not rewound here, so the animation plays once per object.
    deathSprite_->setPosition(heroPosition.x,
                              heroPosition.y - 0.25f * deathSprite_->getBoundingBox().size.height);
    deathAnimating_ = true;
}

void Background::update() {
    if (deathAnimating_) heroDeathAnim();
}

// deathFrameIndex_ is the picture to show next. Showing frame 5 makes it 6, which starts the hold;
// the frame timer keeps counting meanwhile, so frame 6 follows on the first update after the hold
// ends.
void Background::heroDeathAnim() {
    deathFrameTimer_.step();
    if (!deathHold_ && deathFrameTimer_.elapsed() > 1.0f / deathFramesPerSecond_) {
        deathSprite_->setSpriteFrame(deathFramePrefix_ + std::to_string(deathFrameIndex_) + ".png");
        ++deathFrameIndex_;
        deathFrameTimer_.reset();
    }
    // The fifth frame is held for half a second, once: the hold timer is
    // never reset.
    if (deathFrameIndex_ > 5 && deathHoldTimer_.elapsed() <= 0.5f) deathHold_ = true;
    if (deathHold_) {
        if (deathHoldTimer_.stepPast(0.5f)) deathHold_ = false;
    }
    // Once frame 8 has been shown the index is 9 and stepping stops, leaving the last picture on
    // screen.
    if (deathFrameIndex_ > deathFrameCount_) deathAnimating_ = false;
}
