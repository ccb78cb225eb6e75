/*
 * Keeps the scene graph: the tree of nodes with their transforms, draw order, and links to the
 * director's action manager, scheduler and event dispatcher. A parent holds one reference on each
 * child in its list, while a child's link back to its parent holds none. Setters and tree edits
 * mostly just mark state: a dirty flag for the local transform, and a reorder flag or hole count
 * for the child list. That work is settled later, by getNodeToParentTransform and by
 * sortAllChildren, which visit or sortVisibleChildren calls. Whether actions and callbacks run
 * follows from two flags together, running_ and paused_.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/base/Log.h"
#include "engine/base/PortableMath.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Scene.h"

namespace eng {

namespace {

// The vector is allocated once and never freed, so a node destroyed during static teardown can
// still look itself up here. The entries are plain pointers without a reference, which is why the
// node destructor has to take itself out.
std::vector<Node*>& nodesWithOrderPending() {
    static std::vector<Node*>* nodes = new std::vector<Node*>();
    return *nodes;
}

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.f;

// Ties in z-order are broken by arrival; the counter is shared so a node
// moved between parents still sorts after the ones already there.
unsigned gNextOrderOfArrival = 1;

// Small snapshots of a child list, so enter/exit callbacks may add or
// remove siblings while the list is walked.
template <class Fn>
void forEachSnapshot(const std::vector<Node*>& children, Fn&& fn) {
    if (children.empty()) return;
    // Up to 16 children are copied to the stack; only longer lists cost a heap allocation.
    Node* inlineBuffer[16];
    std::vector<Node*> heap;
    Node** items = inlineBuffer;
    size_t n = children.size();
    if (n > 16) {
        heap.assign(children.begin(), children.end());
        items = heap.data();
    } else {
        std::copy(children.begin(), children.end(), inlineBuffer);
    }
    // Holes left by removed children are skipped.
    for (size_t i = 0; i < n; ++i)
        if (items[i]) items[i]->retain();
    // Every retain is done before the first call, so a callback that removes a later sibling
    // cannot free it while its pointer is still waiting here. Such a sibling is still passed to
    // fn, so fn has to check whether it still belongs to the parent.
    for (size_t i = 0; i < n; ++i)
        if (items[i]) fn(items[i]);
    for (size_t i = 0; i < n; ++i)
        if (items[i]) items[i]->release();
}

}  // namespace

Node::Node() = default;

// The returned node belongs to the autorelease pool: a caller that wants to keep it must retain it
// or add it to a parent. When init fails the node has not reached the pool yet, so it is deleted
// directly.
Node* Node::create() {
    Node* node = new Node();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init() {
    return true;
}

Node::~Node() {
    if (orderPending_) {
        std::vector<Node*>& pending = nodesWithOrderPending();
        auto it = std::find(pending.begin(), pending.end(), this);
        if (it != pending.end()) pending.erase(it);
    }
    // peekInstance may give null, unlike the getInstance calls used when starting something, so a
    // node can be destroyed with no director around. The managers are told here so that they drop
    // what they have registered under this address.
    if (Director* director = Director::peekInstance()) {
        director->getActionManager()->removeAllActionsFromTarget(this);
        director->getScheduler()->unscheduleAllForTarget(this);
        if (hasListeners_) director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    for (Node* child : children_) {
        if (!child) continue;
        // A child may outlive this node through a reference held elsewhere, so its parent link is
        // cleared before the list's reference is dropped. No onExit or cleanup is called on the
        // children here.
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    if (programState_) programState_->release();
}

// --- Transform -----------------------------------------------------------

void Node::setPosition(const Vec2& p) {
    position_ = p;
    dirty_ = true;
}

void Node::setAnchorPoint(const Vec2& a) {
    anchor_ = a;
    dirty_ = true;
}

void Node::setContentSize(const Size& s) {
    contentSize_ = s;
    dirty_ = true;
}

// Rebuilds the cached matrix only when a setter has marked it dirty. A code path that changes
// position, anchor, size, scale, skew or rotation without setting dirty_ would keep getting the
// old matrix.
const AffineTransform& Node::getNodeToParentTransform() const {
    if (!dirty_) return transform_;
    // p' = R * S * K * (p - anchorInPoints) + position, with R the clockwise
    // rotation, S the scale and K the skew.
    float cr = 1.f, sr = 0.f;
    if (rotation_ != 0.f) {
        // The negation turns clockwise degrees into the usual counter-clockwise angle. For 90
        // degrees sr is -1 and cr is 0, so at scale 1 the point (1, 0) maps to (0, -1), pointing
        // down with y up.
        float radians = -rotation_ * kDegreesToRadians;
        portable::sincos(radians, sr, cr);
    }
    float a = cr * scaleX_;
    float b = sr * scaleX_;
    float c = -sr * scaleY_;
    float d = cr * scaleY_;
    if (skewX_ != 0.f || skewY_ != 0.f) {
        float tx = portable::tan(skewX_ * kDegreesToRadians);
        float ty = portable::tan(skewY_ * kDegreesToRadians);
        // All four products need the old a, b, c and d, so they go into temporaries before any is
        // overwritten. With no rotation, scale 1 and skewX 45, c becomes 1 and (0, 1) leans over
        // to (1, 1).
        float na = a + c * ty, nb = b + d * ty, nc = a * tx + c, nd = b * tx + d;
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }
    float ax = anchor_.x * contentSize_.width;
    float ay = anchor_.y * contentSize_.height;
    // The translation is chosen so that the anchor point lands exactly on position_. For a 10 by
    // 20 node, anchor (0.5, 0.5), position (100, 100), no rotation and scale 1, it is (95, 90).
    transform_ = {a, b, c, d, position_.x - (a * ax + c * ay), position_.y - (b * ax + d * ay)};
    dirty_ = false;
    return transform_;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Walks upwards, putting each ancestor's matrix on the outer side. Only the local matrices are
    // cached, so the cost of a call grows with the node's depth.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    // The collision walks ask this for every pair, so the corners are
    // computed as AffineTransform::apply does, with plain comparisons in
    // place of the library's NaN-aware min and max.
    const AffineTransform& t = getNodeToParentTransform();
    // All four corners are needed because rotation or a negative scale can make any of them the
    // extreme one. With a = -1, c = 0, tx = 50 and width 10, the x values are 50, 40, 50, 40,
    // giving a box from 40 with width 10.
    const float w = contentSize_.width, h = contentSize_.height;
    const float xs[4] = {t.tx, t.a * w + t.tx, t.c * h + t.tx, t.a * w + t.c * h + t.tx};
    const float ys[4] = {t.ty, t.b * w + t.ty, t.d * h + t.ty, t.b * w + t.d * h + t.ty};
    float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; ++i) {
        minX = xs[i] < minX ? xs[i] : minX;
        maxX = xs[i] > maxX ? xs[i] : maxX;
        minY = ys[i] < minY ? ys[i] : minY;
        maxY = ys[i] > maxY ? ys[i] : maxY;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// --- Appearance ----------------------------------------------------------

void Node::setColor(const Color3B& c) {
    color_ = c;
}

void Node::setOpacity(uint8_t o) {
    opacity_ = o;
}

uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) {
        // Integer arithmetic that rounds down: 128 under a displayed 128 gives 16384 / 255 = 64,
        // while 255 leaves the other factor unchanged. The climb ends at the first parent that
        // does not cascade, whatever the nodes above it say.
        return static_cast<uint8_t>(opacity_ * parent_->getDisplayedOpacity() / 255);
    }
    return opacity_;
}

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        Color3B p = parent_->getDisplayedColor();
        return {static_cast<uint8_t>(color_.r * p.r / 255), static_cast<uint8_t>(color_.g * p.g / 255),
                static_cast<uint8_t>(color_.b * p.b / 255)};
    }
    return color_;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

void Node::setProgramState(ProgramState* state) {
    if (state == programState_) return;
    // The new state is retained before the old one is released, in case the old one holds the last
    // reference to the new. The node's own reference is dropped in the destructor.
    if (state) state->retain();
    if (programState_) programState_->release();
    programState_ = state;
}

// --- Tree ----------------------------------------------------------------

void Node::addChild(Node* child) {
    if (!child) return;
    addChild(child, child->localZOrder_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        logTagged(LogLevel::Error, "node", "addChild: no node given");
        return;
    }
    if (child == this) {
        logTagged(LogLevel::Error, "node", "addChild: a %s cannot be its own child", child->getTypeName());
        return;
    }
    if (child->parent_) {
        logTagged(LogLevel::Error, "node", "addChild: the %s already has a parent", child->getTypeName());
        return;
    }
    // This reference belongs to the child list; removeChild or the destructor gives it back.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = gNextOrderOfArrival++;
    // Appending keeps the list sorted unless the newcomer sorts before the last child.
    if (!children_.empty() && (reorderDirty_ || children_.back()->localZOrder_ > localZOrder))
        reorderDirty_ = true;
    if (reorderDirty_) noteOrderPending();
    children_.push_back(child);
    // Entering comes last, when the child is already linked, numbered and listed, so its onEnter
    // may look up its parent and siblings or even remove itself.
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // The tag is set before the child is added, so an onEnter triggered by the add already sees
    // it.
    if (child) child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->name_ = name;
    addChild(child, localZOrder);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // Guards the child through the callbacks below, which may drop the list's reference
    // themselves. If they already removed it, the search finds nothing and only this guard is
    // released at the end.
    child->retain();
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // The exit and clean-up callbacks may have reshaped the list.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        *it = nullptr;
        // Trailing holes are trimmed at once, which keeps children_.back() safe to dereference in
        // addChild. From [A, B, C], removing B leaves [A, null, C] with one hole; removing C then
        // pops two entries, leaving [A] and no holes.
        ++holes_;
        noteOrderPending();
        while (!children_.empty() && !children_.back()) {
            children_.pop_back();
            --holes_;
        }
        child->parent_ = nullptr;
        child->release();
    }
    child->release();
}

void Node::compactChildren() const {
    if (holes_ == 0) return;
    // Stable, so the drawing order and the ties in z-order stay as they were.
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
    holes_ = 0;
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Removes from the back, where the entry is never a hole and is popped at once, so no other
// pointers have to move.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) removeChild(children_.back(), cleanup);
}

// Returns the first match in the list as it stands, so with duplicate tags the answer can change
// once the children are sorted.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child && child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child && child->name_ == name) return child;
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    if (parent_) {
        // A re-ordered node goes behind its new equals, as if just added.
        orderOfArrival_ = gNextOrderOfArrival++;
        parent_->reorderDirty_ = true;
        parent_->noteOrderPending();
    }
}

void Node::sortAllChildren() {
    // Holes must go first, since the comparison below dereferences each entry.
    compactChildren();
    if (!reorderDirty_) return;
    // Usually only a few newcomers are out of place, at the end: each is
    // put where a binary search of the sorted part before it says, with one
    // move of the pointers after that place. The keys are unique (arrivals
    // are numbered), so this is the order any sort would give.
    auto before = [](const Node* a, const Node* b) {
        return a->localZOrder_ < b->localZOrder_ ||
               (a->localZOrder_ == b->localZOrder_ && a->orderOfArrival_ < b->orderOfArrival_);
    };
    for (size_t i = 1; i < children_.size(); ++i) {
        Node* n = children_[i];
        if (!before(n, children_[i - 1])) continue;
        // For z-orders 0, 2, 5 and a newcomer with 2, the search stops at the 5: the older 2 has
        // the lower arrival number. The 5 moves up one slot and the list reads 0, 2, 2, 5.
        auto place = std::upper_bound(children_.begin(), children_.begin() + static_cast<std::ptrdiff_t>(i),
                                      n, before);
        std::move_backward(place, children_.begin() + static_cast<std::ptrdiff_t>(i),
                           children_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        *place = n;
    }
    reorderDirty_ = false;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // The cast gives nullptr when the topmost node is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- Life cycle ------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are entered, so that a child added by one of their callbacks is
    // entered by addChild. The running_ test in enterChildren keeps a child from being entered
    // twice.
    running_ = true;
    // A node paused on purpose stays paused when it (or its scene) enters:
    // only resume() ends that pause.
    if (!paused_) resumeTargets();
    enterChildren();
}

void Node::enterChildren() {
    forEachSnapshot(children_, [this](Node* child) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    });
}

void Node::onExit() {
    // Cleared first, so a child added while the others are leaving is not entered. paused_ is left
    // alone and still counts at the next onEnter.
    running_ = false;
    pauseTargets();
    exitChildren();
}

void Node::exitChildren() {
    forEachSnapshot(children_, [this](Node* child) {
        if (child->parent_ == this && child->running_) child->onExit();
    });
}

// Stops this node and its subtree without detaching anything: the children stay in the list, and
// running_ and paused_ keep their values.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (hasListeners_) {
        if (Director* director = Director::peekInstance())
            director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]) children_[i]->cleanup();
}

// --- Actions -------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action given to a node that is off the running scene is registered paused; onEnter
    // releases it through resumeTargets. The scheduling calls below pass the same condition.
    Director::getInstance()->getActionManager()->addAction(action, this, paused_ || !running_);
    return action;
}

void Node::stopAllActions() {
    if (Director* director = Director::peekInstance())
        director->getActionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (Director* director = Director::peekInstance()) director->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (Director* director = Director::peekInstance())
        director->getActionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    Director* director = Director::peekInstance();
    return director ? director->getActionManager()->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    Director* director = Director::peekInstance();
    return director ? director->getActionManager()->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::pause() {
    paused_ = true;
    pauseTargets();
}

void Node::resume() {
    paused_ = false;
    // Off the running scene its actions wait for onEnter.
    if (running_) resumeTargets();
}

void Node::pauseTargets() {
    Director* director = Director::peekInstance();
    if (!director) return;
    director->getActionManager()->pauseTarget(this);
    director->getScheduler()->pauseTarget(this);
}

void Node::resumeTargets() {
    Director* director = Director::peekInstance();
    if (!director) return;
    director->getActionManager()->resumeTarget(this);
    director->getScheduler()->resumeTarget(this);
}

// --- Scheduling -------------------------------------------------------------------

void Node::scheduleUpdate() {
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, paused_ || !running_);
}

void Node::unscheduleUpdate() {
    if (Director* director = Director::peekInstance()) director->getScheduler()->unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(
        std::move(callback), this, interval, Scheduler::kRepeatForever, 0.f, paused_ || !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, 0.f, 0, delay,
                                                      paused_ || !running_, key);
}

void Node::unschedule(const std::string& key) {
    if (Director* director = Director::peekInstance()) director->getScheduler()->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (Director* director = Director::peekInstance()) director->getScheduler()->unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    Director* director = Director::peekInstance();
    return director && director->getScheduler()->isScheduled(key, this);
}

// --- Drawing ---------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    uint8_t displayed = opacity_;
    // The same rule as getDisplayedOpacity, but the parent's value is handed down, so a drawn
    // frame does not climb the tree again for each node.
    if (parent_ && parent_->cascadeOpacity_) displayed = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    AffineTransform world = parentToWorld.concat(getNodeToParentTransform());
    if (reorderDirty_ || holes_) sortAllChildren();
    size_t i = 0;
    const size_t n = children_.size();
    // The list has no holes here; a draw that removed a sibling would make one.
    for (; i < n && (!children_[i] || children_[i]->localZOrder_ < 0); ++i)
        if (children_[i]) children_[i]->visit(renderer, world, displayed);
    draw(renderer, world, displayed);
    // Goes on from the first child with z-order 0 or more. The size is read anew on each step, so
    // a child appended during the drawing is still visited.
    for (; i < children_.size(); ++i)
        if (children_[i]) children_[i]->visit(renderer, world, displayed);
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

void Node::noteOrderPending() {
    // The flag keeps a node to a single entry, which the destructor relies on when it erases just
    // one.
    if (orderPending_) return;
    orderPending_ = true;
    nodesWithOrderPending().push_back(this);
}

void Node::sortVisibleChildren(Node* root) {
    std::vector<Node*>& pending = nodesWithOrderPending();
    size_t kept = 0;
    for (Node* node : pending) {
        // The list may have been settled already by a visit, which does not touch the pending
        // entry; such a node is simply dropped here.
        if (!node->reorderDirty_ && !node->holes_) {
            node->orderPending_ = false;
            continue;
        }
        // A visit reaches the node when it and every node above it up to
        // the root are visible; one that is not keeps its list as it stands
        // until it is reached.
        bool reached = false;
        for (const Node* n = node; n && n->visible_; n = n->parent_) {
            if (n == root) {
                reached = true;
                break;
            }
        }
        if (reached) {
            node->sortAllChildren();
            node->orderPending_ = false;
        } else {
            // Entries that stay are packed towards the front in place. kept never passes the entry
            // being read, so nothing unread is overwritten, and the resize cuts off the rest.
            pending[kept++] = node;
        }
    }
    pending.resize(kept);
}

}  // namespace eng
