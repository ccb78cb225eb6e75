#pragma once
#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

// The combo label a blast leaves: rises, drops its word, then flies into the
// multiplier ring where its count feeds the multiplier counter.
class Combo : MoveOnly {
public:
    Combo(eng::Node* layer, unsigned comboCount, eng::Vec2 position, eng::Vec2 target);

    void update();
    bool destroy() const { return destroy_; }
    unsigned getComboCount() const { return comboCount_; }
    eng::Label* getLabel() const { return label_; }
    void pause();
    void resume();

private:
    void bounceAndMove(eng::Vec2 target);
    void removeComboWord();

    eng::Label* label_ = nullptr;
    unsigned comboCount_ = 0;
    FrameTimer lifeTimer_;
    float moveTime_ = 0.5f;
    float lifetime_ = 1.5f;
    bool destroy_ = false;
};
