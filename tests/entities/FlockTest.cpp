#include <gtest/gtest.h>

#include <string>

#include "common/HitSource.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"
#include "entities/enemies/Flock.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr float kW = 169.f;
constexpr float kH = 300.f;

std::string frameOf(const Flock& flock) {
    return flock.getSprite()->getSpriteFrameName();
}

bool shows(const Flock& flock, const std::string& prefix) {
    return frameOf(flock).rfind(prefix, 0) == 0;
}

}  // namespace

class FlockTest : public HeadlessFixture {
protected:
    // The kind comes first here but the level comes first in the constructor; both are unsigned,
    // so swapping them would still compile. The flock is returned as a temporary, which from C++17
    // on is built directly in the caller's variable.
    Flock make(unsigned kind, unsigned level = 1, unsigned stage = 1) {
        return Flock(layer_, 20, level, kind, stage);
    }

    // The wander's noise is zero at whole numbers, where every flock's
    // starts, so the first step shows the sink alone: five times the speed.
    static float firstStepSink(Flock& flock) {
        const float startY = flock.getSprite()->getPositionY();
        flock.update();
        return startY - flock.getSprite()->getPositionY();
    }

    // How many steps until the sprite shows a frame named from prefix.
    static int stepsUntilShowing(Flock& flock, const std::string& prefix, int maxSteps) {
        for (int step = 1; step <= maxSteps; ++step) {
            flock.update();
            if (shows(flock, prefix)) return step;
        }
        return 0;
    }
};

TEST_F(FlockTest, KindTable) {
    struct Case {
        unsigned kind;
        unsigned stage;
        const char* prefix;
        unsigned frames;
        int z;
        float shadowScale;
        float hue;
        // What shows one frame period after the last of the first cycle: the
        // first frame again, or a shooter's first fire frame.
        const char* next;
    } cases[] = {
        {Flock::FlockSmall, 1, "FlockSmall_Kind", 10, 8, 0.25f, 0.5f, "FlockSmall_Kind1.png"},
        {Flock::FlockHealthy, 4, "FlockHealthy_Kind", 10, 9, 0.5f, 0.f, "FlockHealthy_Kind1.png"},
        {Flock::FlockShooter, 1, "FlockShooter_Moving_Kind", 20, 10, 0.7f, 0.f, "FlockShooter_Fire1.png"},
        {Flock::FlockSmall, 5, "FlockSmall_Possessed", 10, 8, 0.25f, 0.5f, "FlockSmall_Possessed1.png"},
        {Flock::FlockHealthy, 5, "FlockHealthy_Possessed", 10, 9, 0.5f, 0.f, "FlockHealthy_Possessed1.png"},
        {Flock::FlockShooter, 6, "FlockShooter_Moving_Possessed", 20, 10, 0.7f, 0.f,
         "FlockShooter_Fire_Possessed1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Flock flock = make(c.kind, 1, c.stage);
        EXPECT_EQ(flock.getType(), c.kind);
        EXPECT_EQ(frameOf(flock), std::string(c.prefix) + "1.png");
        EXPECT_EQ(flock.getSprite()->getLocalZOrder(), c.z);
        EXPECT_FLOAT_EQ(flock.getShadow()->getScale(), c.shadowScale);
        EXPECT_EQ(flock.getShadow()->getOpacity(), 100);
        ASSERT_NE(flock.getSprite()->getProgramState(), nullptr);
        EXPECT_FLOAT_EQ(flock.getSprite()->getProgramState()->getUniformFloat("hue"), c.hue);
        // Just above the top edge, in the middle.
        const float h = flock.getSprite()->getBoundingBox().size.height;
        EXPECT_FLOAT_EQ(flock.getSprite()->getPositionX(), 0.5f * kW);
        EXPECT_FLOAT_EQ(flock.getSprite()->getPositionY(), kH + h);
        // Twelve frames a second: a new one every sixth step.
        for (unsigned frame = 1; frame <= c.frames; ++frame) {
            for (int s = 0; s < 6; ++s) flock.update();
            EXPECT_EQ(frameOf(flock), std::string(c.prefix) + std::to_string(frame) + ".png");
        }
        for (int s = 0; s < 6; ++s) flock.update();
        EXPECT_EQ(frameOf(flock), c.next);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, SpeedAndShootIntervalByLevel) {
    // The interval shows as the step of the first fire frame: a timer of n
    // seconds passes on step 60 n + 1, and the frames change every sixth step.
    struct Case {
        unsigned level;
        float speed;
        int firstFireFrame;
    } cases[] = {
        {1, 0.2f, 126},
        {7, 0.2f + 0.3f * 6.f / 19.f, 126},
        {8, 0.2f + 0.3f * 7.f / 19.f, 66},
        {20, 0.5f, 66},
        {21, 0.462f, 66},
        {22, 0.484f, 66},
        {23, 0.506f, 66},
        {40, 0.88f, 66},
    };
    for (const Case& c : cases) {
        Flock flock = make(Flock::FlockShooter, c.level);
        EXPECT_NEAR(firstStepSink(flock), 5.f * c.speed, 1e-4f) << c.level;
        EXPECT_EQ(1 + stepsUntilShowing(flock, "FlockShooter_Fire", 200), c.firstFireFrame) << c.level;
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
        for (int i = 1; i < c.bullets; ++i) {
            flock.isHit(HitByBullet);
            ASSERT_FALSE(flock.getDestroy()) << c.kind << " hit " << i;
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
            // Six steps are not yet 0.1 s; the seventh is.
            for (int s = 0; s < 6; ++s) flock.update();
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
            flock.update();
            EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 0);
        }
        flock.isHit(HitByBullet);
        EXPECT_TRUE(flock.getDestroy()) << c.kind;
        EXPECT_EQ(flock.getWhatHitMe(), HitByBullet);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, AHitNearlyStopsTheFlockUntilItsFlashEnds) {
    {
        Flock flock = make(Flock::FlockHealthy, 20);
        flock.isHit(HitByBullet);
        EXPECT_NEAR(firstStepSink(flock), 5.f * 0.1f, 1e-4f);
        flock.removeFromLayer();
    }
    // Across the screen a flock's wander follows only how far its noise has
    // run, the sum of its speeds before the latest step; one made from the
    // same generator state (the same width of wander) as an unhit level-1
    // flock, at 0.2 a step, stands where that one does once their sums meet.
    const auto twinX = [&](int steps) {
        eng::setRandomSeed(5);
        Flock twin = make(Flock::FlockHealthy, 1);
        for (int s = 0; s < steps; ++s) twin.update();
        const float x = twin.getSprite()->getPositionX();
        twin.removeFromLayer();
        return x;
    };
    struct Case {
        const char* name;
        bool slowMotion;
        int steps;
        int resumeAfter;  // steps before the slow motion ends, 0 for never
        int twinSteps;
    } cases[] = {
        // Seven steps white at 0.1, then the level's 0.5: 1.2 before the
        // ninth, where the twin is before its seventh.
        {"white, then the level's speed", false, 9, 0, 7},
        // White at 0.1 even in slow motion, then its 0.05 twice, then 0.5
        // twice once it ends: 1.8, the twin's sum before its tenth step.
        {"white in slow motion, then slow, then the level's speed", true, 12, 9, 10},
    };
    for (const Case& c : cases) {
        eng::setRandomSeed(5);
        Flock flock = make(Flock::FlockHealthy, 20);
        if (c.slowMotion) flock.startSlowMotion();
        flock.isHit(HitByBullet);
        for (int s = 1; s <= c.steps; ++s) {
            flock.update();
            if (s == c.resumeAfter) flock.resumeAfterSlowMotion();
        }
        EXPECT_NEAR(flock.getSprite()->getPositionX(), twinX(c.twinSteps), 1e-3f) << c.name;
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, ABlastFreezesWhiteThenTheFlockDiesAfterItsFreezeDuration) {
    for (unsigned kind : {Flock::FlockSmall, Flock::FlockHealthy, Flock::FlockShooter}) {
        Flock flock = make(kind);
        for (int i = 0; i < 30; ++i) flock.update();
        flock.isHit(HitByBlast);
        EXPECT_TRUE(flock.isFreezed());
        EXPECT_FALSE(flock.getDestroy());
        EXPECT_EQ(flock.getWhatHitMe(), HitByBlast);
        EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
        const eng::Vec2 frozenAt = flock.getSprite()->getPosition();
        const std::string frozenFrame = frameOf(flock);

        int steps = 0;
        while (!flock.getDestroy() && steps < 100) {
            if (steps == 3) flock.isHit(HitByBlast);  // a second blast changes nothing
            flock.update();
            ++steps;
        }
        // The freeze lasts from 0.1 s to 0.3 s, drawn when the flock was made:
        // seven steps at the least, nineteen at the most.
        EXPECT_GE(steps, 7) << kind;
        EXPECT_LE(steps, 19) << kind;
        // Long enough for a frame change, had it not been frozen.
        EXPECT_EQ(flock.getSprite()->getPosition(), frozenAt);
        EXPECT_EQ(frameOf(flock), frozenFrame);
        // Frozen flocks stay white until the scene takes them away.
        EXPECT_EQ(flock.getSprite()->getProgramState()->getUniformInt("isWhite"), 1);
        flock.removeFromLayer();
    }
}

TEST_F(FlockTest, ShooterFiresOnceAtFrame18Of20) {
    Flock flock = make(Flock::FlockShooter);  // level 1: every 2 s
    int requests = 0;
    int firstRequest = 0;
    int fireStart = 0;
    int backToMoving = 0;
    for (int step = 1; step <= 400 && !backToMoving; ++step) {
        flock.update();
        const bool firing = shows(flock, "FlockShooter_Fire");
        if (!fireStart && firing) fireStart = step;
        if (fireStart && !firing) {
            backToMoving = step;
            EXPECT_EQ(frameOf(flock), "FlockShooter_Moving_Kind1.png");
        }
        if (flock.shoot()) {
            ++requests;
            if (!firstRequest) {
                firstRequest = step;
                EXPECT_EQ(frameOf(flock), "FlockShooter_Fire17.png");
            }
            flock.setShoot(false);
        }
    }
    // The timer passes 2 s on step 121; frames change every 6 steps, the
    // first fire frame at step 126, the 17th at 222, the 20th at 240.
    EXPECT_EQ(fireStart, 126);
    EXPECT_EQ(firstRequest, 222);
    EXPECT_EQ(backToMoving, 246);
    EXPECT_EQ(requests, 1);
}

TEST_F(FlockTest, SlowMotionStretchesTheShooterCycle) {
    Flock flock = make(Flock::FlockShooter, 10);
    flock.startSlowMotion();
    EXPECT_NEAR(firstStepSink(flock), 5.f * 0.05f, 1e-4f);
    // A frame every 16 steps instead of 6: the ninth at step 144, the tenth
    // at 160.
    for (int step = 2; step <= 160; ++step) {
        flock.update();
        if (step == 159) {
            EXPECT_EQ(frameOf(flock), "FlockShooter_Moving_Kind9.png");
        }
    }
    EXPECT_EQ(frameOf(flock), "FlockShooter_Moving_Kind10.png");
    // Five seconds between shots: the timer passes on step 301, the next
    // frame change is at step 304.
    EXPECT_EQ(160 + stepsUntilShowing(flock, "FlockShooter_Fire", 300), 304);
    // Out of slow motion: the fire frames go by every 6 steps, and the next
    // fire starts a second (level 10's interval) after the first ended.
    flock.resumeAfterSlowMotion();
    EXPECT_EQ(stepsUntilShowing(flock, "FlockShooter_Moving", 300), 120);
    EXPECT_EQ(stepsUntilShowing(flock, "FlockShooter_Fire", 300), 60);
}

TEST_F(FlockTest, SinksIntoViewAndWandersAroundItsBase) {
    Flock flock = make(Flock::FlockSmall, 20);  // speed 0.5: 2.5 points per frame
    EXPECT_NEAR(firstStepSink(flock), 2.5f, 1e-4f);
    for (int i = 0; i < 120; ++i) flock.update();
    // 121 steps in, the noise has run 120 x 0.5 x 0.01666 = 0.9996 of a
    // unit, where it is all but zero again: the sprite stands within a fifth
    // of a point of its base, which stopped sinking at 70 % of the height.
    EXPECT_LE(flock.getSprite()->getPositionY(), 0.7f * kH + 0.2f);
    EXPECT_GT(flock.getSprite()->getPositionY(), 0.7f * kH - 2.5f - 0.2f);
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
