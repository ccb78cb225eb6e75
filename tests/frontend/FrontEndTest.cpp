/*
 * Drives the front scenes and menu panels through their public methods and checks two results: the
 * text, colour and state on screen, and the keys left in the key-value store. A fixture test
 * usually seeds the store first and then builds a scene or panel, because building one already
 * reads the store and can write to it. The store is therefore the link between objects: a second
 * panel built later shows whether the first one's change was kept. The storage backend and the
 * system's motion preference outlive a single object, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "common/StoredKeys.h"
#include "engine/base/OpenUrl.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_About.h"
#include "menu/MenuBox_Goals.h"
#include "menu/MenuBox_HighScoreList.h"
#include "menu/MenuBox_Settings.h"
#include "menu/MenuButtons.h"
#include "scenes/front/GameOverScene.h"
#include "scenes/front/HomeScene.h"
#include "support/HeadlessFixture.h"

namespace {

// Runs from highest to lowest, as the list is stored: index 0 is the top score and index 9 is the
// one a new score has to compete with.
constexpr unsigned kDefaults[10] = {1000000, 500000, 100000, 50000, 10000, 5000, 1000, 500, 100, 50};

}  // namespace

// Hours are left out while they are zero, but minutes are not. Hours also wrap after a day:
// 90061000 ms is 90061 s, or 25 h 1 min 1 s, and the expected text is "1h 1m 1s".
TEST(GameOverTime, FormatsHoursMinutesSeconds) {
    struct Case {
        uint32_t ms;
        const char* text;
    } cases[] = {{0, "0m 0s"},          {59000, "0m 59s"},     {187000, "3m 7s"},
                 {3605000, "1h 0m 5s"}, {3725000, "1h 2m 5s"}, {90061000, "1h 1m 1s"}};
    for (const auto& c : cases) EXPECT_EQ(GameOverScene::formatDuration(c.ms), c.text) << c.ms;
}

TEST(StoredKeys, GoalKeysAndTheResetList) {
    EXPECT_EQ(getGoalsKeyString(0), "1.000 points");
    EXPECT_EQ(getGoalsKeyString(13), "40.000.000 points");
    // Goal indices run from 0 to 13; one past the end gives an empty string.
    EXPECT_EQ(getGoalsKeyString(14), "");
    const auto keys = allStoredKeysInResetOrder();
    // The sum mirrors the groups of keys in their order, 48 in all. The indices checked below sit
    // at group edges: 7 opens the second group, 16 closes the third, 17 opens the high scores and
    // 33 closes the fifth. A key added to a group shifts the indices after it.
    ASSERT_EQ(keys.size(), 7u + 6u + 4u + 10u + 7u + 14u);
    EXPECT_EQ(keys.front(), "diamonds");
    EXPECT_EQ(keys[7], "slider_ball_posX_0");
    EXPECT_EQ(keys[8], "slider_hasBeenSetFirstTime_0");
    EXPECT_EQ(keys[16], "startLevel");
    EXPECT_EQ(keys[17], "highScoreList0");
    EXPECT_EQ(keys[33], "hasBeatGame");
    EXPECT_EQ(keys.back(), "40.000.000 points");
}

class FrontEndTest : public HeadlessFixture {
protected:
    // Also sets the flag that the first high score panel leaves behind, so the list counts as
    // already filled in and the seeded values are used instead of the defaults.
    void writeList(const unsigned (&values)[10]) {
        for (int i = 0; i < 10; ++i)
            store()->setIntegerForKey("highScoreList" + std::to_string(i), values[i]);
        store()->setBoolForKey("highScoreListIsFormattedFirstTime", true);
    }
    unsigned entry(int i) {
        // The store holds signed integers, so a negative entry would come back from this cast as a
        // number above two billion.
        return static_cast<unsigned>(store()->getIntegerForKey("highScoreList" + std::to_string(i)));
    }
};

// On a store without a list, building the panel is enough to write the ten defaults and the flag;
// no further call is needed. Rows number from 1 and group digits with dots.
TEST_F(FrontEndTest, FirstHighScorePanelWritesTheDefaults) {
    MenuBox_HighScoreList panel(layer_, 30);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(entry(i), kDefaults[i]);
    EXPECT_TRUE(store()->getBoolForKey("highScoreListIsFormattedFirstTime"));
    EXPECT_EQ(panel.getRow(0)->getString(), "1. 1.000.000");
    EXPECT_EQ(panel.getRow(9)->getString(), "10. 50");
}

TEST_F(FrontEndTest, GameOverEntersScoresByTheTenthEntry) {
    struct Case {
        unsigned score;
        bool enters;
    } cases[] = {{50, true}, {49, false}, {2000000, true}, {0, false}};
    for (const auto& c : cases) {
        // Creating the scene writes the changed list back, so the defaults have to be restored
        // before the next score is tried.
        writeList(kDefaults);
        store()->setIntegerForKey("score", static_cast<int32_t>(c.score));
        auto* scene = GameOverScene::create();
        ASSERT_NE(scene, nullptr);
        const auto& list = scene->getHighScoreList();
        bool found = false;
        for (unsigned v : list) found = found || (v == c.score);
        EXPECT_EQ(found, c.enters) << c.score;
        EXPECT_EQ(list.size(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(entry(i), list[static_cast<size_t>(i)]);
        if (c.score == 2000000) {
            EXPECT_EQ(list[0], 2000000u);
            // The new top score moves the others down one place: the old ninth entry, 100, becomes
            // the last and 50 drops out.
            EXPECT_EQ(list[9], 100u);
            EXPECT_EQ(scene->getRow(0)->getColor(), (eng::Color3B{248, 231, 28}));
            EXPECT_EQ(scene->getRow(0)->getString(), "1. 2.000.000");
        }
    }
}

// A damaged entry (negative, or stored as another type) reads as 0: it
// neither shows as four billion at the top nor pushes a real score out.
TEST_F(FrontEndTest, ADamagedHighScoreEntryReadsAsZero) {
    writeList(kDefaults);
    store()->setIntegerForKey("highScoreList2", -5);
    // Gives the entry another type than the integer the list expects, which is the second kind of
    // damage.
    store()->setFloatForKey("highScoreList4", 1e12f);
    store()->setIntegerForKey("score", 7000);
    auto* scene = GameOverScene::create();
    // Entries 2 and 4 (100000 and 10000) now count as 0. With 7000 added there are eleven values;
    // sorted from highest to lowest, one of the two zeros falls off the end and 50 stays in.
    const std::vector<unsigned> expected = {1000000, 500000, 50000, 7000, 5000, 1000, 500, 100, 50, 0};
    EXPECT_EQ(scene->getHighScoreList(), expected);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(scene->getRow(i)->getString().find("294.967"), std::string::npos) << i;
        // The scene writes the cleaned list back, so the damaged entries are replaced in the store
        // as well.
        EXPECT_EQ(entry(i), expected[static_cast<size_t>(i)]) << i;
    }
    MenuBox_HighScoreList panel(layer_, 30);
    EXPECT_EQ(panel.getEntry(9), 0u);

    store()->setIntegerForKey("highScoreList0", -1);
    // Searches the tree depth first. It is a std::function captured by reference because the
    // lambda has to call itself by name.
    std::function<std::string(eng::Node*)> highScoreText = [&](eng::Node* node) -> std::string {
        for (eng::Node* child : node->getChildren()) {
            auto* label = dynamic_cast<eng::Label*>(child);
            if (label && label->getString().rfind("High Score:", 0) == 0) return label->getString();
            if (std::string found = highScoreText(child); !found.empty()) return found;
        }
        return "";
    };
    EXPECT_EQ(highScoreText(HomeScene::createScene()), "High Score: 000.000.000");
}

// A store whose saves fail for as long as the test says.
class FailingBackend : public eng::StoreBackend {
public:
    std::map<std::string, eng::StoreValue> load() override { return {}; }
    // Returns false without calling the update function, so nothing is computed or stored and the
    // changes stay unsaved.
    bool transact(const std::function<std::vector<Change>(const Reader&)>&, std::string& problem) override {
        problem = "database or disk is full";
        return false;
    }
    std::string describe() const override { return "failing"; }
};

// The line the player sees where the scores are shown; "" when there is none.
std::string storeNoticeIn(eng::Node* node) {
    for (eng::Node* child : node->getChildren()) {
        auto* label = dynamic_cast<eng::Label*>(child);
        // A hidden label does not count as a notice, but its children are still searched below.
        if (label && label->isVisible() && label->getString().rfind("Scores ", 0) == 0)
            return label->getString();
        if (std::string found = storeNoticeIn(child); !found.empty()) return found;
    }
    return "";
}

TEST_F(FrontEndTest, HomeAndGameOverSayInOneLineWhenScoresCannotBeSaved) {
    store()->setIntegerForKey("score", 7000);
    store()->flush();
    EXPECT_EQ(storeNoticeIn(GameOverScene::create()), "") << "nothing while saving works";
    EXPECT_EQ(storeNoticeIn(HomeScene::create()), "");

    // From here saves fail, and the score set next gives the store a change it cannot save.
    eng::KeyValueStore::setBackend(std::make_unique<FailingBackend>());
    store()->setIntegerForKey("score", 7000);
    EXPECT_EQ(storeNoticeIn(GameOverScene::create()), "Scores not saved yet: the game keeps trying");
    EXPECT_EQ(storeNoticeIn(HomeScene::create()), "Scores not saved yet: the game keeps trying");

    // A store that could not be opened at all: a folder where a file must be.
    std::filesystem::path blocked = std::filesystem::path(::testing::TempDir()) / "quillop-notice-blocker";
    // Creates a regular file, closed at the end of the statement. The store path below treats it
    // as a folder, so the open fails, which is a different case from a save that fails and is
    // tried again.
    std::ofstream(blocked).put('x');
    eng::KeyValueStore::openFile((blocked / "store.sqlite").string());
    EXPECT_EQ(storeNoticeIn(HomeScene::create()), "Scores can't be saved: kept until you quit");
    std::filesystem::remove(blocked);
    // The backend is set for the whole process, so an in-memory one replaces the store that could
    // not be opened.
    eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
}

TEST_F(FrontEndTest, EqualOlderEntriesAreHighlightedToo) {
    writeList(kDefaults);
    // 5000 is already entry 5 of the defaults. With the new score added, rows 5 and 6 both read
    // 5000 and both get the highlight, since rows are matched by value; row 4 holds 10000.
    store()->setIntegerForKey("score", 5000);
    auto* scene = GameOverScene::create();
    EXPECT_EQ(scene->getRow(5)->getColor(), (eng::Color3B{248, 231, 28}));
    EXPECT_EQ(scene->getRow(6)->getColor(), (eng::Color3B{248, 231, 28}));
    EXPECT_NE(scene->getRow(4)->getColor(), (eng::Color3B{248, 231, 28}));
    EXPECT_EQ(store()->getIntegerForKey("whatLevel"), 1);
}

TEST_F(FrontEndTest, GoalsAreReachedInOrderAndLevelsOnlyWhenHitExactly) {
    MenuBox_Goals goals(layer_, 30);
    goals.checkGoals(1, 900, false, false);
    EXPECT_FALSE(goals.isGoalReached(0));
    // One call can reach several goals: 150000 passes the first three point goals, and the caption
    // names the highest of them.
    goals.checkGoals(1, 150000, false, false);
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(goals.isGoalReached(i)) << i;
    EXPECT_FALSE(goals.isGoalReached(3));
    EXPECT_EQ(goals.getCaption()->getString(), "Goal reached: 100.000 points");
    EXPECT_TRUE(store()->getBoolForKey("100.000 points"));
    EXPECT_TRUE(goals.getGoalLabel(2)->isStrikethrough());

    // Levels 24 and 26 step over 25 and goal 7 stays open. Level goals need an exact match, while
    // point goals accept a higher score.
    goals.checkGoals(24, 150000, false, false);
    goals.checkGoals(26, 150000, false, false);
    EXPECT_FALSE(goals.isGoalReached(7)) << "a skipped level is not reached";
    goals.checkGoals(15, 150000, true, true);
    EXPECT_TRUE(goals.isGoalReached(5));
    EXPECT_TRUE(goals.isGoalReached(6));
    EXPECT_TRUE(goals.isGoalReached(8));

    // A second panel on the same store starts with the goals already reached, because they are
    // saved under their keys.
    MenuBox_Goals reloaded(layer_, 30);
    EXPECT_TRUE(reloaded.isGoalReached(8));
    EXPECT_FALSE(reloaded.isGoalReached(7));
}

TEST_F(FrontEndTest, AbortDistanceCancelsAPress) {
    MenuButtons buttons(layer_, MenuButtons::VariantHome);
    const eng::Vec2 start = buttons.getButton(MenuButtons::ButtonSettings)->getPosition();
    const float d = buttons.getAbortDistance();
    EXPECT_FLOAT_EQ(d, 0.05f * 169);
    buttons.pressBegan(start);
    buttons.pressMoved({start.x + d, start.y});  // 8 whole points: not more than 8.45
    EXPECT_TRUE(buttons.getTouchHasBegun(MenuButtons::ButtonSettings));
    // The limit is 8.45 and distances count in whole points: moving by 9.45 counts as 9, which is
    // over the limit and cancels the press.
    buttons.pressMoved({start.x + d + 1, start.y});
    EXPECT_FALSE(buttons.getTouchHasBegun(MenuButtons::ButtonSettings));
    buttons.pressMoved(start);
    EXPECT_EQ(buttons.pressEnded(start), 0u) << "returning onto the button does not revive the press";
}

// A finger reported far off any screen (or not as a number) cancels the
// press like any long move, without overflowing the whole-point distance.
TEST_F(FrontEndTest, AFarOrBrokenMoveCancelsAPressWithoutOverflow) {
    // Comparisons with NaN are false, so a plain "distance greater than limit" test would not
    // cancel the press; converting such a float, or a huge one, to an integer is undefined in C++.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const eng::Vec2 far :
         {eng::Vec2(3.4e38f, -3.4e38f), eng::Vec2(-1e12f, 0.f), eng::Vec2(nan, 1e30f)}) {
        // Needs new buttons for each point, since a cancelled press stays cancelled.
        MenuButtons buttons(layer_, MenuButtons::VariantHome);
        const eng::Vec2 start = buttons.getButton(MenuButtons::ButtonSettings)->getPosition();
        buttons.pressBegan(start);
        buttons.pressMoved(far);
        EXPECT_FALSE(buttons.getTouchHasBegun(MenuButtons::ButtonSettings)) << far.x << " " << far.y;
    }
}

TEST_F(FrontEndTest, FreshStoreHomeShowsDefaultsAndTheStartLevelMapping) {
    auto* home = HomeScene::create();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(store()->getIntegerForKey("startLevel"), 1);
    EXPECT_EQ(store()->getIntegerForKey("highScoreList0"), 1000000);
    EXPECT_FALSE(store()->getBoolForKey("isItAutoMode"));
    EXPECT_TRUE(store()->getBoolForKey("levelSlider_hasBeenSetFirstTime"));
    EXPECT_FALSE(home->getModeSwitch()->isVisible());
    EXPECT_EQ(home->getStartLevel(), 1u);

    // The mapping: 1 at the left end, 20 only at the right end.
    const float minX = home->getBallMinX();
    const float maxX = home->getBallMaxX();
    struct Case {
        float fraction;
        // The expected levels fit 1 plus the whole part of 19 times the fraction: 0.5 gives 9.5
        // and so level 10, 0.999 gives 18.98 and so level 19. Rounding to nearest would reach 20
        // too early.
        unsigned level;
    } cases[] = {{0.f, 1}, {0.5f, 10}, {0.999f, 19}, {1.f, 20}};
    for (const auto& c : cases) {
        home->updateSliderValues(minX + c.fraction * (maxX - minX));
        EXPECT_EQ(home->getStartLevel(), c.level) << c.fraction;
        EXPECT_EQ(store()->getIntegerForKey("startLevel"), static_cast<int32_t>(c.level));
    }
}

TEST_F(FrontEndTest, SettingsDefaultsAndTheTwoStepReset) {
    MenuBox box(layer_);
    auto* settings = box.getSettings();
    EXPECT_FLOAT_EQ(settings->getValue(0), 1.f);
    EXPECT_FLOAT_EQ(settings->getValue(1), 1.f);
    EXPECT_NEAR(settings->getFingerDistance(), 25.f, 0.01f);
    EXPECT_FALSE(settings->offsetControlsOn());
    EXPECT_FALSE(settings->isResetUnlocked());

    store()->setIntegerForKey("score", 1);
    store()->setBoolForKey("hasBeatGame", true);
    store()->setBoolForKey("Beat boss", true);
    store()->setIntegerForKey("startLevel", 12);
    // One point inside the label's corner, so the touch lands on the caption. The same point is
    // used before and after unlocking, which leaves the latch as the only difference.
    const eng::Vec2 caption = settings->getLabel(4)->getBoundingBox().origin + eng::Vec2{1, 1};
    settings->resetGame(caption);
    EXPECT_EQ(store()->getIntegerForKey("score"), 1) << "a locked reset does nothing";

    const eng::Vec2 latch = settings->getSwitch(4)->getPosition() - eng::Vec2{2, 0};
    settings->checkIfSwitchIsPressed(latch);
    settings->setSwitchButtonState(latch);
    EXPECT_TRUE(settings->isResetUnlocked());
    settings->resetGame(caption);
    // The fresh home scene the reset opens writes its defaults again; the
    // rest stays erased, as on a new installation.
    for (const char* key :
         {"score", "hasBeatGame", "Beat boss", "whatMode", "diamonds", "offsetControlsOn"}) {
        // Asks whether the key exists, because a stored 0 or false would not count as erased.
        EXPECT_FALSE(store()->hasKey(key)) << key;
    }
    EXPECT_EQ(store()->getIntegerForKey("startLevel"), 1);
    EXPECT_EQ(store()->getIntegerForKey("highScoreList0"), 1000000);
}

// The switch stores the player's word either way, so it outlasts what the
// system prefers (the browser's reduced-motion setting) in both directions.
TEST_F(FrontEndTest, ReduceMotionSwitchStoresThePlayersWordOverTheSystems) {
    auto toggle = [](MenuBox_Settings* settings) {
        const eng::Vec2 at = settings->getSwitch(5)->getPosition() - eng::Vec2{2, 0};
        settings->checkIfSwitchIsPressed(at);
        settings->setSwitchButtonState(at);
    };
    struct Case {
        const char* name;
        bool systemPrefers;
    };
    for (const Case& c :
         {Case{"no system preference", false}, Case{"the system prefers less motion", true}}) {
        // Removes the choice stored by the previous case; otherwise the second case would start
        // from that instead of the system's preference.
        store()->deleteValueForKey(kReduceMotionKey);
        setSystemPrefersReducedMotion(c.systemPrefers);
        {
            MenuBox box(layer_);
            EXPECT_EQ(box.getSettings()->reduceMotionOn(), c.systemPrefers) << c.name;
            EXPECT_EQ(reduceMotionIsOn(), c.systemPrefers) << c.name;
            toggle(box.getSettings());
            EXPECT_EQ(box.getSettings()->reduceMotionOn(), !c.systemPrefers) << c.name;
            EXPECT_TRUE(store()->hasKey(kReduceMotionKey)) << c.name;
            // The toggle saves at once, so the choice does not depend on a later flush.
            EXPECT_FALSE(store()->hasPendingWrites()) << c.name;
        }
        // The first box is gone by now, so this one can take the choice only from the store. In
        // the second case the system prefers less motion, yet the stored "off" wins.
        MenuBox later(layer_);
        EXPECT_EQ(later.getSettings()->reduceMotionOn(), !c.systemPrefers) << c.name << ": kept";
        EXPECT_EQ(reduceMotionIsOn(), !c.systemPrefers) << c.name;
    }
    setSystemPrefersReducedMotion(false);
}

TEST_F(FrontEndTest, AboutLinksOpenOnlyOnTheirRows) {
    MenuBox_About about(layer_, 30);
    // The list of opened addresses keeps growing, so the test compares its size with this starting
    // count.
    const size_t before = eng::openedUrls().size();
    about.openWeb(about.getRow(1)->getPosition());
    EXPECT_EQ(eng::openedUrls().size(), before);
    const eng::Vec2 onWeb = about.getRow(9)->getBoundingBox().origin + eng::Vec2{1, 1};
    about.openWeb(onWeb);
    // The same point goes to both handlers, but the count rises by one: the e-mail handler ignores
    // a touch on the web row.
    about.openEmail(onWeb);
    ASSERT_EQ(eng::openedUrls().size(), before + 1);
    EXPECT_EQ(eng::openedUrls().back(), MenuBox_About::kWebUrl);
}
