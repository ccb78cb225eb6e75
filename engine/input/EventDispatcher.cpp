/*
 * Delivers touches, keys and mouse moves to registered listeners, and keeps its lists steady while
 * handlers add or remove listeners. While dispatching_ is above zero, a removal only clears
 * registered_ and an addition waits in toAdd_; the outermost dispatch applies both through
 * cleanRemoved. Key, mouse and touch-began events go to a freshly ordered list, whereas later
 * events of a touch go only to the listeners that claimed it at began. The dispatcher owns one
 * reference to a listener from registration on, and another for each touch it has claimed.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng {

// The birth reference goes to the autorelease pool, so the listener is freed at a later drain
// unless it has been registered or retained by then. The other create functions work alike.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* l = new EventListenerTouchOneByOne();
    l->autorelease();
    return l;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* l = new EventListenerKeyboard();
    l->autorelease();
    return l;
}

EventListenerMouse* EventListenerMouse::create() {
    auto* l = new EventListenerMouse();
    l->autorelease();
    return l;
}

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // A listener that is still registered is ignored, so it must be removed before it can be bound
    // to another node or priority.
    if (!listener || !node || listener->registered_) return;
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    node->hasListeners_ = true;
    (dispatching_ ? toAdd_ : listeners_).push_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->registered_) return;
    listener->retain();
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = fixedPriority;
    (dispatching_ ? toAdd_ : listeners_).push_back(listener);
}

void EventDispatcher::release(EventListener* listener) {
    // A claimed touch or an outside owner may keep the listener alive after this, so it must not
    // hold on to a node that can die first.
    listener->node_ = nullptr;
    listener->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    listener->registered_ = false;
    // During a dispatch the listener stays in the lists (unregistered) until
    // the dispatch is over; its handler may be the one running.
    if (dispatching_) return;
    // toAdd_ is empty outside a dispatch, so searching listeners_ is enough.
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) {
        listeners_.erase(it);
        release(listener);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node) return;
    std::vector<EventListener*> gone;
    // Both lists are searched, since a listener added during the current dispatch is still in
    // toAdd_.
    for (auto* list : {&listeners_, &toAdd_}) {
        for (EventListener* l : *list) {
            if (l->node_ == node && l->registered_) {
                l->registered_ = false;
                gone.push_back(l);
            }
        }
    }
    if (dispatching_ || gone.empty()) return;
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](EventListener* l) { return !l->registered_; }),
                     listeners_.end());
    // Releases come after the list is whole again: the last one destroys the listener and whatever
    // its handlers captured, and those destructors may call back into the dispatcher.
    for (EventListener* l : gone) release(l);
}

void EventDispatcher::removeAllEventListeners() {
    if (dispatching_) {
        // Clearing the flags silences the listeners at once, claimants included, while the touches
        // stay until they end.
        for (EventListener* l : listeners_) l->registered_ = false;
        for (EventListener* l : toAdd_) l->registered_ = false;
        return;
    }
    std::vector<EventListener*> gone;
    // The members are emptied by swapping before anything is released, so a destructor that calls
    // back finds empty lists.
    gone.swap(listeners_);
    gone.insert(gone.end(), toAdd_.begin(), toAdd_.end());
    toAdd_.clear();
    std::vector<ActiveTouch> touches;
    touches.swap(touches_);
    for (ActiveTouch& t : touches) {
        // Gives back the reference each claimant got in dispatchTouchBegan; the touch itself is
        // held by its birth reference.
        for (auto* c : t.claimants) c->release();
        t.touch->release();
    }
    for (EventListener* l : gone) {
        l->registered_ = false;
        release(l);
    }
}

// Called once dispatching_ is back to zero. Additions go behind the survivors, which keeps
// registration order, and a listener both added and removed during the dispatch goes straight from
// toAdd_ to gone.
void EventDispatcher::cleanRemoved() {
    std::vector<EventListener*> gone;
    for (EventListener* l : listeners_) {
        if (!l->registered_) gone.push_back(l);
    }
    if (!gone.empty()) {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                        [](EventListener* l) { return !l->registered_; }),
                         listeners_.end());
    }
    for (EventListener* l : toAdd_) {
        if (l->registered_) {
            listeners_.push_back(l);
        } else {
            gone.push_back(l);
        }
    }
    toAdd_.clear();
    for (EventListener* l : gone) release(l);
}

// Numbers the visible nodes of the running scene in drawing order.
void EventDispatcher::stampTree(Node* node) {
    // A hidden node hides its whole subtree: none of it gets the current stamp, so collect passes
    // over its listeners.
    if (!node->isVisible()) return;
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    // Children with negative z are drawn before their parent and the rest after it, which needs
    // the sorted order. With leaf children at z -1 and 0, the numbers are 0 for the first, 1 for
    // the parent and 2 for the other.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) stampTree(children[i]);
    node->dispatchStamp_ = stamp_;
    node->dispatchOrder_ = drawOrder_++;
    for (; i < children.size(); ++i) stampTree(children[i]);
}

// Listeners of kind L in the order they are asked: node-bound ones front to
// back (only nodes drawn in the running scene), then fixed-priority ones,
// lower priority first. Ties keep the order of registration.
template <class L>
void EventDispatcher::collect(std::vector<L*>& out) {
    out.clear();
    bool anyNodeBound = false;
    for (EventListener* l : listeners_) {
        // The tree is walked only if a node-bound listener of this kind exists.
        if (l->node_ && l->registered_ && dynamic_cast<L*>(l)) anyNodeBound = true;
    }
    if (anyNodeBound) {
        // A new stamp outdates the marks of earlier walks without visiting nodes to reset them. If
        // no scene is running, no node carries it and node-bound listeners are left out.
        ++stamp_;
        drawOrder_ = 0;
        Director* director = Director::peekInstance();
        if (Scene* scene = director ? director->getRunningScene() : nullptr) stampTree(scene);
    }
    for (EventListener* l : listeners_) {
        if (!l->registered_ || !l->enabled_ || !l->node_) continue;
        L* typed = dynamic_cast<L*>(l);
        if (!typed || l->node_->dispatchStamp_ != stamp_ || !l->node_->isRunning()) continue;
        out.push_back(typed);
    }
    // Insertion sort keeps ties stable without a buffer.
    for (size_t i = 1; i < out.size(); ++i) {
        L* cur = out[i];
        size_t j = i;
        // A higher number was drawn later and lies in front, so the sort is descending: 2, 5, 5
        // becomes 5, 5, 2. The strict comparison leaves two listeners on one node in their order.
        while (j > 0 && out[j - 1]->node_->dispatchOrder_ < cur->node_->dispatchOrder_) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = cur;
    }
    // The second sort never reaches below this index, so even a negative fixed priority comes
    // after the node-bound listeners.
    const size_t fixedStart = out.size();
    for (EventListener* l : listeners_) {
        if (!l->registered_ || !l->enabled_ || l->node_) continue;
        if (L* typed = dynamic_cast<L*>(l)) out.push_back(typed);
    }
    for (size_t i = fixedStart + 1; i < out.size(); ++i) {
        L* cur = out[i];
        size_t j = i;
        while (j > fixedStart && out[j - 1]->fixedPriority_ > cur->fixedPriority_) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = cur;
    }
}

// The pointer leads into touches_ and is stale after any insertion or erasure, so callers search
// again once a handler has run.
EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
    for (ActiveTouch& t : touches_) {
        if (t.touch->getID() == id) return &t;
    }
    return nullptr;
}

void EventDispatcher::dropTouch(int id) {
    for (size_t i = 0; i < touches_.size(); ++i) {
        if (touches_[i].touch->getID() != id) continue;
        // Moved out and erased first, so that destructors run by the releases below see a list
        // without this touch.
        ActiveTouch gone = std::move(touches_[i]);
        touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
        for (auto* c : gone.claimants) c->release();
        gone.touch->release();
        return;
    }
}

void EventDispatcher::dispatchTouchBegan(int id, const Vec2& location) {
    // Observation comes before the enabled_ test, here and in the other dispatches, so input is
    // reported even while delivery is off.
    observe(DispatchedInput::Kind::TouchBegan, id, location);
    if (!enabled_) return;
    // A new touch under an id still held replaces it: the old one's end was lost.
    dropTouch(id);
    Touch* touch = new Touch(id, location);
    touches_.push_back({touch, {}});
    // The birth reference belongs to touches_; this second one keeps the touch alive through the
    // loop if a handler ends or replaces it.
    touch->retain();
    ++dispatching_;
    // Plain pointers suffice in this list, because the dispatcher gives up no listener's
    // registration reference while dispatching_ is above zero.
    std::vector<EventListenerTouchOneByOne*> order;
    collect(order);
    Event event;
    for (EventListenerTouchOneByOne* l : order) {
        // Checked again although collect has filtered, since an earlier handler in this loop may
        // have removed or disabled this listener.
        if (!l->registered_ || !l->enabled_ || !l->onTouchBegan) continue;
        bool claimed = l->onTouchBegan(touch, &event);
        if (claimed && l->registered_) {
            // The handler may have ended this touch or begun another under the same id, so the
            // pointer is compared too before the claim is stored.
            if (ActiveTouch* active = findTouch(id); active && active->touch == touch) {
                l->retain();
                active->claimants.push_back(l);
            }
            // Swallowing takes effect only with a claim; a listener that answers false lets the
            // touch through to the next.
            if (l->swallow_) break;
        }
        if (event.isStopped()) break;
    }
    touch->release();
    // A handler may dispatch further input, so only the outermost call tidies the lists.
    if (--dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::dispatchTouchMoved(int id, const Vec2& location) {
    observe(DispatchedInput::Kind::TouchMoved, id, location);
    if (!enabled_) return;
    ActiveTouch* active = findTouch(id);
    if (!active) return;
    Touch* touch = active->touch;
    touch->moveTo(location);
    // Moves come every frame of a drag, so no copy of the claimants: a claim
    // list only grows at began, and the touch is looked up again after each
    // handler in case it ended meanwhile.
    touch->retain();
    ++dispatching_;
    Event event;
    for (size_t i = 0;; ++i) {
        active = findTouch(id);
        if (!active || active->touch != touch || i >= active->claimants.size()) break;
        EventListenerTouchOneByOne* l = active->claimants[i];
        if (!l->registered_ || !l->enabled_ || !l->onTouchMoved) continue;
        // If the handler ends the touch, the claim's reference goes with it; this one keeps the
        // running handler's listener alive.
        l->retain();
        l->onTouchMoved(touch, &event);
        l->release();
        if (event.isStopped()) break;
    }
    --dispatching_;
    touch->release();
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::dispatchTouchEnd(int id, const Vec2& location, bool cancelled) {
    observe(cancelled ? DispatchedInput::Kind::TouchCancelled : DispatchedInput::Kind::TouchEnded, id,
            location);
    if (!enabled_) return;
    ActiveTouch* found = findTouch(id);
    if (!found) return;
    // The touch is over before the handlers run, so they may start new ones.
    ActiveTouch active = std::move(*found);
    // found still marks the emptied slot, and its distance from the start of the array is the
    // index to erase.
    touches_.erase(touches_.begin() + (found - touches_.data()));
    active.touch->moveTo(location);
    ++dispatching_;
    Event event;
    for (EventListenerTouchOneByOne* l : active.claimants) {
        // A claimant removed or disabled since began gets no end event, yet its reference is still
        // given back below.
        if (!l->registered_ || !l->enabled_) continue;
        auto& handler = cancelled ? l->onTouchCancelled : l->onTouchEnded;
        if (handler) handler(active.touch, &event);
        if (event.isStopped()) break;
    }
    --dispatching_;
    for (auto* c : active.claimants) c->release();
    active.touch->release();
    if (dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::dispatchTouchEnded(int id, const Vec2& location) {
    dispatchTouchEnd(id, location, false);
}

void EventDispatcher::dispatchTouchCancelled(int id, const Vec2& location) {
    dispatchTouchEnd(id, location, true);
}

// Keys have no claims: press and release each collect their own order, so a release can reach a
// listener that never saw the press.
void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    observe(pressed ? DispatchedInput::Kind::KeyPressed : DispatchedInput::Kind::KeyReleased, 0, {}, code);
    if (!enabled_) return;
    ++dispatching_;
    std::vector<EventListenerKeyboard*> order;
    collect(order);
    Event event;
    for (EventListenerKeyboard* l : order) {
        if (!l->registered_ || !l->enabled_) continue;
        auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(code, &event);
        if (event.isStopped()) break;
    }
    if (--dispatching_ == 0) cleanRemoved();
}

void EventDispatcher::dispatchMouseMove(const Vec2& location) {
    observe(DispatchedInput::Kind::MouseMoved, 0, location);
    if (!enabled_) return;
    ++dispatching_;
    std::vector<EventListenerMouse*> order;
    collect(order);
    EventMouse event(location);
    for (EventListenerMouse* l : order) {
        if (!l->registered_ || !l->enabled_) continue;
        if (l->onMouseMove) l->onMouseMove(&event);
        if (event.isStopped()) break;
    }
    if (--dispatching_ == 0) cleanRemoved();
}

}  // namespace eng
