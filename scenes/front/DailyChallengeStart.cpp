/*
 * Puts a captioned yellow button on the given layer and tells the caller when a touch both began
 * and ended on it. A scheduled callback keeps its visibility current, and the touch methods read
 * that visibility, so a hidden button takes no press.
 */
#include "scenes/front/DailyChallengeStart.h"

#include "common/WorldBoard.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/store/KeyValueStore.h"

DailyChallengeStart::DailyChallengeStart(eng::Node* layer, eng::Vec2 centre) {
    back_ = eng::DrawNode::create();
    layer->addChild(back_, 2);
    label_ = eng::Label::createWithTTF("Daily challenge  >", "Fonts/Jellee-Roman.ttf", 6);
    label_->setColor({0, 0, 0});
    label_->setPosition(centre.x, centre.y);
    layer->addChild(label_, 3);
    const eng::Size size = label_->getBoundingBox().size;
    const float pad = 4.f;
    // A caption 40 wide and 6 high gets a rectangle 48 by 10: pad on the left and right, half of
    // it above and below.
    back_->drawSolidRect({centre.x - size.width / 2 - pad, centre.y - size.height / 2 - pad / 2},
                         {centre.x + size.width / 2 + pad, centre.y + size.height / 2 + pad / 2},
                         eng::Color4F(1.f, 0.85f, 0.2f, 0.9f));
    follow();
    label_->schedule([this](float) { follow(); }, "dailyChallenge");
}

bool DailyChallengeStart::isShown() const {
    return label_->isVisible();
}

void DailyChallengeStart::follow() {
    WorldBoard& board = WorldBoard::get();
    const int mode = eng::KeyValueStore::getInstance()->getIntegerForKey("whatMode") == 1 ? 1 : 0;
    const bool shown = board.isOn() && !board.isSuspended() && board.hasTicket(mode, true);
    label_->setVisible(shown);
    back_->setVisible(shown);
}

void DailyChallengeStart::touchBegan(eng::Vec2 p) {
    pressed_ = isShown() && label_->getBoundingBox().containsPoint(p);
}

bool DailyChallengeStart::touchEnded(eng::Vec2 p) {
    const bool released = pressed_ && isShown() && label_->getBoundingBox().containsPoint(p);
    // Cleared on every release, hit or miss, so one press cannot count twice.
    pressed_ = false;
    return released;
}
