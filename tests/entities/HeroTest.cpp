/*
 * Drives a hero with finger positions and checks what follows: animation state, shooting sound,
 * fire rate, shoot power, position, lean and pickup effects. Touch calls set where the body goes;
 * update() then runs one frame of game logic, deciding from movement, power and bomb which state
 * holds and whether a shot is due. Timed sprite actions, such as the glide to the finger and the
 * pickup flash, advance with the fixture's step() instead. Sound is checked through the audio
 * engine's static journal, which outlives a single hero and is therefore reset around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "audio/FMODAudioEngine.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr float kW = 169.f;
constexpr float kH = 300.f;

// Counts every start of this event since the last resetForTesting(), including loops that have
// stopped since. A test that needs the starts of one moment resets the journal first or compares
// with an earlier count.
int countStarts(const std::string& path) {
    const auto& started = FMODAudioEngine::journal().startedEvents;
    return static_cast<int>(std::count(started.begin(), started.end(), path));
}

}  // namespace

class HeroTest : public HeadlessFixture {
protected:
    // The base set-up runs first because the hero is built on its layer. The journal is emptied
    // before the hero exists, so it holds nothing from an earlier test.
    void SetUp() override {
        HeadlessFixture::SetUp();
        FMODAudioEngine::resetForTesting();
        hero = std::make_unique<Hero>(layer_, false);
    }
    void TearDown() override {
        // Released here while the layer and the audio still stand; left to the member's
        // destructor, the hero would go only after the base had been torn down.
        hero.reset();
        FMODAudioEngine::resetForTesting();
        HeadlessFixture::TearDown();
    }

    // One frame of a finger dragging the hero sideways around mid-screen.
    void dragStep() {
        // From 75 the finger goes 77, 79 and so on up to 87, then jumps back to 75. It is in a new
        // place on every call, so the hero keeps counting as moving and stays well inside the
        // screen.
        dragX_ = dragX_ > 85.f ? 75.f : dragX_ + 2.f;
        hero->touchMove(eng::Vec2(dragX_, 100.f), 0.f);
        hero->update();
    }
    // Frames until the tracker has caught up with a resting finger.
    int settle(int limit = 200) {
        // Returns the number of updates needed, counted from 1, or -1 if the hero is still moving
        // at the limit.
        for (int i = 1; i <= limit; ++i) {
            hero->update();
            if (!hero->isMoving()) return i;
        }
        return -1;
    }
    // A gum adds 5, so 18 of them give 90, the lowest power the tests use for two-handed shooting.
    // It needs a hero at power 0. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void raisePowerTo90() {
        for (int i = 0; i < 18; ++i) hero->increaseShootPower(BonusItem::ItemGum);
        ASSERT_FLOAT_EQ(hero->getShootPower(), 90.f);
    }

    std::unique_ptr<Hero> hero;
    float dragX_ = 75.f;
};

TEST_F(HeroTest, CreationStandsIdleAtAThirdOfTheHeightWithTheDefaultCadence) {
    const eng::Vec2 p = hero->getSprite()->getPosition();
    // The start is (84.5, 90) on the 169 by 300 area; later tests measure their moves from it.
    EXPECT_FLOAT_EQ(p.x, 0.5f * kW);
    EXPECT_FLOAT_EQ(p.y, 0.3f * kH);
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroIdle);
    EXPECT_FLOAT_EQ(hero->getTriggerSpeed(), 0.08f);
    EXPECT_EQ(hero->getFramesPerSecond(), 12u);  // until the first state change
    EXPECT_EQ(hero->getSprite()->getLocalZOrder(), 5);
    EXPECT_EQ(hero->getShadow()->getLocalZOrder(), 2);
    EXPECT_EQ(hero->getShadow()->getOpacity(), 100);
    EXPECT_EQ(hero->getDust()->getLocalZOrder(), 4);
    EXPECT_TRUE(hero->getDust()->isEmissionPaused());
    EXPECT_EQ(hero->getGlow()->getParent(), hero->getSprite());
    EXPECT_EQ(hero->getGlow()->getLocalZOrder(), -1);
    EXPECT_EQ(hero->getGlow()->getOpacity(), 0);
    ASSERT_NE(hero->getShaderState(), nullptr);
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 0);
}

TEST_F(HeroTest, StandingStillNeverFires) {
    // 300 frames are five seconds, many times the 0.08 s between shots, so time alone must not
    // trigger one.
    for (int i = 0; i < 300; ++i) {
        hero->update();
        ASSERT_FALSE(hero->shoot()) << "frame " << i;
    }
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroIdle);
    EXPECT_EQ(countStarts("event:/Misc/HeroShoot"), 0);
}

// The state reached on the first frame of movement (or of standing still),
// with the ten tests of the state machine applied one after the other.
TEST_F(HeroTest, FirstFrameStateFollowsMovementPowerAndBomb) {
    // One update can pass through several states. Moving with a bomb goes from idle to shooting,
    // which starts the loop, and on to charging, which stops it: one start is counted although no
    // loop is left. Standing still with a bomb charges straight from idle and starts none.
    struct Case {
        const char* name;
        bool move;
        bool powerTo90;
        bool holding;
        Hero::State state;
        int loopStarts;
    } cases[] = {
        {"moving", true, false, false, Hero::HeroShooting, 1},
        {"moving at power 90", true, true, false, Hero::HeroShootingTwoHands, 1},
        {"moving with a bomb", true, false, true, Hero::HeroChargingFromShooting, 1},
        {"moving at power 90 with a bomb", true, true, true, Hero::HeroChargingFromShooting, 1},
        {"still with a bomb", false, false, true, Hero::HeroChargingFromIdle, 0},
        {"still", false, true, false, Hero::HeroIdle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero = std::make_unique<Hero>(layer_, false);
        // Assigning a new hero builds it before the old one is destroyed, so the journal is reset
        // after the swap to drop whatever either of them left there.
        FMODAudioEngine::resetForTesting();
        if (c.powerTo90) raisePowerTo90();
        hero->setIsHoldingGumBomb(c.holding);
        if (c.move) hero->touchMove(eng::Vec2(70.f, 100.f), 0.f);
        hero->update();
        EXPECT_EQ(hero->getAnimationState(), c.state);
        EXPECT_EQ(countStarts("event:/Misc/HeroShoot"), c.loopStarts);
        if (c.holding) {
            EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);  // the bomb stops the loop
        }
    }
}

TEST_F(HeroTest, FrameSetsFollowTheState) {
    // Each state selects a sprite name prefix, a frame count, a rate and a glow picture, and
    // begins again at frame 1. Both charging states share one set.
    struct Case {
        Hero::State state;
        const char* prefix;
        unsigned frames;
        unsigned fps;
        const char* glow;
    } cases[] = {
        {Hero::HeroIdle, "Hero_Idle", 4, 8, "HeroGlow.png"},
        {Hero::HeroShooting, "Hero_Shooting", 2, 12, "HeroGlowShoot.png"},
        {Hero::HeroChargingFromShooting, "Hero_Charging", 2, 12, "HeroGlow.png"},
        {Hero::HeroChargingFromIdle, "Hero_Charging", 2, 12, "HeroGlow.png"},
        {Hero::HeroHandDown, "Hero_HandDown", 2, 48, "HeroGlow.png"},
        {Hero::HeroShootingTwoHands, "Hero_ShootingTwoHands", 2, 12, "HeroGlowTwoHands.png"},
        {Hero::HeroTwoHandsDown, "Hero_TwoHandsDown", 2, 48, "HeroGlow.png"},
    };
    for (const Case& c : cases) {
        hero->setAnimationFrames(c.state);
        EXPECT_EQ(hero->getFramePrefix(), c.prefix);
        EXPECT_EQ(hero->getFrameCount(), c.frames);
        EXPECT_EQ(hero->getFramesPerSecond(), c.fps);
        EXPECT_EQ(hero->getSprite()->getSpriteFrameName(), std::string(c.prefix) + "1.png");
        EXPECT_EQ(hero->getGlow()->getSpriteFrameName(), c.glow);
    }
    // Any other value only restarts the current set.
    hero->setAnimationFrames(static_cast<Hero::State>(42));
    // The prefix is the one left by the last row of the table, so this check depends on the order
    // of the rows.
    EXPECT_EQ(hero->getFramePrefix(), "Hero_TwoHandsDown");
    EXPECT_EQ(hero->getFrameIndex(), 1u);
}

TEST_F(HeroTest, AFrameStaysForItsShareOfASecond) {
    // A frame changes once its time is exceeded, at sixty steps a second: 1/8 s is 7.5 steps, so
    // 8; 1/12 s is exactly 5, so 6; 1/48 s is 1.25, so 2.
    struct Case {
        Hero::State state;
        int stepsPerFrame;
    } cases[] = {{Hero::HeroIdle, 8}, {Hero::HeroShooting, 6}, {Hero::HeroHandDown, 2}};
    for (const Case& c : cases) {
        hero->setAnimationFrames(c.state);
        // Keep the state machine out of the way: the hero rests, and the
        // hand-down set only ends after its second frame.
        for (int i = 1; i < c.stepsPerFrame; ++i) {
            hero->update();
            ASSERT_EQ(hero->getFrameIndex(), 1u) << c.state << " step " << i;
        }
        hero->update();
        EXPECT_EQ(hero->getFrameIndex(), 2u) << c.state;
    }
}

TEST_F(HeroTest, WhenTheFingerStopsTheHeroFiresUntilCaughtUpThenLowersItsHand) {
    for (int i = 0; i < 10; ++i) dragStep();
    ASSERT_EQ(hero->getAnimationState(), Hero::HeroShooting);
    const int settled = settle();
    // Also rejects the -1 that settle() returns when the hero has not come to rest.
    ASSERT_GT(settled, 1);  // "moving" outlives the finger for a while
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroHandDown);
    EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);
    // Two frames at 48 per second, then idle at 8.
    for (int i = 0; i < 3; ++i) {
        // Both hand-down frames last two steps, four in all: three updates still show the state
        // and the fourth brings idle.
        hero->update();
        EXPECT_EQ(hero->getAnimationState(), Hero::HeroHandDown) << i;
    }
    hero->update();
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroIdle);
    EXPECT_EQ(hero->getFramePrefix(), "Hero_Idle");
    EXPECT_EQ(hero->getFramesPerSecond(), 8u);
}

TEST_F(HeroTest, TwoHandsFromPower90AndTheirOwnWayDown) {
    dragStep();
    ASSERT_EQ(hero->getAnimationState(), Hero::HeroShooting);
    // Raising the power does not change the state by itself; the next update while moving switches
    // to two hands.
    raisePowerTo90();
    dragStep();
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroShootingTwoHands);
    settle();
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroTwoHandsDown);
    // Two frames of two steps each, as with one hand, then idle.
    for (int i = 0; i < 4; ++i) hero->update();
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroIdle);
}

TEST_F(HeroTest, CarryingABombWhileShootingChargesAndResumesShooting) {
    raisePowerTo90();
    dragStep();
    ASSERT_EQ(hero->getAnimationState(), Hero::HeroShootingTwoHands);
    hero->setIsHoldingGumBomb(true);
    dragStep();
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroChargingFromShooting);
    EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);
    // At power 90 the trigger time is 0.035 s, a shot about every third frame, so thirty frames
    // would have held around ten.
    for (int i = 0; i < 30; ++i) {
        dragStep();
        ASSERT_FALSE(hero->shoot()) << "a hero carrying a bomb does not fire";
    }
    hero->setIsHoldingGumBomb(false);
    // The journal already holds the start from the first drag, so only the difference counts.
    // Passing through two shooting states in one frame must start the loop once, not twice.
    const int startsBefore = countStarts("event:/Misc/HeroShoot");
    dragStep();
    // Back to one-hand shooting and, in the same frame, to two hands.
    EXPECT_EQ(hero->getAnimationState(), Hero::HeroShootingTwoHands);
    EXPECT_EQ(countStarts("event:/Misc/HeroShoot"), startsBefore + 1);
}

TEST_F(HeroTest, ShotsComeEveryFifthFrameAtPower0AndEverySecondAtPower100) {
    // The trigger time rounds up to whole frames: 0.08 s is 4.8 steps, so 5, and at power 100 it
    // is 0.03 s or 1.8 steps, so 2. Twenty gums of 5 make the 100.
    struct Case {
        int gums;
        int firstShot;
        int interval;
    } cases[] = {{0, 5, 5}, {20, 2, 2}};
    for (const Case& c : cases) {
        hero = std::make_unique<Hero>(layer_, false);
        for (int i = 0; i < c.gums; ++i) hero->increaseShootPower(BonusItem::ItemGum);
        std::vector<int> shots;
        for (int frame = 1; frame <= 40; ++frame) {
            // The finger has to move on every frame, since a resting hero does not fire.
            dragStep();
            if (hero->shoot()) {
                shots.push_back(frame);
                // The request is cleared once noted, so that one still standing is not taken for a
                // new shot on the next frame.
                hero->setMoveShoot(false);
            }
        }
        ASSERT_FALSE(shots.empty());
        EXPECT_EQ(shots.front(), c.firstShot) << c.gums;
        for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i] - shots[i - 1], c.interval) << c.gums;
    }
}

TEST_F(HeroTest, ShootPowerStepsAndTheirCap) {
    // A gum adds 5, the small and bounce kinds 2.5 each, and every point takes 0.0005 s off the
    // 0.08 s trigger time. The last row gives 5 + 5 + 2.5 + 2.5 = 15, so 0.08 - 0.0075 = 0.0725.
    struct Case {
        std::vector<BonusItem::Kind> items;
        float power;
        float triggerSpeed;
    } cases[] = {
        {{}, 0.f, 0.08f},
        {{BonusItem::ItemGum}, 5.f, 0.0775f},
        {{BonusItem::ItemGumSmall}, 2.5f, 0.07875f},
        {{BonusItem::ItemGumBounce}, 2.5f, 0.07875f},
        {{BonusItem::ItemGum, BonusItem::ItemGum, BonusItem::ItemGumSmall, BonusItem::ItemGumBounce},
         15.f,
         0.0725f},
    };
    for (const Case& c : cases) {
        hero = std::make_unique<Hero>(layer_, false);
        for (BonusItem::Kind item : c.items) hero->increaseShootPower(item);
        EXPECT_FLOAT_EQ(hero->getShootPower(), c.power);
        EXPECT_NEAR(hero->getTriggerSpeed(), c.triggerSpeed, 1e-6f);
    }

    // 97.5 + a gum passes 100; the next gum of any kind settles on 100.
    hero = std::make_unique<Hero>(layer_, false);
    for (int i = 0; i < 39; ++i) hero->increaseShootPower(BonusItem::ItemGumSmall);
    ASSERT_FLOAT_EQ(hero->getShootPower(), 97.5f);
    hero->increaseShootPower(BonusItem::ItemGum);
    EXPECT_FLOAT_EQ(hero->getShootPower(), 102.5f);
    // Power may stand above 100 for a while, but the trigger time may not follow: 102.5 would give
    // 0.02875 s, yet it stays at the 0.03 s of power 100.
    EXPECT_FLOAT_EQ(hero->getTriggerSpeed(), 0.03f);
    hero->increaseShootPower(BonusItem::ItemGumSmall);
    EXPECT_FLOAT_EQ(hero->getShootPower(), 100.f);
    EXPECT_FLOAT_EQ(hero->getTriggerSpeed(), 0.03f);
    // Volleys never lower it.
    hero->decreaseShootPower(1);
    EXPECT_FLOAT_EQ(hero->getShootPower(), 100.f);
}

TEST_F(HeroTest, InvulnerabilityBlinksFor241FramesAndLeavesTheBodyVisible) {
    hero->setInvulnerable(true);
    int hiddenFrames = 0;
    // Invulnerability lasts four seconds, 240 steps, and has to be exceeded, so it ends on the
    // 241st.
    for (int i = 1; i <= 240; ++i) {
        hero->update();
        ASSERT_TRUE(hero->isInvulnerable()) << i;
        if (!hero->getSprite()->isVisible()) ++hiddenFrames;
    }
    // The body is hidden for roughly half of the 240 frames. The loose bounds leave the exact
    // blink rhythm open.
    EXPECT_GT(hiddenFrames, 100);
    EXPECT_LT(hiddenFrames, 140);
    hero->update();
    EXPECT_FALSE(hero->isInvulnerable());
    // Whatever phase the blink was in, the body must end up visible, and the timer returns to zero
    // for the next time.
    EXPECT_TRUE(hero->getSprite()->isVisible());
    EXPECT_FLOAT_EQ(hero->getInvulnerableTimer(), 0.f);
}

TEST_F(HeroTest, KeepOnScreenBounds) {
    struct Case {
        const char* name;
        eng::Vec2 finger;
        // Expected position from the body's bounding box (w, h) after the step.
        float (*x)(float w);
        // The expected place is a function of the body's size because that is known only after the
        // step. Plain function pointers take lambdas without captures, so these may use just their
        // argument and constants.
        float (*y)(float h);
    } cases[] = {
        {"far right: the centre may sit on the edge",
         {400.f, 100.f},
         [](float) { return kW; },
         [](float) { return 100.f; }},
        {"far left: the whole body stays on",
         {-50.f, 100.f},
         [](float w) { return 0.5f * w; },
         [](float) { return 100.f; }},
        {"bottom", {80.f, -20.f}, [](float) { return 80.f; }, [](float h) { return 1.5f * h; }},
        {"top",
         {80.f, 500.f},
         [](float) { return 80.f; },
         [](float h) { return kH - 0.5f * h - 0.04f * kH; }},
    };
    // The bounds differ by side. At the bottom the centre stays at 1.5 h, leaving one body height
    // free beneath; at the top a margin of 0.04 x 300 = 12 points stays above the body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero = std::make_unique<Hero>(layer_, false);
        hero->touchMove(c.finger, 0.f);
        hero->update();
        const eng::Size size = hero->getSprite()->getBoundingBox().size;
        const eng::Vec2 p = hero->getSprite()->getPosition();
        EXPECT_FLOAT_EQ(p.x, c.x(size.width));
        EXPECT_FLOAT_EQ(p.y, c.y(size.height));
        // Shadow and dust follow from the same box.
        EXPECT_FLOAT_EQ(hero->getShadow()->getPositionY(), p.y - size.height / 1.5f);
        EXPECT_FLOAT_EQ(hero->getDust()->getPositionY(), p.y - 0.25f * size.height);
    }
}

TEST_F(HeroTest, AFingerThatIsNotFiniteLeavesTheHeroWhereItStands) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad coordinate is enough to reject the whole point: with (nan, 100) the valid y is not
    // applied either.
    const eng::Vec2 fingers[] = {{inf, inf}, {nan, 100.f}, {80.f, -inf}};
    for (const eng::Vec2 finger : fingers) {
        hero = std::make_unique<Hero>(layer_, false);
        const eng::Vec2 start = hero->getSprite()->getPosition();
        hero->setTouchOffset(finger);
        hero->touchMoveOffset(finger);
        hero->touchMove(finger, 0.f);
        hero->moveToFinger(finger, 0.f);
        for (int i = 0; i < 30; ++i) hero->update();
        // An exact comparison also catches a position that has become NaN, since NaN equals
        // nothing, not even itself.
        EXPECT_EQ(hero->getSprite()->getPosition(), start) << finger.x << " " << finger.y;
        // A sane finger still moves it afterwards.
        hero->touchMove(eng::Vec2(60.f, 120.f), 0.f);
        hero->update();
        EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), 60.f);
    }
}

TEST_F(HeroTest, TheBodyLeansAgainstItsMotion) {
    // Moving right gives a negative skew and moving left a positive one, 17 at the most. The y of
    // 90 is the hero's starting height, so the motion is purely sideways.
    hero->touchMove(eng::Vec2(84.5f + 20.f, 90.f), 0.f);
    hero->update();  // dx = 20 * 0.6664 = 13.3: fully leaned
    EXPECT_FLOAT_EQ(hero->getSprite()->getSkewX(), -17.f);
    // With the finger at rest the lean has to go back to exactly zero within a second.
    for (int i = 0; i < 60; ++i) hero->update();
    EXPECT_FLOAT_EQ(hero->getSprite()->getSkewX(), 0.f);
    hero->touchMove(eng::Vec2(hero->getSprite()->getPositionX() - 20.f, 90.f), 0.f);
    hero->update();
    EXPECT_FLOAT_EQ(hero->getSprite()->getSkewX(), 17.f);
}

TEST_F(HeroTest, CollisionRectangleIsTheMiddleOfTheBody) {
    hero->touchMove(eng::Vec2(60.f, 120.f), 0.f);
    // The rectangle follows touchMove() at once, without an update. Across, it covers the middle
    // half of the body; upwards it runs from 0.4 of the height below the centre to 0.1 above it.
    const eng::Rect r = hero->getCollisionRect();
    const eng::Size s = hero->getSprite()->getBoundingBox().size;
    EXPECT_FLOAT_EQ(r.origin.x, 60.f - 0.25f * s.width);
    EXPECT_FLOAT_EQ(r.origin.y, 120.f - s.height / 2.5f);
    EXPECT_FLOAT_EQ(r.size.width, 0.5f * s.width);
    EXPECT_FLOAT_EQ(r.size.height, 0.5f * s.height);
}

TEST_F(HeroTest, DirectControlIgnoresFingerMovesDuringTheGlide) {
    // The second argument is added to the finger's y, so the glide ends at 80 + 10 = 90.
    hero->moveToFinger(eng::Vec2(40.f, 80.f), 10.f);
    EXPECT_TRUE(hero->isMovingToFinger());
    hero->touchMove(eng::Vec2(120.f, 150.f), 10.f);
    // Ten steps are about 0.17 s. Until the call-back has run, touchMove() is ignored; afterwards
    // the same call places the hero at once, at 150 + 10 = 160.
    step(10);  // the 0.1 s glide and its call-back
    EXPECT_FALSE(hero->isMovingToFinger());
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), 40.f);
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionY(), 90.f);
    hero->touchMove(eng::Vec2(120.f, 150.f), 10.f);
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), 120.f);
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionY(), 160.f);
}

TEST_F(HeroTest, OffsetControlKeepsTheFingerOffset) {
    const eng::Vec2 start = hero->getSprite()->getPosition();
    // Stores the hero's place relative to the finger, here (-10, +30), without moving it. The next
    // finger position plus that offset gives (25 - 10, -20 + 30) = (+15, +10) from the start.
    hero->setTouchOffset(eng::Vec2(start.x + 10.f, start.y - 30.f));
    EXPECT_FALSE(hero->isMovingToFinger());
    hero->touchMoveOffset(eng::Vec2(start.x + 25.f, start.y - 20.f));
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), start.x + 15.f);
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionY(), start.y + 10.f);
}

TEST_F(HeroTest, AutoModeFollowsTheNoisePathOverTouches) {
    hero = std::make_unique<Hero>(layer_, true);
    hero->touchMove(eng::Vec2(20.f, 40.f), 0.f);
    hero->update();
    // perlinNoise is zero at whole numbers: t = 0 lands on (0.5 W, 0.3 H).
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), 0.5f * kW);
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionY(), 0.3f * kH);
    // The path is read before the time advances, so the first update still uses t = 0 and only
    // then leaves 0.00833 behind.
    EXPECT_FLOAT_EQ(hero->getAutoMoveTime(), 0.00833f);
    hero->touchMove(eng::Vec2(20.f, 40.f), 0.f);
    hero->update();
    EXPECT_NE(hero->getSprite()->getPositionX(), 20.f);
}

TEST_F(HeroTest, GumPickupFlashesWhiteForTwoScaleSteps) {
    ASSERT_NE(hero->getShaderState(), nullptr);
    hero->gumPickupGlow();
    EXPECT_EQ(hero->getGlow()->getOpacity(), 255);
    hero->gumPickupBounce();
    EXPECT_TRUE(hero->isWhiteOn());
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 1);
    // Five steps are about 0.083 s, still within the flash; three more make 0.133 s and end it.
    // The glow fades on its own and has longer to do so.
    step(5);
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 1);
    step(3);  // past 0.1 s
    EXPECT_FALSE(hero->isWhiteOn());
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 0);
    step(40);
    EXPECT_EQ(hero->getGlow()->getOpacity(), 0);
    EXPECT_NEAR(hero->getSprite()->getScale(), 1.f, 1e-3f);
}

TEST_F(HeroTest, APauseInTheGumFlashEndsTheFlash) {
    hero->gumPickupBounce();
    // Two steps are about 0.03 s, so the pause falls in the middle of the 0.1 s flash.
    step(2);
    hero->pause();
    step(60);
    // A pause holds actions still, as the glide in the next test shows, so the flash cannot rely
    // on its own timing to end. The white must be off during the pause, and after resuming the
    // body must be back at its normal size.
    EXPECT_FALSE(hero->isWhiteOn());
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 0);
    hero->resume();
    step(30);
    EXPECT_EQ(hero->getShaderState()->getUniformInt("isWhite"), 0);
    EXPECT_NEAR(hero->getSprite()->getScale(), 1.f, 1e-3f);
}

TEST_F(HeroTest, PauseFreezesTheGlideAndStopsTheLoopSound) {
    dragStep();
    // Makes sure the loop did start; otherwise finding none after the pause would prove nothing.
    ASSERT_NE(countStarts("event:/Misc/HeroShoot"), 0);
    hero->moveToFinger(eng::Vec2(40.f, 80.f), 0.f);
    hero->pause();
    EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);
    // Thirty steps are five times the length of the 0.1 s glide, so it would have finished had the
    // pause not held it. After resuming, ten steps are enough to complete it.
    step(30);
    EXPECT_TRUE(hero->isMovingToFinger());
    hero->resume();
    step(10);
    EXPECT_FALSE(hero->isMovingToFinger());
    EXPECT_FLOAT_EQ(hero->getSprite()->getPositionX(), 40.f);
}
