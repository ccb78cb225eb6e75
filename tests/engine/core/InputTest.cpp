/*
 * Checks which listeners the event dispatcher asks, in what order, and what a claimed or swallowed
 * touch means for the rest. The touch cases attach listeners to nodes or to fixed priorities, send
 * touches straight to the dispatcher and mostly compare a shared log of "name:phase" entries, so
 * both order and absence are tested. A touch begins, moves and ends under one id, and only
 * listeners that claimed its beginning hear the later phases. Keys, mouse moves and the table of
 * key names follow at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"
#include "tests/engine/core/CoreFixture.h"

using namespace eng;
using coretest::CoreFixture;

namespace {

class TouchDispatch : public CoreFixture {
protected:
    EventDispatcher* dispatcher() { return director()->getEventDispatcher(); }

    // A listener that logs "<name>:<phase>" and claims when told to.
    EventListenerTouchOneByOne* listen(const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // name and claim are captured by value because the callback runs long after listen() has
        // returned; the log is reached through this.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        return l;
    }
    // Without a parent the node goes on the fixture's layer. The listener takes its rank from the
    // node's place in the tree, so z and the order of addition decide when it is asked.
    Node* nodeWith(const std::string& name, int z, bool claim, bool swallow, Node* parent = nullptr) {
        Node* n = Node::create();
        (parent ? parent : layer_)->addChild(n, z);
        dispatcher()->addEventListenerWithSceneGraphPriority(listen(name, claim, swallow), n);
        return n;
    }
    // One complete touch under id 0. No frame is stepped in between, so the dispatcher has to work
    // from the tree as it stands.
    void tap() {
        dispatcher()->dispatchTouchBegan(0, {10, 10});
        dispatcher()->dispatchTouchMoved(0, {12, 10});
        dispatcher()->dispatchTouchEnded(0, {12, 10});
    }
    std::vector<std::string> log;
};

TEST_F(TouchDispatch, NodeListenersAreAskedFrontToBackBeforeFixedOnes) {
    nodeWith("back", 0, false, false);
    Node* mid = nodeWith("mid", 1, false, false);
    nodeWith("front", 1, false, false);  // same z, added later: drawn over mid
    // A child is drawn over its parent, so it is asked before mid, though still after front.
    nodeWith("child-of-mid", 0, false, false, mid);
    dispatcher()->addEventListenerWithFixedPriority(listen("fixed5", false, false), 5);
    // Added after the listener with 5 but asked before it: lower fixed priorities come first.
    dispatcher()->addEventListenerWithFixedPriority(listen("fixed-1", false, false), -1);
    dispatcher()->dispatchTouchBegan(0, {1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "child-of-mid:began", "mid:began", "back:began",
                                             "fixed-1:began", "fixed5:began"}));
}

TEST_F(TouchDispatch, ClaimingAndSwallowing) {
    struct Case {
        const char* what;
        bool frontClaims, frontSwallows, backClaims;
        std::vector<std::string> expected;
    };
    // Claiming decides whether a listener gets the moved and ended phases. Swallowing matters only
    // together with a claim, when it also keeps the touch from the listeners behind.
    const Case cases[] = {
        {"nobody claims", false, false, false, {"front:began", "back:began"}},
        {"a swallowed claim hides the touch from those behind",
         true,
         true,
         true,
         {"front:began", "front:moved", "front:ended"}},
        {"an open claim lets the touch through",
         true,
         false,
         true,
         {"front:began", "back:began", "front:moved", "back:moved", "front:ended", "back:ended"}},
        {"swallowing without claiming keeps nothing",
         false,
         true,
         true,
         {"front:began", "back:began", "back:moved", "back:ended"}},
    };
    for (const Case& c : cases) {
        // Nodes of earlier rows stay on the layer, but without listeners they can no longer write
        // to the log.
        dispatcher()->removeAllEventListeners();
        log.clear();
        nodeWith("back", 0, c.backClaims, false);
        nodeWith("front", 1, c.frontClaims, c.frontSwallows);
        tap();
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(TouchDispatch, HiddenAndDetachedNodesAreSkipped) {
    Node* hiddenParent = Node::create();
    layer_->addChild(hiddenParent);
    // Only the parent is hidden; the node with the listener keeps its own visible flag, so the
    // dispatcher has to take the ancestors into account.
    hiddenParent->setVisible(false);
    nodeWith("hidden", 0, true, true, hiddenParent);
    Node* detached = Node::create();
    // This node never gets a parent, so the test holds a reference of its own. The listener is
    // removed before that reference is given up, which leaves the dispatcher nothing tied to a
    // node that may be gone.
    detached->retain();
    dispatcher()->addEventListenerWithSceneGraphPriority(listen("detached", true, true), detached);
    nodeWith("shown", 0, false, false);
    dispatcher()->dispatchTouchBegan(0, {1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"shown:began"}));
    dispatcher()->removeEventListenersForTarget(detached);
    detached->release();
}

TEST_F(TouchDispatch, ListenersAddedOrRemovedDuringADispatchAreSafe) {
    // back would claim the touch if asked, but front is asked first and removes it, so it must not
    // appear in the log.
    Node* back = nodeWith("back", 0, true, false);
    Node* front = Node::create();
    layer_->addChild(front, 1);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("front:began");
        // Removes the node behind (and its listener) and adds a new one.
        back->removeFromParent();
        // In front of the others and eager to swallow, yet it must not join the touch in progress.
        // It takes the second tap instead.
        nodeWith("newcomer", 2, true, true);
        return true;
    };
    l->onTouchEnded = [&](Touch*, Event*) {
        log.push_back("front:ended");
        // The listener is removed from inside its own callback, so the second tap finds only the
        // newcomer, the one listener counted at the end.
        dispatcher()->removeEventListenersForTarget(front);
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, front);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"front:began", "front:ended"}));
    log.clear();
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"newcomer:began", "newcomer:moved", "newcomer:ended"}));
    EXPECT_EQ(dispatcher()->listenerCount(), 1u);
}

TEST_F(TouchDispatch, TouchesCarryTheirPathInDesignPoints) {
    Node* n = Node::create();
    layer_->addChild(n);
    auto* l = EventListenerTouchOneByOne::create();
    Vec2 start, previous, now;
    // The touch must be claimed here, or no move would be delivered.
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        now = t->getLocation();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    // The shared id 3 joins the three calls into one touch. The second move overwrites what the
    // first one stored, so start is the beginning, previous the first move and now the second.
    dispatcher()->dispatchTouchBegan(3, {10, 20});
    dispatcher()->dispatchTouchMoved(3, {15, 25});
    dispatcher()->dispatchTouchMoved(3, {18, 30});
    EXPECT_EQ(start, (Vec2{10, 20}));
    EXPECT_EQ(previous, (Vec2{15, 25}));
    EXPECT_EQ(now, (Vec2{18, 30}));
}

TEST_F(TouchDispatch, KeysAndMouseMovesReachTheirListeners) {
    Node* n = Node::create();
    layer_->addChild(n);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, Event*) { log.push_back("down " + keyCodeName(k)); };
    keys->onKeyReleased = [&](KeyCode k, Event*) { log.push_back("up " + keyCodeName(k)); };
    dispatcher()->addEventListenerWithSceneGraphPriority(keys, n);
    auto* mouse = EventListenerMouse::create();
    mouse->onMouseMove = [&](EventMouse* e) {
        log.push_back("mouse " + std::to_string(int(e->getLocation().x)));
    };
    dispatcher()->addEventListenerWithFixedPriority(mouse, 1);
    dispatcher()->dispatchKey(KeyCode::Escape, true);
    // P is released without having been pressed; the dispatcher passes the release on all the
    // same.
    dispatcher()->dispatchKey(KeyCode::P, false);
    dispatcher()->dispatchMouseMove({42, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"down ESCAPE", "up P", "mouse 42"}));
}

TEST(KeyNames, RoundTripTheScriptNames) {
    const std::pair<const char*, KeyCode> names[] = {
        {"ESCAPE", KeyCode::Escape}, {"SPACE", KeyCode::Space}, {"A", KeyCode::A},
        {"Z", KeyCode::Z},           {"0", KeyCode::Num0},      {"9", KeyCode::Num9},
        {"LEFT", KeyCode::Left},     {"RIGHT", KeyCode::Right}, {"UP", KeyCode::Up},
        {"DOWN", KeyCode::Down},     {"ENTER", KeyCode::Enter},
    };
    for (auto [name, code] : names) {
        EXPECT_EQ(keyCodeFromName(name), code) << name;
        EXPECT_EQ(keyCodeName(code), name);
    }
    // Names must match exactly: lower case, short forms and longer strings such as "AA" or "10"
    // give None, although "A" and "0" are valid.
    for (const char* bad : {"", "a", "ESC", "AA", "10", "left", "F11", "TAB"})
        EXPECT_EQ(keyCodeFromName(bad), KeyCode::None) << bad;
}

}  // namespace
