#pragma once
// The settings panel's "World scores" row: the switch, and below it one line
// that shows the player's name, asks for one the first time the switch goes
// on, or says why a name was refused. A name is tapped in on the keys put up
// over the screen (menu/NameKeyboard.h) or typed on a keyboard (Enter keeps
// it, Escape gives up), either or both.
#include <memory>
#include <string>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
class Sprite;
}  // namespace eng
class NameKeyboard;

class WorldScoresRow {
public:
    // `row` is the y of the caption (anchor top left), `line` the y of the
    // line under it; `left` and `right` the panel's inner edges.
    WorldScoresRow(eng::Node* layer, float left, float right, float row, float line);
    ~WorldScoresRow();

    void show();
    void hide();
    void touchBegan(eng::Vec2 p);
    void touchEnded(eng::Vec2 p);
    // The keyboard while a name is asked for; false when the key is not ours.
    bool keyPressed(int key);
    // Letters typed as text (any script), when the platform gives them.
    void textTyped(const std::string& text);

    bool isAskingForName() const { return asking_; }
    const std::string& typedName() const { return typed_; }
    eng::Label* getLine() const { return line_; }
    eng::Sprite* getSwitch() const { return switch_; }
    // The keys of the name prompt; null before the first prompt.
    NameKeyboard* getKeyboard() const { return keyboard_.get(); }

private:
    void refresh();
    void keepName();
    void ask();
    void stopAsking();
    void deleteLast();

    eng::Node* layer_ = nullptr;
    eng::Label* caption_ = nullptr;
    eng::Label* line_ = nullptr;
    eng::Sprite* switch_ = nullptr;
    bool pressed_ = false;
    bool asking_ = false;
    bool visible_ = false;
    std::string typed_;
    std::string problem_;
    std::unique_ptr<NameKeyboard> keyboard_;
};
