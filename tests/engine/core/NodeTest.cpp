/*
 * Builds small node trees and checks where nodes lie, in what order they draw and sort, and when
 * their actions and callbacks run. Bounding boxes come from a table of hand-computed cases run
 * through one parameterised test; the other tests hang nodes under the fixture's layer or a new
 * scene. Most then step whole frames of 1/60 s and read positions, counters, or the log into which
 * Probe nodes write their names. The tests that read drawing order install the recording renderer
 * before the first step, since the fixture starts without one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "tests/engine/core/CoreFixture.h"

using namespace eng;
using coretest::CoreFixture;
using coretest::Probe;

namespace {

// One row of the box table. The anchor is a fraction of the size and the position is where that
// anchor lands in the parent; angles are in degrees. The expected box is min x, min y, width,
// height in the parent's space. With size 20 by 10, anchor (1, 1) and position (100, 50), the box
// starts at 100 - 20 = 80 and 50 - 10 = 40.
struct BoxCase {
    const char* what;
    Size size;
    Vec2 anchor;
    Vec2 position;
    float scaleX, scaleY, rotation, skewX, skewY;
    Rect expected;
};

// Hand-computed boxes (the rotation is clockwise: +x turns towards -y).
const BoxCase kBoxCases[] = {
    {"centred anchor", {20, 10}, {0.5f, 0.5f}, {100, 50}, 1, 1, 0, 0, 0, {90, 45, 20, 10}},
    {"corner anchor", {20, 10}, {0, 0}, {100, 50}, 1, 1, 0, 0, 0, {100, 50, 20, 10}},
    {"top-right anchor", {20, 10}, {1, 1}, {100, 50}, 1, 1, 0, 0, 0, {80, 40, 20, 10}},
    {"uniform scale about the anchor", {20, 10}, {0.5f, 0.5f}, {100, 50}, 2, 2, 0, 0, 0, {80, 40, 40, 20}},
    {"scale x and y", {20, 10}, {0, 0}, {0, 0}, 0.5f, 3, 0, 0, 0, {0, 0, 10, 30}},
    {"mirrored", {20, 10}, {0, 0}, {0, 0}, -1, 1, 0, 0, 0, {-20, 0, 20, 10}},
    {"quarter turn about the centre", {20, 10}, {0.5f, 0.5f}, {100, 50}, 1, 1, 90, 0, 0, {95, 40, 10, 20}},
    {"quarter turn is clockwise", {20, 10}, {0, 0}, {0, 0}, 1, 1, 90, 0, 0, {0, -20, 10, 20}},
    {"eighth turn",
     {10, 10},
     {0.5f, 0.5f},
     {0, 0},
     1,
     1,
     45,
     0,
     0,
     {-7.0710678f, -7.0710678f, 14.142136f, 14.142136f}},
    {"scale then turn", {20, 10}, {0, 0}, {0, 0}, 2, 2, 90, 0, 0, {0, -40, 20, 40}},
    {"skew x", {10, 10}, {0, 0}, {0, 0}, 1, 1, 0, 45, 0, {0, 0, 20, 10}},
    {"skew y", {10, 10}, {0, 0}, {0, 0}, 1, 1, 0, 0, 45, {0, 0, 10, 20}},
    {"skew x about the centre", {10, 10}, {0.5f, 0.5f}, {50, 50}, 1, 1, 0, 45, 0, {40, 45, 20, 10}},
    {"skew x then scale", {10, 10}, {0, 0}, {0, 0}, 2, 1, 0, 45, 0, {0, 0, 40, 10}},
};

class BoundingBox : public CoreFixture, public ::testing::WithParamInterface<BoxCase> {};

// Sets every transform property through its own setter, so the result has to depend on the values
// and not on the order of the calls. The last row fixes how they combine: a 45 degree skew widens
// 10 to 20 and the x scale of 2 then makes 40, whereas scaling first would give 20 + 10 = 30.
TEST_P(BoundingBox, MatchesHandComputedBox) {
    const BoxCase& c = GetParam();
    Node* n = addNode();
    n->setContentSize(c.size);
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.position);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    n->setSkewX(c.skewX);
    n->setSkewY(c.skewY);
    Rect box = n->getBoundingBox();
    // The eighth turn expects rounded decimals (10 times the root of 2 as 14.142136), so an exact
    // comparison would not do.
    constexpr float tol = 1e-4f;
    EXPECT_NEAR(box.getMinX(), c.expected.getMinX(), tol);
    EXPECT_NEAR(box.getMinY(), c.expected.getMinY(), tol);
    EXPECT_NEAR(box.size.width, c.expected.size.width, tol);
    EXPECT_NEAR(box.size.height, c.expected.size.height, tol);
}

// Test names may hold only letters, digits and underscores, so "skew x" becomes "skew_x". Names
// must also stay unique within the suite: two rows whose texts differ only in punctuation or
// spaces would collide.
INSTANTIATE_TEST_SUITE_P(Node, BoundingBox, ::testing::ValuesIn(kBoxCases), [](const auto& test) {
    std::string name = test.param.what;
    for (char& ch : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

using NodeTree = CoreFixture;

// The child's box ignores the parent's scale: it starts at 5 and is 4 wide. For the world point,
// the local 4 plus the position 5 gives 9, the parent doubles it to 18 and adds its own position,
// so x is 28 and y is 38. The way back must undo the same chain.
TEST_F(NodeTree, BoxIsInTheParentsSpaceAndWorldPointsGoThroughEveryAncestor) {
    Node* parent = addNode();
    parent->setPosition(10, 20);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize({4, 4});
    child->setPosition(5, 5);
    parent->addChild(child);
    Rect box = child->getBoundingBox();
    EXPECT_FLOAT_EQ(box.getMinX(), 5);
    EXPECT_FLOAT_EQ(box.size.width, 4);
    Vec2 world = child->convertToWorldSpace({4, 4});
    EXPECT_FLOAT_EQ(world.x, 10 + 2 * 9);
    EXPECT_FLOAT_EQ(world.y, 20 + 2 * 9);
    Vec2 back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 4, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);
}

TEST_F(NodeTree, DrawsInZOrderWithTiesInOrderOfAdditionAndNegativeZBehindTheParent) {
    auto* renderer = installRenderer();
    (void)renderer;
    std::vector<std::string> drawn;
    Probe* parent = Probe::create("parent", &drawn);
    layer_->addChild(parent);
    // The two at -1 come before the parent in the order they were added, b then e; those at 0 and
    // 1 follow it.
    const std::pair<const char*, int> kids[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 1}, {"e", -1}};
    for (auto [name, z] : kids) parent->addChild(Probe::create(name, &drawn), z);
    step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "e", "parent", "a", "c", "d"}));

    // A node moved to another z goes behind the equals already there.
    parent->getChildByName("a")->setLocalZOrder(1);
    parent->getChildByName("e")->setLocalZOrder(-1);  // unchanged: keeps its place
    // Emptied so that the second frame's order is compared alone.
    drawn.clear();
    step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "e", "parent", "c", "d", "a"}));
}

// Removed children leave the list in one piece: what stays keeps its order
// (z-order ties included), lookups and counts skip what went, and the last
// child can always be removed, however the removals came.
TEST_F(NodeTree, RemovalsInTheMiddleAndAtTheEndKeepTheOrderOfTheRest) {
    installRenderer();
    std::vector<std::string> drawn;
    Probe* parent = Probe::create("parent", &drawn);
    layer_->addChild(parent);
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) parent->addChild(Probe::create(name, &drawn));
    parent->getChildByName("b")->setTag(7);
    // Takes b and d from the middle, f from the end, and then e, which has become the last; a and
    // c remain.
    for (const char* gone : {"b", "d", "f", "e"}) parent->removeChild(parent->getChildByName(gone), true);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    parent->addChild(Probe::create("g", &drawn));
    // Added last but with a lower z, so the sort has to bring h to the front, ahead of the
    // survivors.
    parent->addChild(Probe::create("h", &drawn), -1);
    EXPECT_EQ(parent->getChildrenCount(), 4u);
    step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"h", "parent", "a", "c", "g"}));
    std::vector<std::string> names;
    // Read after the frame, because drawing it has put the list in order.
    for (Node* child : parent->getChildren()) names.push_back(child->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"h", "a", "c", "g"}));
    parent->removeChild(parent->getChildByName("a"), true);
    parent->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_TRUE(parent->getChildren().empty());
}

// Newcomers out of place, re-ordered nodes and removals, mixed: the sorted
// list is the one ordered by z, then by arrival.
TEST_F(NodeTree, ChildrenSortByZThenArrivalHoweverTheyCame) {
    Node* parent = Node::create();
    layer_->addChild(parent);
    // Compares the engine's list with a copy sorted independently by z and arrival. std::sort
    // promises no order among equals, so the arrival number has to settle each tie.
    auto expectSorted = [&](int round) {
        parent->sortAllChildren();
        std::vector<Node*> kids = parent->getChildren();
        std::vector<Node*> sorted = kids;
        std::sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) {
            if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
            return a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        EXPECT_EQ(kids, sorted) << "round " << round;
    };
    for (int round = 0; round < 4; ++round) {
        // The z values run from -2 to 2 and jump about: in round 0 the first three newcomers get
        // -2, 0 and 2.
        for (int i = 0; i < 25; ++i) parent->addChild(Node::create(), (i * 7 + round * 3) % 5 - 2);
        // A copy, since the removals below change the parent's own list while the loop still walks
        // by index.
        const std::vector<Node*> kids = parent->getChildren();
        // These indices are multiples of 6, so the new z is either -1 or 1. The removals start at
        // 2 and go by 9, which never hits a multiple of 3, so no node is both re-ordered and
        // removed.
        for (size_t i = 0; i < kids.size(); i += 6) kids[i]->setLocalZOrder(static_cast<int>(i % 4) - 1);
        for (size_t i = 2; i < kids.size(); i += 9) parent->removeChild(kids[i], true);
        expectSorted(round);
    }
}

// A run that draws nothing (the board's verifier) must leave the lists as a
// drawn frame does: a lookup by a tag two children share reads them in order.
TEST_F(NodeTree, AnUndrawnFrameOrdersTheChildrenAsADrawnOneWould) {
    Node* parent = addNode();
    Node* front = Node::create();
    Node* back = Node::create();
    // Both share tag 7, and the one added first has the higher z, so the lookup's answer tells
    // whether the list has been sorted.
    parent->addChild(front, 5, 7);
    parent->addChild(back, -1, 7);
    Node* hidden = Node::create();
    hidden->setVisible(false);
    parent->addChild(hidden, 0);
    Node* high = Node::create();
    hidden->addChild(high, 3, 1);
    Node* low = Node::create();
    hidden->addChild(low, 1, 1);
    ASSERT_EQ(parent->getChildByTag(7), front) << "no frame yet, so not yet in order";
    // The second argument asks for a frame without drawing.
    director()->mainLoop(coretest::kFrame, false);
    EXPECT_EQ(parent->getChildByTag(7), back);
    EXPECT_EQ(hidden->getChildByTag(1), high) << "a drawn frame leaves a hidden subtree as it stands too";
    hidden->setVisible(true);
    director()->mainLoop(coretest::kFrame, false);
    EXPECT_EQ(hidden->getChildByTag(1), low) << "and puts it in order once it is shown";
}

// Opacities multiply as fractions of 255: 128 * 128 / 255 is 64 once the parent cascades, and the
// child keeps its own 128 until then. Colour has a separate switch; a white child under a
// cascading parent shows the parent's colour unchanged.
TEST_F(NodeTree, HiddenNodesHideTheirSubtreeButOpacityCascadesOnlyWhenAsked) {
    installRenderer();
    std::vector<std::string> drawn;
    Probe* parent = Probe::create("parent", &drawn);
    Probe* child = Probe::create("child", &drawn);
    layer_->addChild(parent);
    parent->addChild(child);
    parent->setVisible(false);
    step();
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(child->isVisibleInTree());

    parent->setVisible(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setColor({255, 0, 128});
    EXPECT_EQ(child->getDisplayedColor(), Color3B::white());
    parent->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 128}));
}

TEST_F(NodeTree, RemovalWithCleanupStopsActionsCallbacksAndListenersOfTheWholeSubtree) {
    Node* parent = addNode();
    Node* child = Node::create();
    parent->addChild(child);
    child->runAction(MoveBy::create(1, {60, 0}));
    int calls = 0;
    child->schedule([&](float) { ++calls; }, "tick");
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, child);
    ASSERT_EQ(director()->getEventDispatcher()->listenerCount(), 1u);
    // The extra reference keeps the child readable after its parent has left the tree and frames
    // have passed; the release at the end gives it back.
    child->retain();
    layer_->removeChild(parent, true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_EQ(director()->getEventDispatcher()->listenerCount(), 0u);
    // Five frames would have moved the child by 5 and run the callback if either had survived.
    step(5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(child->getPositionX(), 0);
    child->release();
}

TEST_F(NodeTree, RemovalWithoutCleanupKeepsActionsForTheNextEntry) {
    Node* n = addNode();
    // Held across the removal, when no parent owns the node.
    n->retain();
    n->runAction(MoveBy::create(1, {60, 0}));
    // Half of the one-second move, so 30 of the 60 units. The 30 frames spent outside the tree
    // must not count, and the last 30 finish the move.
    step(30);
    layer_->removeChild(n, false);
    step(30);  // out of the tree: paused
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    layer_->addChild(n);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    n->release();
}

TEST_F(NodeTree, ActionsAndCallbacksOfANodeOutsideTheRunningTreeWaitForItsEntry) {
    Node* n = Node::create();
    n->runAction(MoveBy::create(1, {60, 0}));
    int calls = 0;
    n->schedule([&](float) { ++calls; }, "tick");
    // The node has no parent during the next ten frames, so the test must own it.
    n->retain();
    step(10);
    EXPECT_EQ(n->getPositionX(), 0);
    EXPECT_EQ(calls, 0);
    layer_->addChild(n);
    step(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    EXPECT_GT(calls, 0);
    n->release();
}

// A scene set up paused (a game under its opening overlay) must stay still
// when it enters, and a paused node that leaves and comes back too: only
// resume() ends a pause.
TEST_F(NodeTree, APauseOnPurposeLastsThroughEnteringTheSceneUntilResume) {
    Scene* next = Scene::create();
    Node* held = Node::create();
    Node* free = Node::create();
    next->addChild(held);
    next->addChild(free);
    int ticks = 0;
    for (Node* n : {held, free}) n->runAction(MoveBy::create(1, {60, 0}));
    held->schedule([&](float) { ++ticks; }, "tick");
    held->pause();
    // The pause comes before this call, so entering the scene is what might wrongly end it.
    director()->replaceScene(next);
    step(30);
    EXPECT_EQ(held->getPositionX(), 0) << "entering the scene resumed a paused node";
    EXPECT_EQ(ticks, 0);
    EXPECT_GT(free->getPositionX(), 20) << "the rest of the scene runs";

    held->retain();
    next->removeChild(held, false);
    next->addChild(held);
    held->release();
    step(10);
    EXPECT_EQ(held->getPositionX(), 0) << "coming back resumed it";
    EXPECT_TRUE(held->isPaused());

    // The 40 frames spent paused are not made up: 30 more frames give exactly half the move.
    held->resume();
    step(30);
    EXPECT_NEAR(held->getPositionX(), 30, 1e-3);
    EXPECT_GT(ticks, 0);

    // Resumed while out of the tree, it waits for its entry all the same.
    held->retain();
    next->removeChild(held, false);
    // The resume ends the deliberate pause, but being outside the tree holds the node still until
    // it is added again.
    held->pause();
    held->resume();
    step(10);
    EXPECT_NEAR(held->getPositionX(), 30, 1e-3);
    next->addChild(held);
    held->release();
    step(30);
    EXPECT_NEAR(held->getPositionX(), 60, 1e-3);
}

// The refused call changes neither side: the child stays with its first parent and the second one
// stays empty.
TEST_F(NodeTree, AddingANodeThatHasAParentIsRefused) {
    Node* a = addNode();
    Node* b = addNode();
    Node* child = Node::create();
    a->addChild(child);
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

// The expected size is the design resolution that the fixture sets on its view.
TEST_F(NodeTree, ScenesAndLayersFillTheVisibleArea) {
    EXPECT_EQ(scene_->getContentSize(), (Size{169, 300}));
    EXPECT_EQ(layer_->getAnchorPoint(), (Vec2{0, 0}));
    EXPECT_EQ(layer_->getScene(), scene_);
}

}  // namespace
