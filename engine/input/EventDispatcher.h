#pragma once
// Input dispatch. Touch listeners are one-by-one: a listener that claims a
// touch on began (returns true) receives its moves and end; with swallowing
// on, listeners behind it never see that touch. Listeners bound to nodes are
// asked front to back in drawing order, before fixed-priority listeners
// (lower priority first). Listeners of nodes that are not running, or whose
// node is hidden in the tree, are skipped.
#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace eng {

class Node;

class Event {
public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    bool stopped_ = false;
};

class EventListener : public Ref {
public:
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

class EventMouse : public Event {
public:
    explicit EventMouse(Vec2 location) : location_(location) {}
    Vec2 getLocation() const { return location_; }  // design points, y up
private:
    Vec2 location_;
};

class EventListenerMouse : public EventListener {
public:
    static EventListenerMouse* create();
    std::function<void(EventMouse*)> onMouseMove;
};

// One piece of input as the platform handed it in, for whoever records a game.
struct DispatchedInput {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyPressed,
        KeyReleased,
        MouseMoved
    };
    Kind kind = Kind::TouchBegan;
    int id = 0;  // the touch
    Vec2 location;
    KeyCode key = KeyCode::None;
};

class EventDispatcher {
public:
    ~EventDispatcher();
    // The listener is retained; it is removed when its node is cleaned up.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // Called by the platform (locations in design points).
    void dispatchTouchBegan(int id, const Vec2& location);
    void dispatchTouchMoved(int id, const Vec2& location);
    void dispatchTouchEnded(int id, const Vec2& location);
    void dispatchTouchCancelled(int id, const Vec2& location);
    void dispatchKey(KeyCode code, bool pressed);
    void dispatchMouseMove(const Vec2& location);
    size_t listenerCount() const { return listeners_.size(); }

    // Sees every dispatch call before any listener does (and also those a
    // disabled dispatcher then drops, which a replay drops the same way).
    void setInputObserver(std::function<void(const DispatchedInput&)> observer) {
        observer_ = std::move(observer);
    }

private:
    // A touch in progress and the listeners that claimed it, front first.
    // Claimants are retained until the touch ends.
    struct ActiveTouch {
        Touch* touch;
        std::vector<EventListenerTouchOneByOne*> claimants;
    };
    template <class L>
    void collect(std::vector<L*>& out);
    void stampTree(Node* node);
    ActiveTouch* findTouch(int id);
    void dropTouch(int id);
    void dispatchTouchEnd(int id, const Vec2& location, bool cancelled);
    void release(EventListener* listener);

    std::vector<EventListener*> listeners_;
    std::vector<ActiveTouch> touches_;
    void observe(DispatchedInput::Kind kind, int id, const Vec2& location, KeyCode key = KeyCode::None) {
        if (observer_) observer_({kind, id, location, key});
    }

    std::function<void(const DispatchedInput&)> observer_;
    bool enabled_ = true;
    int dispatching_ = 0;
    unsigned stamp_ = 0;
    unsigned drawOrder_ = 0;
    std::vector<EventListener*> toAdd_;
    void cleanRemoved();
};

}  // namespace eng
