/*
 * Changes node properties over time: an interval action turns elapsed time into progress from 0 to
 * 1 and applies it to its target. It is driven either by step(dt), which advances its own clock,
 * or by a parent such as an ease that calls update(t) directly. Containers start, drive and stop
 * their inner actions themselves. A null target_ means stopped, and since a child can run game
 * code that stops its parents, containers test it again after driving a child. ActionManager
 * retains running actions and their nodes, and puts off list clean-up until its walk is over.
 */
#include "engine/action/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/PortableMath.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {

// Frame deltas are floats; a step that lands within a microsecond of the
// duration completes on that frame instead of one frame late.
constexpr double kTimeEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979323846f;

// The caller gets an object it does not own: whoever keeps it (a container, an ease, the manager)
// has to retain it. The create() functions fill in the fields afterwards.
template <class T, class... Args>
T* make(Args&&... args) {
    T* a = new T();
    a->autorelease();
    (void)sizeof...(args);
    return a;
}

// The time left over when an action finished, for its parent to pass on. An action that is not an
// interval has no such record and gives 0.
float overshootOf(const Action* a) {
    auto* interval = dynamic_cast<const ActionInterval*>(a);
    return interval ? interval->getOvershoot() : 0.f;
}

// Truncates rather than rounds: 0 to 255 at t 0.5 gives 127. The clamp is needed because an ease
// can send t above 1 or below 0, and converting a float outside the byte range is undefined.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = from + (static_cast<int>(to) - static_cast<int>(from)) * t;
    return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f));
}

// Null entries are skipped, so a list may hold optional actions. Each kept action gains one
// reference, which releaseList() gives back.
std::vector<Action*> retainedList(const std::vector<Action*>& actions) {
    std::vector<Action*> out;
    out.reserve(actions.size());
    for (Action* a : actions) {
        if (!a) continue;
        a->retain();
        out.push_back(a);
    }
    return out;
}

// The copies are not retained here; the container's create() does that when it takes the list.
std::vector<Action*> clonedList(const std::vector<Action*>& actions) {
    std::vector<Action*> out;
    out.reserve(actions.size());
    for (Action* a : actions) out.push_back(a->clone());
    return out;
}

void releaseList(std::vector<Action*>& actions) {
    for (Action* a : actions) a->release();
    actions.clear();
}

}  // namespace

// --- Action ------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    // A plain pointer: the reference that keeps the node alive belongs to the manager's entry.
    target_ = target;
}

void Action::stop() {
    target_ = nullptr;
}

// --- ActionInterval --------------------------------------------------------------

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // A full reset, so that Repeat and RepeatForever can start the same action object again for
    // each round.
    elapsed_ = 0.0;
    overshoot_ = 0.f;
    done_ = false;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    // A duration of 0 or less completes on the first step, which also keeps the division below
    // away from zero.
    if (duration_ <= 0.f || elapsed_ + kTimeEpsilon >= duration_) {
        // Time past the end: a duration of 0.5 that is reached at 0.52 leaves 0.02 for whatever
        // comes next.
        overshoot_ = static_cast<float>(std::max(0.0, elapsed_ - duration_));
        // The last update gets exactly 1, so the end value is reached whatever the frame times
        // were.
        update(1.f);
        done_ = true;
    } else {
        update(static_cast<float>(elapsed_ / duration_));
    }
}

// --- Moves, scales, rotation -----------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = make<MoveTo>();
    a->initWithDuration(duration);
    a->end_ = position;
    return a;
}
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start and not in create(), since earlier steps of a sequence may have moved the
    // node by then.
    start_ = previous_ = target->getPosition();
    delta_ = end_ - start_;
}
void MoveTo::update(float t) {
    if (!target_) return;
    // Moves made meanwhile by others (another move, the game) are carried
    // along, so simultaneous moves add up.
    start_ += target_->getPosition() - previous_;
    // Moving from 0 to 100, the node is at 50 at t 0.5; if something else then shifts it by 10,
    // start_ becomes 10 and the move ends at 110.
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}
Action* MoveTo::clone() const {
    return create(duration_, end_);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = make<MoveBy>();
    a->initWithDuration(duration);
    a->delta_ = delta;
    return a;
}
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}
void MoveBy::update(float t) {
    if (!target_) return;
    // Stacks like MoveTo.
    start_ += target_->getPosition() - previous_;
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}
Action* MoveBy::clone() const {
    return create(duration_, delta_);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}
ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = make<ScaleTo>();
    a->initWithDuration(duration);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return a;
}
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}
Action* ScaleTo::clone() const {
    return create(duration_, endX_, endY_);
}

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = make<RotateTo>();
    a->initWithDuration(duration);
    a->end_ = degrees;
    return a;
}
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The short way round.
    start_ = std::fmod(target->getRotation(), 360.f);
    // Going from 350 to 10 gives -340, which is corrected to 20, so the node ends at 370, the same
    // angle as 10.
    diff_ = end_ - start_;
    if (diff_ > 180.f) diff_ -= 360.f;
    if (diff_ < -180.f) diff_ += 360.f;
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}
Action* RotateTo::clone() const {
    return create(duration_, end_);
}

// --- Opacity and colour --------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = make<FadeTo>();
    a->initWithDuration(duration);
    a->end_ = opacity;
    return a;
}
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}
Action* FadeTo::clone() const {
    return create(duration_, end_);
}

FadeIn* FadeIn::create(float duration) {
    auto* a = make<FadeIn>();
    a->initWithDuration(duration);
    a->end_ = 255;
    return a;
}
Action* FadeIn::clone() const {
    return create(duration_);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = make<FadeOut>();
    a->initWithDuration(duration);
    a->end_ = 0;
    return a;
}
Action* FadeOut::clone() const {
    return create(duration_);
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = make<TintTo>();
    a->initWithDuration(duration);
    a->end_ = color;
    return a;
}
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getColor();
}
void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(
        {lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t), lerpByte(start_.b, end_.b, t)});
}
Action* TintTo::clone() const {
    return create(duration_, end_);
}

UniformTo* UniformTo::create(float duration, ProgramState* state, const std::string& name, float value) {
    auto* a = make<UniformTo>();
    a->initWithDuration(duration);
    a->state_ = state;
    // Held until the destructor, so the state stays valid for as long as the action can write to
    // it. With a null state the action only takes up time.
    if (state) state->retain();
    a->name_ = name;
    a->end_ = value;
    return a;
}
UniformTo::~UniformTo() {
    if (state_) state_->release();
}
void UniformTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = state_ ? state_->getUniformFloat(name_) : 0.f;
}
void UniformTo::update(float t) {
    if (state_) state_->setUniformFloat(name_, start_ + (end_ - start_) * t);
}
Action* UniformTo::clone() const {
    // The copy drives the same ProgramState and reads its start value anew when it starts.
    return create(duration_, state_, name_, end_);
}

// --- Blink and delay -----------------------------------------------------------

Blink* Blink::create(float duration, int blinks) {
    auto* a = make<Blink>();
    a->initWithDuration(duration);
    // At least one blink, because update() divides by the count.
    a->blinks_ = blinks > 0 ? blinks : 1;
    return a;
}
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}
void Blink::update(float t) {
    if (!target_) return;
    float slice = 1.f / static_cast<float>(blinks_);
    // Each slice is hidden in its first half and visible in its second: with 2 blinks the node is
    // hidden up to t 0.25, visible up to 0.5, and then the same again.
    target_->setVisible(std::fmod(t, slice) > slice / 2.f);
}
void Blink::stop() {
    // Blinking can end on a hidden tick, so the visibility found at the start is put back. This
    // has to come before the base stop(), which clears target_.
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}
Action* Blink::clone() const {
    return create(duration_, blinks_);
}

DelayTime* DelayTime::create(float duration) {
    auto* a = make<DelayTime>();
    a->initWithDuration(duration);
    return a;
}
Action* DelayTime::clone() const {
    return create(duration_);
}

// --- Sequence ------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    auto* a = make<Sequence>();
    a->actions_ = retainedList(actions);
    float total = 0.f;
    // The total is used by update() to turn progress into seconds; step() goes by each child's own
    // end instead.
    for (Action* step : a->actions_) total += step->getDuration();
    a->initWithDuration(total);
    return a;
}
Sequence::~Sequence() {
    releaseList(actions_);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStart_ = 0.0;
    // Only the first step starts now. The others start when their turn comes, so they read the
    // node as the step before left it.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    // One frame can finish several steps: with steps of 0.1 and 0.2 seconds and a dt of 0.15, the
    // first ends 0.05 over and the second runs those 0.05 in the same frame. A step of no length,
    // such as a call-back, passes the whole remainder on.
    float remaining = dt;
    while (current_ < actions_.size()) {
        Action* a = actions_[current_];
        a->step(remaining);
        // A step's call-back may have stopped this sequence.
        if (!target_) return;
        if (!a->isDone()) return;
        a->stop();
        remaining = overshootOf(a);
        currentStart_ += a->getDuration();
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    // Reached when the last step is done, and at once for an empty sequence, which then hands back
    // the whole dt.
    done_ = true;
    overshoot_ = remaining;
}

void Sequence::update(float t) {
    // Time-driven (inside an ease): finish every step before the eased time,
    // then place the one that holds it. Steps never run backwards.
    if (!target_) return;
    // Progress becomes seconds: steps of 1 and 3 seconds at t 0.5 give 2, so the first is finished
    // and the second is placed at (2 - 1) / 3, about 0.33.
    double now = static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        Action* a = actions_[current_];
        double d = a->getDuration();
        bool last = current_ + 1 == actions_.size();
        // Earlier steps finish as soon as their time has passed; the last one also waits for t to
        // reach 1.
        if (now + kTimeEpsilon >= currentStart_ + d && (!last || t >= 1.f)) {
            a->update(1.f);
            if (!target_) return;
            a->stop();
            currentStart_ += d;
            if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
            continue;
        }
        double local = d > 0.0 ? (now - currentStart_) / d : 1.0;
        // An ease may swing back to before this step's start; the step then stays at 0.
        a->update(static_cast<float>(std::max(0.0, local)));
        return;
    }
}

void Sequence::stop() {
    // Earlier steps were stopped as they finished and later ones have not started, so only the
    // current one is stopped.
    if (target_ && current_ < actions_.size()) actions_[current_]->stop();
    ActionInterval::stop();
}

Action* Sequence::clone() const {
    auto copies = clonedList(actions_);
    return create(copies);
}

// --- Spawn -----------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
Spawn* Spawn::create(const std::vector<Action*>& actions) {
    auto* a = make<Spawn>();
    a->actions_ = retainedList(actions);
    float longest = 0.f;
    for (Action* child : a->actions_) longest = std::max(longest, child->getDuration());
    a->initWithDuration(longest);
    return a;
}
Spawn::~Spawn() {
    releaseList(actions_);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (Action* child : actions_) child->startWithTarget(target);
}

void Spawn::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    bool allDone = true;
    for (Action* child : actions_) {
        // A finished child was stopped in the step that finished it, and is skipped from then on.
        if (child->isDone()) continue;
        child->step(dt);
        if (!target_) return;
        if (child->isDone()) {
            child->stop();
        } else {
            allDone = false;
        }
    }
    // The children decide when the spawn ends; its own clock only yields the overshoot. With no
    // children it is done on the first step.
    if (allDone) {
        done_ = true;
        overshoot_ = static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
}

void Spawn::update(float t) {
    if (!target_) return;
    for (Action* child : actions_) {
        float d = child->getDuration();
        // Turns the shared time into each child's own progress: children of 1 and 2 seconds at t
        // 0.25 are at 0.5 and 0.25. A shorter child stays at 1 and receives update(1) again on
        // later calls.
        float local = d > 0.f ? std::min(1.f, t * duration_ / d) : 1.f;
        child->update(local);
        if (!target_) return;
    }
}

void Spawn::stop() {
    if (target_) {
        for (Action* child : actions_) {
            // Children that finished in step() have been stopped already and have no target any
            // more.
            if (child->getTarget()) child->stop();
        }
    }
    ActionInterval::stop();
}

Action* Spawn::clone() const {
    auto copies = clonedList(actions_);
    return create(copies);
}

// --- Repeat ------------------------------------------------------------------------

Repeat* Repeat::create(Action* action, unsigned times) {
    if (!action) return nullptr;
    auto* a = make<Repeat>();
    action->retain();
    a->inner_ = action;
    a->times_ = times;
    a->initWithDuration(action->getDuration() * static_cast<float>(times));
    return a;
}
Repeat::~Repeat() {
    if (inner_) inner_->release();
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    // No rounds take no time: the inner action was not started, and the whole dt goes on to
    // whatever follows.
    if (times_ == 0) {
        done_ = true;
        overshoot_ = dt;
        return;
    }
    float remaining = dt;
    for (;;) {
        inner_->step(remaining);
        if (!target_) return;
        if (!inner_->isDone()) return;
        inner_->stop();
        // The overshoot goes into the next round: rounds of 0.1 seconds with a dt of 0.25 finish
        // two and put 0.05 into the third. It is read before startWithTarget(), which resets it.
        remaining = overshootOf(inner_);
        if (++count_ >= times_) {
            done_ = true;
            overshoot_ = remaining;
            return;
        }
        inner_->startWithTarget(target_);
    }
}

void Repeat::update(float t) {
    if (!target_ || times_ == 0) return;
    double pos = static_cast<double>(t) * times_;
    // With 3 rounds at t 0.5, pos is 1.5: round 0 is completed below and round 1 is placed at 0.5.
    // At t 1 the index stays on the last round, which gets exactly 1, instead of moving to a
    // fourth.
    unsigned round = t >= 1.f ? times_ - 1 : std::min(times_ - 1, static_cast<unsigned>(std::max(0.0, pos)));
    while (count_ < round) {
        // Rounds that a long frame jumps over still run to their end, so call-backs inside them
        // fire once per round.
        inner_->update(1.f);
        if (!target_) return;
        inner_->stop();
        ++count_;
        inner_->startWithTarget(target_);
    }
    inner_->update(t >= 1.f ? 1.f : static_cast<float>(pos - round));
}

void Repeat::stop() {
    if (target_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}

Action* Repeat::clone() const {
    return create(inner_->clone(), times_);
}

// --- RepeatForever -----------------------------------------------------------------

RepeatForever* RepeatForever::create(Action* action) {
    if (!action) return nullptr;
    auto* a = make<RepeatForever>();
    action->retain();
    a->inner_ = action;
    return a;
}
RepeatForever::~RepeatForever() {
    if (inner_) inner_->release();
}

void RepeatForever::startWithTarget(Node* target) {
    // There is no clock to reset: the base here is Action and not ActionInterval, and step() sets
    // no end.
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    // A child shorter than a frame runs once per frame, never in a loop
    // that cannot end.
    const bool instant = inner_->getDuration() <= kTimeEpsilon;
    float remaining = dt;
    // Catches up on a long frame, with at most 10000 rounds per step; time left after that is
    // dropped.
    for (int rounds = 0; rounds < 10000; ++rounds) {
        inner_->step(remaining);
        if (!target_) return;
        if (!inner_->isDone()) return;
        inner_->stop();
        remaining = overshootOf(inner_);
        // Restarted before the return below, so the next frame finds the child ready to step.
        inner_->startWithTarget(target_);
        if (instant) return;
    }
}

void RepeatForever::stop() {
    if (target_ && inner_->getTarget()) inner_->stop();
    Action::stop();
}

Action* RepeatForever::clone() const {
    return create(inner_->clone());
}

// --- Instant actions --------------------------------------------------------------

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = make<CallFunc>();
    a->initWithDuration(0.f);
    a->fn_ = std::move(fn);
    return a;
}
void CallFunc::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Cleared on each start, so a repeated call-back fires again in every round.
    called_ = false;
}
void CallFunc::update(float) {
    // A parent driven by update() can send progress more than once, for instance a Spawn whose
    // longer child is still running. The function runs once per start.
    if (called_) return;
    // Set before the call, so that a function which leads back into this action does not run
    // twice.
    called_ = true;
    if (fn_) fn_();
}
Action* CallFunc::clone() const {
    return create(fn_);
}

Hide* Hide::create() {
    return make<Hide>();
}
// The progress is ignored: an update at t 0 hides the node just as one at t 1 does.
void Hide::update(float) {
    if (target_) target_->setVisible(false);
}
Action* Hide::clone() const {
    return create();
}

Show* Show::create() {
    return make<Show>();
}
void Show::update(float) {
    if (target_) target_->setVisible(true);
}
Action* Show::clone() const {
    return create();
}

RemoveSelf* RemoveSelf::create() {
    return make<RemoveSelf>();
}
void RemoveSelf::update(float) {
    // The removal may stop this very action and its parents, which is one reason why containers
    // test target_ after driving a child. The manager's reference keeps the node alive until the
    // update is over.
    if (target_) target_->removeFromParentAndCleanup(true);
}
Action* RemoveSelf::clone() const {
    return create();
}

// --- Bezier move -----------------------------------------------------------------

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = make<BezierTo>();
    a->initWithDuration(duration);
    a->config_ = config;
    return a;
}
void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    // The configured points are positions, not offsets. They are stored relative to the start, so
    // that a shift made by others moves the whole curve through start_ alone.
    c1_ = config_.controlPoint1 - start_;
    c2_ = config_.controlPoint2 - start_;
    end_ = config_.endPosition - start_;
}
void BezierTo::update(float t) {
    if (!target_) return;
    start_ += target_->getPosition() - previous_;
    float u = 1.f - t;
    // A cubic Bezier with the start as its origin, so the u cubed term drops out: t 0 gives
    // start_, t 1 gives start_ + end_. At t 0.5 the weights are 0.375, 0.375 and 0.125.
    previous_ = start_ + c1_ * (3.f * t * u * u) + c2_ * (3.f * t * t * u) + end_ * (t * t * t);
    target_->setPosition(previous_);
}
Action* BezierTo::clone() const {
    return create(duration_, config_);
}

// --- Eases -------------------------------------------------------------------------

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}
// The action must not be null; the create() functions test that first. The ease lasts as long as
// the action inside it.
void ActionEase::initWithAction(ActionInterval* action) {
    action->retain();
    inner_ = action;
    initWithDuration(action->getDuration());
}
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}
void ActionEase::stop() {
    if (target_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}
void ActionEase::update(float t) {
    // The inner action is driven only through update(), so its own clock does not advance. The
    // eased value may leave the range 0 to 1, and inner actions have to cope with that.
    if (target_) inner_->update(ease(t));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    if (!action) return nullptr;
    auto* a = make<EaseElasticOut>();
    a->initWithAction(action);
    // A period of 0 would divide by zero in value().
    a->period_ = period != 0.f ? period : 0.3f;
    return a;
}
float EaseElasticOut::value(float t, float period) {
    // The formula does not quite end at 1: with a period of 0.3 it gives about 1.0005 at t 1.
    // Returning t itself puts the inner action exactly on its end value.
    if (t == 0.f || t == 1.f) return t;
    // A sine around 1 that shrinks as 2 to the power of -10t. It overshoots on the way: with a
    // period of 0.3 it gives about 1.35 at t 0.15.
    return portable::exp2(-10.f * t) * portable::sin((t - period / 4.f) * 2.f * kPi / period) + 1.f;
}
float EaseElasticOut::ease(float t) const {
    return value(t, period_);
}
Action* EaseElasticOut::clone() const {
    // The cast relies on clone() returning the same kind of action as inner_, which came in as an
    // ActionInterval.
    return create(static_cast<ActionInterval*>(inner_->clone()), period_);
}

EaseCubicBezier* EaseCubicBezier::create(ActionInterval* action, float x1, float y1, float x2, float y2) {
    if (!action) return nullptr;
    auto* a = make<EaseCubicBezier>();
    a->initWithAction(action);
    a->x1_ = x1;
    a->y1_ = y1;
    a->x2_ = x2;
    a->y2_ = y2;
    return a;
}

// t is the curve's x and not its parameter s, so s is solved for first and y is then read at that
// s. With x1 = 1/3 and x2 = 2/3, x equals s; y1 = y2 = 0 then gives 0.125 at t 0.5.
float EaseCubicBezier::value(float t, float x1, float y1, float x2, float y2) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // One coordinate of the curve through (0,0), p1, p2, (1,1) at parameter s.
    auto curve = [](double s, double p1, double p2) {
        double u = 1.0 - s;
        return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
    };
    // The derivative of curve() with respect to s, which Newton's step divides by.
    auto slope = [](double s, double p1, double p2) {
        double u = 1.0 - s;
        return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
    };
    // x runs from 0 to 1 monotonically (CSS keeps x1, x2 in [0, 1]): Newton
    // first, bisection when the slope is too flat to trust.
    const double target = t;
    // x and s agree at both ends of the curve, which makes t itself a usable first guess.
    double s = target;
    bool solved = false;
    for (int i = 0; i < 8; ++i) {
        double err = curve(s, x1, x2) - target;
        if (std::fabs(err) < 1e-7) {
            solved = true;
            break;
        }
        double d = slope(s, x1, x2);
        // On a nearly flat slope err / d would jump far away. Leaving with solved still false
        // hands over to bisection, as does a step outside 0 to 1 or 8 rounds without a result.
        if (std::fabs(d) < 1e-6) break;
        s -= err / d;
        if (s < 0.0 || s > 1.0) break;
    }
    if (!solved) {
        // Halving the range works because x rises with s: too small an x lifts the lower bound,
        // otherwise the upper bound comes down. It starts again from t, since Newton may have left
        // s outside the range.
        double lo = 0.0, hi = 1.0;
        s = target;
        for (int i = 0; i < 60; ++i) {
            double x = curve(s, x1, x2);
            if (std::fabs(x - target) < 1e-7) break;
            if (x < target) {
                lo = s;
            } else {
                hi = s;
            }
            s = 0.5 * (lo + hi);
        }
    }
    return static_cast<float>(curve(s, y1, y2));
}
float EaseCubicBezier::ease(float t) const {
    return value(t, x1_, y1_, x2_, y2_);
}
Action* EaseCubicBezier::clone() const {
    return create(static_cast<ActionInterval*>(inner_->clone()), x1_, y1_, x2_, y2_);
}

// --- ActionManager ------------------------------------------------------------------

struct ActionManager::Entry {
    // Groups the actions of one node: index_ finds the entry by node, and entries_ gives the order
    // in which nodes are stepped.
    Node* target = nullptr;
    std::vector<Action*> actions;
    bool paused = false;
    // Out of index_ already, but still listed in entries_ until compact() deletes it. An action
    // added to the node meanwhile gets a new entry.
    bool removed = false;
    bool holes = false;       // null slots left by removals during an update
    bool holdsTarget = true;  // the entry's reference on the target
};

ActionManager::~ActionManager() {
    purge();
}

// Finds live entries only, because dropEntry() takes an entry out of index_ at once.
ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->getTarget() && action->getTarget() != target) {
        // One action object drives one node; clone() it for another.
        logTagged(LogLevel::Error, "action",
                  "an action already running on a node cannot run on a second one");
        return;
    }
    Entry* e = find(target);
    if (!e) {
        e = new Entry();
        e->target = target;
        e->paused = paused;
        // Keeps the node alive while it has actions: a call-back may remove
        // it from its parent in the middle of its own step.
        target->retain();
        entries_.push_back(e);
        index_.emplace(target, e);
    } else if (paused) {
        // Adding with paused set holds back all of the node's actions. Adding without it does not
        // resume a paused entry.
        e->paused = true;
    }
    // An action that is already listed keeps running and is not restarted.
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) return;
    action->retain();
    // Lets the running update pass over an action that a call-back has just added: added during
    // update 7 it is stamped 7, and its first step comes in update 8. The stamp is 0 for one added
    // between updates.
    action->addedInUpdate_ = updating_ ? updateSerial_ : 0;
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::detach(Entry* e, size_t index) {
    Action* a = e->actions[index];
    if (updating_) {
        // The slot is emptied and not erased, so the index that update() is using still points at
        // the right action.
        e->actions[index] = nullptr;
        e->holes = true;
        needsCompaction_ = true;
    } else {
        e->actions.erase(e->actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Comes after the action has left the list, so code that stop() runs no longer finds it there.
    a->stop();
    a->release();
}

void ActionManager::dropEntry(Entry* e) {
    if (e->removed) return;
    e->removed = true;
    // Done before the release below: if that destroys the node, a destructor that calls back finds
    // no entry.
    index_.erase(e->target);
    needsCompaction_ = true;
    // While updating, the target stays alive until the update is over.
    if (!updating_ && e->holdsTarget) {
        e->holdsTarget = false;
        e->target->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* e = find(action->getTarget());
    if (!e) return;
    auto it = std::find(e->actions.begin(), e->actions.end(), action);
    if (it == e->actions.end()) return;
    detach(e, static_cast<size_t>(it - e->actions.begin()));
    if (!updating_ && e->actions.empty() && !e->removed) dropEntry(e);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    // Take the actions out first; stopping one may run new ones on the target.
    const size_t n = e->actions.size();
    for (size_t i = 0; i < n; ++i) {
        Action* a = e->actions[i];
        if (!a) continue;
        e->actions[i] = nullptr;
        a->stop();
        a->release();
    }
    e->holes = true;
    needsCompaction_ = true;
    if (e->removed) return;
    bool empty = std::all_of(e->actions.begin(), e->actions.end(), [](Action* a) { return a == nullptr; });
    if (!updating_) {
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        e->holes = false;
    }
    if (empty) dropEntry(e);
}

// Removes the first match only; another action with the same tag goes on running.
void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            detach(e, i);
            if (!updating_ && e->actions.empty() && !e->removed) dropEntry(e);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) return a;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

void ActionManager::pauseTarget(Node* target) {
    // A node without actions has no entry, so the request is not remembered; the paused argument
    // of addAction() covers that case.
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* e = find(target);
    return e && e->paused;
}

// Paused actions count too. Null slots are holes waiting for compact().
size_t ActionManager::totalActions() const {
    size_t total = 0;
    for (const Entry* e : entries_) {
        if (e->removed) continue;
        for (Action* a : e->actions) total += a ? 1 : 0;
    }
    return total;
}

void ActionManager::update(float dt) {
    // A nested call from a call-back does nothing; it would step the same actions twice in one
    // frame.
    if (updating_) return;
    updating_ = true;
    ++updateSerial_;
    // Entries and actions added by call-backs during this update wait for
    // the next one: an action started in frame N gets its first delta in N+1.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i];
        if (e->removed || e->paused) continue;
        // The size is read again each round, as call-backs may append to this list; what they add
        // is passed over by its stamp.
        for (size_t k = 0; k < e->actions.size(); ++k) {
            Action* a = e->actions[k];
            if (!a || a->addedInUpdate_ == updateSerial_) continue;
            // A reference for the length of the step: a call-back may remove this action, and the
            // manager's own reference is then gone while step() is still running.
            a->retain();
            a->step(dt);
            // The slot is compared again because a call-back may have removed the action, in which
            // case it has been stopped and released already.
            if (k < e->actions.size() && e->actions[k] == a && a->isDone()) {
                e->actions[k] = nullptr;
                e->holes = true;
                needsCompaction_ = true;
                a->stop();
                a->release();
            }
            a->release();
            // A call-back may drop or pause the node half-way through; its remaining actions then
            // get no step in this update.
            if (e->removed || e->paused) break;
        }
        if (!e->removed && e->holes &&
            std::all_of(e->actions.begin(), e->actions.end(), [](Action* a) { return a == nullptr; })) {
            dropEntry(e);
        }
    }
    updating_ = false;
    // Left until the walk has ended, because it shifts indexes and deletes entries.
    if (needsCompaction_) compact();
}

void ActionManager::compact() {
    // Cleared first: if a destructor further down drops another entry, the flag is set again for
    // the next update.
    needsCompaction_ = false;
    dead_.clear();
    size_t w = 0;
    for (size_t r = 0; r < entries_.size(); ++r) {
        Entry* e = entries_[r];
        if (e->removed) {
            dead_.push_back(e);
            continue;
        }
        if (e->holes) {
            e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
            e->holes = false;
        }
        entries_[w++] = e;
    }
    entries_.resize(w);
    // The lists are consistent again; releasing targets may now run
    // destructors that call back into the manager.
    for (size_t i = 0; i < dead_.size(); ++i) {
        Entry* e = dead_[i];
        if (e->holdsTarget) {
            e->holdsTarget = false;
            e->target->release();
        }
    }
    // A loop of its own, so that no entry is freed while node destructors may still be running.
    for (size_t i = 0; i < dead_.size(); ++i) delete dead_[i];
    dead_.clear();
}

void ActionManager::purge() {
    std::vector<Entry*> entries;
    // The lists are emptied before anything is released, so destructors that call back find no
    // entry to work on.
    entries.swap(entries_);
    index_.clear();
    for (Entry* e : entries) {
        for (Action* a : e->actions) {
            // Released without stop(), so nothing is put back, such as the visibility of a node
            // that was blinking.
            if (a) a->release();
        }
        e->actions.clear();
    }
    for (Entry* e : entries) {
        // An entry dropped between updates gave up its reference in dropEntry() and must not
        // release the node again.
        if (e->holdsTarget) e->target->release();
        delete e;
    }
    needsCompaction_ = false;
}

}  // namespace eng
