// Actions made of actions. Time a finished step did not need goes on to the
// next one, so a chain keeps to the frames however it is cut.
#include <algorithm>

#include "engine/action/ActionSupport.h"
#include "engine/action/Actions.h"
#include "engine/scene/Node.h"

namespace eng {

using actiondetail::kTimeEpsilon;
using actiondetail::make;

namespace {

// An action without a duration of its own has no overshoot to report, so nothing is carried on
// from it.
float overshootOf(const Action* a) {
    auto* interval = dynamic_cast<const ActionInterval*>(a);
    return interval ? interval->getOvershoot() : 0.f;
}

// Null pointers are dropped here, which lets the composites use their children without testing
// them.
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

// Takes no references on the copies; the create() that receives the list retains them.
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

// --- Sequence ------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::vector<Action*>(actions));
}
Sequence* Sequence::create(const std::vector<Action*>& actions) {
    auto* a = make<Sequence>();
    a->actions_ = retainedList(actions);
    float total = 0.f;
    // A RepeatForever reports a duration of 0, so it adds nothing to the total, yet step() never
    // gets past it because it is never done.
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
    // Only the first step starts now. Later ones start when reached, so each samples the node as
    // the step before left it.
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

// Completion follows from the children, not from elapsed_. With steps of 0.1 and 0.2 and a delta
// of 0.15, the first finishes with 0.05 over, and the second starts and advances by 0.05 in the
// same frame. An empty sequence is done on its first step and hands on the whole delta.
void Sequence::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    float remaining = dt;
    while (current_ < actions_.size()) {
        Action* a = actions_[current_];
        a->step(remaining);
        // A step's call-back may have stopped this sequence.
        if (!target_) return;
        if (!a->isDone()) return;
        // The finished step is stopped before the next one starts, so what it restores, such as a
        // blink's visibility, is in place when the next samples the node.
        a->stop();
        remaining = overshootOf(a);
        currentStart_ += a->getDuration();
        if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
    }
    done_ = true;
    overshoot_ = remaining;
}

void Sequence::update(float t) {
    // Time-driven (inside an ease): finish every step before the eased time,
    // then place the one that holds it. Steps never run backwards.
    if (!target_) return;
    // With two steps of 1 second, t = 0.75 gives 1.5: the first step is taken to its end and
    // stopped, and the second is placed at 0.5.
    double now = static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        Action* a = actions_[current_];
        double d = a->getDuration();
        bool last = current_ + 1 == actions_.size();
        // The last step is finished only by t reaching 1, not by the time tolerance; until then it
        // is merely placed.
        if (now + kTimeEpsilon >= currentStart_ + d && (!last || t >= 1.f)) {
            a->update(1.f);
            if (!target_) return;
            a->stop();
            currentStart_ += d;
            if (++current_ < actions_.size()) actions_[current_]->startWithTarget(target_);
            continue;
        }
        // A step without duration is placed at its end, which avoids dividing by zero. When eased
        // time falls back before the step's start, the maximum below holds it at 0.
        double local = d > 0.0 ? (now - currentStart_) / d : 1.0;
        a->update(static_cast<float>(std::max(0.0, local)));
        return;
    }
}

void Sequence::stop() {
    // Only the current step needs stopping: earlier ones were stopped as they finished and later
    // ones have not started. After the last step current_ equals the size, and there is none.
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
    // The longest child sets the length, and update() scales the time of the shorter ones from it.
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
        // A finished timed child still reports done after its stop(), so it is neither stepped nor
        // stopped again.
        if (child->isDone()) continue;
        child->step(dt);
        if (!target_) return;
        if (child->isDone()) {
            child->stop();
        } else {
            allDone = false;
        }
    }
    if (allDone) {
        done_ = true;
        // Measured against the longest child: children of 0.2 and 0.5 stepped twice by 0.3 finish
        // in the first and second frame, and 0.1 is handed on.
        overshoot_ = static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
}

void Spawn::update(float t) {
    if (!target_) return;
    for (Action* child : actions_) {
        float d = child->getDuration();
        // Converts the group's time to the child's. In a group of 2 seconds, a child of 0.5 is at
        // 0.8 when t = 0.2, and stays at 1 from t = 0.25 on.
        float local = d > 0.f ? std::min(1.f, t * duration_ / d) : 1.f;
        child->update(local);
        if (!target_) return;
    }
}

void Spawn::stop() {
    if (target_) {
        for (Action* child : actions_) {
            // Children that finished in step() were already stopped and have no target; the test
            // keeps them from being stopped twice.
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
    // Without an action there is nothing to repeat, so the caller gets null and must be ready for
    // it.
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
    // With zero rounds the child is never started, and step() ends the action at once with the
    // whole delta left over.
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    if (times_ == 0) {
        done_ = true;
        overshoot_ = dt;
        return;
    }
    // With a child of 0.1, three rounds and a delta of 0.25, two rounds finish in this frame and
    // the third advances by about 0.05. The loop ends even for a child without duration, since
    // count_ rises each time round.
    float remaining = dt;
    for (;;) {
        inner_->step(remaining);
        if (!target_) return;
        if (!inner_->isDone()) return;
        inner_->stop();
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
    // With 4 rounds, t = 0.6 gives position 2.4: two rounds are completed and the third is placed
    // at 0.4. At t = 1 the last round is chosen and shown at its end, not a fifth at its
    // beginning. Negative values are raised to 0 before the cast, which would be undefined for
    // them.
    unsigned round = t >= 1.f ? times_ - 1 : std::min(times_ - 1, static_cast<unsigned>(std::max(0.0, pos)));
    while (count_ < round) {
        inner_->update(1.f);
        if (!target_) return;
        inner_->stop();
        ++count_;
        inner_->startWithTarget(target_);
    }
    inner_->update(t >= 1.f ? 1.f : static_cast<float>(pos - round));
}

void Repeat::stop() {
    // The child has no target after its last round or when no round was asked for, and is then
    // left alone.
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
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    // A child shorter than a frame runs once per frame, never in a loop
    // that cannot end.
    const bool instant = inner_->getDuration() <= kTimeEpsilon;
    float remaining = dt;
    // The bound also limits the work for a very short child under a long delta; time left after
    // the last round is discarded.
    for (int rounds = 0; rounds < 10000; ++rounds) {
        inner_->step(remaining);
        if (!target_) return;
        if (!inner_->isDone()) return;
        inner_->stop();
        remaining = overshootOf(inner_);
        // Restarted right away, so between frames the child is always running and ready for the
        // next step. A child of 0.1 under a delta of 0.25 finishes twice and ends the frame about
        // 0.05 into its third round.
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

}  // namespace eng
