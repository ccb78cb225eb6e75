/*
 * Runs a short-lived label through two parallel action chains, one for scale and one for position
 * and colour. A separate timer, read in update, shortens the text and finally raises the destroy
 * flag, which the owner has to poll.
 */
#include "hud/Combo.h"

#include <string>

#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/Label.h"

Combo::Combo(eng::Node* layer, unsigned comboCount, eng::Vec2 position, eng::Vec2 target)
    : comboCount_(comboCount) {
    const eng::Size size = eng::Director::getInstance()->getVisibleSize();
    const float W = size.width;
    const float H = size.height;

    label_ = eng::Label::createWithTTF("Combo " + std::to_string(comboCount_), "Fonts/Jellee-Roman.ttf", 10);
    eng::Vec2 p = position;
    // At most one coordinate is adjusted, height being tested first. On a screen 320 wide, x = 300
    // becomes 256.
    if (position.y > 0.8f * H) {
        p = {position.x, 0.8f * H};
    } else if (position.x > 0.8f * W) {
        p = {0.8f * W, position.y};
    } else if (position.x < 0.2f * W) {
        p = {0.2f * W, position.y};
    }
    label_->setPosition(p);
    label_->enableOutline(eng::Color4B(myColor("gray"), 255), 2);
    layer->addChild(label_, 25);
    // Needs the label's final position, since the rise is computed from it.
    bounceAndMove(target);
    lifetime_ = moveTime_ + 0.5f + 0.5f;
}

void Combo::bounceAndMove(eng::Vec2 target) {
    const eng::Vec2 p = label_->getPosition();
    const float h = label_->getBoundingBox().size.height;
    auto* bounce = eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.3f),
                                         eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, 1.0f), 0.3f));
    auto* move = eng::Sequence::create(
        eng::MoveTo::create(moveTime_, {p.x, p.y + h}), eng::DelayTime::create(0.5f),
        eng::TintTo::create(0.05f, myColor("multiplier")), eng::MoveTo::create(0.5f, target));
    label_->runAction(eng::Spawn::create(bounce, move));
}

void Combo::removeComboWord() {
    label_->setString(std::to_string(comboCount_));
}

void Combo::update() {
    // Falls due after 1.0 second, when the rise and the wait are over. The length test skips the
    // call once a count of up to three digits stands alone.
    if (lifeTimer_.stepReached(moveTime_ + 0.5f) && label_->getString().size() > 3) removeComboWord();
    if (lifeTimer_.elapsed() >= lifetime_) destroy_ = true;
}

void Combo::pause() {
    // Holds the label's actions only; lifeTimer_ is not touched here.
    label_->pause();
}
void Combo::resume() {
    label_->resume();
}
