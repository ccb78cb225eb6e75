/*
 * Checks how the director swaps, fades, pauses and ends scenes, then how a view fits the design
 * area into a frame and how the shared random generator draws. The scene cases start from a
 * tracked scene that is already running, and step() moves them on by frames of 1/60 s, so the
 * expected moments are frame counts. The view and random cases need no director.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "tests/engine/core/CoreFixture.h"

using namespace eng;
using coretest::CoreFixture;
using coretest::Probe;

namespace {

// A scene that reports its own destruction and counts its per-frame steps.
class TrackedScene : public Scene {
public:
    static TrackedScene* create(bool* destroyed) {
        auto* s = new TrackedScene();
        s->init();
        s->destroyed_ = destroyed;
        s->autorelease();
        return s;
    }
    ~TrackedScene() override {
        if (destroyed_) *destroyed_ = true;
    }
    // The counter goes up before the callback runs, so onStep sees 1 during the first step.
    void update(float) override {
        ++steps;
        if (onStep) onStep();
    }
    int steps = 0;
    std::function<void()> onStep;

private:
    bool* destroyed_ = nullptr;
};

class Scenes : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        old_ = TrackedScene::create(&oldGone_);
        director()->replaceScene(old_);
        // A replacement is carried out by a frame, so one step is needed before old_ is the
        // running scene. Updates are scheduled only afterwards, which leaves old_->steps at 0 when
        // a case begins.
        step();
        ASSERT_EQ(director()->getRunningScene(), old_);
        old_->scheduleUpdate();
    }
    TrackedScene* old_ = nullptr;
    bool oldGone_ = false;
};

TEST_F(Scenes, ReplacementTakesEffectAfterTheFramesSteps) {
    bool newGone = false;
    TrackedScene* next = TrackedScene::create(&newGone);
    next->scheduleUpdate();
    old_->onStep = [&] {
        // Asks for the swap in the first step only, since the callback runs again with each later
        // step.
        if (old_->steps == 1) director()->replaceScene(next);
        // Still the running scene for the rest of its own step.
        EXPECT_EQ(director()->getRunningScene(), old_);
    };
    step();
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_TRUE(oldGone_);
    EXPECT_TRUE(next->isRunning());
    EXPECT_EQ(next->steps, 0);  // built at once, stepped from the next frame
    step();
    EXPECT_EQ(next->steps, 1);
}

TEST_F(Scenes, FadeShowsTheOldSceneForHalfTheTimeThenTheNewOneWithInputIgnored) {
    auto* renderer = installRenderer();
    bool newGone = false;
    TrackedScene* next = TrackedScene::create(&newGone);
    int touches = 0;
    auto* l = EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true to claim it.
    l->onTouchBegan = [&](Touch*, Event*) { return ++touches, true; };
    // A fixed priority ties the listener to no node, so it outlives the scene change and can be
    // tried during and after the fade.
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);

    director()->replaceSceneWithFade(1.f, next, Color3B::black());
    step();  // the frame it was asked in: nothing has faded yet
    EXPECT_TRUE(director()->isInTransition());
    // The fade of 1 s takes 60 frames, 30 to cover the old scene and 30 to uncover the new one.
    // After 15 frames the overlay's alpha is 15 / 30 = 0.5.
    step(15);
    EXPECT_EQ(director()->getRunningScene(), old_);
    ASSERT_FALSE(renderer->overlays.empty());
    EXPECT_NEAR(renderer->overlays.back().a, 0.5f, 1e-3);
    director()->getEventDispatcher()->dispatchTouchBegan(0, {5, 5});
    EXPECT_EQ(touches, 0);
    // 15 + 14 = 29 frames, one short of the half, so the old scene must still be running.
    step(14);
    EXPECT_EQ(director()->getRunningScene(), old_);
    step();  // half time
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_TRUE(oldGone_);
    // 45 frames in, 15 of the 30 uncovering frames are left, so alpha is back at 0.5. The next 15
    // end the transition.
    step(15);
    EXPECT_NEAR(renderer->overlays.back().a, 0.5f, 1e-3);
    EXPECT_TRUE(director()->isInTransition());
    step(15);
    EXPECT_FALSE(director()->isInTransition());
    director()->getEventDispatcher()->dispatchTouchBegan(1, {5, 5});
    EXPECT_EQ(touches, 1);
}

TEST_F(Scenes, PauseStopsStepsButKeepsDrawingAndStoppingTheLoopStopsBoth) {
    auto* renderer = installRenderer();
    step();
    // Both counters are compared with these values: a paused loop adds three frames and no steps,
    // a stopped loop adds neither.
    const int stepsBefore = old_->steps, framesBefore = renderer->frames;
    director()->pause();
    step(3);
    EXPECT_EQ(old_->steps, stepsBefore);
    EXPECT_EQ(renderer->frames, framesBefore + 3);
    director()->resume();
    director()->stopAnimation();
    step(3);
    EXPECT_EQ(old_->steps, stepsBefore);
    EXPECT_EQ(renderer->frames, framesBefore + 3);
    director()->startAnimation();
    step();
    EXPECT_EQ(old_->steps, stepsBefore + 1);
}

TEST_F(Scenes, EndTearsTheRunningSceneDown) {
    // The teardown happens inside the call, as no step follows before the checks.
    director()->end();
    EXPECT_TRUE(director()->isEnding());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(oldGone_);
}

TEST(ViewShowAll, FitsTheDesignAreaWholeAndCentred) {
    struct Case {
        float frameW, frameH, scale, vx, vy;
    };
    // The smaller of the two ratios wins. For 750 x 1334 these are 750 / 169 = 4.438 and 1334 /
    // 300 = 4.447, so the area is 1331.36 high and the 2.64 left over splits into bars of 1.32.
    // The square frame is limited by its height, which leaves bars at the sides.
    const Case cases[] = {
        {169, 300, 1, 0, 0},
        {750, 1334, 750.f / 169.f, 0, (1334 - 300 * 750.f / 169.f) / 2},
        {1000, 1000, 1000.f / 300.f, (1000 - 169 * 1000.f / 300.f) / 2, 0},
    };
    for (const Case& c : cases) {
        View v;
        v.setFrameSize(c.frameW, c.frameH);
        v.setDesignResolutionSize(169, 300, ResolutionPolicy::ShowAll);
        EXPECT_FLOAT_EQ(v.getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(v.getScaleY(), c.scale);
        EXPECT_NEAR(v.getViewportRect().getMinX(), c.vx, 1e-3);
        EXPECT_NEAR(v.getViewportRect().getMinY(), c.vy, 1e-3);
        EXPECT_EQ(v.getVisibleSize(), (Size{169, 300}));
        EXPECT_EQ(v.getVisibleOrigin(), (Vec2{0, 0}));
        // The frame's centre is the design centre; frame rows run downwards.
        Vec2 centre = v.frameToDesign({c.frameW / 2, c.frameH / 2});
        EXPECT_NEAR(centre.x, 84.5f, 1e-3);
        EXPECT_NEAR(centre.y, 150.f, 1e-3);
        // Design y runs upwards, so the lower edge of the viewport is the frame row frameH - vy.
        Vec2 bottomLeft = v.frameToDesign({c.vx, c.frameH - c.vy});
        EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
        EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
    }
}

TEST(SharedRandom, SeededDrawsRepeatAndStayInTheirRanges) {
    setRandomSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(randomInt(0, 3));
    setRandomSeed(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 100; ++i) {
        int v = randomInt(0, 3);
        EXPECT_EQ(v, first[static_cast<size_t>(i)]);
        sawLow |= v == 0;
        sawHigh |= v == 3;
    }
    EXPECT_TRUE(sawLow && sawHigh);  // both ends of the closed range come up
    // Unlike the integer range, the real range is half open: -1 may come up, 1 may not.
    for (int i = 0; i < 1000; ++i) {
        float r = randomReal(-1.f, 1.f);
        EXPECT_GE(r, -1.f);
        EXPECT_LT(r, 1.f);
    }
    // The draws are the standard distributions over the shared generator.
    setRandomSeed(7);
    // Both generators start from seed 7 and draw in the same order, so the second comparison also
    // shows that the first draw used up equally much of the sequence on both sides.
    std::mt19937 reference(7);
    EXPECT_EQ(randomInt(1, 6), std::uniform_int_distribution<int>(1, 6)(reference));
    EXPECT_EQ(randomReal(0.f, 2.f), std::uniform_real_distribution<float>(0.f, 2.f)(reference));
}

}  // namespace
