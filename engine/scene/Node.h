#pragma once
// The scene-graph node. Positions are in the parent's coordinates (design
// points, y up); rotation is in degrees, clockwise positive; skew x in degrees.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Action;
class Renderer;
class Scene;
class ProgramState;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();
    ~Node() override;

    // --- Transform -------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s) {
        scaleX_ = scaleY_ = s;
        dirty_ = true;
    }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
        dirty_ = true;
    }
    void setScaleX(float s) {
        scaleX_ = s;
        dirty_ = true;
    }
    void setScaleY(float s) {
        scaleY_ = s;
        dirty_ = true;
    }
    // Uniform scale; when x and y differ this returns the x scale.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setSkewX(float degrees) {
        skewX_ = degrees;
        dirty_ = true;
    }
    float getSkewX() const { return skewX_; }
    void setSkewY(float degrees) {
        skewY_ = degrees;
        dirty_ = true;
    }
    float getSkewY() const { return skewY_; }
    void setRotation(float degrees) {
        rotation_ = degrees;
        dirty_ = true;
    }
    float getRotation() const { return rotation_; }

    // Local transform: node space -> parent space.
    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Axis-aligned box of the content rect under this node's own transform,
    // in the parent's coordinates.
    Rect getBoundingBox() const;

    // --- Appearance ------------------------------------------------------
    virtual void setColor(const Color3B& c);
    const Color3B& getColor() const { return color_; }
    virtual void setOpacity(uint8_t o);
    uint8_t getOpacity() const { return opacity_; }
    // Colour and opacity only reach children when a node asks for it.
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    // Effective values after cascading from ancestors that cascade.
    uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // True when this node and every ancestor are visible.
    bool isVisibleInTree() const;

    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return programState_; }

    // --- Tree ------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Cleanup stops the child's actions and scheduled callbacks (recursively).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const {
        compactChildren();
        return children_;
    }
    size_t getChildrenCount() const { return children_.size() - holes_; }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // Children sorted by z-order; ties keep the order of addition.
    void sortAllChildren();
    // What a visit of `root` does to the tree without drawing it: every
    // visible node's children put in order, so that a frame left undrawn
    // leaves the lists as a drawn one would (getChildByTag and the like read
    // them as they stand). Only the nodes whose lists changed are looked at,
    // not the whole tree.
    static void sortVisibleChildren(Node* root);
    // Order in which the node was added (used to break z-order ties).
    unsigned getOrderOfArrival() const { return orderOfArrival_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    // The scene at the root of this node's tree, or nullptr.
    Scene* getScene() const;

    // --- Life cycle --------------------------------------------------------
    // onEnter: the node joined the running scene (its actions and callbacks
    // start); onExit: it left it (they pause). cleanup(): stop everything.
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- Actions -----------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Pauses / resumes this node's actions and scheduled callbacks only. A
    // pause lasts until resume(), whatever enters or leaves the running
    // scene meanwhile.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- Scheduling ----------------------------------------------------------
    // Calls update(dt) once per frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Calls callback every `interval` seconds (0 = every frame) under `key`.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, const std::string& key) {
        schedule(std::move(callback), 0.f, key);
    }
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // --- Drawing -------------------------------------------------------------
    // Visits the subtree in z-order (negative z before this node's draw).
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity);
    // Draws this node alone; the base node draws nothing.
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity);

    // Short type name for dumps and debugging ("Node", "Sprite", "Label", ...).
    virtual const char* getTypeName() const { return "Node"; }

protected:
    Node();
    void setParent(Node* p) { parent_ = p; }
    void markTransformDirty() { dirty_ = true; }

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    float skewX_ = 0.f, skewY_ = 0.f;
    float rotation_ = 0.f;
    Color3B color_ = Color3B::white();
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;
    bool visible_ = true;
    bool running_ = false;
    int localZOrder_ = 0;
    int tag_ = -1;
    unsigned orderOfArrival_ = 0;
    bool reorderDirty_ = false;
    // In the list of nodes whose children may be out of order (or have holes).
    bool orderPending_ = false;
    void noteOrderPending();
    std::string name_;
    Node* parent_ = nullptr;
    // A removed child leaves a hole (nullptr) until the list is next read
    // whole: a layer of thousands losing hundreds of nodes in one frame
    // would otherwise move its whole list for each. The last entry is never
    // a hole.
    mutable std::vector<Node*> children_;
    mutable size_t holes_ = 0;
    void compactChildren() const;
    ProgramState* programState_ = nullptr;

    mutable AffineTransform transform_;
    mutable bool dirty_ = true;

private:
    friend class EventDispatcher;
    // Enters/leaves the children present now; children added meanwhile are
    // entered by addChild itself.
    void enterChildren();
    void exitChildren();
    // The action manager's and the scheduler's side of a pause.
    void pauseTargets();
    void resumeTargets();
    // pause() was called and resume() not yet.
    bool paused_ = false;
    // Set once a listener was registered for the node, so the destruction of
    // the many nodes that never had one stays cheap.
    bool hasListeners_ = false;
    // Front-to-back order of the last input dispatch that saw this node.
    unsigned dispatchStamp_ = 0;
    unsigned dispatchOrder_ = 0;
};

}  // namespace eng
