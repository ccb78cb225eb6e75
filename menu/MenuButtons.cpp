/*
 * Builds a menu screen's round buttons as pairs of sprites, a button and a shadow down and to its
 * right, laid out for one of three variants. The variant fixes both the places (setPositions) and
 * which buttons are seen (show). A press runs through pressBegan, pressMoved and pressEnded, which
 * share touchHasBegun_ and the one startPos_. The resting places are kept in normalPos_, so that a
 * cancelled or finished press can put a button back.
 */
#include "menu/MenuButtons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/ShaderEffect.h"
#include "engine/Director.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"

namespace {

// Indexed by Button, so the order must match the enum; the null holds the place of index 2, which
// has no picture.
constexpr const char* kImages[MenuButtons::kCount] = {"Images/PlayButton.png", "Images/SettingsButton.png",
                                                      nullptr, "Images/HomeButton.png",
                                                      "Images/HelpButton.png"};

}  // namespace

MenuButtons::MenuButtons(eng::Node* layer, unsigned variant) : variant_(variant) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    normalPos_.fill({0, 0});

    // Index 2 gets its two sprites as well, so the loops over kCount need no null checks.
    for (int i = 0; i < kCount; ++i) {
        buttons_[static_cast<size_t>(i)] = eng::Sprite::create();
        layer->addChild(buttons_[static_cast<size_t>(i)], 31);
        shadows_[static_cast<size_t>(i)] = eng::Sprite::create();
        layer->addChild(shadows_[static_cast<size_t>(i)], 30);
        touchHasBegun_[static_cast<size_t>(i)] = false;
    }
    for (int i = 0; i < kCount; ++i) {
        if (kImages[i]) buttons_[static_cast<size_t>(i)]->initWithFile(kImages[i]);
    }
    // Only after the pictures are loaded: the game-over layout measures the play button's width.
    setPositions();
    for (int i = 0; i < kCount; ++i) {
        auto* button = buttons_[static_cast<size_t>(i)];
        auto* shadow = shadows_[static_cast<size_t>(i)];
        const eng::Size size = button->getBoundingBox().size;
        // The shadow borrows the button's texture and so has its outline; a button without a
        // texture leaves its shadow empty.
        if (button->getTexture())
            shadow->initWithTexture(button->getTexture(), {0, 0, size.width, size.height});
        shadow->setPosition(button->getPositionX() + 0.1f * size.width,
                            button->getPositionY() - 0.1f * size.height);
    }
    // Scaled after the shadows were placed, so the smaller home button keeps the offset of its
    // full size.
    if (variant_ == VariantPause) {
        buttons_[ButtonHome]->setScale(0.7f);
        shadows_[ButtonHome]->setScale(0.7f);
    }
    applyShader();
    startPos_ = {0, 0};
    // On a screen 400 wide a finger may stray 20 before the press is dropped.
    abortDistance_ = 0.05f * visibleSize_.width;
    // Kept for the owner to set and ask; the press methods do not look at it.
    active_ = false;
}

void MenuButtons::applyShader() {
    // One state for all five shadows.
    shadowState_ = ShaderEffect::apply(shadows_[0], "Shaders/whiteTexture.fsh");
    if (shadowState_) {
        for (auto* shadow : shadows_) shadow->setProgramState(shadowState_);
    }
    ShaderEffect::setInt(shadowState_, "isGray", 1);
}

void MenuButtons::setPositions() {
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float ox = visibleOrigin_.x;
    const float oy = visibleOrigin_.y;
    // Buttons the variant does not use keep the {0, 0} of the constructor.
    switch (variant_) {
        case VariantHome:
            normalPos_[ButtonPlay] = {ox + 0.65f * W, oy + 0.1f * H};
            normalPos_[ButtonSettings] = {ox + 0.35f * W, normalPos_[ButtonPlay].y};
            break;
        case VariantPause:
            normalPos_[ButtonHome] = {ox + 0.3f * W, oy + 0.7f * H};
            normalPos_[ButtonHelp] = {ox + 0.5f * W, oy + 0.7f * H};
            normalPos_[ButtonSettings] = {ox + 0.7f * W, oy + 0.7f * H};
            break;
        case VariantGameOver: {
            normalPos_[ButtonPlay] = {ox + 0.5f * W, oy + 0.2f * H};
            // Neighbours are spaced by the play button's width, not the screen's: with W = 400, an
            // origin of 0 and a button 80 wide, play is at 200, settings at 80 and home at 320.
            const float playWidth = buttons_[ButtonPlay]->getBoundingBox().size.width;
            normalPos_[ButtonSettings] = {normalPos_[ButtonPlay].x - 1.5f * playWidth,
                                          normalPos_[ButtonPlay].y};
            normalPos_[ButtonHome] = {normalPos_[ButtonPlay].x + 1.5f * playWidth, normalPos_[ButtonPlay].y};
            break;
        }
        default:
            break;
    }
    for (int i = 0; i < kCount; ++i) {
        auto* button = buttons_[static_cast<size_t>(i)];
        button->setPosition(normalPos_[static_cast<size_t>(i)]);
        // The offset follows the button's size: one of 100 by 100 at (200, 100) has its shadow at
        // (210, 90).
        const eng::Size size = button->getBoundingBox().size;
        shadows_[static_cast<size_t>(i)]->setPosition(button->getPositionX() + 0.1f * size.width,
                                                      button->getPositionY() - 0.1f * size.height);
    }
}

void MenuButtons::show() {
    bool visible[kCount] = {false, false, false, false, false};
    switch (variant_) {
        case VariantHome:
            visible[ButtonPlay] = visible[ButtonSettings] = true;
            break;
        case VariantPause:
            visible[ButtonSettings] = visible[ButtonHome] = visible[ButtonHelp] = true;
            break;
        case VariantGameOver:
            visible[ButtonPlay] = visible[ButtonSettings] = visible[ButtonHome] = true;
            break;
        // An unknown variant leaves the visibility as it was.
        default:
            return;
    }
    for (int i = 0; i < kCount; ++i) {
        if (i == ButtonUnused) continue;
        buttons_[static_cast<size_t>(i)]->setVisible(visible[i]);
        shadows_[static_cast<size_t>(i)]->setVisible(visible[i]);
    }
}

void MenuButtons::hide() {
    for (int i = 0; i < kCount; ++i) {
        buttons_[static_cast<size_t>(i)]->setVisible(false);
        shadows_[static_cast<size_t>(i)]->setVisible(false);
    }
}

// The bounding box moves along with the picture, so until the press ends hits are tested at the
// shadow's place.
void MenuButtons::moveToShadow(int i) {
    buttons_[static_cast<size_t>(i)]->setPosition(shadows_[static_cast<size_t>(i)]->getPosition());
}

void MenuButtons::moveToNormalPos(int i) {
    buttons_[static_cast<size_t>(i)]->setPosition(normalPos_[static_cast<size_t>(i)]);
}

void MenuButtons::abortWithTouchMove(eng::Vec2 p, int i) {
    // Whole points as the distance always was, held first to a range an int
    // holds: a point far off any screen must not overflow the cast.
    auto whole = [](float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : 0; };
    // The distance is the sum of both axes, not the straight line: from (100, 100) to (112, 109)
    // it is 12 + 9 = 21, which passes a limit of 20.
    const int dx = whole(startPos_.x - p.x);
    const int dy = whole(startPos_.y - p.y);
    const int d = std::abs(dx) + std::abs(dy);
    if (static_cast<float>(d) > abortDistance_) {
        // Once cleared, the flag stays so for this touch: sliding back onto the button does not
        // revive the press.
        touchHasBegun_[static_cast<size_t>(i)] = false;
        moveToNormalPos(i);
    }
}

void MenuButtons::pressBegan(eng::Vec2 p) {
    for (int i = 0; i < kCount; ++i) {
        if (buttons_[static_cast<size_t>(i)]->getBoundingBox().containsPoint(p)) {
            moveToShadow(i);
            touchHasBegun_[static_cast<size_t>(i)] = true;
            startPos_ = p;
        }
    }
}

void MenuButtons::pressMoved(eng::Vec2 p) {
    for (int i = 0; i < kCount; ++i) abortWithTouchMove(p, i);
}

// Reports the buttons that were pressed, not cancelled, and still lie under p. Play alone gives 1,
// home alone 1 << 3 = 8, and 0 means nothing fired.
unsigned MenuButtons::pressEnded(eng::Vec2 p) {
    unsigned fired = 0;
    for (int i = 0; i < kCount; ++i) {
        if (touchHasBegun_[static_cast<size_t>(i)] &&
            buttons_[static_cast<size_t>(i)]->getBoundingBox().containsPoint(p)) {
            fired |= 1u << i;
        }
    }
    // Reset whether or not a button fired, so a release beside a button leaves none sunk onto its
    // shadow. It runs after the hit test, which needs the moved boxes.
    for (int i = 0; i < kCount; ++i) {
        touchHasBegun_[static_cast<size_t>(i)] = false;
        moveToNormalPos(i);
    }
    return fired;
}
