#pragma once
#include "common/FrameTimer.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

// Collects the popups' points below the top bar and hands the sum to the
// score 2.25 s after its first contribution.
class PointsToAdd {
public:
    explicit PointsToAdd(eng::Node* layer);

    void increasePoints(unsigned points);
    void update();
    bool reset() const { return reset_; }
    unsigned getPoints() const { return points_; }
    // Acknowledges the hand-over and empties the label.
    void hasIncreasedPoints() { resetValues(); }
    void pause();
    void resume();
    eng::Label* getLabel() const { return label_; }

private:
    void updatePointsToAddLabel();
    void resetValues();

    eng::Label* label_ = nullptr;
    unsigned points_ = 0;
    FrameTimer moveTimer_;
    FrameTimer resetTimer_;
    float resetTime_ = 2.25f;
    bool reset_ = false;
    eng::Vec2 target_;
    eng::Vec2 start_;
};
