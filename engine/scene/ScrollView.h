#pragma once
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"

namespace eng {

class EventListener;

// A scroll container: a clipped view (the node's content size) holding an
// inner container that moves. The inner container's position is its
// bottom-left corner in the view's space.
class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };
    static ScrollView* create();
    bool init() override;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    void setScrollBarEnabled(bool on) { scrollBarEnabled_ = on; }
    bool isScrollBarEnabled() const { return scrollBarEnabled_; }
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setBounceEnabled(bool on) { bounceEnabled_ = on; }
    void setClippingEnabled(bool on) { clipping_ = on; }
    bool isClippingEnabled() const { return clipping_; }

    // The view's size is the node's content size.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    Node* getInnerContainer() const { return inner_; }
    void setInnerContainerPosition(const Vec2& p);
    Vec2 getInnerContainerPosition() const;

    // Inner-container y positions of the two ends. At the top the inner
    // container's top edge is at the view's top; at the bottom its bottom
    // edge is at the view's bottom.
    float getTopBoundaryPositionY() const;     // = viewHeight - innerHeight
    float getBottomBoundaryPositionY() const;  // = 0

    // Children added to a scroll view go into its inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    // Scrolls so that the bottom of the content shows, over `seconds`,
    // linearly unless `attenuated`.
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToTop(float seconds, bool attenuated);
    void jumpToTop();
    void jumpToBottom();
    void stopAutoScroll();
    bool isAutoScrolling() const { return autoScrolling_; }

    // The view's size; the inner container grows to at least this size and
    // keeps its top edge where it was.
    void setContentSize(const Size& size) override;

    void update(float dt) override;
    void onEnter() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;
    const char* getTypeName() const override { return "ScrollView"; }

protected:
    ScrollView() = default;
    friend ScrollView* createAutoreleased<ScrollView>();
    void startAutoScroll(float targetY, float seconds, bool attenuated);
    void layoutInner(const Size& wanted, float fromTop);
    void dragBy(const Vec2& delta);

    Direction direction_ = Direction::Vertical;
    Layer* inner_ = nullptr;
    bool scrollBarEnabled_ = true;
    bool touchEnabled_ = true;
    bool bounceEnabled_ = false;
    bool clipping_ = true;
    bool autoScrolling_ = false;
    float autoStartY_ = 0.f, autoTargetY_ = 0.f, autoDuration_ = 0.f, autoElapsed_ = 0.f;
    bool autoAttenuated_ = false;
    EventListener* touchListener_ = nullptr;
};

}  // namespace eng
