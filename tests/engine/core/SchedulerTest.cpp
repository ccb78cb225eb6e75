#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "tests/engine/core/CoreFixture.h"

using namespace eng;
using coretest::CoreFixture;
using coretest::kFrame;
using coretest::Probe;

namespace {

TEST(Scheduler, AnIntervalOfNSecondsFiresOnStep60NPlusOne) {
    for (float n : {0.1f, 0.5f, 1.f, 2.5f}) {
        Scheduler s;
        int target = 0;
        std::vector<int> fired;
        // The callback captures current by reference and the loop below counts with it, so each
        // entry in fired is the number of the update that ran it.
        int current = 0;
        s.schedule([&](float) { fired.push_back(current); }, &target, n, Scheduler::kRepeatForever, 0, false,
                   "t");
        // Adding 0.5 rounds to the nearest frame, so an inexact float product is not cut down by
        // one. For 0.1 s the period is 6, and the runs fall on steps 7 and 13.
        const int period = static_cast<int>(n * 60 + 0.5f);
        for (current = 1; current <= 2 * period + 1; ++current) s.update(kFrame);
        ASSERT_EQ(fired.size(), 2u) << "interval " << n;
        EXPECT_EQ(fired[0], period + 1) << "interval " << n;
        EXPECT_EQ(fired[1], 2 * period + 1) << "interval " << n;
    }
}

TEST(Scheduler, DelaysAndRepeatCounts) {
    struct Case {
        float interval;
        // Counts the runs after the first, so 2 means three runs.
        unsigned repeat;
        float delay;
        std::vector<int> expected;
    };
    // At 60 steps a second 0.25 s is 15 steps: step 1 starts the clock and the runs come on 16, 31
    // and 46. With a delay of 1 s the first run is on 61, and the 0.5 s interval puts the next on
    // 91.
    const Case cases[] = {
        {0, 0, 0.5f, {31}},           // once, after half a second
        {0, 0, 0, {2}},               // once, as soon as possible
        {0.25f, 2, 0, {16, 31, 46}},  // three runs in all
        {0, 2, 0, {2, 3, 4}},         // every frame, three times
        {0.5f, 1, 1, {61, 91}},       // after the delay, then by the interval
    };
    for (const Case& c : cases) {
        Scheduler s;
        int target = 0, current = 0;
        std::vector<int> fired;
        s.schedule([&](float) { fired.push_back(current); }, &target, c.interval, c.repeat, c.delay, false,
                   "t");
        // Goes well past the last expected run, on step 91, so that a run too many would show up
        // in fired.
        for (current = 1; current <= 120; ++current) s.update(kFrame);
        EXPECT_EQ(fired, c.expected) << "interval " << c.interval << " repeat " << c.repeat << " delay "
                                     << c.delay;
        // Once its runs are used up the timer is forgotten without an unschedule call.
        EXPECT_FALSE(s.isScheduled("t", &target));
    }
}

TEST(Scheduler, CallbacksMayUnscheduleAndScheduleWhileItRuns) {
    Scheduler s;
    int a = 0, b = 0;
    std::vector<std::string> log;
    s.schedule(
        [&](float) {
            log.push_back("a");
            // The callback goes on after removing its own timer and still reads its captures, so
            // the scheduler has to keep the function alive until the call returns.
            s.unschedule("a", &a);
            // Scheduled from inside: starts on the next update, not this one.
            s.schedule([&](float) { log.push_back("late"); }, &b, 0, Scheduler::kRepeatForever, 0, false,
                       "late");
        },
        &a, 0, Scheduler::kRepeatForever, 0, false, "a");
    // a: fresh, fires; late: fresh, fires, fires.
    for (int i = 0; i < 5; ++i) s.update(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late", "late"}));
}

// A target's pause, resume and clean-up must reach every entry it has, one
// scheduled from inside a step and not yet merged included, and a target
// whose entries all went must count as having none when it schedules again.
TEST(Scheduler, TargetsAreFoundThroughEveryListAfterTheirEntriesComeAndGo) {
    Scheduler s;
    int a = 0, b = 0;
    std::vector<std::string> fired;
    auto timer = [&](const char* what) { return [&fired, what](float) { fired.push_back(what); }; };
    s.schedule(timer("a"), &a, 0, Scheduler::kRepeatForever, 0, false, "t");
    s.unscheduleAllForTarget(&a);
    EXPECT_FALSE(s.isScheduled("t", &a));
    s.schedule(timer("a"), &a, 0, Scheduler::kRepeatForever, 0, false, "t");
    s.pauseTarget(&a);
    EXPECT_TRUE(s.isTargetPaused(&a));
    // b schedules itself from inside a step and is paused before the merge.
    s.schedule(
        [&](float) {
            if (!s.isScheduled("late", &b)) {
                s.schedule(timer("b"), &b, 0, Scheduler::kRepeatForever, 0, false, "late");
                s.pauseTarget(&b);
            }
        },
        &b, 0, Scheduler::kRepeatForever, 0, false, "first");
    for (int i = 0; i < 4; ++i) s.update(kFrame);
    EXPECT_TRUE(fired.empty());
    s.resumeTarget(&a);
    s.resumeTarget(&b);
    // The first step after the pause only starts their clocks.
    for (int i = 0; i < 3; ++i) s.update(kFrame);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "a", "b"}));
    s.unscheduleAllForTarget(&b);
    EXPECT_FALSE(s.isScheduled("late", &b));
    EXPECT_TRUE(s.isScheduled("t", &a));
}

// Pause and resume stop looking once they have seen all of a target's
// entries: every one must still be reached, wherever others lie between.
TEST(Scheduler, APauseReachesEveryEntryOfATargetAmongOthers) {
    Scheduler s;
    int x = 0, y = 0, z = 0;
    std::vector<std::string> fired;
    auto timer = [&](const char* what) { return [&fired, what](float) { fired.push_back(what); }; };
    s.schedule(timer("x1"), &x, 0, Scheduler::kRepeatForever, 0, false, "x1");
    s.schedule(timer("y"), &y, 0, Scheduler::kRepeatForever, 0, false, "y");
    s.schedule(timer("x2"), &x, 0, Scheduler::kRepeatForever, 0, false, "x2");
    s.schedule(timer("z"), &z, 0, Scheduler::kRepeatForever, 0, false, "z");
    s.schedule(timer("x3"), &x, 0, Scheduler::kRepeatForever, 0, false, "x3");
    s.unschedule("x3", &x);
    s.pauseTarget(&x);
    for (int i = 0; i < 2; ++i) s.update(kFrame);
    EXPECT_EQ(fired, (std::vector<std::string>{"y", "z"}));
    fired.clear();
    s.pauseTarget(&z);
    s.resumeTarget(&x);
    // The first step after a pause only starts a timer's clock.
    for (int i = 0; i < 2; ++i) s.update(kFrame);
    EXPECT_EQ(fired, (std::vector<std::string>{"y", "x1", "y", "x2"}));
}

TEST(Scheduler, PausedTargetsWaitAndTimeScaleStretchesTime) {
    Scheduler s;
    int target = 0, calls = 0;
    float lastDt = 0;
    s.schedule(
        [&](float dt) {
            ++calls;
            lastDt = dt;
        },
        &target, 0, Scheduler::kRepeatForever, 0, false, "t");
    // This update starts the timer and the next one falls in the pause, so calls is still 0. After
    // the resume the timer does not start afresh: it fires on the very next update.
    s.update(kFrame);
    s.pauseTarget(&target);
    EXPECT_TRUE(s.isTargetPaused(&target));
    s.update(kFrame);
    EXPECT_EQ(calls, 0);
    s.resumeTarget(&target);
    s.setTimeScale(0.5f);
    s.update(kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(lastDt, kFrame * 0.5f);
}

using SchedulerOnNodes = CoreFixture;

TEST_F(SchedulerOnNodes, UpdatesRunByPriorityThenRegistrationAfterTheActions) {
    std::vector<std::string> log;
    Probe* first = Probe::create("first", &log);
    Probe* second = Probe::create("second", &log);
    Probe* early = Probe::create("early", &log);
    for (Probe* p : {first, second, early}) layer_->addChild(p);
    auto* s = director()->getScheduler();
    s->scheduleUpdate(first, 0, false);
    s->scheduleUpdate(second, 0, false);
    // Registered last but run first of the three: a lower priority number goes earlier, and equal
    // numbers keep the order of registration.
    s->scheduleUpdate(early, -5, false);
    first->runAction(CallFunc::create([&] { log.push_back("action"); }));
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"action", "early", "first", "second"}));
}

TEST_F(SchedulerOnNodes, AStepMayRemoveItsOwnNode) {
    struct SelfRemover : Node {
        // Takes the node out of the tree, and its update out of the scheduler, while the scheduler
        // is in the middle of running that update.
        void update(float) override { removeFromParent(); }
    };
    auto* n = new SelfRemover();
    n->autorelease();
    layer_->addChild(n);
    n->scheduleUpdate();
    step(3);
    // Asks the layer and not n, which may no longer exist once its parent has let go of it.
    EXPECT_EQ(layer_->getChildrenCount(), 0u);
}

TEST_F(SchedulerOnNodes, NodeCallbacksByKey) {
    Node* n = addNode();
    int every = 0, once = 0;
    n->schedule([&](float) { ++every; }, 0.5f, "every");
    n->scheduleOnce([&](float) { ++once; }, 0.25f, "once");
    // Step 1 starts both clocks. The half-second timer then runs on steps 31 and 61, the single
    // one on step 16.
    step(61);
    EXPECT_EQ(every, 2);
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(n->isScheduled("every"));
    EXPECT_FALSE(n->isScheduled("once"));
    n->unschedule("every");
    step(60);
    EXPECT_EQ(every, 2);
}

}  // namespace
