/*
 * Checks the enemy flocks by building one per case, stepping it with update and reading back its
 * state. Kind, level and stage fix the starting values; hits and slow motion then override the
 * speed for a while and must hand back the right one. Times are counted in whole steps, and a
 * timer ends on the first step that takes it past its limit, which is where step counts such as 7,
 * 121 and 301 come from. A shot is a request that the shooter raises and the test, in the place of
 * a scene, clears.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/FrameStep.h"
#include "common/HitSource.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"
#include "entities/enemies/Flock.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr float kW = 169.f;
constexpr float kH = 300.f;

}  // namespace

class FlockTest : public HeadlessFixture {
protected:
    // The kind comes first here but the level comes first in the constructor; both are unsigned,
    // so swapping them would still compile. The flock is returned as a temporary, which from C++17
    // on is built directly in the caller's variable.
    Flock make(unsigned kind, unsigned level = 1, unsigned stage = 1) {
        return Flock(layer_, 20, level, kind, stage);
    }
};

TEST_F(FlockTest, KindTable) {
    // Stages 1 and 4 use the "Kind" frames, stages 5 and 6 the "Possessed" ones. Hit points, frame
    // count, order, shadow and hue stay the same for a kind in both halves of the table, so the
    // stage changes just the pictures.
    struct Case {
        unsigned kind;
        unsigned stage;
        int hitPoints;
        const char* prefix;
        unsigned frames;
        int z;
        float shadowScale;
        float hue;
    } cases[] = {
        {Flock::FlockSmall, 1, 1, "FlockSmall_Kind", 10, 8, 0.25f, 0.5f},
        {Flock::FlockHealthy, 4, 7, "FlockHealthy_Kind", 10, 9, 0.5f, 0.f},
        {Flock::FlockShooter, 1, 13, "FlockShooter_Moving_Kind", 20, 10, 0.7f, 0.f},
        {Flock::FlockSmall, 5, 1, "FlockSmall_Possessed", 10, 8, 0.25f, 0.5f},
        {Flock::FlockHealthy, 5, 7, "FlockHealthy_Possessed", 10, 9, 0.5f, 0.f},
        {Flock::FlockShooter, 6, 13, "FlockShooter_Moving_Possessed", 20, 10, 0.7f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Flock flock = make(c.kind, 1, c.stage);
        EXPECT_EQ(flock.getType(), c.kind);
        EXPECT_EQ(flock.getHitPoints(), c.hitPoints);
        EXPECT_EQ(flock.getSprite()->getSpriteFrameName(), std::string(c.prefix) + "1.png");
        EXPECT_EQ(flock.getFrameCount(), c.frames);
        EXPECT_EQ(flock.getSprite()->getLocalZOrder(), c.z);
        EXPECT_FLOAT_EQ(flock.getShadow()->getScale(), c.shadowScale);
        EXPECT_EQ(flock.getShadow()->getOpacity(), 100);
        // Fatal on purpose, because the next line dereferences the pointer.
        ASSERT_NE(flock.getSprite()->getProgramState(), nullptr);
        EXPECT_FLOAT_EQ(flock.getSprite()->getProgramState()->getUniformFloat("hue"), c.hue);
        // Just above the top edge, in the middle.
        const float h = flock.getSprite()->getBoundingBox().size.height;
        EXPECT_FLOAT_EQ(flock.getSprite()->getPositionX(), 0.5f * kW);
        EXPECT_FLOAT_EQ(flock.getSprite()->getPositionY(), kH + h);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, SpeedAndShootIntervalByLevel) {
    // Up to level 20 the speed is 0.2 + 0.3 * (level - 1) / 19, which gives 0.2 at level 1 and 0.5
    // at level 20. The later rows fit 0.022 * level instead, so level 21 drops to 0.462 and level
    // 23, with 0.506, is the first to be faster than level 20. Levels 7 and 8 pin the point where
    // the interval falls from 2 to 1.
    struct Case {
        unsigned level;
        float speed;
        unsigned interval;
    } cases[] = {
        {1, 0.2f, 2},
        {7, 0.2f + 0.3f * 6.f / 19.f, 2},
        {8, 0.2f + 0.3f * 7.f / 19.f, 1},
        {20, 0.5f, 1},
        {21, 0.462f, 1},
        {22, 0.484f, 1},
        {23, 0.506f, 1},
        {40, 0.88f, 1},
    };
    for (const Case& c : cases) {
        Flock flock = make(Flock::FlockShooter, c.level);
        EXPECT_NEAR(flock.getBaseSpeed(), c.speed, 1e-5f) << c.level;
        EXPECT_FLOAT_EQ(flock.getSpeed(), flock.getBaseSpeed());
        EXPECT_EQ(flock.getBaseShootInterval(), c.interval) << c.level;
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, BulletsNeededPerKindWithAWhiteFlashBeforeEach) {
    struct Case {
        unsigned kind;
        int bullets;
    } cases[] = {{Flock::FlockSmall, 1}, {Flock::FlockHealthy, 7}, {Flock::FlockShooter, 13}};
    for (const Case& c : cases) {
        Flock flock = make(c.kind, 20);
        // Covers the hits that must not kill. A small flock needs one bullet, so its loop is empty
        // and the hit below destroys it without any flash being checked.
        for (int i = 1; i < c.bullets; ++i) {
            flock.isHit(HitByBullet);
            ASSERT_FALSE(flock.getDestroy()) << c.kind << " hit " << i;
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
            EXPECT_FLOAT_EQ(flock.getSpeed(), 0.1f);
            // Six steps are not yet 0.1 s; the seventh is.
            for (int s = 0; s < 6; ++s) flock.update();
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
            flock.update();
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 0);
            // Level 20 has the base speed 0.5, so the slowdown to 0.1 has to end together with the
            // flash.
            EXPECT_FLOAT_EQ(flock.getSpeed(), 0.5f);
        }
        flock.isHit(HitByBullet);
        // The last bullet sets the flag at once; no update is needed in between, unlike after a
        // blast.
        EXPECT_TRUE(flock.getDestroy()) << c.kind;
        EXPECT_EQ(flock.getWhatHitMe(), HitByBullet);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, FlashDuringSlowMotionEndsAtSlowSpeed) {
    Flock flock = make(Flock::FlockHealthy, 20);
    flock.startSlowMotion();
    flock.isHit(HitByBullet);
    // The flash speed replaces the current speed instead of scaling it, so here it is even faster
    // than the slow motion speed of 0.05.
    EXPECT_FLOAT_EQ(flock.getSpeed(), 0.1f);
    for (int s = 0; s < 7; ++s) flock.update();
    // Going back to the base speed here would cancel slow motion early for a flock that was hit.
    EXPECT_FLOAT_EQ(flock.getSpeed(), 0.05f);
    flock.resumeAfterSlowMotion();
    EXPECT_FLOAT_EQ(flock.getSpeed(), 0.5f);
}

TEST_F(FlockTest, ABlastFreezesWhiteThenTheFlockDiesAfterItsFreezeDuration) {
    for (unsigned kind : {Flock::FlockSmall, Flock::FlockHealthy, Flock::FlockShooter}) {
        Flock flock = make(kind);
        // Moves the flock away from its starting state first, so that the frozen position is not
        // simply the one it was created with.
        for (int i = 0; i < 30; ++i) flock.update();
        flock.isHit(HitByBlast);
        EXPECT_TRUE(flock.isFreezed());
        EXPECT_FALSE(flock.getDestroy());
        EXPECT_EQ(flock.getWhatHitMe(), HitByBlast);
        EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
        const float d = flock.getFreezeDuration();
        EXPECT_GE(d, 0.1f);
        EXPECT_LT(d, 0.3f);
        const eng::Vec2 frozenAt = flock.getSprite()->getPosition();
        const unsigned frozenFrame = flock.getFrameIndex();

        int steps = 0;
        float sum = 0.f;
        // The freeze is shorter than 0.3 s, or at most 19 steps; the cap of 100 keeps a flock that
        // never dies from hanging the test.
        while (!flock.getDestroy() && steps < 100) {
            // Were the timer restarted by this hit, the flock would die three steps late and break
            // the upper bound below.
            if (steps == 3) flock.isHit(HitByBlast);  // a second blast changes nothing
            flock.update();
            sum += kFrameStep;
            ++steps;
        }
        // Together the two bounds fix the exact step: the time is past d now and was not one step
        // earlier. With d = 0.2, twelve steps make just under 0.2 s and the thirteenth ends it.
        EXPECT_GT(sum, d) << kind;
        EXPECT_LE(sum - kFrameStep, d) << kind;
        EXPECT_EQ(flock.getSprite()->getPosition(), frozenAt);
        EXPECT_EQ(flock.getFrameIndex(), frozenFrame);
        // Frozen flocks stay white until the scene takes them away.
        EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, ShooterFiresOnceAtFrame18Of20) {
    Flock flock = make(Flock::FlockShooter);  // level 1: every 2 s
    int requests = 0;
    // Steps count from 1, so 0 can stand for "not seen yet" in both of these variables.
    int firstRequest = 0;
    int fireStart = 0;
    for (int step = 1; step <= 400; ++step) {
        flock.update();
        if (!fireStart && flock.getShooterState() == Flock::ShooterFiring) fireStart = step;
        if (flock.shoot()) {
            ++requests;
            if (!firstRequest) {
                firstRequest = step;
                EXPECT_EQ(flock.getShooterState(), Flock::ShooterFiring);
                EXPECT_EQ(flock.getSprite()->getSpriteFrameName(), "FlockShooter_Fire17.png");
            }
            // Acknowledges the request as the caller has to, so that each one is counted once.
            flock.setShoot(false);
        }
        // Stops at the first return to the moving state after a shot, which limits the request
        // count to a single firing cycle; a cycle that fires twice would show up as 2.
        if (firstRequest && flock.getShooterState() == Flock::ShooterMoving) break;
    }
    // The timer passes 2 s on step 121; frames change every 6 steps, the
    // first fire frame at step 126 and the 17th at 222.
    EXPECT_EQ(fireStart, 121);
    // Entering the firing state does not restart the frame clock: 126 and 222 are both multiples
    // of 6, and the 16 changes between them take 96 steps.
    EXPECT_EQ(firstRequest, 222);
    EXPECT_EQ(requests, 1);
    // Back to the moving frames, the first of them one frame period later.
    for (int s = 0; s < 6; ++s) flock.update();
    EXPECT_EQ(flock.getSprite()->getSpriteFrameName(), "FlockShooter_Moving_Kind1.png");
}

TEST_F(FlockTest, SlowMotionStretchesTheShooterCycle) {
    Flock flock = make(Flock::FlockShooter, 10);
    flock.startSlowMotion();
    // Level 10 normally fires at an interval of 1. Stretched to 5, the timer is just short after
    // 300 steps and passes on step 301.
    EXPECT_EQ(flock.getShootInterval(), 5u);
    EXPECT_FLOAT_EQ(flock.getAnimationTimeScale(), 3.f);
    EXPECT_FLOAT_EQ(flock.getSpeed(), 0.05f);
    int fireStart = 0;
    int frameChanges = 0;
    unsigned lastIndex = flock.getFrameIndex();
    for (int step = 1; step <= 400 && !fireStart; ++step) {
        flock.update();
        // Changes are counted over the first 160 steps alone, a whole number of 16-step periods.
        // The normal period is slightly more than five steps, so three times that is slightly more
        // than fifteen, which rounds up to 16 and not to 18.
        if (flock.getFrameIndex() != lastIndex && step <= 160) ++frameChanges;
        lastIndex = flock.getFrameIndex();
        if (flock.getShooterState() == Flock::ShooterFiring) fireStart = step;
    }
    EXPECT_EQ(fireStart, 301);
    EXPECT_EQ(frameChanges, 10);  // a frame every 16 steps instead of 6
    flock.resumeAfterSlowMotion();
    EXPECT_EQ(flock.getShootInterval(), 1u);
    EXPECT_FLOAT_EQ(flock.getAnimationTimeScale(), 1.f);
    EXPECT_FLOAT_EQ(flock.getSpeed(), flock.getBaseSpeed());
}

TEST_F(FlockTest, SinksIntoViewAndWandersAroundItsBase) {
    Flock flock = make(Flock::FlockSmall, 20);  // speed 0.5: 2.5 points per frame
    const float startY = flock.getBasePoint().y;
    flock.update();
    EXPECT_FLOAT_EQ(flock.getBasePoint().y, startY - 2.5f);
    // More than enough: from 300 plus the sprite's height down to 210 at 2.5 points a step takes
    // 36 steps and a few more for the height.
    for (int i = 0; i < 200; ++i) flock.update();
    // The base stops on the first step that brings it to 210 or below, so it rests between 207.5
    // and 210. The wandering moves the sprite around this point and leaves the base alone.
    EXPECT_LE(flock.getBasePoint().y, 0.7f * kH);
    EXPECT_GT(flock.getBasePoint().y, 0.7f * kH - 2.5f);
    // The shadow trails below the sprite.
    const eng::Vec2 p = flock.getSprite()->getPosition();
    const float h = flock.getSprite()->getBoundingBox().size.height;
    EXPECT_FLOAT_EQ(flock.getShadow()->getPositionY(), p.y - h / 2.5f);
    EXPECT_FLOAT_EQ(flock.getShadow()->getPositionX(), p.x);
}

TEST_F(FlockTest, CollisionRectangles) {
    Flock small = make(Flock::FlockSmall);
    Flock shooter = make(Flock::FlockShooter);
    for (int i = 0; i < 5; ++i) {
        small.update();
        shooter.update();
    }
    const eng::Rect box = small.getSprite()->getBoundingBox();
    const eng::Vec2 p = small.getSprite()->getPosition();
    EXPECT_FLOAT_EQ(small.getCollisionRect().origin.x, p.x - 0.5f * box.size.width);
    EXPECT_FLOAT_EQ(small.getCollisionRect().origin.y, p.y - 0.5f * box.size.height);
    EXPECT_FLOAT_EQ(small.getCollisionRect().size.width, box.size.width);
    // The shooter keeps the width it had when it was made.
    const float width = shooter.getCollisionRect().size.width;
    // A different frame at double width would widen a rectangle taken from the current bounding
    // box, as the small flock's is.
    shooter.getSprite()->setSpriteFrame("FlockShooter_Fire1.png");
    shooter.getSprite()->setScaleX(2.f);
    shooter.update();
    EXPECT_FLOAT_EQ(shooter.getCollisionRect().size.width, width);
}

// The flash is a uniform in the sprite's program state. If two sprites shared one state, hitting
// either would turn both white, hence the pointer comparison at the end.
TEST_F(FlockTest, FlashingOneFlockLeavesTheOthersAlone) {
    Flock a = make(Flock::FlockHealthy);
    Flock b = make(Flock::FlockHealthy);
    a.isHit(HitByBullet);
    EXPECT_EQ(a.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
    EXPECT_EQ(b.getSprite()->getProgramState()->getUniformInt("isWhite"), 0);
    EXPECT_NE(a.getSprite()->getProgramState(), b.getSprite()->getProgramState());
}
