#include "menu/MenuBox_HighScoreList.h"

#include <string>

#include "common/DottedNumber.h"
#include "common/HighScoreList.h"
#include "engine/scene/Label.h"
#include "engine/store/KeyValueStore.h"

namespace {
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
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
    if (!store->getBoolForKey("highScoreListIsFormattedFirstTime")) {
        // The mark goes into the same save as the default list.
        store->setBoolForKey("highScoreListIsFormattedFirstTime", true);
        reset();
        formatLabels();
    }
    hide();
}

void MenuBox_HighScoreList::show() {
    active_ = true;
    for (int i = 0; i < 10; ++i)
        rows_[static_cast<size_t>(i)]->setVisible(list_[static_cast<size_t>(i)] != 0);
}

void MenuBox_HighScoreList::hide() {
    active_ = false;
    for (auto* row : rows_) row->setVisible(false);
}

void MenuBox_HighScoreList::setLabelPos(float headerHeight) {
    const auto [W, H, ox, oy, m] = screen_;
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
