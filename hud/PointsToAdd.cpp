#include "hud/PointsToAdd.h"

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "common/ScreenMetrics.h"
#include "engine/action/Actions.h"
#include "engine/scene/Label.h"

PointsToAdd::PointsToAdd(eng::Node* layer) {
    const auto [W, H, ox, oy, m] = ScreenMetrics::current();
    target_ = {0.25f * W + ox, H - 0.02f * H + oy};
    start_ = {0.3f * W + ox, 0.93f * H + oy};

    label_ = eng::Label::createWithTTF("", "Fonts/Jellee-Roman.ttf", 8);
    label_->enableOutline(eng::Color4B(myColor("gray"), 255), 1);
    label_->setPosition(start_);
    layer->addChild(label_, 23);
}

void PointsToAdd::increasePoints(unsigned points) {
    points_ += points;
    updatePointsToAddLabel();
}

void PointsToAdd::updatePointsToAddLabel() {
    label_->setString(points_ == 0 ? std::string() : std::string("+").append(dottedNumber(points_, 9)));
}

void PointsToAdd::update() {
    if (points_ == 0) return;
    if (moveTimer_.repeatPast(2.0f)) {
        label_->runAction(eng::MoveTo::create(0.25f, target_));
    }
    if (resetTimer_.stepPast(resetTime_)) reset_ = true;
}

void PointsToAdd::resetValues() {
    reset_ = false;
    points_ = 0;
    label_->stopAllActions();
    label_->setPosition(start_);
    updatePointsToAddLabel();
    moveTimer_.reset();
    resetTimer_.reset();
}

void PointsToAdd::pause() {
    label_->pause();
}
void PointsToAdd::resume() {
    label_->resume();
}
