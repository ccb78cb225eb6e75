/*
 * Lays out a fixed table of text rows as a column under the menu header and opens a link when one
 * of the contact rows is touched. The table drives the constructor, and the open methods refer
 * back to it by row index, so the two must be changed together. Visibility and the active flag
 * change together in show() and hide().
 */
#include "menu/MenuBox_About.h"

#include "common/Helpers.h"
#include "engine/Director.h"
#include "engine/base/OpenUrl.h"
#include "engine/scene/Label.h"

const char* const MenuBox_About::kWebUrl = "https://quillop.game";
const char* const MenuBox_About::kEmailUrl = "mailto:hello@quillop.game";
const char* const MenuBox_About::kTwitterUrl = "https://twitter.com/quillopgame";
const char* const MenuBox_About::kFacebookUrl = "https://www.facebook.com/quillopgame";
const char* const MenuBox_About::kDiscordUrl = "https://discord.gg/quillop";

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

struct Row {
    const char* text;
    float size;
    bool caption;  // light gray caption rather than white text
    // Space above this row, counted in margins of 2.5 % of the visible width; the first row's
    // value is not read.
    int gapInMargins;
};

// The order matters beyond looks: rows 9 to 13, counted from 0, are the touchable contacts. A row
// inserted above them shifts the indexes used by openWeb() to openDiscord().
constexpr Row kRows[15] = {
    {"design and programming", 5, true, 0},
    {"The Quillop team", 7, false, 1},
    {"art", 5, true, 2},
    {"Drawn by our own asset tool", 7, false, 1},
    {"sound design", 5, true, 2},
    {"The Quillop team\nand our synthesizer", 7, false, 1},
    {"music", 5, true, 2},
    {"The Quillop sequencer", 7, false, 1},
    {"Contact:", 5, true, 2},
    {"Web: quillop.game", 5, false, 1},
    {"E-mail: hello@quillop.game", 5, false, 1},
    {"Twitter: @quillopgame", 5, false, 1},
    {"facebook.com/quillopgame", 5, false, 1},
    {"Discord: Quillop Arcade", 5, false, 1},
    {"Thank you for playing!", 6, true, 2},
};

}  // namespace

MenuBox_About::MenuBox_About(eng::Node* layer, float headerHeight) {
    auto* director = eng::Director::getInstance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const float W = size.width;
    const float H = size.height;
    const float m = 0.025f * W;
    const float bw = 0.8f * W;
    const float bh = 0.85f * H;

    // Top left corner of the first row: two margins in from the left edge of the box and three
    // below the header. The box size repeats the 0.8 by 0.85 proportions of MenuBox and must
    // follow them.
    eng::Vec2 position{origin.x + 0.5f * W - 0.5f * bw + 2 * m,
                       origin.y + 0.5f * H + 0.5f * bh - headerHeight - 3 * m};
    for (int i = 0; i < 15; ++i) {
        const Row& row = kRows[i];
        auto* label = eng::Label::createWithTTF(row.text, kFont, row.size);
        label->setAnchorPoint({0, 1});
        label->setColor(row.caption ? myColor("lightGray") : eng::Color3B{255, 255, 255});
        if (i > 0) {
            const eng::Rect previous = rows_[static_cast<size_t>(i - 1)]->getBoundingBox();
            // Uses the measured height of the row above, so a text with two lines pushes the rest
            // down. From a row at y 300 that is 12 high, a gap of 2 with m at 8 gives 300 - 12 -
            // 16 = 272.
            position.y = rows_[static_cast<size_t>(i - 1)]->getPositionY() - previous.size.height -
                         static_cast<float>(row.gapInMargins) * m;
        }
        label->setPosition(position);
        layer->addChild(label, 35);
        rows_[static_cast<size_t>(i)] = label;
    }
    active_ = false;
    hide();
}

void MenuBox_About::show() {
    active_ = true;
    for (auto* row : rows_) row->setVisible(true);
}

void MenuBox_About::hide() {
    active_ = false;
    for (auto* row : rows_) row->setVisible(false);
}

void MenuBox_About::openIfOn(int row, eng::Vec2 p, const char* url) {
    // Tests position only, not visibility, so hidden rows would respond too; MenuBox asks
    // isActive() before it passes a touch here.
    if (rows_[static_cast<size_t>(row)]->getBoundingBox().containsPoint(p)) eng::openURL(url);
}

void MenuBox_About::openWeb(eng::Vec2 p) {
    openIfOn(9, p, kWebUrl);
}
void MenuBox_About::openEmail(eng::Vec2 p) {
    openIfOn(10, p, kEmailUrl);
}
void MenuBox_About::openTwitter(eng::Vec2 p) {
    openIfOn(11, p, kTwitterUrl);
}
void MenuBox_About::openFacebook(eng::Vec2 p) {
    openIfOn(12, p, kFacebookUrl);
}
void MenuBox_About::openDiscord(eng::Vec2 p) {
    openIfOn(13, p, kDiscordUrl);
}
