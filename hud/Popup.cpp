/*
 * Builds a short-lived label whose text, colour, motion and lifetime follow from the kind passed
 * to the constructor. Points kinds rise, wait and fly to the spot where PointsToAdd starts its
 * label; the wave bonus rises while blinking, and the level message blinks in place. After
 * construction the actions run by themselves, and destroyAfterTime() has to be stepped until
 * destroy() turns true.
 */
#include "hud/Popup.h"

#include <string>

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/Label.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

bool isPointsKind(unsigned kind) {
    // Two ranges are needed because PopupWaveBonus (7) lies between the diamonds (1 to 6) and the
    // kills (8 to 13); a new points kind must fall inside one of them.
    return (kind >= Popup::PopupDiamond1 && kind <= Popup::PopupDiamond6) ||
           (kind >= Popup::PopupFlockSmall && kind <= Popup::PopupProjectileFast);
}

const char* colourNameOf(unsigned kind) {
    switch (kind) {
        case Popup::PopupFlockSmall:
            return "color_FlockSmall";
        case Popup::PopupFlockHealthy:
            return "color_FlockHealthy";
        case Popup::PopupFlockShooter:
            return "color_FlockShooter";
        case Popup::PopupSnake:
            return "color_Snake";
        case Popup::PopupProjectileSlow:
            return "color_ProjectileSlow";
        case Popup::PopupProjectileFast:
            return "color_ProjectileFast";
        default:
            return "yellow";  // the six diamonds
    }
}

}  // namespace

// A kind outside the enum matches no branch and leaves label_ null, which is why pause() and
// resume() test it.
Popup::Popup(eng::Node* layer, eng::Vec2 position, unsigned kind, unsigned points, unsigned level)
    : kind_(kind), points_(points) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    margin_ = 0.025f * W;
    const eng::Vec2 target{0.3f * W + visibleOrigin_.x, 0.93f * H + visibleOrigin_.y};

    if (isPointsKind(kind_)) {
        createLabel(layer);
        formatPointsLabel();
        // Must follow formatPointsLabel(), because the start position is worked out from the size
        // of the final, scaled text.
        setLabelStartPos(position);
        label_->setColor(myColor(colourNameOf(kind_)));
        moveToScoreLabel(target);
    } else if (kind_ == PopupWaveBonus) {
        createLabel(layer);
        label_->setString("Got them all!");
        setLabelStartPos(position);
        blinkProjectileWaveBonus();
        moveUpLabel();
        lifetime_ = 2.0f;
    } else if (kind_ == PopupLevel) {
        createLabel(layer);
        label_->setString("Level: " + std::to_string(level));
        label_->setPosition(position);
        lifetime_ = 3.0f;
        blinkLevel();
    }
}

void Popup::prepareGlyphs() {
    // The label is made with "1000" before its outline is set.
    eng::Label::prepareGlyphs(kFont, 6.f, 0, "10");
    eng::Label::prepareGlyphs(kFont, 6.f, 1, "0123456789.");
    eng::Label::prepareGlyphs(kFont, 10.f, 0, "Combo 0123456789");  // the combo label's too
    // Has to cover each character of the size 10 texts set in the constructor; a new wording there
    // needs its letters added here.
    eng::Label::prepareGlyphs(kFont, 10.f, 1, "0123456789.Got them all!Level: ");
}

void Popup::createLabel(eng::Node* layer) {
    // These two sizes must agree with the ones in prepareGlyphs(), or the glyphs prepared there
    // are not the ones used.
    const float size = (kind_ == PopupWaveBonus || kind_ == PopupLevel) ? 10.f : 6.f;
    label_ = eng::Label::createWithTTF("1000", kFont, size);
    label_->enableOutline(eng::Color4B(myColor("gray"), 255), 1);
    layer->addChild(label_, 24);
}

void Popup::formatPointsLabel() {
    label_->setString(dottedNumber(points_, 8));
    // Maps 1 to 5000 points onto a scale of 0.7 to 1.0, so bigger awards read larger.
    label_->setScale(scaleValue(static_cast<float>(points_), 1, 5000, 0.7f, 1.0f, true));
}

void Popup::setLabelStartPos(eng::Vec2 position) {
    const eng::Rect box = label_->getBoundingBox();
    const float w = box.size.width;
    const float h = box.size.height;
    const float W = visibleSize_.width;
    float x = position.x;
    // With W at 320 and a label 40 wide, margin_ is 8: x 310 is past 300 and becomes 292, x 10 is
    // below 20 and becomes 28, and x 295 stays.
    if (x > W - w / 2) x = W - w / 2 - margin_;
    if (x < w / 2) x = w / 2 + margin_;
    label_->setPosition(x, position.y + 2 * h);
}

void Popup::moveToScoreLabel(eng::Vec2 target) {
    const float h = label_->getBoundingBox().size.height;
    label_->runAction(eng::Sequence::create(eng::MoveBy::create(0.5f, {0, 2 * h}),
                                            eng::DelayTime::create(0.25f),
                                            eng::MoveTo::create(0.25f, target)));
    // The sum of the three steps above, 0.5 + 0.25 + 0.25 s; change a duration there and this must
    // change too.
    lifetime_ = 1.0f;
}

void Popup::blinkProjectileWaveBonus() {
    // Never ends by itself; one cycle takes 0.2 s, so the 2 s lifetime shows ten blinks.
    label_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::TintTo::create(0.1f, myColor("color_ProjectileFast")),
                              eng::TintTo::create(0.1f, {255, 255, 255}))));
}

void Popup::moveUpLabel() {
    const float h = label_->getBoundingBox().size.height;
    label_->runAction(eng::MoveBy::create(0.5f, {0, 2 * h}));
}

void Popup::blinkLevel() {
    label_->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::TintTo::create(0.15f, myColor("level")), eng::TintTo::create(0.15f, {255, 255, 255}))));
}

void Popup::destroyAfterTime() {
    // Only raises the flag; the label is not removed here, so whoever holds the popup must act on
    // destroy().
    if (lifeTimer_.stepPast(lifetime_)) destroy_ = true;
}

void Popup::pause() {
    if (label_) label_->pause();
}

void Popup::resume() {
    if (label_) label_->resume();
}
