#pragma once
// The keys a name is tapped in with, for players without a keyboard (phones,
// touch screens): letters, digits, space, - and _, delete, cancel and OK, on a
// veil over the whole screen that takes every touch while it is up. Each key
// is a cell of a grid as wide as the screen, so on the narrowest phone a key
// is still a fingertip (see common/TouchBox.h); on a short screen the cells
// shrink to fit. A key acts where the finger lifts, as phone keyboards do.
// The physical keyboard keeps working beside it: the owner shows what was
// typed either way with show().
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
class Sprite;
}  // namespace eng

class NameKeyboard {
public:
    enum class Action { Text, Delete, Cancel, Ok };
    // `text` is the character of a Text key.
    using Pressed = std::function<void(Action action, const std::string& text)>;

    NameKeyboard(eng::Node* layer, int z, Pressed pressed);

    // Up with the name typed so far and, when it was refused, why.
    void show(const std::string& typed, const std::string& problem);
    void hide();
    bool isShown() const { return shown_; }

    // The key whose cell holds `p` (its caption: "A", "7", "space", "del",
    // "cancel", "OK"), or "" outside the grid.
    std::string keyAt(eng::Vec2 p) const;
    // The middle of the key with that caption, for scripts and tests.
    eng::Vec2 centreOf(const std::string& caption) const;
    // The cell of one key: at least a fingertip each way where room allows.
    eng::Rect cellOf(const std::string& caption) const;
    eng::Label* getNameLine() const { return nameLine_; }
    eng::Label* getHintLine() const { return hintLine_; }

    void touchBegan(eng::Vec2 p);
    void touchMoved(eng::Vec2 p);
    void touchEnded(eng::Vec2 p);

private:
    struct Key {
        std::string caption;
        Action action;
        std::string text;
        eng::Rect cell;
        eng::Sprite* face = nullptr;
        eng::Label* label = nullptr;
    };
    int keyIndexAt(eng::Vec2 p) const;
    void highlight(int index);
    void setShown(bool shown);

    Pressed pressed_;
    eng::Sprite* veil_ = nullptr;
    eng::Sprite* panel_ = nullptr;
    eng::Label* title_ = nullptr;
    eng::Label* nameLine_ = nullptr;
    eng::Label* hintLine_ = nullptr;
    std::vector<Key> keys_;
    float widest_ = 0;
    int down_ = -1;
    bool shown_ = false;
};
