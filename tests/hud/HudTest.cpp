/*
 * Tests the display drawn over the game: the score, multiplier ring, lives and pause controls of
 * Hud, then the bars and short-lived score labels as separate pieces. Most tests build one object
 * on the fixture's layer, drive it by hand and read its labels and sprites back. Animated parts
 * move one step for each update call, so loops count steps instead of waiting, and only the game's
 * duration depends on the fixture's clock. Expected positions assume a screen 169 wide and 300
 * high.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/DottedNumber.h"
#include "common/TouchBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "hud/Bar.h"
#include "hud/CircularBar.h"
#include "hud/Combo.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "hud/Popup.h"
#include "support/HeadlessFixture.h"

// A side shorter than 23.25 grows to that length about its middle: 10 wide at 50 has its middle at
// 55, and 55 - 11.625 = 43.375. A box that would then leave the screen is pushed back in, so in
// the corner x becomes 169 - 23.25 = 145.75. Each side is treated alone, which is why the box 30
// wide keeps its width.
TEST(TouchBox, SmallControlsGrowInsideTheScreen) {
    const eng::Rect screen{0, 0, 169, 300};
    struct Case {
        const char* what;
        eng::Rect drawn, grown;
    } cases[] = {
        {"in the open: round its middle", {50, 50, 10, 10}, {43.375f, 43.375f, 23.25f, 23.25f}},
        {"in the top-right corner: inward", {152, 283, 17, 17}, {145.75f, 276.75f, 23.25f, 23.25f}},
        {"at the left edge: only the short way moves", {0, 100, 30, 12}, {0, 94.375f, 30, 23.25f}},
        {"large enough: as drawn", {10, 10, 40, 30}, {10, 10, 40, 30}},
    };
    for (const auto& c : cases) {
        const eng::Rect got = grownTouchBox(c.drawn, screen);
        EXPECT_TRUE(got.equals(c.grown)) << c.what << ": " << got.origin.x << "," << got.origin.y << " "
                                         << got.size.width << "x" << got.size.height;
    }
}

// The digit count is a limit, not a padding width: higher digits are dropped, so 1234567890 with
// nine digits loses its leading 1. The fixed form fills up with zeros and drops digits above the
// ninth in the same way.
TEST(DottedNumber, VariableAndFixedForms) {
    struct Case {
        uint64_t n;
        int digits;
        const char* text;
    } cases[] = {
        {0, 8, "0"},
        {7, 8, "7"},
        {999, 8, "999"},
        {1000, 8, "1.000"},
        {12345, 8, "12.345"},
        {1234567, 9, "1.234.567"},
        {1000000, 9, "1.000.000"},
        {123456789, 8, "23.456.789"},  // popups keep the lowest eight digits
        {1234567890, 9, "234.567.890"},
    };
    for (const auto& c : cases) EXPECT_EQ(dottedNumber(c.n, c.digits), c.text) << c.n;

    EXPECT_EQ(dottedNumberFixedNine(0), "000.000.000");
    EXPECT_EQ(dottedNumberFixedNine(999), "000.000.999");
    EXPECT_EQ(dottedNumberFixedNine(1000000), "001.000.000");
    EXPECT_EQ(dottedNumberFixedNine(1234567), "001.234.567");
    EXPECT_EQ(dottedNumberFixedNine(1234567890), "234.567.890");
}

class HudTest : public HeadlessFixture {};

TEST_F(HudTest, StartLevelSetsTheMultiplier) {
    struct Case {
        unsigned level;
        unsigned multiplier;
    } cases[] = {{1, 1}, {2, 2}, {12, 17}, {20, 30}, {25, 30}};
    // The multiplier runs ahead of the level, 17 at level 12, and stays at 30 from level 20 to 25.
    for (const auto& c : cases) {
        Hud hud(layer_, c.level);
        EXPECT_EQ(hud.getScoreMultiplier(), c.multiplier) << c.level;
        EXPECT_EQ(hud.getMultiplierLabel()->getString(),
                  std::string("x").append(std::to_string(c.multiplier)));
        // The multiplier given by the start level does not count as a highest one; only a raise
        // during play is recorded.
        EXPECT_EQ(hud.getHighestMultiplier(), 0u);
    }
}

// Three quarters are rounded down but never below 1: 5 gives 3.75 and so 3, 30 gives 22.5 and so
// 22, and 1 stays 1.
TEST_F(HudTest, ReducingTheMultiplierKeepsThreeQuarters) {
    struct Case {
        unsigned from, to;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {10, 7}, {30, 22}};
    for (const auto& c : cases) {
        // The multiplier climbs from 1 to the wanted value, so a case above what raising can reach
        // would loop without end.
        Hud hud(layer_, 1);
        while (hud.getScoreMultiplier() < c.from) hud.increaseScoreMultiplier();
        hud.reduceScoreMultiplier();
        EXPECT_EQ(hud.getScoreMultiplier(), c.to) << c.from;
    }
}

TEST_F(HudTest, TwentyComboKillsFillOneRing) {
    Hud hud(layer_, 1);
    // One kill is worth five dots of the ring, so 20 kills are the 100 dots of a full ring. The
    // ring moves one dot for each update.
    hud.increaseScoreMultiplierCounter(20);
    for (int i = 0; i < 100; ++i) hud.update();
    EXPECT_EQ(hud.getScoreMultiplier(), 2u);
    EXPECT_EQ(hud.getHighestMultiplier(), 2u);
    hud.update();  // catches up and stops
    EXPECT_FALSE(hud.isCounterRunning());
    const auto& dots = hud.getRingDots();
    EXPECT_TRUE(dots[0]->isVisible());
    EXPECT_FALSE(dots[1]->isVisible());
}

TEST_F(HudTest, SurplusComboKillsCarryIntoTheNextRing) {
    Hud hud(layer_, 1);
    hud.increaseScoreMultiplierCounter(30);
    // 30 kills are 150 dots: 100 complete the ring and raise the multiplier, and 50 are left over.
    // 200 updates are more than enough for that.
    for (int i = 0; i < 200; ++i) hud.update();
    EXPECT_EQ(hud.getScoreMultiplier(), 2u);
    EXPECT_EQ(hud.getCounter(), 50u);
    const auto& dots = hud.getRingDots();
    // Dot 0 is shown even at a count of 0, so a count of 50 shows dots 0 to 50.
    EXPECT_TRUE(dots[50]->isVisible());
    EXPECT_FALSE(dots[51]->isVisible());
}

// The first box is due at 100000 points and the second at 700000, so the gap grows to 600000. One
// point less is not enough in either case.
TEST_F(HudTest, HeartBoxesFallDueAtGrowingThresholds) {
    Hud hud(layer_, 1);
    hud.increaseScore(99999);
    EXPECT_FALSE(hud.spawnHeart());
    hud.increaseScore(1);
    EXPECT_TRUE(hud.spawnHeart());
    // The flag stays up until the caller clears it; without this the next check would still see
    // the first box.
    hud.setSpawnHeart(false);
    hud.increaseScore(599999);
    EXPECT_FALSE(hud.spawnHeart());
    hud.increaseScore(1);
    EXPECT_TRUE(hud.spawnHeart());
    EXPECT_EQ(hud.getScoreLabel()->getString(), "000.700.000");
}

TEST_F(HudTest, ThirdHitKillsAndHeartsFollowTheLives) {
    Hud hud(layer_, 1);
    // The hero starts with two lives, and heart 0 is the last to go. The hit that takes the lives
    // to 0 leaves him alive; the next one takes them to -1 and kills him.
    hud.decreaseHeroLives();
    EXPECT_EQ(hud.getHeart(0)->getOpacity(), 255);
    EXPECT_EQ(hud.getHeart(1)->getOpacity(), 0);
    hud.increaseHeroLives();
    EXPECT_EQ(hud.getHeart(1)->getOpacity(), 255);
    hud.decreaseHeroLives();
    hud.decreaseHeroLives();
    EXPECT_EQ(hud.getHeart(0)->getOpacity(), 0);
    EXPECT_FALSE(hud.heroIsDead());
    hud.decreaseHeroLives();
    EXPECT_EQ(hud.getHeroLives(), -1);
    EXPECT_TRUE(hud.heroIsDead());
    EXPECT_EQ(hud.getHeart(0)->getOpacity(), 0);
}

TEST_F(HudTest, StatisticsAreClearedAtStartAndSavedInOrder) {
    store()->setIntegerForKey("score", 77);
    Hud hud(layer_, 3);
    // Building a Hud wipes the statistics of the game before. The saved level starts at 1 even
    // though this game starts on level 3, until updateLevelLabel sets it.
    EXPECT_EQ(store()->getIntegerForKey("score"), 0);
    EXPECT_EQ(store()->getIntegerForKey("whatLevel"), 1);
    hud.increaseScore(1234);
    hud.increaseDiamonds();
    hud.setBestCombo(4);
    hud.updateLevelLabel(5);
    hud.saveKeyValues();
    EXPECT_EQ(store()->getIntegerForKey("score"), 1234);
    EXPECT_EQ(store()->getIntegerForKey("diamonds"), 1);
    EXPECT_EQ(store()->getIntegerForKey("bestCombo"), 4);
    EXPECT_EQ(store()->getIntegerForKey("whatLevel"), 5);
    // Saving also writes the store out, so nothing is left waiting.
    EXPECT_FALSE(store()->hasPendingWrites());
}

TEST_F(HudTest, GameDurationExcludesPausesEvenAPauseDuringAPause) {
    Hud hud(layer_, 1);
    advanceClock(10000);
    hud.pauseGame({80, 60}, {20, 20}, false);
    advanceClock(5000);
    // The second pause must not move the start of the first. If it did, only the last 3000 would
    // be left out and the 5000 before it would count as play. One resume ends both.
    hud.pauseGame({80, 60}, {20, 20}, false);  // e.g. the app went to the background
    advanceClock(3000);
    hud.resumeGame();
    advanceClock(1000);
    EXPECT_EQ(hud.gameDuration(), 10000 + 1000);
}

// The button sits 1.5 hero heights under the hero, pushed in only as far as
// it takes to show it whole.
TEST_F(HudTest, TheTouchButtonIsWhollyOnScreenWhereverTheHeroIs) {
    Hud hud(layer_, 1);
    const eng::Size button = hud.getTouchButton()->getContentSize();
    const float halfW = button.width / 2, halfH = button.height / 2;
    struct Case {
        const char* where;
        eng::Vec2 hero;
        eng::Vec2 expected;
    };
    // With the hero at 90 the button lies at 90 - 30 = 60. At 10 it would lie at -20, so it is
    // held at half its height. At the right edge only x is corrected and the height under the hero
    // is kept.
    const Case cases[] = {
        {"middle", {80, 90}, {80, 90 - 1.5f * 20}},
        {"bottom left", {2, 10}, {halfW, halfH}},
        {"bottom right", {167, 10}, {169 - halfW, halfH}},
        {"right edge, high", {168, 200}, {169 - halfW, 200 - 1.5f * 20}},
    };
    for (const Case& c : cases) {
        hud.pauseGame(c.hero, {20, 20}, false);
        EXPECT_FLOAT_EQ(hud.getTouchButton()->getPositionX(), c.expected.x) << c.where;
        EXPECT_FLOAT_EQ(hud.getTouchButton()->getPositionY(), c.expected.y) << c.where;
        // Ends the pause so that the next case begins a new one, not a pause within a pause.
        hud.resumeGame();
    }
}

TEST_F(HudTest, QuietPauseShowsNothingYetFreezesTheRing) {
    Hud hud(layer_, 1);
    hud.pauseGame({80, 60}, {20, 20}, true);
    EXPECT_TRUE(hud.isGamePaused());
    EXPECT_FALSE(hud.getTouchButton()->isVisible());
    EXPECT_FALSE(hud.getPauseDimLayer()->isVisible());
    EXPECT_FALSE(hud.getHintLabel()->isVisible());
    hud.resumeGame();
    // The quiet pause did not use up the hint, so the first ordinary pause still shows it.
    hud.pauseGame({80, 60}, {20, 20}, false);
    EXPECT_TRUE(hud.getTouchButton()->isVisible());
    EXPECT_TRUE(hud.getHintLabel()->isVisible());
    EXPECT_FLOAT_EQ(hud.getTouchButton()->getPositionY(), 60 - 1.5f * 20);
    hud.resumeGame();
    EXPECT_FALSE(hud.getHintLabel()->isVisible());
    hud.pauseGame({80, 60}, {20, 20}, false);
    EXPECT_FALSE(hud.getHintLabel()->isVisible()) << "the hint shows once per game";
}

class BarsTest : public HeadlessFixture {};

TEST_F(BarsTest, SmallBarShrinksWithHits) {
    const float W = 169.f;
    Bar bar(layer_, 15, {50, 50}, {20, 20}, Bar::BarBonusBox);
    // The full bar is a twentieth of the screen's width, 8.45, whatever the owner's size. One of
    // 15 lives leaves a fifteenth of that.
    EXPECT_NEAR(bar.getCurrentLength(), 0.05f * W, 1e-4);
    bar.refresh({50, 50}, 1, {20, 20});
    EXPECT_NEAR(bar.getCurrentLength(), 0.05f * W / 15, 1e-4);
    // The bar begins at the owner's left edge, half a width from its middle, and lies 0.6 heights
    // above it.
    EXPECT_FLOAT_EQ(bar.getBack()->getPositionX(), 50 - 10);
    EXPECT_FLOAT_EQ(bar.getBack()->getPositionY(), 50 + 0.6f * 20);
    // A hit can take more than the lives left; the length then stops at 0.
    bar.refresh({50, 50}, -3, {20, 20});
    EXPECT_FLOAT_EQ(bar.getCurrentLength(), 0.f);
}

TEST_F(BarsTest, BossBarSpansTheMiddleWhateverTheOwner) {
    Bar bar(layer_, 200, {10, 10}, {100, 100}, Bar::BarBoss);
    // The owner's position and size play no part: the bar runs from 33.8 to 135.2.
    const eng::Rect box = bar.getBack()->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 0.2f * 169, 1e-3);
    EXPECT_NEAR(box.getMaxX(), 0.8f * 169, 1e-3);
}

TEST_F(BarsTest, FirePowerRingShowsTicksUpToTheValue) {
    CircularBar ring(layer_);
    auto visibleCount = [&] {
        int n = 0;
        for (auto* tick : ring.getTicks()) n += tick->isVisible() ? 1 : 0;
        return n;
    };
    // A new ring shows nothing, while a value of 0 already shows tick 0. From there a value shows
    // one tick more than itself.
    EXPECT_EQ(visibleCount(), 0);
    ring.setNewValue(0);
    EXPECT_EQ(visibleCount(), 1);
    ring.setNewValue(89);
    EXPECT_EQ(visibleCount(), 90);
    ring.setNewValue(95);
    EXPECT_EQ(visibleCount(), 96);
    EXPECT_EQ(ring.getTicks()[95]->getColor(), (eng::Color3B{225, 36, 39}));
    // Tick 0 stands straight above the centre.
    EXPECT_NEAR(ring.getTicks()[0]->getPositionX(), ring.getPos().x, 1e-3);
    EXPECT_GT(ring.getTicks()[0]->getPositionY(), ring.getPos().y);
}

class ScoreLabelsTest : public HeadlessFixture {};

// The scale rises evenly from 0.7 to 1.0 at 5000 points, so 2500 gives 0.7 + 0.15 = 0.85, and
// stays at 1.0 beyond that.
TEST_F(ScoreLabelsTest, PopupScaleFollowsItsPoints) {
    struct Case {
        unsigned points;
        float scale;
    } cases[] = {{1, 0.7f}, {2500, 0.85f}, {5000, 1.0f}, {90000, 1.0f}};
    for (const auto& c : cases) {
        Popup popup(layer_, {80, 100}, Popup::PopupFlockSmall, c.points, 1);
        EXPECT_NEAR(popup.getLabel()->getScale(), c.scale, 0.001f) << c.points;
        EXPECT_FLOAT_EQ(popup.getLifetime(), 1.0f);
    }
}

TEST_F(ScoreLabelsTest, PopupAtTheEdgeIsPulledInside) {
    Popup popup(layer_, {168, 100}, Popup::PopupDiamond6, 123456, 1);
    const eng::Rect box = popup.getLabel()->getBoundingBox();
    EXPECT_LT(box.getMaxX(), 169.f);
}

TEST_F(ScoreLabelsTest, PopupEndsJustAfterItsLifetime) {
    Popup popup(layer_, {80, 100}, Popup::PopupFlockHealthy, 2, 1);
    int steps = 0;
    while (!popup.destroy()) {
        popup.destroyAfterTime();
        ++steps;
    }
    // Sixty steps of a sixtieth of a second only reach the lifetime of 1.0; it has to be passed,
    // which takes one more.
    EXPECT_EQ(steps, 61);
}

TEST_F(ScoreLabelsTest, PointsAreHandedOverOnceAfterTwoAndAQuarterSeconds) {
    PointsToAdd points(layer_);
    EXPECT_EQ(points.getLabel()->getString(), "");
    points.increasePoints(1234567);
    EXPECT_EQ(points.getLabel()->getString(), "+1.234.567");
    int frame = 0;
    // reset is asked before each update, so frame ends as the number of updates done. Points added
    // late join the sum without starting the wait again.
    for (; frame < 200 && !points.reset(); ++frame) {
        if (frame == 130) points.increasePoints(3);  // arrives at about 2.2 s
        points.update();
    }
    EXPECT_EQ(frame, 136);  // 2.25 s is passed on the 136th step
    EXPECT_EQ(points.getPoints(), 1234570u);
    // The points stay readable after reset turns true; this call confirms they were taken, and
    // clears the sum's label so they are not counted twice.
    points.hasIncreasedPoints();
    EXPECT_FALSE(points.reset());
    EXPECT_EQ(points.getLabel()->getString(), "");
}

TEST_F(ScoreLabelsTest, ComboNearTheTopStartsLowerAndDropsItsWord) {
    Combo combo(layer_, 7, {50, 290}, {30, 250});
    // Starting at 290 would be too near the top, so the label is held at 240.
    EXPECT_FLOAT_EQ(combo.getLabel()->getPositionY(), 0.8f * 300);
    EXPECT_EQ(combo.getLabel()->getString(), "Combo 7");
    int steps = 0;
    while (combo.getLabel()->getString() != "7") {
        combo.update();
        ++steps;
    }
    EXPECT_EQ(steps, 61);
    while (!combo.destroy()) {
        combo.update();
        ++steps;
    }
    // The count runs on from the first loop: 61 updates with the word, then 30 with the number
    // alone.
    EXPECT_EQ(steps, 91);
}
