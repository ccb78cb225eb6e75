/*
 * Lays out a seven by seven grid of keys on a veil, with a title, the typed name and a hint above
 * it, and turns touches into actions for the owner. The constructor builds the keys from two
 * tables and then hides them. A touch only moves the highlight, held as an index in down_, until
 * the finger lifts; then touchEnded hands the key's action and text to the pressed_ callback. The
 * name itself is not kept here: the owner changes it and calls show() again with the result.
 */
#include "menu/NameKeyboard.h"

#include <algorithm>
#include <initializer_list>

#include "common/ScreenMetrics.h"
#include "common/TouchBox.h"
#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr const char* kFill = "Images/square1px.png";
constexpr int kColumns = 7;
constexpr int kRows = 7;
// A row of keys, left to right: one character each, or a wider key of its
// own after them.
struct Wide {
    // Null in the unused slots of kWideKeys, which the constructor skips.
    const char* caption;
    NameKeyboard::Action action;
    const char* text;
    // The width in grid columns.
    int span;
};
// One string for each of the kRows rows. Together with the wide keys a row may fill at most
// kColumns columns: "789" takes 3, space 2 and del 2, which makes 7.
constexpr const char* kCharacterRows[] = {"ABCDEFG", "HIJKLMN", "OPQRSTU", "VWXYZ-_", "0123456", "789", ""};
constexpr Wide kWideKeys[][2] = {
    {},
    {},
    {},
    {},
    {},
    {{"space", NameKeyboard::Action::Text, " ", 2}, {"del", NameKeyboard::Action::Delete, "", 2}},
    {{"cancel", NameKeyboard::Action::Cancel, "", 3}, {"OK", NameKeyboard::Action::Ok, "", 4}},
};
const eng::Color3B kFace{62, 62, 62};
const eng::Color3B kFaceDown{120, 120, 120};
const eng::Color3B kOkFace{58, 160, 72};
const eng::Color3B kOkFaceDown{96, 200, 110};
const eng::Color3B kHint{170, 170, 170};
const eng::Color3B kRefused{255, 130, 130};
// Only shown to the player; nothing in the keyboard checks the name against it.
constexpr const char* kHintText = "3 to 16 letters, digits, spaces, - or _";

}  // namespace

NameKeyboard::NameKeyboard(eng::Node* layer, int z, Pressed pressed) : pressed_(std::move(pressed)) {
    const auto [W, H, ox, oy, m] = ScreenMetrics::current();

    // The nodes share one z, so the order they are added in stacks them: veil, panel, then the
    // keys and the lines of text.
    veil_ = eng::Sprite::create(kFill);
    veil_->setTextureRect({0, 0, W, H});
    veil_->setColor({0, 0, 0});
    veil_->setOpacity(150);
    veil_->setAnchorPoint({0, 0});
    veil_->setPosition(ox, oy);
    layer->addChild(veil_, z);

    // Keys as wide as the screen allows; on a short screen the three lines
    // above them keep their room and the keys give way.
    const float lines = 12 * m;
    // The tighter direction decides. With m = 1, a screen 70 by 124 gives min(10, 16) = 10, the
    // full width; one 210 by 124 gives min(30, 16) = 16, and the grid of 112 is centred with 49 on
    // either side.
    const float side = std::min(W / kColumns, (H - lines) / kRows);
    const float left = ox + 0.5f * (W - side * kColumns);
    const float bottom = oy + 0.5f * m;
    // Taken off each side of a key's face only. The cell keeps its full size, so a touch between
    // two faces still finds a key.
    const float gap = std::max(0.6f, 0.05f * side);

    panel_ = eng::Sprite::create(kFill);
    panel_->setTextureRect({0, 0, W, side * kRows + lines + 0.5f * m});
    panel_->setColor({30, 30, 30});
    panel_->setAnchorPoint({0, 0});
    panel_->setPosition(ox, oy);
    layer->addChild(panel_, z);

    for (int row = 0; row < kRows; ++row) {
        // Row 0 is the top one, while y grows upwards.
        const float y = bottom + side * static_cast<float>(kRows - 1 - row);
        int column = 0;
        // Places a key at the next free column of this row and moves on by its span. The sprite
        // and label stay null until the loop below makes them.
        auto add = [&](std::string caption, Action action, std::string text, int span) {
            Key key{std::move(caption),
                    action,
                    std::move(text),
                    {left + side * static_cast<float>(column), y, side * static_cast<float>(span), side}};
            column += span;
            keys_.push_back(std::move(key));
        };
        for (const char* c = kCharacterRows[row]; *c; ++c)
            add(std::string(1, *c), Action::Text, std::string(1, *c), 1);
        for (const Wide& wide : kWideKeys[row])
            if (wide.caption) add(wide.caption, wide.action, wide.text, wide.span);
    }
    for (Key& key : keys_) {
        // Captions of more than one character, "OK" among them, get smaller type to fit their
        // face.
        const bool word = key.caption.size() > 1;
        key.face = eng::Sprite::create(kFill);
        key.face->setTextureRect({0, 0, key.cell.size.width - 2 * gap, key.cell.size.height - 2 * gap});
        key.face->setColor(key.action == Action::Ok ? kOkFace : kFace);
        key.face->setPosition(key.cell.getMidX(), key.cell.getMidY());
        layer->addChild(key.face, z);
        key.label = eng::Label::createWithTTF(key.caption, kFont, word ? 0.28f * side : 0.4f * side);
        key.label->setPosition(key.cell.getMidX(), key.cell.getMidY());
        layer->addChild(key.label, z);
    }

    const float top = bottom + side * kRows;
    title_ = eng::Label::createWithTTF("Your name on the world board", kFont, 7);
    title_->setAnchorPoint({0.5f, 1});
    title_->setPosition(ox + 0.5f * W, top + lines - m);
    layer->addChild(title_, z);
    widest_ = W - 4 * m;
    nameLine_ = eng::Label::createWithTTF("_", kFont, 10);
    nameLine_->setPosition(ox + 0.5f * W, top + 0.5f * lines - 0.5f * m);
    layer->addChild(nameLine_, z);
    hintLine_ = eng::Label::createWithTTF(kHintText, kFont, 5);
    hintLine_->setAnchorPoint({0.5f, 0});
    hintLine_->setPosition(ox + 0.5f * W, top + 0.5f * m);
    layer->addChild(hintLine_, z);

    // Every touch while the keys are up is theirs: nothing behind the veil
    // moves a slider or flips a switch by a finger that missed a key.
    auto* touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
        touchBegan(t->getLocation());
        return true;
    };
    touches->onTouchMoved = [this](eng::Touch* t, eng::Event*) { touchMoved(t->getLocation()); };
    touches->onTouchEnded = [this](eng::Touch* t, eng::Event*) { touchEnded(t->getLocation()); };
    // A touch the system takes away drops the highlight and presses nothing.
    touches->onTouchCancelled = [this](eng::Touch*, eng::Event*) { highlight(-1); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches,
                                                                                               veil_);
    hide();
}

void NameKeyboard::show(const std::string& typed, const std::string& problem) {
    // A name typed on past the rules' length keeps its end in sight, the
    // line inside the screen.
    std::string shown = typed;
    // The underscore stands for the cursor. The label is set first because its real width is what
    // the loop measures.
    nameLine_->setString(shown + "_");
    while (!shown.empty() && nameLine_->getBoundingBox().size.width > widest_) {
        // Removes one whole UTF-8 character from the front: the first byte here, then the
        // continuation bytes (10xxxxxx) below. For C3 A9 both go, so the label never gets half a
        // character.
        shown.erase(0, 1);
        while (!shown.empty() && (static_cast<unsigned char>(shown[0]) & 0xc0) == 0x80) shown.erase(0, 1);
        nameLine_->setString(".." + shown + "_");
    }
    // A refusal takes the place of the rules and changes the colour; the next call without a
    // problem brings them back.
    hintLine_->setString(problem.empty() ? kHintText : problem);
    hintLine_->setColor(problem.empty() ? kHint : kRefused);
    setShown(true);
}

void NameKeyboard::hide() {
    // Without this a key could still be lit at the next show(), and a finger still down would
    // press it on lifting.
    highlight(-1);
    setShown(false);
}

void NameKeyboard::setShown(bool shown) {
    shown_ = shown;
    for (eng::Node* node : std::initializer_list<eng::Node*>{veil_, panel_, title_, nameLine_, hintLine_})
        node->setVisible(shown);
    for (Key& key : keys_) {
        key.face->setVisible(shown);
        key.label->setVisible(shown);
    }
}

// Index into keys_ of the first cell that holds p, or -1 outside the grid, the value that also
// means "no key" in down_.
int NameKeyboard::keyIndexAt(eng::Vec2 p) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].cell.containsPoint(p)) return static_cast<int>(i);
    return -1;
}

std::string NameKeyboard::keyAt(eng::Vec2 p) const {
    const int i = keyIndexAt(p);
    return i < 0 ? "" : keys_[static_cast<size_t>(i)].caption;
}

eng::Rect NameKeyboard::cellOf(const std::string& caption) const {
    for (const Key& key : keys_)
        if (key.caption == caption) return key.cell;
    // An unknown caption gives a default rectangle, not an error, and centreOf() then returns the
    // middle of that.
    return {};
}

eng::Vec2 NameKeyboard::centreOf(const std::string& caption) const {
    const eng::Rect cell = cellOf(caption);
    return {cell.getMidX(), cell.getMidY()};
}

void NameKeyboard::highlight(int index) {
    if (down_ == index) return;
    // Repaints just the key left and the key entered: from 3 to 5, key 3 gets its resting colour
    // and key 5 the pressed one. An index of -1 on either side is skipped.
    for (int i : {down_, index}) {
        if (i < 0) continue;
        Key& key = keys_[static_cast<size_t>(i)];
        const bool down = i == index;
        if (key.action == Action::Ok)
            key.face->setColor(down ? kOkFaceDown : kOkFace);
        else
            key.face->setColor(down ? kFaceDown : kFace);
    }
    down_ = index;
}

void NameKeyboard::touchBegan(eng::Vec2 p) {
    if (shown_) highlight(keyIndexAt(p));
}

void NameKeyboard::touchMoved(eng::Vec2 p) {
    // The highlight follows a finger from key to key, but once it leaves the grid down_ is -1 and
    // the touch is over, even if it slides back.
    if (shown_ && down_ >= 0) highlight(keyIndexAt(p));
}

void NameKeyboard::touchEnded(eng::Vec2 p) {
    // Read before highlight(-1) clears it. A touch that began outside the grid or left it presses
    // nothing.
    const bool wasDown = down_ >= 0;
    highlight(-1);
    if (!shown_ || !wasDown) return;
    const int i = keyIndexAt(p);
    if (i < 0) return;
    // Copied: the owner may hide the keys, or start again, in its answer.
    const Key key = keys_[static_cast<size_t>(i)];
    pressed_(key.action, key.text);
}
