#pragma once
// The home screen's start of the daily challenge: one tap plays the day's
// seed for the mode on the home screen. Shown only while "World scores" is
// on and the day's ticket is in hand (the seed comes with it).
#include "engine/base/Types.h"

namespace eng {
class DrawNode;
class Label;
class Node;
}  // namespace eng

class DailyChallengeStart {
public:
    DailyChallengeStart(eng::Node* layer, eng::Vec2 centre);

    bool isShown() const;
    void touchBegan(eng::Vec2 p);
    // True when the touch began and ended on it: the next game is the day's.
    bool touchEnded(eng::Vec2 p);
    eng::Label* getLabel() const { return label_; }

private:
    void follow();

    eng::Label* label_ = nullptr;
    eng::DrawNode* back_ = nullptr;
    bool pressed_ = false;
};
