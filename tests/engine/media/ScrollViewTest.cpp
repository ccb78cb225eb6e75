/*
 * Drives a view 200 points high over 600 points of content and checks its container position,
 * timed scrolls, drags and clipping. The container's y runs from -400, where the top of the
 * content shows, to 0, where its bottom shows, so scrolling down raises y. The timing test steps
 * the view by hand through the fixture, while the drag test puts it in a scene and lets the
 * director's main loop and event dispatcher drive it. Drawing goes to a renderer that records
 * clips and counts quads and paints nothing.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"

namespace {

using eng::ScrollView;
using eng::Size;
using eng::Vec2;

// One frame's time step; the tests take 60 of them as a second.
constexpr float kDt = eng::kFrameInterval;

// A view like the end-game credits: 100 x 200 with a 100 x 600 inner container.
class ScrollViewTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        view_ = ScrollView::create();
        view_->setContentSize(Size(100, 200));
        view_->setInnerContainerSize(Size(100, 600));
    }
    // Steps the view directly, so it needs neither a scene nor a running director.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) view_->update(kDt);
    }
    ScrollView* view_ = nullptr;
};

TEST_F(ScrollViewTest, StartsAtTheTopWithTheBoundariesOfBothEnds) {
    EXPECT_EQ(view_->getInnerContainerSize(), Size(100, 600));
    // 200 - 600 = -400: at this y the container's top edge meets the view's top edge.
    EXPECT_FLOAT_EQ(view_->getTopBoundaryPositionY(), -400);
    EXPECT_FLOAT_EQ(view_->getBottomBoundaryPositionY(), 0);
    EXPECT_EQ(view_->getInnerContainerPosition(), Vec2(0, -400));
    // Never smaller than the view.
    ScrollView* small = ScrollView::create();
    small->setContentSize(Size(100, 200));
    // Both sides are raised to the view's, and equal heights leave 200 - 200 = 0 to scroll.
    small->setInnerContainerSize(Size(50, 50));
    EXPECT_EQ(small->getInnerContainerSize(), Size(100, 200));
    EXPECT_FLOAT_EQ(small->getTopBoundaryPositionY(), 0);
    // Children go into the inner container.
    eng::Node* child = eng::Node::create();
    view_->addChild(child, 1);
    EXPECT_EQ(child->getParent(), view_->getInnerContainer());
}

TEST_F(ScrollViewTest, ScrollsToTheBottomLinearlyOverTheGivenTime) {
    // 400 points at 10 points per second.
    view_->scrollToBottom(40.f, false);
    EXPECT_TRUE(view_->isAutoScrolling());
    // 10 s at 10 points per second cover 100 points: -400 becomes -300.
    run(600);  // 10 s
    EXPECT_NEAR(view_->getInnerContainerPosition().y, -300, 0.1f);
    // Stopping holds the place; starting again covers what is left in less time.
    view_->stopAutoScroll();
    // A scroll that was still live would move 10 points in these frames.
    run(60);
    EXPECT_NEAR(view_->getInnerContainerPosition().y, -300, 0.1f);
    // Keeps the speed: 300 points left at 10 per second take 30 s. Passing 40 s again would slow
    // it to 7.5.
    float remaining = (view_->getBottomBoundaryPositionY() - view_->getInnerContainerPosition().y) / 10.f;
    EXPECT_NEAR(remaining, 30.f, 0.01f);
    view_->scrollToBottom(remaining, false);
    run(900);
    EXPECT_NEAR(view_->getInnerContainerPosition().y, -150, 0.2f);
    // The last 150 points need only 900 frames; the extra ones show that the scroll stops on the
    // boundary and ends itself.
    run(1000);
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, 0);
    EXPECT_FALSE(view_->isAutoScrolling());
    // Attenuated scrolls ease out: more than half the way at half the time.
    view_->scrollToTop(2.f, true);
    run(60);
    EXPECT_LT(view_->getInnerContainerPosition().y, -200);
    // Makes 121 frames, one more than 2 s, so rounding in the summed steps cannot leave the scroll
    // short of its end.
    run(61);
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, -400);
    view_->jumpToBottom();
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, 0);
}

TEST_F(ScrollViewTest, RunsInAScenesFramesAndFollowsDrags) {
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    view_->setPosition(10, 50);  // the view covers (10..110, 50..250)
    scene->addChild(view_);
    director->runWithScene(scene);
    director->mainLoop(0);
    view_->scrollToBottom(40.f, false);
    // One second moves 10 points; the tolerance of 0.2 is just over one frame's travel, 10 / 60.
    for (int i = 0; i < 60; ++i) director->mainLoop(kDt);
    EXPECT_NEAR(view_->getInnerContainerPosition().y, -390, 0.2f);

    // A finger in the view stops the scroll and drags the content with it.
    eng::EventDispatcher* input = director->getEventDispatcher();
    input->dispatchTouchBegan(0, {50, 100});
    EXPECT_FALSE(view_->isAutoScrolling());
    // The finger rises 50 and the content rises with it: -390 + 50 = -340.
    input->dispatchTouchMoved(0, {50, 150});
    EXPECT_NEAR(view_->getInnerContainerPosition().y, -340, 0.2f);
    input->dispatchTouchMoved(0, {50, 1000});  // not past the bottom end
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, 0);
    input->dispatchTouchMoved(0, {50, -2000});  // nor past the top end
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, -400);
    input->dispatchTouchEnded(0, {50, -2000});
    // A finger outside the view does not scroll it.
    input->dispatchTouchBegan(1, {150, 100});
    // x = 150 is right of the view's edge at 110; a followed drag would end at -300.
    input->dispatchTouchMoved(1, {150, 200});
    input->dispatchTouchEnded(1, {150, 200});
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, -400);
    view_->setTouchEnabled(false);
    input->dispatchTouchBegan(2, {50, 100});
    input->dispatchTouchMoved(2, {50, 150});
    EXPECT_FLOAT_EQ(view_->getInnerContainerPosition().y, -400);
}

// Records the clip rectangles the view asks for.
class ClipRecorder : public eng::Renderer {
public:
    void beginFrame(const eng::View&) override {}
    void drawQuads(eng::Texture2D*, eng::ProgramState*, const eng::BlendFactors&, const eng::Vertex*,
                   size_t n) override {
        quads += n;
        // A batch counts as inside while some pushed clip has not been popped yet.
        quadsInsideClip += depth > 0 ? n : 0;
    }
    void drawSolidRect(const Vec2*, const eng::Color4F&) override {}
    void pushClip(const eng::Rect& r) override {
        clips.push_back(r);
        ++depth;
    }
    void popClip() override { --depth; }
    void drawFullScreenColor(const eng::Color4F&) override {}
    void endFrame() override {}
    std::vector<eng::Rect> clips;
    int depth = 0;
    size_t quads = 0, quadsInsideClip = 0;
};

TEST_F(ScrollViewTest, DrawsItsContentInsideAClipOfTheViewInWorldSpace) {
    view_->setAnchorPoint({0.5f, 1.f});
    view_->setPosition(84.5f, 300);
    // A missing image still draws one placeholder quad, so no file has to be written.
    eng::Sprite* s = eng::Sprite::create(unique("Images/missing.png"));
    view_->addChild(s);
    ClipRecorder r;
    view_->visit(r, eng::AffineTransform::identity(), 255);
    ASSERT_EQ(r.clips.size(), 1u);
    EXPECT_TRUE(r.clips[0].equals(eng::Rect(34.5f, 100, 100, 200)));
    EXPECT_EQ(r.depth, 0);
    EXPECT_EQ(r.quads, 1u);
    EXPECT_EQ(r.quadsInsideClip, 1u);
    view_->setClippingEnabled(false);
    // The recorder keeps the first visit's clip, so a count still at 1 means this visit pushed
    // none.
    view_->visit(r, eng::AffineTransform::identity(), 255);
    EXPECT_EQ(r.clips.size(), 1u);
}

}  // namespace
