#pragma once
// One short line on the home and game-over screens when the records cannot
// be kept: the player hears of it where the scores are shown, the log says
// why. Nothing is drawn (no node at all) while saving works.
#include <string>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class StoreNotice {
public:
    // The line is centred on `at`, on `layer` at `z`.
    StoreNotice(eng::Node* layer, eng::Vec2 at, int z);
    // Shows, changes or hides the line as the store fares now; cheap enough
    // for every frame.
    void refresh();
    eng::Label* getLabel() const { return label_; }
    // The line for the store's state now, "" while saving works.
    static std::string text();

private:
    eng::Node* layer_;
    eng::Vec2 at_;
    int z_;
    eng::Label* label_ = nullptr;
    std::string shown_;
};
