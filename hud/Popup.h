#pragma once
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

// A floating points label: flies from the kill to the points label, or
// rises/blinks for the wave bonus and the level-up message.
class Popup : MoveOnly {
public:
    enum Kind : unsigned {
        PopupDiamond1 = 1,
        PopupDiamond2 = 2,
        PopupDiamond3 = 3,
        PopupDiamond4 = 4,
        PopupDiamond5 = 5,
        PopupDiamond6 = 6,
        PopupWaveBonus = 7,
        PopupFlockSmall = 8,
        PopupFlockHealthy = 9,
        PopupFlockShooter = 10,
        PopupSnake = 11,
        PopupProjectileSlow = 12,
        PopupProjectileFast = 13,
        PopupLevel = 14,
    };

    Popup(eng::Node* layer, eng::Vec2 position, unsigned kind, unsigned points, unsigned level);
    // Draws every glyph a popup can show, once per size, before play: kills
    // in a crowd then make their popups without touching the rasterizer.
    static void prepareGlyphs();

    void destroyAfterTime();
    bool destroy() const { return destroy_; }
    unsigned getPoints() const { return points_; }
    unsigned getKind() const { return kind_; }
    float getLifetime() const { return lifetime_; }
    eng::Label* getLabel() const { return label_; }
    void pause();
    void resume();

private:
    void createLabel(eng::Node* layer);
    void formatPointsLabel();
    void setLabelStartPos(eng::Vec2 position);
    void moveToScoreLabel(eng::Vec2 target);
    void blinkProjectileWaveBonus();
    void moveUpLabel();
    void blinkLevel();

    eng::Label* label_ = nullptr;
    ScreenMetrics screen_;
    unsigned kind_ = 0;
    unsigned points_ = 0;
    FrameTimer lifeTimer_;
    float lifetime_ = 5.0f;
    bool destroy_ = false;
};
