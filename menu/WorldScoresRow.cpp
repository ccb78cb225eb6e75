/*
 * Runs the settings row that switches the world board on and off, and the prompt for a name when
 * the board has none. Touches on the switch, keys of a physical keyboard and taps on the
 * NameKeyboard all change the same asking_, typed_ and problem_. refresh() then draws the switch,
 * the line and the on-screen keys from these and from the board. The board decides in turnOn()
 * whether a name is accepted.
 */
#include "menu/WorldScoresRow.h"

#include "common/BoardName.h"
#include "common/Helpers.h"
#include "common/TouchBox.h"
#include "common/WorldBoard.h"
#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "menu/NameKeyboard.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr int kZ = 33;
// Over the whole menu box and its tabs.
constexpr int kKeyboardZ = 40;
// A bound in bytes on what is held while typing, well above the 16 characters of the keyboard's
// hint; judging the name is left to turnOn().
constexpr size_t kLongestTyped = 64;

}  // namespace

WorldScoresRow::WorldScoresRow(eng::Node* layer, float left, float right, float row, float line)
    : layer_(layer) {
    caption_ = eng::Label::createWithTTF("World scores", kFont, 7);
    caption_->setAnchorPoint({0, 1});
    caption_->setPosition(left, row);
    layer->addChild(caption_, kZ);

    switch_ = eng::Sprite::create("Images/SwitchButton_off.png");
    switch_->setAnchorPoint({1, 0.5f});
    // The caption hangs from its top edge and the switch is held by its middle, so half the
    // caption's height lines them up.
    switch_->setPosition(right, row - caption_->getBoundingBox().size.height / 2);
    layer->addChild(switch_, kZ);

    line_ = eng::Label::createWithTTF(" ", kFont, 5);
    line_->setAnchorPoint({0, 1});
    line_->setPosition(left, line);
    line_->setColor(myColor("lightGray"));
    layer->addChild(line_, kZ);

    auto* keys = eng::EventListenerKeyboard::create();
    // A key that went into the name goes no further: P typed in the pause
    // menu is a letter, not the end of the pause.
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) {
        if (keyPressed(static_cast<int>(key))) e->stopPropagation();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                               caption_);
    refresh();
    hide();
}

// Defined where NameKeyboard is a complete type, which deleting keyboard_ needs.
WorldScoresRow::~WorldScoresRow() = default;

void WorldScoresRow::show() {
    visible_ = true;
    caption_->setVisible(true);
    switch_->setVisible(true);
    line_->setVisible(true);
    refresh();
}

void WorldScoresRow::hide() {
    visible_ = false;
    // Ends the prompt as well, or a hidden row would go on taking keys from the game.
    stopAsking();
    caption_->setVisible(false);
    switch_->setVisible(false);
    line_->setVisible(false);
}

void WorldScoresRow::refresh() {
    WorldBoard& board = WorldBoard::get();
    const bool on = board.isOn();
    // Position and visibility are read before the picture is changed and set again after it, with
    // the anchor, so that loading a file cannot shift the switch or bring it up on a hidden row.
    const eng::Vec2 pos = switch_->getPosition();
    const bool shown = switch_->isVisible();
    // Drawn as on during the prompt too, though the board is turned on only when a name is kept.
    switch_->initWithFile(on || asking_ ? "Images/SwitchButton_on.png" : "Images/SwitchButton_off.png");
    switch_->setAnchorPoint({1, 0.5f});
    switch_->setPosition(pos);
    switch_->setVisible(shown);
    std::string text;
    // With "ANN" typed the line reads "Your name: ANN_  (Enter keeps it)"; after a refusal the
    // reason stands in front instead.
    if (asking_) {
        text = "Your name: " + typed_ + "_  (Enter keeps it)";
        if (!problem_.empty()) text = problem_ + ": " + typed_ + "_";
    } else if (on) {
        text = "Playing as " + board.name();
        if (board.address().empty()) text += " (no board address)";
    } else {
        text = "Off: nothing is sent";
    }
    line_->setString(text);
    // Only during the prompt: otherwise this would bring back the keys that stopAsking() has just
    // hidden.
    if (keyboard_ && asking_) keyboard_->show(typed_, problem_);
}

void WorldScoresRow::ask() {
    asking_ = true;
    typed_.clear();
    problem_.clear();
    // Made at the first prompt only, so a player who never asks for one
    // carries no hidden keys in the scene.
    if (!keyboard_) {
        keyboard_ = std::make_unique<NameKeyboard>(
            layer_, kKeyboardZ, [this](NameKeyboard::Action action, const std::string& text) {
                switch (action) {
                    case NameKeyboard::Action::Text:
                        textTyped(text);
                        break;
                    case NameKeyboard::Action::Delete:
                        deleteLast();
                        break;
                    case NameKeyboard::Action::Cancel:
                        stopAsking();
                        break;
                    case NameKeyboard::Action::Ok:
                        keepName();
                        break;
                }
                // Comes after the switch, so it draws the outcome: after cancel or an accepted
                // name asking_ is false and the keys stay hidden.
                refresh();
            });
    }
}

// Leaves typed_ as it is; ask() clears it before the next prompt. It may be called before any
// keyboard was made, as the constructor's hide() does.
void WorldScoresRow::stopAsking() {
    asking_ = false;
    if (keyboard_) keyboard_->hide();
}

void WorldScoresRow::deleteLast() {
    // Whole characters, not bytes of one.
    while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xc0) == 0x80) typed_.pop_back();
    // Removes the byte the character starts with. For C3 A9 the loop above took A9 and this takes
    // C3; a plain letter loses its one byte here.
    if (!typed_.empty()) typed_.pop_back();
    problem_.clear();
}

void WorldScoresRow::touchBegan(eng::Vec2 p) {
    if (visible_ && touchesControl(switch_, p)) pressed_ = true;
}

void WorldScoresRow::touchEnded(eng::Vec2 p) {
    // Counts only when the touch both began and ended on the switch; pressed_ is cleared either
    // way, so it cannot leak into the next touch.
    const bool released = pressed_ && visible_ && touchesControl(switch_, p);
    pressed_ = false;
    if (!released) return;
    WorldBoard& board = WorldBoard::get();
    // Asked first: during the prompt a tap on the switch cancels it. Further down, with no name
    // known, it would start the prompt again.
    if (asking_) {
        stopAsking();
    } else if (board.isOn()) {
        board.turnOff();
    } else if (!board.name().empty()) {
        // The name and key of before: on again without asking.
        std::string why;
        if (!board.turnOn(board.name(), why)) problem_ = why;
    } else {
        ask();
    }
    refresh();
}

// Tries the typed name. When it is refused the prompt stays open with the text untouched, so the
// player can mend it. The callers refresh.
void WorldScoresRow::keepName() {
    std::string why;
    if (WorldBoard::get().turnOn(typed_, why)) {
        stopAsking();
        problem_.clear();
    } else {
        problem_ = why;
    }
}

// Returns true when the prompt used the key, which makes the listener stop the event; outside the
// prompt it takes none.
bool WorldScoresRow::keyPressed(int code) {
    if (!asking_) return false;
    const auto key = static_cast<eng::KeyCode>(code);
    const int k = static_cast<int>(key);
    if (key == eng::KeyCode::Enter) {
        keepName();
    } else if (key == eng::KeyCode::Escape) {
        stopAsking();
    } else if (key == eng::KeyCode::Backspace) {
        deleteLast();
    } else if (key == eng::KeyCode::Space) {
        textTyped(" ");
        // The text keys return here because textTyped() has refreshed already; Enter, Escape and
        // Backspace share the refresh at the end.
        return true;
    } else if (k >= static_cast<int>(eng::KeyCode::A) && k <= static_cast<int>(eng::KeyCode::Z)) {
        // The distance from A picks the letter: C is 2 further, 'A' + 2 = 'C'. Letters therefore
        // arrive as capitals, like those of the on-screen keys.
        textTyped(std::string(1, static_cast<char>('A' + (k - static_cast<int>(eng::KeyCode::A)))));
        return true;
    } else if (k >= static_cast<int>(eng::KeyCode::Num0) && k <= static_cast<int>(eng::KeyCode::Num9)) {
        textTyped(std::string(1, static_cast<char>('0' + (k - static_cast<int>(eng::KeyCode::Num0)))));
        return true;
    } else {
        return false;
    }
    refresh();
    return true;
}

void WorldScoresRow::textTyped(const std::string& text) {
    // Text that would pass the limit is dropped whole: at 63 bytes one more character of one byte
    // fits, at 64 none does.
    if (!asking_ || typed_.size() + text.size() > kLongestTyped) return;
    typed_ += text;
    // The reason belonged to the name as it was, so any change to the text takes it away.
    problem_.clear();
    refresh();
}
