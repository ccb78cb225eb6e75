/*
 * Gathers points into one running sum, shows it in a label and raises a flag when the sum is due.
 * The label starts at the very spot where Popup sends its points labels. A caller steps update()
 * each frame and, once reset() is true, reads getPoints() before hasIncreasedPoints(), which
 * zeroes the sum.
 */
#include "hud/PointsToAdd.h"

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/Label.h"

PointsToAdd::PointsToAdd(eng::Node* layer) {
    auto* director = eng::Director::getInstance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    target_ = {0.25f * size.width + origin.x, size.height - 0.02f * size.height + origin.y};
    start_ = {0.3f * size.width + origin.x, 0.93f * size.height + origin.y};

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
    // Neither timer is stepped while the sum is zero, so the wait starts with the first
    // contribution.
    if (points_ == 0) return;
    if (moveTimer_.repeatPast(2.0f)) {
        // Leaving at 2.0 s and flying for 0.25 s, the label arrives as resetTime_ (2.25 s) runs
        // out.
        label_->runAction(eng::MoveTo::create(0.25f, target_));
    }
    if (resetTimer_.stepPast(resetTime_)) reset_ = true;
}

void PointsToAdd::resetValues() {
    reset_ = false;
    points_ = 0;
    // Stopped first, or an unfinished MoveTo would drag the label away from start_ again.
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
