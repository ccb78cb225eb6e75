/*
 * Follows a bonus box from creation through waiting, drifting, being shot and breaking to its
 * removal from the layer. Two clocks are at work: update() advances the box's own timers and
 * movement by one frame, while the fixture's step() runs sprite actions such as the pop-in and the
 * squash. Hits go in through isHit(), and the outcome is read back from flags that the tests poll
 * and clear. A gum box first turns dead and hands out items before destroy() becomes true, whereas
 * heart, extra gun and barrel bomb boxes go straight to destroy().
 */
#include <gtest/gtest.h>

#include "common/FrameStep.h"
#include "common/HitSource.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"
#include "entities/bonus/BonusBox.h"
#include "support/HeadlessFixture.h"

namespace {

// Width and height of the visible area in points. The position (84.5, 150) used below is its
// centre: half of 169 and half of 300.
constexpr float kW = 169.f;
constexpr float kH = 300.f;

}  // namespace

class BonusBoxTest : public HeadlessFixture {
protected:
    // A box that has finished its wait and drifts.
    BonusBox movingBox(unsigned kind, int count = 0, eng::Vec2 at = {84.5f, 150.f}) {
        // One update is enough for a kind whose wait is zero; a barrel bomb draws at least 0.1 s
        // and would fail the check. This step just ends the wait, so the box is handed back before
        // it has drifted.
        BonusBox box(layer_, kind, at, count);
        box.update(false);
        EXPECT_TRUE(box.isMoving());
        return box;
    }

    // burstAt and destroyAt hold the number of the update, counted from 1, at which the flag was
    // seen; 0 means it was not seen.
    struct Release {
        int items = 0;
        int burstAt = 0;
        int destroyAt = 0;
    };
    // Steps a dead box until it is done, counting its item requests.
    Release release(BonusBox& box, int limit = 400) {
        Release r;
        // A box already marked for destruction gets no update and gives an all-zero result. The
        // limit ends the loop for a box that does not finish, which then shows as destroyAt 0.
        for (int i = 1; i <= limit && !box.destroy(); ++i) {
            box.update(false);
            if (box.spawnItem()) {
                ++r.items;
                // Cleared after counting, so that a request still standing is not counted again on
                // the next step.
                box.setSpawnItem(false);
            }
            if (box.spawnBubbleBurst()) {
                EXPECT_EQ(r.burstAt, 0) << "one burst only";
                r.burstAt = i;
                box.setSpawnBubbleBurst(false);
            }
            if (box.destroy()) r.destroyAt = i;
        }
        return r;
    }
};

TEST_F(BonusBoxTest, KindsContentsAndFrames) {
    // All six boxes are given a count of 25, but only the money bag shows it as its items; gum
    // shows 15 and the other four 100.
    struct Case {
        unsigned kind;
        unsigned content;
        const char* frame;
        int itemsLeft;
        float speed;
    } cases[] = {
        {BonusBox::BoxGum, BonusBox::ContentGum, "BonusBox_Gum.png", 15, 0.2f},
        {BonusBox::BoxGumBomb, BonusBox::ContentGumBomb, "BonusBox_GumBomb.png", 100, 0.2f},
        {BonusBox::BoxExtraGun, BonusBox::ContentExtraGun, "BonusBox_ExtraGun.png", 100, 0.2f},
        {BonusBox::BoxBarrelBomb, BonusBox::ContentBarrelBomb, "BonusBox_BarrelBomb.png", 100, 0.2f},
        {BonusBox::BoxHeart, BonusBox::ContentHeart, "BonusBox_Heart.png", 100, 0.2f},
        {BonusBox::BoxMoneyBag, BonusBox::ContentMoneyBag, "BonusBox_MoneyBag.png", 25, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        BonusBox box(layer_, c.kind, {84.5f, 150.f}, 25);
        EXPECT_EQ(box.getWhatBox(), c.kind);
        EXPECT_EQ(box.getContent(), c.content);
        EXPECT_EQ(box.getSprite()->getSpriteFrameName(), c.frame);
        EXPECT_EQ(box.getItemsLeft(), c.itemsLeft);
        EXPECT_FLOAT_EQ(box.getSpeed(), c.speed);
        EXPECT_EQ(box.getHitPoints(), 15);
        EXPECT_EQ(box.getPitch(), 0);
        EXPECT_EQ(box.getSprite()->getLocalZOrder(), 18);
        EXPECT_FLOAT_EQ(box.getShadow()->getScale(), 0.6f);
        EXPECT_NE(box.getShaderState(), nullptr);
        EXPECT_EQ(box.getBar().getType(), Bar::BarBonusBox);
        box.removeFromLayer();
    }
}

// A gum box has as many items as hit points, so the fifteenth bullet takes the last of both. Each
// hit adds 1/30 to the scale: 1.0333 after one and 1.5 after fifteen.
TEST_F(BonusBoxTest, AGumBoxShot15TimesSwellsBreaksAndReleasesOneMore) {
    BonusBox box = movingBox(BonusBox::BoxGum);
    // The pop-in animates the scale too, so it has to finish before any scale is compared.
    step(80);  // the pop-in is over
    EXPECT_FLOAT_EQ(box.getSprite()->getScale(), 1.f);
    for (int hit = 1; hit <= 15; ++hit) {
        // The pitch is raised by this call and not by isHit(): fifteen of each leave it at 15.
        box.increasePitch();
        box.isHit(HitByBullet);
        EXPECT_EQ(box.getItemsLeft(), 15 - hit);
        EXPECT_EQ(box.isDead(), hit == 15);
        if (hit == 1) {
            EXPECT_NEAR(box.getScale(), 1.0333f, 1e-3f);
            EXPECT_NEAR(box.getSprite()->getScale(), 1.0333f, 1e-3f);
            EXPECT_TRUE(box.isWhite());
            EXPECT_EQ(box.getShaderState()->getUniformInt("isWhite"), 1);
            // The white flash halves the gum box's speed from 0.2 to 0.1.
            EXPECT_FLOAT_EQ(box.getSpeed(), 0.1f);
            step(60);  // the squash settles on the new size
            EXPECT_NEAR(box.getSprite()->getScaleX(), 1.0333f, 1e-3f);
            EXPECT_NEAR(box.getSprite()->getScaleY(), 1.0333f, 1e-3f);
        }
    }
    EXPECT_EQ(box.getPitch(), 15);
    // Dead and destroyed are separate states: the broken box stays, still visible, until its
    // release is over.
    EXPECT_FALSE(box.destroy());
    EXPECT_FLOAT_EQ(box.getScale(), 1.5f);
    step(10);  // no bounce left running to undo the swelling
    EXPECT_FLOAT_EQ(box.getSprite()->getScale(), 1.5f);
    EXPECT_TRUE(box.getSprite()->isVisible());
    EXPECT_FALSE(box.getBar().getFill()->isVisible());
    EXPECT_FALSE(box.getBar().getBack()->isVisible());

    const eng::Vec2 at = box.getSprite()->getPosition();
    const Release r = release(box);
    // Releases come every fourth step. With nothing left in the count the box still gives one
    // item, and that same step brings the burst and the end.
    EXPECT_EQ(r.items, 1);
    EXPECT_EQ(r.burstAt, 4);
    EXPECT_EQ(r.destroyAt, 4);
    EXPECT_FALSE(box.getSprite()->isVisible());
    EXPECT_EQ(box.getSprite()->getPosition(), at);  // a dead box stands still
}

TEST_F(BonusBoxTest, ABlastBreaksTheBoxWithWhatIsLeft) {
    BonusBox box = movingBox(BonusBox::BoxGum);
    for (int hit = 0; hit < 5; ++hit) box.isHit(HitByBullet);
    // A blast breaks the box at once whatever its hit points, and takes no item from the count:
    // five bullets leave 15 - 5 = 10, and all ten come out.
    box.isHit(HitByBlast);
    EXPECT_TRUE(box.isDead());
    EXPECT_EQ(box.getItemsLeft(), 10);
    const Release r = release(box);
    EXPECT_EQ(r.items, 10);
    // With a release every fourth step, the third at step 12 leaves 7 and brings no burst, the
    // fourth at step 16 does. The tenth, at step 40, empties the box and ends it.
    EXPECT_EQ(r.burstAt, 16);  // the fourth release leaves 6
    EXPECT_EQ(r.destroyAt, 40);
    EXPECT_TRUE(box.hasSpawnedBubbleBurst());
}

TEST_F(BonusBoxTest, BoxesWithoutReleaseAreDestroyedWhenBroken) {
    for (unsigned kind : {BonusBox::BoxHeart, BonusBox::BoxExtraGun, BonusBox::BoxBarrelBomb}) {
        BonusBox shot(layer_, kind, {84.5f, 150.f}, 0);
        // No update() runs in this test, so the flag must be raised inside isHit() itself, on the
        // fifteenth bullet or the first blast.
        for (int hit = 0; hit < 14; ++hit) shot.isHit(HitByBullet);
        EXPECT_FALSE(shot.destroy()) << kind;
        shot.isHit(HitByBullet);
        EXPECT_TRUE(shot.destroy()) << kind;
        // These kinds skip the dead state, and bullets leave their item count untouched.
        EXPECT_FALSE(shot.isDead());
        EXPECT_EQ(shot.getItemsLeft(), 100);

        BonusBox blasted(layer_, kind, {84.5f, 150.f}, 0);
        blasted.isHit(HitByBlast);
        EXPECT_TRUE(blasted.destroy()) << kind;
        shot.removeFromLayer();
        blasted.removeFromLayer();
    }
}

TEST_F(BonusBoxTest, TheBarShowsTheHitPoints) {
    BonusBox box = movingBox(BonusBox::BoxGum);
    box.update(false);
    // A full bar is a twentieth of the width: 0.05 x 169 = 8.45 points.
    EXPECT_FLOAT_EQ(box.getBar().getCurrentLength(), 0.05f * kW);
    for (int hit = 0; hit < 14; ++hit) box.isHit(HitByBullet);
    box.update(false);
    // Fourteen hits leave one hit point of 15, so 8.45 / 15 = 0.563 points remain.
    EXPECT_NEAR(box.getBar().getCurrentLength(), 0.05f * kW / 15.f, 1e-4f);
}

TEST_F(BonusBoxTest, MoneyBagDropsPerHitAndLivesThreeUnfrozenSeconds) {
    BonusBox bag = movingBox(BonusBox::BoxMoneyBag, 25);
    EXPECT_FLOAT_EQ(bag.getSpeed(), 0.5f);
    bag.isHit(HitByBullet);
    EXPECT_EQ(bag.getItemsLeft(), 24);
    EXPECT_FLOAT_EQ(bag.getSpeed(), 0.5f);  // no slow-down while white

    BonusBox idle = movingBox(BonusBox::BoxMoneyBag, 25);
    // Steps with true do not count towards the bag's lifetime; if they did, the blink would come
    // 100 steps earlier in the loop below.
    for (int i = 0; i < 100; ++i) idle.update(true);  // the hero carries a bomb
    EXPECT_FALSE(idle.isBlinking());
    int blinkAt = 0, destroyAt = 0;
    for (int i = 1; i <= 300 && !destroyAt; ++i) {
        idle.update(false);
        if (!blinkAt && idle.isBlinking()) blinkAt = i;
        if (idle.destroy()) destroyAt = i;
    }
    // At sixty steps a second the blink starts once two seconds have passed and the end comes
    // after three. A timer has to exceed its limit, hence 2 x 60 + 1 = 121 and 3 x 60 + 1 = 181.
    EXPECT_EQ(blinkAt, 121);
    EXPECT_EQ(destroyAt, 181);
    EXPECT_FALSE(idle.hasSpawnedBubbleBurst());
}

TEST_F(BonusBoxTest, BarrelBombsWaitBeforeTheyDrift) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Seeded before the box is made, because the wait is drawn during construction.
        eng::setRandomSeed(seed);
        BonusBox box(layer_, BonusBox::BoxBarrelBomb, {84.5f, 1.1f * kH}, 0);
        EXPECT_GE(box.getWaitTime(), 0.1f);
        EXPECT_LT(box.getWaitTime(), 2.0f);
        const eng::Vec2 start = box.getSprite()->getPosition();
        int steps = 0;
        float waited = 0.f;
        // The longest wait is under 2 s, about 120 steps, so 200 leaves room. The box must not
        // have moved even on the step that ends the wait.
        while (!box.isMoving() && steps < 200) {
            box.update(false);
            waited += kFrameStep;
            ++steps;
            EXPECT_EQ(box.getSprite()->getPosition(), start);
        }
        // Together these two checks pin the start to the first step whose summed time exceeds the
        // wait, neither one earlier nor one later.
        EXPECT_GT(waited, box.getWaitTime());
        EXPECT_LE(waited - kFrameStep, box.getWaitTime());
        box.update(false);
        EXPECT_NE(box.getSprite()->getPosition(), start);
        box.removeFromLayer();
    }
    // Every other kind starts on its second step.
    BonusBox gum(layer_, BonusBox::BoxGum, {84.5f, 150.f}, 0);
    EXPECT_FLOAT_EQ(gum.getWaitTime(), 0.f);
    gum.update(false);
    EXPECT_TRUE(gum.isMoving());
}

TEST_F(BonusBoxTest, PlacedInsideTheMiddleBandAndWalkedBackToTheCentre) {
    // The start is clamped to 0.2 to 0.8 of the width: 152.1 becomes 135.2 and 16.9 becomes 33.8.
    // Both are 50.7 points from the centre, about fifty steps at one point each, well within the
    // limit of 100.
    struct Case {
        float x;
        float placedAt;
        float step;  // base x change per frame while centring
    } cases[] = {{0.9f * kW, 0.8f * kW, -1.f}, {0.1f * kW, 0.2f * kW, 1.f}};
    for (const Case& c : cases) {
        BonusBox box = movingBox(BonusBox::BoxGum, 0, {c.x, 0.5f * kH});
        EXPECT_FLOAT_EQ(box.getBasePosition().x, c.placedAt);
        float last = box.getBasePosition().x;
        int frames = 0;
        while (frames < 100) {
            box.update(false);
            ++frames;
            const float now = box.getBasePosition().x;
            // An unchanged x means the walk is over. It ends within one step of the centre rather
            // than exactly on it.
            if (now == last) break;
            EXPECT_NEAR(now - last, c.step, 1e-4f);
            last = now;
        }
        EXPECT_NEAR(last, 0.5f * kW, 1.f);
        EXPECT_FLOAT_EQ(box.getBasePosition().y, 0.5f * kH);  // below 0.6 H: no descent
        box.removeFromLayer();
    }
}

TEST_F(BonusBoxTest, SlowMotionAndTheFlashSpeed) {
    BonusBox box = movingBox(BonusBox::BoxGum);
    box.startSlowMotion();
    EXPECT_FLOAT_EQ(box.getSpeed(), 0.05f);
    // The flash speed wins over slow motion, so a hit makes a slowed box faster, from 0.05 to 0.1,
    // until the white ends.
    box.isHit(HitByBullet);
    EXPECT_FLOAT_EQ(box.getSpeed(), 0.1f);
    for (int i = 0; i < 6; ++i) box.update(false);
    EXPECT_TRUE(box.isWhite());
    // Six steps do not yet exceed 0.1 s; the seventh does, and the speed returns to the slow 0.05
    // rather than to the normal 0.2.
    box.update(false);
    EXPECT_FALSE(box.isWhite());
    EXPECT_EQ(box.getShaderState()->getUniformInt("isWhite"), 0);
    EXPECT_FLOAT_EQ(box.getSpeed(), 0.05f);
    box.resumeAfterSlowMotion();
    EXPECT_FLOAT_EQ(box.getSpeed(), 0.2f);
}

TEST_F(BonusBoxTest, RemovalTakesTheBarWithTheBox) {
    // Taken before the box is made, so the checks hold whatever else the layer already carries.
    const size_t before = layer_->getChildrenCount();
    BonusBox box(layer_, BonusBox::BoxGum, {84.5f, 150.f}, 0);
    EXPECT_EQ(layer_->getChildrenCount(), before + 4);  // box, shadow, bar back and fill
    box.removeFromLayer();
    EXPECT_EQ(layer_->getChildrenCount(), before);
}
