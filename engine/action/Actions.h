#pragma once
// The action system. Durations are seconds of the frame delta. Each timed
// action keeps `elapsed`; every frame elapsed += dt and it is updated with
// t = min(1, elapsed / duration) (a zero duration completes at once).
// Moves, scales, fades and tints interpolate linearly from the value the
// node has when the action starts (moves stack: two moves running at once on
// a node add up).
//
// First step: an action run during frame N (by the game's per-frame step, an
// input handler, or a call-back of another action) is first stepped by the
// action update of frame N+1, with that frame's full delta; an action run
// before the first frame gets the first frame's delta of 0.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Node;
class ProgramState;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    virtual void startWithTarget(Node* target);
    // Called when the action ends or is stopped; restores what it must.
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    // Sets the state at normalised time t in [0, 1].
    virtual void update(float t) = 0;
    virtual float getDuration() const { return 0.f; }
    // A fresh copy, not started.
    virtual Action* clone() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;

private:
    friend class ActionManager;
    // The manager update that added the action; it is first stepped by the next one.
    uint64_t addedInUpdate_ = 0;
};

// Actions with a duration.
class ActionInterval : public Action {
public:
    bool isDone() const override { return done_; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    float getDuration() const override { return duration_; }
    float getElapsed() const { return static_cast<float>(elapsed_); }
    // Seconds of `dt` that were not needed to finish (sequences hand them on).
    float getOvershoot() const { return overshoot_; }

protected:
    void initWithDuration(float d) { duration_ = d > 0.f ? d : 0.f; }
    float duration_ = 0.f;
    // Double, so that frame deltas add up to a duration on the frame they should.
    double elapsed_ = 0.0;
    float overshoot_ = 0.f;
    bool done_ = false;
    bool firstTick_ = true;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    // previous_: where the action last put the node; moves made meanwhile
    // by others (another move, the game) are carried along, so moves stack.
    Vec2 start_, end_, previous_, delta_;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    Vec2 start_, delta_, previous_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    float startX_ = 1.f, startY_ = 1.f, endX_ = 1.f, endY_ = 1.f;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    float start_ = 0.f, end_ = 0.f, diff_ = 0.f;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    uint8_t start_ = 255, end_ = 255;
};

// Fade to 255 / to 0.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    Action* clone() const override;
};
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    Action* clone() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) {
        return create(duration, Color3B{r, g, b});
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    Color3B start_, end_;
};

// A float uniform of a program state, from its value at the start to
// `value`: a picture-wide effect animated like a fade, whatever node the
// action runs on. The state is kept alive while the action lasts.
class UniformTo : public ActionInterval {
public:
    static UniformTo* create(float duration, ProgramState* state, const std::string& name, float value);
    ~UniformTo() override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    ProgramState* state_ = nullptr;
    std::string name_;
    float start_ = 0.f, end_ = 0.f;
};

// n blinks over d seconds: visible while fmod(t, 1/n) > 1/(2n); the node's
// visibility returns to its starting value when the action ends or stops.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Action* clone() const override;

protected:
    int blinks_ = 1;
    bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float) override {}
    Action* clone() const override;
};

// Steps in order; a step that finishes mid-frame hands the remainder of the
// frame to the next; instant steps (call-backs) run when reached.
class Sequence : public ActionInterval {
public:
    static Sequence* create(std::initializer_list<Action*> actions);
    static Sequence* create(const std::vector<Action*>& actions);
    template <class... A>
    static Sequence* create(Action* first, A*... rest) {
        return create({first, static_cast<Action*>(rest)...});
    }
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Action* clone() const override;

protected:
    std::vector<Action*> actions_;
    size_t current_ = 0;
    // Start time of the current step, for eased (time-driven) sequences.
    double currentStart_ = 0.0;
};

// Runs its children in parallel for the longest child's duration.
class Spawn : public ActionInterval {
public:
    static Spawn* create(std::initializer_list<Action*> actions);
    static Spawn* create(const std::vector<Action*>& actions);
    template <class... A>
    static Spawn* create(Action* first, A*... rest) {
        return create({first, static_cast<Action*>(rest)...});
    }
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Action* clone() const override;

protected:
    std::vector<Action*> actions_;
};

class Repeat : public ActionInterval {
public:
    static Repeat* create(Action* action, unsigned times);
    ~Repeat() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    Action* clone() const override;

protected:
    Action* inner_ = nullptr;
    unsigned times_ = 1, count_ = 0;
};

// Restarts its child for ever, carrying the extra time over.
class RepeatForever : public Action {
public:
    static RepeatForever* create(Action* action);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float) override {}
    void stop() override;
    bool isDone() const override { return false; }
    Action* clone() const override;

protected:
    Action* inner_ = nullptr;
};

class CallFunc : public ActionInterval {
public:
    static CallFunc* create(std::function<void()> fn);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    std::function<void()> fn_;
    bool called_ = false;
};

// Node becomes hidden / visible, or leaves its parent (with clean-up).
class Hide : public ActionInterval {
public:
    static Hide* create();
    void update(float) override;
    Action* clone() const override;
};
class Show : public ActionInterval {
public:
    static Show* create();
    void update(float) override;
    Action* clone() const override;
};
class RemoveSelf : public ActionInterval {
public:
    static RemoveSelf* create();
    void update(float) override;
    Action* clone() const override;
};

struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};
// position = B(start, c1, c2, end; t), points absolute.
class BezierTo : public ActionInterval {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    Action* clone() const override;

protected:
    BezierConfig config_;
    // The curve relative to the start point.
    Vec2 start_, previous_, c1_, c2_, end_;
};

// Wraps a timed action and reshapes its time.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    virtual float ease(float t) const = 0;
    ActionInterval* getInnerAction() const { return inner_; }

protected:
    void initWithAction(ActionInterval* action);
    ActionInterval* inner_ = nullptr;
};

// f(0)=0, f(1)=1, else 2^(-10t) * sin((t - p/4) * 2π / p) + 1.
class EaseElasticOut : public ActionEase {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    float ease(float t) const override;
    Action* clone() const override;
    static float value(float t, float period);

protected:
    float period_ = 0.3f;
};

// CSS-style cubic-bezier(x1, y1, x2, y2) timing curve.
class EaseCubicBezier : public ActionEase {
public:
    static EaseCubicBezier* create(ActionInterval* action, float x1, float y1, float x2, float y2);
    float ease(float t) const override;
    Action* clone() const override;
    static float value(float t, float x1, float y1, float x2, float y2);

protected:
    float x1_ = 0.f, y1_ = 0.f, x2_ = 1.f, y2_ = 1.f;
};

}  // namespace eng
