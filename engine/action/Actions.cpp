// The base of every action, and the ones that carry a node's position, scale,
// turn, opacity, colour or visibility over a duration.
#include "engine/action/Actions.h"

#include <algorithm>

#include "engine/action/ActionSupport.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Node.h"

namespace eng {

using actiondetail::kTimeEpsilon;
using actiondetail::make;

namespace {

// The fraction is cut off, not rounded: 255 to 0 at t = 0.5 gives 127.5 and returns 127. The clamp
// matters when an ease passes t outside [0, 1], since converting an out-of-range float to a byte
// is undefined.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = from + (static_cast<int>(to) - static_cast<int>(from)) * t;
    return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f));
}

}  // namespace

// --- Action ------------------------------------------------------------------

void Action::startWithTarget(Node* target) {
    target_ = target;
}

// A null target is the mark of a stopped action. Composites test it after running a child, to
// learn whether a call-back stopped them meanwhile.
void Action::stop() {
    target_ = nullptr;
}

// --- ActionInterval --------------------------------------------------------------

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
    overshoot_ = 0.f;
    done_ = false;
    firstTick_ = true;
}

void ActionInterval::step(float dt) {
    if (done_ || !target_) return;
    firstTick_ = false;
    elapsed_ += dt;
    // The first test completes a zero duration at once and keeps the division below from dividing
    // by zero.
    if (duration_ <= 0.f || elapsed_ + kTimeEpsilon >= duration_) {
        // With a duration of 0.5 and 0.48 elapsed, a delta of 0.05 leaves an overshoot of 0.03 for
        // the next action. A step that completes just short of the duration, within the tolerance,
        // would give a negative value, so it is held at 0.
        overshoot_ = static_cast<float>(std::max(0.0, elapsed_ - duration_));
        // The end state is set exactly, whatever the delta was, and before done_ is raised.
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
    start_ = previous_ = target->getPosition();
    // Fixed here, so a later shift of start_ moves the whole path along with its end point.
    delta_ = end_ - start_;
}
void MoveTo::update(float t) {
    if (!target_) return;
    // Moves made meanwhile by others (another move, the game) are carried
    // along, so simultaneous moves add up.
    start_ += target_->getPosition() - previous_;
    // Going from x = 0 to 100, the node is put at 50 for t = 0.5. If the game then pushes it to
    // 60, the next update makes start_ 10, so t = 0.6 gives 70 and the move ends at 110.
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
    // Only the start is sampled; the distance was given at creation, so every run of the same
    // object moves the node on by the same amount.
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
    // Computed from the sampled start and written outright, so unlike moves two scales on one node
    // do not add up: the one updated last wins.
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
    diff_ = end_ - start_;
    // From 350 to 10 the difference is -340, which becomes +20. The node turns through 360 and
    // finishes at 370, the same direction as 10.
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
    // The fade begins at the node's present opacity, also for FadeIn and FadeOut, which only fix
    // the end value. A node already at 255 therefore shows no change during a FadeIn.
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
// Overridden so that the copy is a FadeIn again and not a plain FadeTo.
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
// Each channel is interpolated on its own, with the same cut-off as opacity.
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
    // The reference is held from creation to destruction, not just while running, so the action
    // can be kept and started later. A null state is accepted: the action then changes nothing and
    // merely takes its time.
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
    // Read at the start, not at creation, so in a sequence it picks up what earlier steps left in
    // the uniform.
    start_ = state_ ? state_->getUniformFloat(name_) : 0.f;
}
void UniformTo::update(float t) {
    if (state_) state_->setUniformFloat(name_, start_ + (end_ - start_) * t);
}
// The copy animates the same state object and takes its own reference on it.
Action* UniformTo::clone() const {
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
    // Each slice is hidden first, then visible. With 2 blinks a slice is 0.5: t = 0.1 is hidden,
    // 0.3 visible, 0.6 hidden again. At t = 1 the remainder is 0 and the node is hidden, so the
    // final visibility comes from stop().
    target_->setVisible(std::fmod(t, slice) > slice / 2.f);
}
void Blink::stop() {
    // Must come before the base call, which clears target_. A second stop() finds no target and
    // leaves the node alone.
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
    // The points are turned into offsets from the start, so the curve can be shifted as a whole by
    // moving start_, as the linear moves do.
    c1_ = config_.controlPoint1 - start_;
    c2_ = config_.controlPoint2 - start_;
    end_ = config_.endPosition - start_;
}
void BezierTo::update(float t) {
    if (!target_) return;
    start_ += target_->getPosition() - previous_;
    float u = 1.f - t;
    // The cubic Bernstein sum without its first term, which vanishes because the start's own
    // offset is zero. At t = 0.5 the weights are 0.375, 0.375 and 0.125; at t = 1 only the end
    // offset is left.
    previous_ = start_ + c1_ * (3.f * t * u * u) + c2_ * (3.f * t * t * u) + end_ * (t * t * t);
    target_->setPosition(previous_);
}
Action* BezierTo::clone() const {
    return create(duration_, config_);
}

}  // namespace eng
