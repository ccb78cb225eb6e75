/*
 * Lays out the end-of-game screen, enters the score into the saved top ten and then lets the
 * player start again, open the menu box or go home. init does the building in one pass: it places
 * labels by the size of placeholder texts, draws the panels around them and puts in the real
 * numbers afterwards. The saved list changes in updateHighScoreList, which works inside a store
 * transaction and then brings highScoreList_ and the rows into line with it. From then on the
 * touch handlers send a touch to the menu box while it is open and to the buttons otherwise.
 */
#include "scenes/front/GameOverScene.h"

#include <algorithm>

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "common/HighScoreList.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "menu/DefaultKey.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_HighScoreList.h"
#include "menu/MenuButtons.h"
#include "menu/StoreNotice.h"
#include "menu/WorldBoardLine.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
// The engine's stock gray for the rank digits.
constexpr eng::Color3B kGray{166, 166, 166};

eng::Label* makeLabel(const std::string& text, float size) {
    return eng::Label::createWithTTF(text, kFont, size);
}

}  // namespace

eng::Scene* GameOverScene::createScene() {
    return create();
}

GameOverScene* GameOverScene::create() {
    return eng::createAutoreleased<GameOverScene>();
}

// Defined here because the header only forward declares MenuBox, MenuButtons and StoreNotice, and
// a unique_ptr needs the complete type to delete its object.
GameOverScene::~GameOverScene() = default;

// Each unit is the count divided down and then reduced by the next larger one: 3725000 ms gives 1
// hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds. Under an hour the hours are left out, so
// 187000 ms reads "3m 7s". Leftover milliseconds are dropped.
std::string GameOverScene::formatDuration(uint32_t t) {
    const uint32_t hours = (t / 3600000u) % 24u;
    const uint32_t minutes = (t / 60000u) % 60u;
    const uint32_t seconds = (t / 1000u) % 60u;
    if (hours == 0) return std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
}

bool GameOverScene::init() {
    if (!eng::Scene::init()) return false;
    auto* director = eng::Director::getInstance();
    auto* store = eng::KeyValueStore::getInstance();

    // Layer, metrics, touches.
    layer_ = eng::Layer::create();
    addChild(layer_);
    screen_ = ScreenMetrics::current();
    // The names bind by position, so they must keep the order of ScreenMetrics' members.
    const auto [W, H, ox, oy, m] = screen_;
    highlight_ = myColor("yellow");
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // menuBox_ is still null here; the lambda reads it only when it is called, and init has built
    // the box by its end. While the box is open the key starts no game.
    attachDefaultKey(this, [this] {
        if (!menuBox_->isOpen()) eng::Director::getInstance()->replaceScene(makeGameScene());
    });

    // Background.
    auto* background = eng::Sprite::createWithSpriteFrameName("Background1.png");
    background->setPosition(ox + 0.5f * W, oy + 0.5f * H);
    layer_->addChild(background, 1);

    // Score.
    score_ = static_cast<unsigned>(store->getIntegerForKey("score"));
    // The placeholder has nine digits, so the panel and the rows are laid out for a nine-digit
    // score whatever this game's score is.
    scoreLabel_ = makeLabel("Score: 000.000.000", 10);
    scoreLabel_->setPosition(ox + 0.5f * W, oy + 0.9f * H);
    scoreLabel_->setColor(highlight_);
    layer_->addChild(scoreLabel_, 2);
    const eng::Vec2 s = scoreLabel_->getPosition();
    const eng::Size ss = scoreLabel_->getBoundingBox().size;

    // Panel behind the score.
    auto* panels = eng::DrawNode::create();
    panels->setOpacity(100);
    layer_->addChild(panels, 1);
    const eng::Color4F black{0, 0, 0, 1};
    // Two opposite corners: the label's box, wider by 2 * m at each side and higher by m above and
    // below. A label of 80 by 10 centred on (100, 180) with m = 2 gives (56, 187) and (144, 173).
    panels->drawSolidRect({s.x - ss.width / 2 - 2 * m, s.y + ss.height / 2 + m},
                          {s.x + ss.width / 2 + 2 * m, s.y - ss.height / 2 - m}, black);

    // High-score rows with gray ranks.
    const HighScoreList::Entries stored = HighScoreList::read(*store);
    highScoreList_.assign(stored.begin(), stored.end());
    for (int i = 0; i < 10; ++i) {
        auto* row = makeLabel("888.888.888", 7);
        // Anchored at the top left corner, so a row's y is its upper edge and its lower edge is y
        // minus its height. The panel sums below count on this.
        row->setAnchorPoint({0, 1});
        // Letters 0 and 1 are the rank digit and its dot, as in "3. ".
        row->setLetterColor(0, kGray);
        row->setLetterColor(1, kGray);
        layer_->addChild(row, 2);
        rows_[static_cast<size_t>(i)] = row;
    }
    // The tenth rank, "10.", is one letter longer than the others.
    rows_[9]->setLetterColor(2, kGray);

    // Two columns and their panel.
    setHighScoreLabelsPos();
    auto* row0 = rows_[0];
    auto* row9 = rows_[9];
    panels->drawSolidRect(
        {row0->getPositionX() - 2 * m, row0->getPositionY() + m},
        {s.x + ss.width / 2 + 2 * m, row9->getPositionY() - row9->getBoundingBox().size.height - m}, black);

    // Enter the score; the level is set back to 1 in the same save.
    const int32_t level = store->getIntegerForKey("whatLevel");
    updateHighScoreList(score_);

    // Statistics.
    struct Stat {
        const char* caption;
        std::string value;
    };
    const Stat stats[6] = {
        {"Level: ", std::to_string(level)},
        {"Diamonds: ", std::to_string(store->getIntegerForKey("diamonds"))},
        {"Best combo: ", std::to_string(store->getIntegerForKey("bestCombo"))},
        {"Enemies killed: ", std::to_string(store->getIntegerForKey("enemiesKilled"))},
        {"Time: ", formatDuration(static_cast<uint32_t>(store->getIntegerForKey("gameDurationTime")))},
        {"Highest multiplier: ", std::to_string(store->getIntegerForKey("highestMultiplier"))},
    };
    eng::Label* firstCaption = nullptr;
    eng::Label* previous = nullptr;
    // The first caption hangs below row 9 and each later one below the caption before it. After
    // the loop firstCaption and previous are the top and bottom captions, from which the panel
    // gets its edges and the world board line its height.
    for (const Stat& stat : stats) {
        auto* caption = makeLabel(stat.caption, 6);
        caption->setAnchorPoint({0, 1});
        if (!previous) {
            caption->setPosition(row0->getPositionX(), row9->getPositionY() - 2 * ss.height - m);
            firstCaption = caption;
        } else {
            caption->setPosition(previous->getPositionX(),
                                 previous->getPositionY() - previous->getBoundingBox().size.height - m);
        }
        layer_->addChild(caption, 2);
        auto* value = makeLabel("0", 6);
        value->setString(stat.value);
        value->setAnchorPoint({0, 1});
        value->setColor(highlight_);
        // The value begins where the measured caption ends, so a caption can be reworded without
        // moving anything by hand.
        value->setPosition(caption->getPositionX() + caption->getBoundingBox().size.width,
                           caption->getPositionY());
        layer_->addChild(value, 2);
        previous = caption;
    }

    // Panel behind the statistics.
    panels->drawSolidRect(
        {row0->getPositionX() - 2 * m, firstCaption->getPositionY() + m},
        {s.x + ss.width / 2 + 2 * m, previous->getPositionY() - previous->getBoundingBox().size.height - m},
        black);

    // Comes after the layout, which has to measure the placeholder and not the real score.
    updateScoreLabel();
    if (auto* view = director->getOpenGLView()) view->setCursorVisible(true);

    // Buttons, and a menu box whose list shows the new score.
    buttons_ = std::make_unique<MenuButtons>(layer_, MenuButtons::VariantGameOver);
    buttons_->show();
    menuBox_ = std::make_unique<MenuBox>(layer_);
    menuBox_->getHighScoreList()->updateHighScoreList(score_);

    // Logo and hero.
    auto* logo = eng::Sprite::create("Images/LogoSmall.png");
    logo->setAnchorPoint({1, 0});
    logo->setPosition(ox + W - m, oy + m);
    layer_->addChild(logo, 2);
    auto* hero = eng::Sprite::create("Images/HeroSmall.png");
    hero->setAnchorPoint({0, 0});
    hero->setPosition(ox + m, oy + m);
    layer_->addChild(hero, 2);
    // Under the statistics, the world board's word on this game.
    WorldBoardLine::attach(layer_, ox + 0.5f * W,
                           previous->getPositionY() - previous->getBoundingBox().size.height - 3 * m);

    // Under the score, once this game's records were saved or not.
    storeNotice_ = std::make_unique<StoreNotice>(layer_, eng::Vec2{ox + 0.5f * W, oy + 0.855f * H}, 2);
    return true;
}

// A score of 0 leaves the placeholder standing, which already reads as zero.
void GameOverScene::updateScoreLabel() {
    if (score_ > 0) scoreLabel_->setString("Score: " + dottedNumber(score_, 9));
}

// Puts ranks 1 to 5 in a left column under the score and 6 to 10 in a second one beside it. With
// the score label 80 wide and 10 high at (100, 180), left is 60 and top is 160; rows 40 wide and 7
// high then stand at 160, 153, 146 and so on, and with a margin of 2 the second column starts at
// 60 + 40 + 4 = 104.
void GameOverScene::setHighScoreLabelsPos() {
    const eng::Vec2 s = scoreLabel_->getPosition();
    const eng::Size ss = scoreLabel_->getBoundingBox().size;
    const float left = s.x - ss.width / 2;
    const float top = s.y - 2 * ss.height;
    for (int i = 0; i < 5; ++i) {
        auto* row = rows_[static_cast<size_t>(i)];
        row->setPosition(left, top - static_cast<float>(i) * row->getBoundingBox().size.height);
    }
    const float secondColumn =
        rows_[0]->getPositionX() + rows_[0]->getBoundingBox().size.width + 2 * screen_.margin;
    for (int i = 5; i < 10; ++i) {
        auto* row = rows_[static_cast<size_t>(i)];
        row->setPosition(secondColumn, top - static_cast<float>(i - 5) * row->getBoundingBox().size.height);
    }
}

void GameOverScene::updateHighScoreList(unsigned score) {
    // One save, all or nothing: the list as stored now (another copy of the
    // game may have entered a score since this one read it), with this score
    // entered, and the level of the last game set back to 1. A kill at any
    // moment leaves the old list or the new one, never a mix.
    HighScoreList::Entries stored{};
    eng::KeyValueStore::getInstance()->update([&](eng::KeyValueStore::Transaction& t) {
        stored = HighScoreList::read(t);
        // withScore runs here for the save and again in addToAndSortHighScoreList for the screen,
        // from the same list and score, so the two agree.
        HighScoreList::write(t, HighScoreList::withScore(stored, score));
        t.setIntegerForKey("whatLevel", 1);
    });
    // stored is the list from before this score was entered. It is filled inside the lambda, so
    // update has to have run that before it returns.
    highScoreList_.assign(stored.begin(), stored.end());
    // A tie is let in: with a tenth entry of 500, a score of 500 goes on to be entered and
    // highlighted, while 499 leaves the shown list as it was.
    if (score >= highScoreList_[9]) addToAndSortHighScoreList(score);
    formatHighScoreLables();
}

// highScoreList_ must already hold ten entries, because copy_n reads that many without checking.
// Only the shown list changes here; the store has been written by the caller.
void GameOverScene::addToAndSortHighScoreList(unsigned score) {
    HighScoreList::Entries entries{};
    std::copy_n(highScoreList_.begin(), 10, entries.begin());
    entries = HighScoreList::withScore(entries, score);
    highScoreList_.assign(entries.begin(), entries.end());
    for (int i = 0; i < 10; ++i) {
        // Rows are matched by value, so entries equal to the score light up together.
        if (highScoreList_[static_cast<size_t>(i)] == score)
            rows_[static_cast<size_t>(i)]->setColor(highlight_);
    }
}

// Rank i is kept at index i - 1, so the third score comes from highScoreList_[2] and its row
// begins with "3. ". The rows do not follow the list by themselves; call this after changing it.
void GameOverScene::formatHighScoreLables() {
    for (int i = 1; i <= 10; ++i) {
        const unsigned v = highScoreList_[static_cast<size_t>(i - 1)];
        if (v > 0)
            rows_[static_cast<size_t>(i - 1)]->setString(std::to_string(i) + ". " + dottedNumber(v, 9));
    }
}

bool GameOverScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    if (!menuBox_->isOpen()) {
        for (int i = 0; i < MenuButtons::kCount; ++i) {
            if (buttons_->getButton(i)->getBoundingBox().containsPoint(p)) {
                buttons_->moveToShadow(i);
                // onTouchEnded asks for this flag before it lets the button act.
                buttons_->setTouchHasBegun(true, i);
                buttons_->setStartPos(p);
            }
        }
    } else {
        menuBox_->touchBegan(p);
    }
    // Claims the touch, so that its moves and its end are sent here too.
    return true;
}

void GameOverScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    if (menuBox_->isOpen()) {
        menuBox_->touchMoved(p);
    } else {
        for (int i = 0; i < MenuButtons::kCount; ++i) buttons_->abortWithTouchMove(p, i);
    }
}

void GameOverScene::onTouchEnded(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    if (menuBox_->isOpen()) menuBox_->touchEnded(p);
    // Tested again instead of using else, as touchEnded may have closed the box. Such a touch
    // still starts nothing: onTouchBegan flags buttons only while the box is closed.
    if (!menuBox_->isOpen()) {
        // A button counts only when the press and the release are both on it.
        auto releasedOn = [&](int i) {
            return buttons_->getTouchHasBegun(i) && buttons_->getButton(i)->getBoundingBox().containsPoint(p);
        };
        auto* director = eng::Director::getInstance();
        if (releasedOn(MenuButtons::ButtonPlay)) director->replaceScene(makeGameScene());
        if (releasedOn(MenuButtons::ButtonSettings)) menuBox_->show();
        if (releasedOn(MenuButtons::ButtonHome)) director->replaceScene(makeHomeScene());
    }
    // Releases every button, also one the finger has slid away from. This runs after replaceScene
    // as well, so the scene must outlive that call.
    for (int i = 0; i < MenuButtons::kCount; ++i) {
        buttons_->setTouchHasBegun(false, i);
        buttons_->moveToNormalPos(i);
    }
}
