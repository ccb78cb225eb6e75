#pragma once
#include <vector>

#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// The fire-power ring at the top right: 100 ticks, the last ten red.
class CircularBar {
public:
    explicit CircularBar(eng::Node* layer);
    void setNewValue(unsigned value);
    eng::Vec2 getPos() const { return centre_; }
    int getValue() const { return value_; }
    const std::vector<eng::Sprite*>& getTicks() const { return ticks_; }

private:
    void layOut(eng::Vec2 centre);

    std::vector<eng::Sprite*> ticks_;
    ScreenMetrics screen_;
    float radius_ = 0.f;
    eng::Vec2 centre_;
    int value_ = 0;
};
