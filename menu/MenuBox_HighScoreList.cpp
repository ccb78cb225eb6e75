/*
 * Builds the high score tab with two pages, the ten local scores and the world board, and switches
 * between them by tapping the captions at the foot of the box. The local list lives in list_,
 * which is read from the key-value store and turned into label text by formatLabels(). showPage()
 * decides which rows are seen, so a changed list shows fully only after both have run. The world
 * page is a separate object that gets the taps the captions did not take.
 */
#include "menu/MenuBox_HighScoreList.h"

#include <string>

#include "common/DottedNumber.h"
#include "common/HighScoreList.h"
#include "engine/scene/Label.h"
#include "engine/store/KeyValueStore.h"
#include "menu/MenuBox_WorldList.h"

namespace {
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
// Kept in falling order, because updateHighScoreList() finds a score's row by comparing
// neighbours.
constexpr unsigned kDefaultList[10] = {1000000, 500000, 100000, 50000, 10000, 5000, 1000, 500, 100, 50};
}  // namespace

MenuBox_HighScoreList::MenuBox_HighScoreList(eng::Node* layer, float headerHeight) {
    auto* store = eng::KeyValueStore::getInstance();
    screen_ = ScreenMetrics::current();
    boxSize_ = {0.8f * screen_.width, 0.85f * screen_.height};

    list_ = HighScoreList::read(*store);
    for (int i = 0; i < 10; ++i) {
        auto* row = eng::Label::createWithTTF("0", kFont, 8);
        row->setAnchorPoint({0, 1});
        layer->addChild(row, 36);
        rows_[static_cast<size_t>(i)] = row;
    }
    formatLabels();
    setLabelPos(headerHeight);
    active_ = false;

    // The page captions sit at the foot of the box, under the local list.
    const auto [W, H, ox, oy, margin] = screen_;
    const float left = ox + 0.5f * W - 0.5f * boxSize_.width + 2 * margin;
    const float bottom = oy + 0.5f * H - 0.5f * boxSize_.height + 3 * margin;
    float x = left;
    for (int page = 0; page < 2; ++page) {
        auto* caption = eng::Label::createWithTTF(page ? "World" : "Local", kFont, 7);
        caption->setAnchorPoint({0, 0});
        caption->setPosition(x, bottom);
        layer->addChild(caption, 36);
        pages_[static_cast<size_t>(page)] = caption;
        x += caption->getBoundingBox().size.width + 4 * margin;
    }
    // The world list starts at the height of the first local row, so setLabelPos() must have run
    // before this point.
    world_ = std::make_unique<MenuBox_WorldList>(
        layer, left, ox + 0.5f * W + 0.5f * boxSize_.width - 2 * margin, rows_[0]->getPositionY());
    // Answers of the board arrive between frames; the page follows them.
    pages_[1]->schedule([this](float) { world_->refresh(); }, "worldList");
    if (!store->getBoolForKey("highScoreListIsFormattedFirstTime")) {
        // The mark goes into the same save as the default list.
        store->setBoolForKey("highScoreListIsFormattedFirstTime", true);
        // reset() replaces list_ after the rows were already filled, so their text has to be made
        // a second time.
        reset();
        formatLabels();
    }
    // hide() also hides the world list, so it can only be called once world_ exists.
    hide();
}

// Defined here because the header only forward-declares MenuBox_WorldList, and unique_ptr needs
// the full type to delete it.
MenuBox_HighScoreList::~MenuBox_HighScoreList() = default;

void MenuBox_HighScoreList::show() {
    active_ = true;
    for (auto* page : pages_) page->setVisible(true);
    showPage(worldPage_);
}

// Rows with a zero entry stay hidden on the local page, since formatLabels() writes no text for
// them.
void MenuBox_HighScoreList::showPage(bool world) {
    worldPage_ = world;
    pages_[0]->setColor(world ? eng::Color3B{110, 110, 110} : eng::Color3B{255, 255, 255});
    pages_[1]->setColor(world ? eng::Color3B{255, 255, 255} : eng::Color3B{110, 110, 110});
    for (int i = 0; i < 10; ++i)
        rows_[static_cast<size_t>(i)]->setVisible(!world && list_[static_cast<size_t>(i)] != 0);
    if (world) {
        world_->show();
    } else {
        world_->hide();
    }
}

// A tap on a caption is used up here; any other tap goes to the world list, which ignores it
// unless its page is open.
void MenuBox_HighScoreList::touchEnded(eng::Vec2 p) {
    if (!active_) return;
    for (int page = 0; page < 2; ++page) {
        if (pages_[static_cast<size_t>(page)]->getBoundingBox().containsPoint(p)) {
            showPage(page == 1);
            return;
        }
    }
    world_->touchEnded(p);
}

// worldPage_ is left alone, so the next show() opens the page that was last in view.
void MenuBox_HighScoreList::hide() {
    active_ = false;
    for (auto* row : rows_) row->setVisible(false);
    for (auto* page : pages_) page->setVisible(false);
    world_->hide();
}

void MenuBox_HighScoreList::setLabelPos(float headerHeight) {
    const auto [W, H, ox, oy, m] = screen_;
    // Each row is placed one margin plus its own height below the one before, so row 3 is three
    // such steps under row 0.
    for (int i = 0; i < 10; ++i) {
        auto* row = rows_[static_cast<size_t>(i)];
        const float h = row->getBoundingBox().size.height;
        row->setPosition(screen_.originX + 0.5f * W - 0.5f * boxSize_.width + 2 * screen_.margin,
                         screen_.originY + 0.5f * H + 0.5f * boxSize_.height - headerHeight -
                             3 * screen_.margin - static_cast<float>(i) * (screen_.margin + h));
    }
}

void MenuBox_HighScoreList::formatLabels() {
    for (int i = 1; i <= 10; ++i) {
        const unsigned v = list_[static_cast<size_t>(i - 1)];
        if (v > 0)
            rows_[static_cast<size_t>(i - 1)]->setString(std::to_string(i) + ". " + dottedNumber(v, 9));
    }
}

void MenuBox_HighScoreList::reset() {
    auto* store = eng::KeyValueStore::getInstance();
    for (int i = 0; i < 10; ++i) {
        list_[static_cast<size_t>(i)] = kDefaultList[i];
        store->setIntegerForKey("highScoreList" + std::to_string(i), static_cast<int32_t>(kDefaultList[i]));
    }
    store->flush();
}

void MenuBox_HighScoreList::updateHighScoreList(unsigned score) {
    // Applied to the list as stored now and written back in one save, like
    // the game-over scene's, so neither a kill nor another copy of the game
    // saving meanwhile leaves a list that is half this one's.
    eng::KeyValueStore::getInstance()->update([&](eng::KeyValueStore::Transaction& t) {
        list_ = HighScoreList::read(t);
        int row = -1;
        // Looks from the bottom for the row whose entry is at most the score while the entry above
        // is greater. With the default list, 70000 gives row 3, as 50000 <= 70000 < 100000. A
        // score equal to an entry lands on that entry and changes nothing, and one below the last
        // entry leaves row at -1.
        for (int i = 9; i >= 1; --i) {
            if (list_[static_cast<size_t>(i)] <= score && score < list_[static_cast<size_t>(i - 1)]) {
                row = i;
                break;
            }
        }
        if (row < 0 && score >= list_[0]) row = 0;
        if (row >= 0) list_[static_cast<size_t>(row)] = score;
        HighScoreList::write(t, list_);
    });
    formatLabels();
}
