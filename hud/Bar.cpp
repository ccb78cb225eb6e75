/*
 * Draws a hit-point bar from two tinted sprites, a black back and a red fill, both anchored at
 * their lower left corner so that a change of value only alters the fill's width. The type chosen
 * at construction fixes the size and the placing. Later calls to refresh resize the fill and then
 * go through setPos, which moves the back and copies its position to the fill.
 */
#include "hud/Bar.h"

#include <cmath>

#include "common/Helpers.h"
#include "engine/scene/Sprite.h"

namespace {
constexpr int kBarZ = 14;
}

Bar::Bar(eng::Node* layer, float maximum, eng::Vec2 ownerPosition, eng::Size ownerSize, Type type)
    : type_(type) {
    screen_ = ScreenMetrics::current();
    const auto [W, H, ox, oy, m] = screen_;
    if (type_ == BarBoss) {
        thickness_ = static_cast<int>(std::floor(0.02f * H));
        fullLength_ = 0.6f * W;
    } else {
        thickness_ = static_cast<int>(std::floor(0.005f * H));
        fullLength_ = 0.05f * W;
    }
    // The fraction is dropped here, and refresh measures its values against this whole number.
    maximum_ = static_cast<int>(maximum);
    currentLength_ = scaleValue(static_cast<float>(maximum_), 0, maximum, 0, fullLength_, true);

    back_ = eng::Sprite::create("Images/square1px.png");
    back_->setColor({0, 0, 0});
    back_->setAnchorPoint({0, 0});
    back_->setTextureRect({0, 0, fullLength_, static_cast<float>(thickness_)});
    layer->addChild(back_, kBarZ);

    fill_ = eng::Sprite::create("Images/square1px.png");
    fill_->setColor({255, 0, 0});
    fill_->setAnchorPoint({0, 0});
    fill_->setPosition(back_->getPosition());
    fill_->setTextureRect({0, 0, currentLength_, static_cast<float>(thickness_)});
    layer->addChild(fill_, kBarZ);

    // Runs last because it dereferences both sprites.
    setPos(ownerPosition, ownerSize);
}

void Bar::refresh(eng::Vec2 ownerPosition, int value, eng::Size ownerSize) {
    currentLength_ =
        scaleValue(static_cast<float>(value), 0, static_cast<float>(maximum_), 0, fullLength_, true);
    fill_->setTextureRect({0, 0, currentLength_, static_cast<float>(thickness_)});
    setPos(ownerPosition, ownerSize);
}

void Bar::setPos(eng::Vec2 ownerPosition, eng::Size ownerSize) {
    const double W = screen_.width;
    const double H = screen_.height;
    if (type_ == BarBoss) {
        const double backHeight = back_->getBoundingBox().size.height;
        // The owner's position is ignored for the boss. Starting at 0.2 * W with a length of 0.6 *
        // W leaves equal margins on both sides.
        back_->setPosition(static_cast<float>(0.2 * W), static_cast<float>(H - 0.04 * H - 3.5 * backHeight));
    } else {
        // Takes ownerPosition as the owner's centre: an owner 40 wide and 50 high at (100, 200)
        // puts the bar's left end at (80, 230).
        ownerHeightOffset_ = static_cast<float>(0.6 * ownerSize.height);
        halfOwnerWidth_ = 0.5f * ownerSize.width;
        back_->setPosition(ownerPosition.x - halfOwnerWidth_, ownerPosition.y + ownerHeightOffset_);
    }
    fill_->setPosition(back_->getPosition());
}

void Bar::setVisible(bool visible) {
    back_->setVisible(visible);
    fill_->setVisible(visible);
}
