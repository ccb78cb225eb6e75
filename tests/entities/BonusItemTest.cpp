/*
 * Drives single bonus items through their life in a headless scene and checks it frame by frame:
 * appearing, ready, then either pulled in and collected or blinking and expiring. The item keeps
 * its own clock in update(), while its sprite moves through engine actions run by step(), so most
 * tests advance both through frame(). Tests that call update() alone move the item's clock and
 * leave the engine's actions where they are. Expected frame counts follow from a step of about
 * 0.01666 s and from timers that fire once their sum has passed the limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/FrameStep.h"
#include "common/Helpers.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "entities/bonus/BonusItem.h"
#include "support/HeadlessFixture.h"

namespace {

// The expected distances are fractions of these two, so they have to match the visible size the
// scene uses: 0.35 of 300, for instance, is the 105 of the pull test.
constexpr float kW = 169.f;
constexpr float kH = 300.f;
// Far enough that the magnet never starts.
const eng::Vec2 kHeroFarAway(0.f, -500.f);
const eng::Size kHeroSize(20.f, 30.f);

}  // namespace

class BonusItemTest : public HeadlessFixture {
protected:
    // One game frame: the engine's actions, then the scene's item step.
    void frame(BonusItem& item, eng::Vec2 hero = kHeroFarAway, eng::Size size = kHeroSize) {
        // The engine goes first so that the item's update sees the sprite where this frame's
        // actions have put it.
        step();
        item.update(hero, size);
    }
    // Frames until the item is ready (0 if it never gets there).
    int untilReady(BonusItem& item, int limit = 200) {
        // Counting from 1 makes the result the number of frames run and keeps 0 free to mean that
        // the limit was reached.
        for (int i = 1; i <= limit; ++i) {
            frame(item);
            if (item.isReadyToBePickedUp()) return i;
        }
        return 0;
    }
};

TEST_F(BonusItemTest, ItemsNearAnEdgeJumpBackTowardsTheMiddle) {
    struct Case {
        float x;
        // True when the jump must go right, towards the middle: x = 16.9 is near the left edge, x
        // = 152.1 near the right one.
        bool right;
    } cases[] = {{0.9f * kW, false}, {0.1f * kW, true}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            // Fixed seeds make the random landing points repeatable, and twenty of them per side
            // sample the range.
            eng::setRandomSeed(seed);
            BonusItem item(layer_, {c.x, 150.f}, BonusItem::ItemGum);
            const eng::Vec2 landing = item.getLandingPosition();
            const float dx = landing.x - c.x;
            // Whole steps from [floor(0.1 W), floor(0.25 W)] = [16, 42] and
            // [floor(0.01 H), floor(0.1 H)] = [3, 30].
            const float side = c.right ? dx : -dx;
            // The flipped sign lets one set of limits serve both edges; a jump the wrong way turns
            // negative and fails the lower limit.
            EXPECT_NEAR(side, std::round(side), 1e-3f);
            EXPECT_GE(side, 15.999f);
            EXPECT_LE(side, 42.001f);
            EXPECT_GE(landing.y - 150.f, 2.999f);
            EXPECT_LE(landing.y - 150.f, 30.001f);
            item.removeFromLayer();
        }
    }
}

TEST_F(BonusItemTest, TheJumpEndsOnTheLandingPointWhenTheItemIsReady) {
    BonusItem item(layer_, {84.f, 150.f}, BonusItem::ItemDiamond2);
    EXPECT_EQ(item.getSprite()->getColor(), myColor("yellow"));
    EXPECT_EQ(item.getSprite()->getSpriteFrameName(), "BonusItem_Diamond2.png");
    EXPECT_GE(item.getReadyTime(), 0.7f);
    EXPECT_LT(item.getReadyTime(), 1.0f);
    EXPECT_EQ(item.getSprite()->getLocalZOrder(), 20);
    const int frames = untilReady(item);
    // These two checks pin readiness to a single frame: the time summed up to this frame has
    // passed the ready time, the sum one frame earlier had not.
    EXPECT_GT(frames * kFrameStep, item.getReadyTime());
    EXPECT_LE((frames - 1) * kFrameStep, item.getReadyTime());
    EXPECT_EQ(item.getState(), BonusItem::StateReady);
    EXPECT_EQ(item.getSprite()->getLocalZOrder(), 3);
    EXPECT_TRUE(item.getSparkles()->isActive());
    // Readiness comes from the item's clock and the jump from an engine action, so a few engine
    // steps let the action finish before the position is compared.
    step(5);
    EXPECT_NEAR(item.getSprite()->getPositionX(), item.getLandingPosition().x, 1e-3f);
    EXPECT_NEAR(item.getSprite()->getPositionY(), item.getLandingPosition().y, 1e-3f);
}

TEST_F(BonusItemTest, BlinkAndExpiryAfterBecomingReady) {
    struct Case {
        BonusItem::Kind kind;
        // The sum must pass the limit: 120 frames make 1.9992 s, so a 2 s limit falls on frame
        // 121. In the same way 241 is the first frame past 4 s and 361 the first past 6 s.
        int blinkAfter;  // frames after the ready frame
        int expireAfter;
    } cases[] = {
        {BonusItem::ItemGum, 121, 241},
        {BonusItem::ItemHeart, 121, 241},
        {BonusItem::ItemGumBomb, 241, 361},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        BonusItem item(layer_, {84.f, 150.f}, c.kind);
        ASSERT_GT(untilReady(item), 0);
        int blinkAt = 0, expireAt = 0;
        // Blinking is noted at its first frame only, and the loop stops at expiry; a value left at
        // 0 means the event did not come within 400 frames.
        for (int i = 1; i <= 400 && !expireAt; ++i) {
            frame(item);
            if (!blinkAt && item.isBlinking()) blinkAt = i;
            if (item.poffAway()) expireAt = i;
        }
        EXPECT_EQ(blinkAt, c.blinkAfter);
        EXPECT_EQ(expireAt, c.expireAfter);
        EXPECT_FALSE(item.isPickedUp());
        item.removeFromLayer();
    }
}

TEST_F(BonusItemTest, TheBounceGumGrowsInPlaceAndIsReadyAfter1point2Seconds) {
    BonusItem item(layer_, {80.f, 100.f}, BonusItem::ItemGumBounce);
    EXPECT_FLOAT_EQ(item.getReadyTime(), 1.2f);
    EXPECT_EQ(item.getLandingPosition(), eng::Vec2(80.f, 100.f));
    // 25 frames are about 0.42 s, still inside the wait; the ten that follow reach about 0.58 s,
    // so growth has begun.
    for (int i = 0; i < 25; ++i) frame(item);
    EXPECT_FLOAT_EQ(item.getSprite()->getScale(), 0.f);  // waits 0.5 s
    for (int i = 0; i < 10; ++i) frame(item);
    EXPECT_GT(item.getSprite()->getScale(), 0.f);
    EXPECT_EQ(item.getSprite()->getPosition(), eng::Vec2(80.f, 100.f));
    // 72 steps are 1.19952 s; the 73rd passes 1.2.
    BonusItem second(layer_, {80.f, 100.f}, BonusItem::ItemGumBounce);
    EXPECT_EQ(untilReady(second), 73);
}

TEST_F(BonusItemTest, ThePullStartsOnlyCloserThan35HundredthsOfTheHeight) {
    // The bounce gum stays where it was made, so the distance is exact.
    struct Case {
        // Distance straight up from the item. The limit is 0.35 * 300 = 105 and is exclusive, so
        // 105 itself does not start the pull.
        float distance;
        bool pulled;
    } cases[] = {{105.f, false}, {104.99f, true}, {20.f, true}};
    for (const Case& c : cases) {
        BonusItem item(layer_, {80.f, 100.f}, BonusItem::ItemGumBounce);
        ASSERT_GT(untilReady(item), 0);
        // One update with the hero in range is enough to change the state, without an engine step.
        item.update({80.f, 100.f + c.distance}, kHeroSize);
        EXPECT_EQ(item.getState() == BonusItem::StatePulled, c.pulled) << c.distance;
        if (c.pulled) {
            EXPECT_EQ(item.getSprite()->getLocalZOrder(), 20);
        }
        item.removeFromLayer();
    }
}

TEST_F(BonusItemTest, APulledItemIsCollectedByForceOnThe54thStep) {
    BonusItem item(layer_, {80.f, 100.f}, BonusItem::ItemGumBounce);
    ASSERT_GT(untilReady(item), 0);
    // A hero of no width can never be touched: only the speed limit ends it.
    const eng::Vec2 hero(80.f, 150.f);
    // This update only starts the pull and is not one of the 54 counted steps.
    item.update(hero, {0.f, 0.f});
    ASSERT_EQ(item.getState(), BonusItem::StatePulled);
    for (int i = 1; i <= 53; ++i) {
        item.update(hero, {0.f, 0.f});
        ASSERT_FALSE(item.isPickedUp()) << i;
    }
    item.update(hero, {0.f, 0.f});
    EXPECT_TRUE(item.isPickedUp());
    EXPECT_FLOAT_EQ(item.getMagnetSpeed(), 810.f);
}

TEST_F(BonusItemTest, APulledItemAcceleratesOntoTheHero) {
    BonusItem item(layer_, {80.f, 100.f}, BonusItem::ItemGumBounce);
    ASSERT_GT(untilReady(item), 0);
    const eng::Vec2 hero(80.f, 180.f);
    item.update(hero, kHeroSize);
    ASSERT_EQ(item.getState(), BonusItem::StatePulled);
    int steps = 0;
    // Each flying step must bring the item closer than the last. The collecting step is left out
    // of that comparison because the item is already picked up by then.
    float lastDistance = item.distanceToHero(hero);
    while (!item.isPickedUp() && steps < 60) {
        item.update(hero, kHeroSize);
        ++steps;
        if (!item.isPickedUp()) {
            EXPECT_LT(item.distanceToHero(hero), lastDistance);
            lastDistance = item.distanceToHero(hero);
        }
    }
    EXPECT_TRUE(item.isPickedUp());
    // Fewer than 54 steps shows that touching the hero ended the flight, not the speed limit.
    EXPECT_LT(steps, 54);
    // The shadow drops away while the item flies, up to 0.03 H.
    EXPECT_GT(item.getShadowDrop(), 0.f);
    EXPECT_LE(item.getShadowDrop(), 0.03f * kH + 0.5f);
}

TEST_F(BonusItemTest, AnAppearingItemCannotBeCollected) {
    BonusItem item(layer_, {80.f, 100.f}, BonusItem::ItemGum);
    for (int i = 0; i < 30; ++i) {
        // The hero stands exactly on the item, at distance zero, yet about half a second of
        // updates neither pulls nor collects it.
        item.update(item.getSprite()->getPosition(), kHeroSize);
        ASSERT_EQ(item.getState(), BonusItem::StateAppearing);
        ASSERT_FALSE(item.isPickedUp());
    }
}

TEST_F(BonusItemTest, GumBombAndExtraGunCycleTheirHue) {
    for (BonusItem::Kind kind : {BonusItem::ItemGumBomb, BonusItem::ItemExtraGun}) {
        BonusItem item(layer_, {80.f, 100.f}, kind);
        ASSERT_NE(item.getShaderState(), nullptr);
        item.update(kHeroFarAway, kHeroSize);
        EXPECT_FLOAT_EQ(item.getShaderState()->getUniformFloat("hue"), 0.05f);
        int wrapAt = 0;
        // The first update has already set 0.05, so counting resumes at 2. Twenty additions of
        // 0.05 come to about 1, and the next update puts the hue back to exactly 0.
        for (int i = 2; i <= 30 && !wrapAt; ++i) {
            item.update(kHeroFarAway, kHeroSize);
            if (item.getHue() == 0.f) wrapAt = i;
        }
        EXPECT_EQ(wrapAt, 21);  // about 21 frames a cycle
        item.removeFromLayer();
    }
    BonusItem gum(layer_, {80.f, 100.f}, BonusItem::ItemGum);
    EXPECT_EQ(gum.getShaderState(), nullptr);
}

TEST_F(BonusItemTest, TheShadowWaitsWhereTheItemWillLand) {
    BonusItem item(layer_, {84.f, 150.f}, BonusItem::ItemGum);
    frame(item);
    // The shadow's offset is a quarter of the sprite's current height, so the height is read after
    // the frame has run.
    const float h = item.getSprite()->getBoundingBox().size.height;
    EXPECT_FLOAT_EQ(item.getShadow()->getPositionY(), item.getLandingPosition().y - 0.25f * h);
    EXPECT_FLOAT_EQ(item.getShadow()->getPositionX(), item.getSprite()->getPositionX());
    EXPECT_GE(item.getShadow()->getScale(), item.getShadowBaseScale());
}
