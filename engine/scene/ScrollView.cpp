/*
 * Scrolls content by moving one inner layer under a fixed view. Drags, jumps and timed scrolls all
 * end in a change to that layer's position, and added children are forwarded to it so they move
 * along. A touch listener feeds drags in, while update advances a timed scroll from the start,
 * target and elapsed time stored when it began. Size changes go through one layout step that holds
 * the content's top edge in place. init must have run before the other methods, since it creates
 * the layer.
 */
#include "engine/scene/ScrollView.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"

namespace eng {

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

bool ScrollView::init() {
    if (!Node::init()) return false;
    inner_ = Layer::create();
    if (!inner_) return false;
    inner_->setAnchorPoint({0.f, 0.f});
    inner_->setContentSize(Size());
    inner_->setPosition(Vec2());
    // The qualified call is needed because this class's own addChild forwards to inner_, which
    // would add the layer to itself.
    Node::addChild(inner_, 0);
    // Registered now, running once the view joins a running scene.
    scheduleUpdate();
    // setTouchEnabled returns early when the flag is unchanged, so the default true is cleared
    // first; otherwise no listener would be registered.
    if (touchEnabled_) {
        touchEnabled_ = false;
        setTouchEnabled(true);
    }
    return true;
}

void ScrollView::setTouchEnabled(bool on) {
    if (on == touchEnabled_) return;
    touchEnabled_ = on;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!on) {
        if (touchListener_) {
            dispatcher->removeEventListener(touchListener_);
            touchListener_ = nullptr;
        }
        return;
    }
    auto* listener = EventListenerTouchOneByOne::create();
    // Claims drags that start inside the view without hiding them from the
    // scene's own buttons.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!touchEnabled_ || !isVisibleInTree()) return false;
        Vec2 p = convertToNodeSpace(touch->getLocation());
        if (!Rect(Vec2(), contentSize_).containsPoint(p)) return false;
        // A touch takes over from a timed scroll; left running, update would overwrite the dragged
        // y position.
        stopAutoScroll();
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch, Event*) {
        // Both points are converted to the view's space, the space inner_'s position is in, so the
        // content follows the finger even when the view is scaled.
        Vec2 now = convertToNodeSpace(touch->getLocation());
        Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
        dragBy(now - before);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    touchListener_ = listener;
}

void ScrollView::dragBy(const Vec2& delta) {
    Vec2 p = inner_->getPosition();
    if (direction_ != Direction::Horizontal) {
        // With a view 100 high and content 300 high, y stays within -200 (top) to 0 (bottom).
        // Taking min and max keeps lo <= hi, which std::clamp requires.
        float lo = std::min(getTopBoundaryPositionY(), getBottomBoundaryPositionY());
        float hi = std::max(getTopBoundaryPositionY(), getBottomBoundaryPositionY());
        p.y = std::clamp(p.y + delta.y, lo, hi);
    }
    if (direction_ != Direction::Vertical) {
        float lo = std::min(0.f, contentSize_.width - inner_->getContentSize().width);
        p.x = std::clamp(p.x + delta.x, lo, 0.f);
    }
    inner_->setPosition(p);
}

void ScrollView::setContentSize(const Size& size) {
    // Keeps the content's top where it was relative to the view's top.
    float fromTop =
        contentSize_.height - (inner_ ? inner_->getPositionY() + inner_->getContentSize().height : 0.f);
    Node::setContentSize(size);
    if (inner_) layoutInner(inner_->getContentSize(), fromTop);
}

void ScrollView::setInnerContainerSize(const Size& size) {
    float fromTop = contentSize_.height - (inner_->getPositionY() + inner_->getContentSize().height);
    layoutInner(size, fromTop);
}

void ScrollView::layoutInner(const Size& wanted, float fromTop) {
    // The inner container is never smaller than the view.
    Size s(std::max(wanted.width, contentSize_.width), std::max(wanted.height, contentSize_.height));
    inner_->setContentSize(s);
    // fromTop is the gap between the view's top and the content's top. With a 100-high view,
    // 300-high content at y = -200 has a gap of 0; growing the view to 150 gives y = 150 - 300 - 0
    // = -150, still at the top.
    inner_->setPosition(Vec2(inner_->getPositionX(), contentSize_.height - s.height - fromTop));
}

const Size& ScrollView::getInnerContainerSize() const {
    return inner_->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& p) {
    inner_->setPosition(p);
}

Vec2 ScrollView::getInnerContainerPosition() const {
    return inner_->getPosition();
}

float ScrollView::getTopBoundaryPositionY() const {
    return contentSize_.height - inner_->getContentSize().height;
}

float ScrollView::getBottomBoundaryPositionY() const {
    return 0.f;
}

void ScrollView::addChild(Node* child) {
    inner_->addChild(child);
}
void ScrollView::addChild(Node* child, int localZOrder) {
    inner_->addChild(child, localZOrder);
}
void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    inner_->addChild(child, localZOrder, tag);
}
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    inner_->addChild(child, localZOrder, name);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll(getBottomBoundaryPositionY(), seconds, attenuated);
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll(getTopBoundaryPositionY(), seconds, attenuated);
}

void ScrollView::jumpToTop() {
    stopAutoScroll();
    inner_->setPositionY(getTopBoundaryPositionY());
}

void ScrollView::jumpToBottom() {
    stopAutoScroll();
    inner_->setPositionY(getBottomBoundaryPositionY());
}

void ScrollView::stopAutoScroll() {
    autoScrolling_ = false;
}

void ScrollView::startAutoScroll(float targetY, float seconds, bool attenuated) {
    // A zero or negative duration jumps at once, which also keeps update from dividing by zero.
    if (seconds <= 0.f) {
        autoScrolling_ = false;
        inner_->setPositionY(targetY);
        return;
    }
    autoScrolling_ = true;
    autoStartY_ = inner_->getPositionY();
    autoTargetY_ = targetY;
    autoDuration_ = seconds;
    autoElapsed_ = 0.f;
    autoAttenuated_ = attenuated;
}

void ScrollView::update(float dt) {
    if (!autoScrolling_) return;
    autoElapsed_ += dt;
    // Capped at 1 so a long frame ends exactly on the target instead of passing it.
    float t = std::min(1.f, autoElapsed_ / autoDuration_);
    float k = t;
    if (autoAttenuated_) {
        // Decelerating: fast at first, settling into the end.
        float r = 1.f - t;
        // Cubic ease-out: at t = 0.5, k = 1 - 0.125 = 0.875, so a scroll from -200 to 0 is already
        // at -25.
        k = 1.f - r * r * r;
    }
    inner_->setPositionY(autoStartY_ + (autoTargetY_ - autoStartY_) * k);
    if (t >= 1.f) autoScrolling_ = false;
}

void ScrollView::onEnter() {
    Node::onEnter();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    if (!clipping_) {
        Node::visit(renderer, parentToWorld, parentOpacity);
        return;
    }
    // toWorld serves only the clip rectangle; Node::visit still receives the parent's transform.
    // The pop must follow the visit so that the clip covers the children but not later siblings.
    AffineTransform toWorld = parentToWorld.concat(getNodeToParentTransform());
    renderer.pushClip(toWorld.applyToRect(Rect(Vec2(), contentSize_)));
    Node::visit(renderer, parentToWorld, parentOpacity);
    renderer.popClip();
}

}  // namespace eng
