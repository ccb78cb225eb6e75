/*
 * Drives actions on nodes in simulated frames of 1/60 s and checks where the node ends up and
 * whether the action is still attached. Timing rules are held in a table that one parameterized
 * test walks, building a new action per row, running it on a new node and stepping the row's
 * frames. The easing curves are checked directly as functions of time, without a node. The
 * remaining tests cover what a table row can't express: callbacks, pausing, tags, cloning, and
 * removal while actions run. Durations are chosen to land on whole frames unless carrying leftover
 * time is the point.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/action/Actions.h"
#include "tests/engine/core/CoreFixture.h"

using namespace eng;
using coretest::CoreFixture;

namespace {

struct TimingCase {
    const char* what;
    // A factory rather than an action, because the table is built during static initialization;
    // the action comes into being only inside the running test.
    std::function<Action*()> make;
    int frames;
    Vec2 expected;
    // Tells a finished action from one that merely reached its target: on the final frame it must
    // already have been removed from the node.
    bool stillRunning;
};

// Positions after n frames of 1/60 s for an action run on a node at the
// origin before the first of them.
const TimingCase kTimingCases[] = {
    {"move to halfway",
     [] {
         return MoveTo::create(1, {60, 30});
     },
     30,
     {30, 15},
     true},
    {"move to ends on its last frame",
     [] {
         return MoveTo::create(1, {60, 30});
     },
     60,
     {60, 30},
     false},
    {"move by",
     [] {
         return MoveBy::create(0.5f, {-30, 0});
     },
     15,
     {-15, 0},
     true},
    {"zero duration completes at once",
     [] {
         // Progress can't be computed as elapsed time over duration here, so zero has to count as
         // finished on the first frame.
         return MoveTo::create(0, {5, 5});
     },
     1,
     {5, 5},
     false},
    {"sequence second step",
     [] {
         return Sequence::create(MoveBy::create(0.5f, {30, 0}), MoveBy::create(0.5f, {0, 30}));
     },
     45,
     {30, 15},
     true},
    // The first step ends 1/120 s into frame 2 and hands that to the second.
    {"sequence hands on the remainder",
     [] {
         return Sequence::create(MoveBy::create(0.025f, {10, 0}), MoveBy::create(1, {0, 60}));
     },
     2,
     {10, 0.5f},
     true},
    {"spawn runs in parallel",
     [] {
         return Spawn::create(MoveBy::create(0.5f, {30, 0}), MoveBy::create(1, {0, 60}));
     },
     30,
     {30, 30},
     true},
    {"spawn lasts as long as its longest child",
     [] {
         return Spawn::create(MoveBy::create(0.5f, {30, 0}), MoveBy::create(1, {0, 60}));
     },
     60,
     {30, 60},
     false},
    {"repeat mid-round",
     [] {
         // 20 frames are 1/3 s: one full round of 0.25 s gives 12, and the 1/12 s left is a third
         // of the next round, giving 4 more.
         return Repeat::create(MoveBy::create(0.25f, {12, 0}), 3);
     },
     20,
     {16, 0},
     true},
    {"repeat ends after its rounds",
     [] {
         return Repeat::create(MoveBy::create(0.25f, {12, 0}), 3);
     },
     45,
     {36, 0},
     false},
    {"repeat forever carries time over",
     [] {
         // A round lasts one and a half frames. If the overshoot were dropped, each round would
         // take two frames and x would be 30 after 60 frames instead of 40.
         return RepeatForever::create(MoveBy::create(0.025f, {1, 0}));
     },
     60,
     {40, 0},
     true},
    {"bezier move at half time",
     [] {
         // The last point is the end, the first two are controls. At half time the weights are
         // 3/8, 3/8 and 1/8, so x = 11.25 + 3.75 and y = 11.25 + 11.25.
         return BezierTo::create(1, {{0, 30}, {30, 30}, {30, 0}});
     },
     30,
     {15, 22.5f},
     true},
    {"elastic-out move at half time",
     [] {
         // The position passes the target of 100 because the eased progress is 1.015625 at half
         // time; clamping progress to 1 would break this row.
         return EaseElasticOut::create(MoveTo::create(1, {100, 0}), 0.3f);
     },
     30,
     {101.5625f, 0},
     true},
    {"cubic-bezier ease ends at its end",
     [] {
         return EaseCubicBezier::create(MoveTo::create(0.5f, {10, 10}), 0.25f, 0.1f, 0.25f, 1);
     },
     30,
     {10, 10},
     false},
};

// CoreFixture already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ActionTiming : public CoreFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(ActionTiming, PositionAfterFrames) {
    const TimingCase& c = GetParam();
    Node* n = addNode();
    n->runAction(c.make());
    step(c.frames);
    EXPECT_NEAR(n->getPositionX(), c.expected.x, 1e-3);
    EXPECT_NEAR(n->getPositionY(), c.expected.y, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), c.stillRunning ? 1u : 0u);
}

// gtest accepts only letters, digits and underscores in these names, and they must be unique, so
// two rows may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Actions, ActionTiming, ::testing::ValuesIn(kTimingCases), [](const auto& test) {
    std::string name = test.param.what;
    for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

// With period 0.3 the curve is 1 + 2^(-10t) * sin((t - 0.075) * 2π / 0.3). At t = 0.15 the sine is
// 1, giving 1 + 2^(-1.5). At t = 1 the bare formula gives about 1.0005, outside the tolerance, so
// the end has to be exact.
TEST(Easing, ElasticOutValues) {
    const std::pair<float, float> cases[] = {
        {0, 0}, {1, 1}, {0.075f, 1}, {0.15f, 1.3535534f}, {0.5f, 1.015625f}};
    for (auto [t, expected] : cases) EXPECT_NEAR(EaseElasticOut::value(t, 0.3f), expected, 1e-5) << "t=" << t;
}

// Time is the curve's x, so the curve parameter must be solved for before y is read. Using t as
// the parameter would give 0.5375 for "ease" at half time, not 0.8024.
TEST(Easing, CubicBezierSolvesTheCurveForTime) {
    struct Case {
        float t, x1, y1, x2, y2, expected;
    };
    const Case cases[] = {
        {0, 0.25f, 0.1f, 0.25f, 1, 0},
        {1, 0.25f, 0.1f, 0.25f, 1, 1},
        {0.3f, 0, 0, 1, 1, 0.3f},
        {0.5f, 0.42f, 0, 0.58f, 1, 0.5f},
        {0.5f, 0.25f, 0.1f, 0.25f, 1, 0.8024034f},  // CSS "ease" at half time
        {0.25f, 0.42f, 0, 1, 1, 0.0934647f},        // CSS "ease-in"
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EaseCubicBezier::value(c.t, c.x1, c.y1, c.x2, c.y2), c.expected, 1e-4) << "t=" << c.t;
    }
}

using ActionRules = CoreFixture;

TEST_F(ActionRules, InstantStepsRunOnTheFrameTheyAreReached) {
    Node* n = addNode();
    int calledAt = -1, frame = 0;
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { calledAt = frame; })));
    // The callback reads the loop's own counter by reference, so calledAt records the frame being
    // stepped; 0.5 s is reached on frame 30.
    for (frame = 1; frame <= 40; ++frame) step();
    EXPECT_EQ(calledAt, 30);
}

TEST_F(ActionRules, RepeatForeverRunsItsCallbackEveryRound) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; }))));
    step(60);
    EXPECT_EQ(calls, 10);
}

TEST_F(ActionRules, AnActionStartedByACallbackGetsItsFirstDeltaNextFrame) {
    Node* a = addNode();
    Node* b = addNode();
    // The callback fires on frame 30. Were b's move advanced in that same frame, x would already
    // be 1 at the first check.
    a->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([b] {
                                      b->runAction(MoveBy::create(1, {60, 0}));
                                  })));
    step(30);
    EXPECT_EQ(b->getPositionX(), 0);
    step(1);
    EXPECT_NEAR(b->getPositionX(), 1, 1e-3);
}

TEST_F(ActionRules, FadeTintScaleAndRotateInterpolateFromTheStartValue) {
    Node* n = addNode();
    n->setOpacity(55);
    n->setColor({0, 100, 200});
    n->setScale(1, 2);
    n->setRotation(350);
    n->runAction(Spawn::create({FadeTo::create(1, 255), TintTo::create(1, 100, 0, 200),
                                ScaleTo::create(1, 3, 4), RotateTo::create(1, 10)}));
    step(30);
    // Halfway from 55 to 255; the margin of 1 leaves room for rounding to a whole opacity.
    EXPECT_NEAR(n->getOpacity(), 155, 1);
    EXPECT_EQ(n->getColor(), (Color3B{50, 50, 200}));
    EXPECT_NEAR(n->getScaleX(), 2, 1e-4);
    EXPECT_NEAR(n->getScaleY(), 3, 1e-4);
    EXPECT_NEAR(n->getRotation(), 360, 1e-3);  // the short way round
    step(30);
    EXPECT_EQ(n->getOpacity(), 255);
    n->runAction(FadeOut::create(0.5f));
    step(30);
    EXPECT_EQ(n->getOpacity(), 0);
}

TEST_F(ActionRules, BlinkTogglesBySlicesAndRestoresVisibility) {
    for (bool startVisible : {true, false}) {
        Node* n = addNode();
        n->setVisible(startVisible);
        n->runAction(Blink::create(1, 5));  // slices of 0.2 s, visible in their second half
        step(3);                            // t = 0.05
        EXPECT_FALSE(n->isVisible());
        step(6);  // t = 0.15
        EXPECT_TRUE(n->isVisible());
        // Completes the full second. The end state must be the one from before the blink, even for
        // a node that started hidden.
        step(51);
        EXPECT_EQ(n->isVisible(), startVisible);
    }
    Node* n = addNode();
    Action* blink = n->runAction(Blink::create(1, 5));
    step(15);  // t = 0.25: hidden
    ASSERT_FALSE(n->isVisible());
    // Stopping midway, in a hidden phase, must also bring visibility back, or an interrupted blink
    // would leave the node invisible.
    n->stopAction(blink);
    EXPECT_TRUE(n->isVisible());
}

TEST_F(ActionRules, PerNodePauseAndResume) {
    Node* paused = addNode();
    Node* other = addNode();
    paused->runAction(MoveBy::create(1, {60, 0}));
    other->runAction(MoveBy::create(1, {60, 0}));
    step(15);
    paused->pause();
    step(15);
    EXPECT_NEAR(paused->getPositionX(), 15, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 30, 1e-3);
    paused->resume();
    // Paused time isn't caught up: 15 more frames add 15 to the 15 reached before the pause.
    step(15);
    EXPECT_NEAR(paused->getPositionX(), 30, 1e-3);
}

TEST_F(ActionRules, ActionsRunOnAPausedNodeWaitForItsResume) {
    Node* n = addNode();
    // The pause comes before any action exists, so the new action has to take on the node's paused
    // state.
    n->pause();
    n->runAction(MoveBy::create(1, {60, 0}));
    step(30);
    EXPECT_EQ(n->getPositionX(), 0);
    n->resume();
    step(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
}

TEST_F(ActionRules, DirectorPauseStopsActions) {
    Node* n = addNode();
    n->runAction(MoveBy::create(1, {60, 0}));
    step(15);
    director()->pause();
    step(30);
    EXPECT_NEAR(n->getPositionX(), 15, 1e-3);
    director()->resume();
    step(15);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
}

TEST_F(ActionRules, TagsFindAndStopActions) {
    Node* n = addNode();
    Action* move = MoveBy::create(1, {60, 0});
    move->setTag(7);
    n->runAction(move);
    n->runAction(DelayTime::create(5));
    EXPECT_EQ(n->getActionByTag(7), move);
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Call-backs may reshape everything while the actions run.
TEST_F(ActionRules, CallbacksMayStopActionsAndRemoveNodesSafely) {
    Node* a = addNode();
    Node* b = addNode();
    b->runAction(MoveBy::create(1, {60, 0}));
    // The callback stops the very sequence it is called from and removes another node with a
    // running action, all during the action update. The move after it must never start.
    a->runAction(Sequence::create(CallFunc::create([a, b] {
                                      a->stopAllActions();
                                      b->removeFromParent();
                                  }),
                                  MoveBy::create(1, {60, 0})));
    step(2);
    EXPECT_EQ(a->getPositionX(), 0);
    EXPECT_EQ(layer_->getChildrenCount(), 1u);
    // Counts across all nodes, so it also shows that the removed node's move was dropped.
    EXPECT_EQ(director()->getActionManager()->totalActions(), 0u);

    Node* c = addNode();
    // The node leaves its parent after 6 frames, in the middle of its own sequence; the last move
    // must not keep the action alive. The checks go through the layer and the action manager, not
    // through c.
    c->runAction(
        Sequence::create(MoveBy::create(0.1f, {6, 0}), RemoveSelf::create(), MoveBy::create(1, {6, 0})));
    step(10);
    EXPECT_EQ(layer_->getChildrenCount(), 1u);
    step(2);
    EXPECT_EQ(director()->getActionManager()->totalActions(), 0u);
}

TEST_F(ActionRules, ClonesRunFromTheirOwnStart) {
    Node* a = addNode();
    Node* b = addNode();
    b->setPosition(100, 0);
    Action* seq = Sequence::create(MoveBy::create(0.5f, {30, 0}), DelayTime::create(0.5f));
    a->runAction(seq);
    // Cloned after the original was started on a; the copy must take its start from b, so it ends
    // at 100 + 30.
    b->runAction(seq->clone());
    step(60);
    EXPECT_NEAR(a->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(b->getPositionX(), 130, 1e-3);
}

}  // namespace
