/*
 * Keeps a list of goals with a reached flag each, shown as struck-through rows in the menu and as
 * a fading caption at the moment of success. Flags are loaded from the key-value store at
 * construction; checkGoals() compares the game's state with the conditions and hands each hit to
 * reach(). That method ignores goals already reached and otherwise updates the rows, shows the
 * caption and saves.
 */
#include "menu/MenuBox_Goals.h"

#include "common/Helpers.h"
#include "common/StoredKeys.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/scene/Label.h"
#include "engine/store/KeyValueStore.h"

namespace {
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr int kZ = 34;
}  // namespace

MenuBox_Goals::MenuBox_Goals(eng::Node* layer, float headerHeight) {
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float ox = visibleOrigin_.x;
    const float oy = visibleOrigin_.y;
    const float m = 0.025f * W;
    const float bw = 0.8f * W;
    const float bh = 0.85f * H;

    for (unsigned i = 0; i < kGoalCount; ++i) {
        auto* label = eng::Label::createWithTTF("Goal", kFont, 8);
        label->setAnchorPoint({0, 1});
        const float h = label->getBoundingBox().size.height;
        // Rows are m + h apart, with h measured on the placeholder text: for m at 8 and h at 10,
        // row 3 sits 54 below row 0.
        label->setPosition(ox + 0.5f * W - 0.5f * bw + 2 * m, oy + 0.5f * H + 0.5f * bh - headerHeight -
                                                                  3 * m - static_cast<float>(i) * (m + h));
        layer->addChild(label, kZ);
        labels_[i] = label;
    }
    // Loading comes first because the label update reads the flags it fills in.
    loadKeyValues();
    goalReachedLabelUpdate();

    caption_ = eng::Label::createWithTTF("Goal", kFont, 8);
    caption_->setPosition(ox + 0.5f * W, oy + 0.85f * H);
    // The caption is hidden by opacity and left out of show() and hide(), so it can appear while
    // the goals panel is closed.
    caption_->setOpacity(0);
    caption_->enableOutline(eng::Color4B(myColor("gray"), 255), 1);
    layer->addChild(caption_, kZ);

    active_ = false;
    hide();
}

void MenuBox_Goals::show() {
    active_ = true;
    for (auto* label : labels_) label->setVisible(true);
}

void MenuBox_Goals::hide() {
    active_ = false;
    for (auto* label : labels_) label->setVisible(false);
}

void MenuBox_Goals::loadKeyValues() {
    auto* store = eng::KeyValueStore::getInstance();
    for (unsigned i = 0; i < kGoalCount; ++i) {
        reached_[i] = store->getBoolForKey(getGoalsKeyString(i));
        // The same string is both the store key and the visible text; rewording a goal would
        // therefore look up a different key and lose its saved state.
        labels_[i]->setString(getGoalsKeyString(i));
    }
}

void MenuBox_Goals::saveKeyValues() {
    auto* store = eng::KeyValueStore::getInstance();
    for (unsigned i = 0; i < kGoalCount; ++i) store->setBoolForKey(getGoalsKeyString(i), reached_[i]);
    store->flush();
}

void MenuBox_Goals::goalReachedLabelUpdate() {
    for (unsigned i = 0; i < kGoalCount; ++i) {
        if (reached_[i]) {
            labels_[i]->enableStrikethrough(true);
            labels_[i]->setColor(myColor("lightGray"));
        } else {
            labels_[i]->enableStrikethrough(false);
            labels_[i]->disableOutline();
            labels_[i]->setColor({255, 255, 255});
        }
    }
}

void MenuBox_Goals::popupGoalReached(unsigned index) {
    caption_->setString("Goal reached: " + labels_[index]->getString());
    // Practically instant appearance, two seconds at full opacity, then a one second fade.
    caption_->runAction(eng::Sequence::create(eng::FadeTo::create(0.001f, 255), eng::DelayTime::create(2.0f),
                                              eng::FadeTo::create(1.0f, 0)));
}

void MenuBox_Goals::reach(unsigned index) {
    // Makes repeated calls harmless: the conditions stay true once passed, and without this the
    // caption and the store write would repeat on each check.
    if (reached_[index]) return;
    reached_[index] = true;
    goalReachedLabelUpdate();
    popupGoalReached(index);
    saveKeyValues();
}

// May be called again and again with current values. A score of 150000 reaches goals 0, 1 and 2 in
// one call. The score is unsigned, so a negative signed value would convert to a huge one and pass
// every threshold.
void MenuBox_Goals::checkGoals(unsigned level, unsigned score, bool beatBoss, bool gotThemAll) {
    // Score goals are nested: each threshold is only looked at once the one
    // below it has been passed.
    if (score >= 1000) {
        reach(0);
        if (score >= 10000) {
            reach(1);
            if (score >= 100000) {
                reach(2);
                if (score >= 1000000) {
                    reach(3);
                    if (score >= 10000000) reach(4);
                }
            }
        }
    }
    if (beatBoss) reach(5);
    // Level goals need an exact match, so a check has to run while the level is 15; a call at 16
    // does not make up for it.
    if (level == 15) reach(6);
    if (level == 25) reach(7);
    if (gotThemAll) reach(8);
    if (level == 30) reach(9);
    if (level == 40) reach(10);
    if (score >= 20000000) {
        // Indexes follow the goal list and not the size of the score, so the highest thresholds
        // continue at 11. reach() does not check its index, so kGoalCount must be at least 14.
        reach(11);
        if (score >= 30000000) {
            reach(12);
            if (score >= 40000000) reach(13);
        }
    }
}
