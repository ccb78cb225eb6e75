#pragma once
#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// A flat red-on-black hit-point bar: a small one that follows a bonus box,
// or the boss's wide bar near the top of the screen.
class Bar {
public:
    enum Type : unsigned { BarBonusBox = 1, BarBoss = 2 };

    Bar(eng::Node* layer, float maximum, eng::Vec2 ownerPosition, eng::Size ownerSize, Type type);

    void refresh(eng::Vec2 ownerPosition, int value, eng::Size ownerSize);
    void setPos(eng::Vec2 ownerPosition, eng::Size ownerSize);
    void setVisible(bool visible);
    Type getType() const { return type_; }
    // Both sprites are the owner's to remove (a broken box hides its bar).
    eng::Sprite* getFill() const { return fill_; }
    eng::Sprite* getBack() const { return back_; }
    float getCurrentLength() const { return currentLength_; }
    float getFullLength() const { return fullLength_; }

private:
    eng::Sprite* fill_ = nullptr;
    eng::Sprite* back_ = nullptr;
    ScreenMetrics screen_;
    int maximum_ = 0;
    int thickness_ = 0;
    float fullLength_ = 0.f;
    float currentLength_ = 0.f;
    float halfOwnerWidth_ = 0.f;
    float ownerHeightOffset_ = 0.f;
    Type type_ = BarBonusBox;
};
