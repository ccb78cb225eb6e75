// Eases run an inner action through a timing curve. The curves go through
// portable maths, so every platform eases to the same bits.
#include <cmath>

#include "engine/action/ActionSupport.h"
#include "engine/action/Actions.h"
#include "engine/base/PortableMath.h"

namespace eng {

using actiondetail::make;

namespace {

constexpr float kPi = 3.14159265358979323846f;

}  // namespace

ActionEase::~ActionEase() {
    if (inner_) inner_->release();
}
void ActionEase::initWithAction(ActionInterval* action) {
    // The ease holds its own reference to the inner action until the destructor releases it. A
    // null action must be turned away earlier, as both create functions do.
    action->retain();
    inner_ = action;
    initWithDuration(action->getDuration());
}
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}
void ActionEase::stop() {
    // Only a started inner action is stopped, and before the base class's own stop, since the test
    // reads target_.
    if (target_ && inner_->getTarget()) inner_->stop();
    ActionInterval::stop();
}
void ActionEase::update(float t) {
    if (target_) inner_->update(ease(t));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    if (!action) return nullptr;
    auto* a = make<EaseElasticOut>();
    a->initWithAction(action);
    // value() divides by the period, so zero becomes 0.3.
    a->period_ = period != 0.f ? period : 0.3f;
    return a;
}
float EaseElasticOut::value(float t, float period) {
    // The formula misses the end: at t = 1 with period 0.3 it gives about 1.0005, so both ends are
    // returned as they are.
    if (t == 0.f || t == 1.f) return t;
    // Overshoots before settling: at t = 0.15 with period 0.3 the sine is 1 and the result about
    // 1.35, so the inner action gets times above 1.
    return portable::exp2(-10.f * t) * portable::sin((t - period / 4.f) * 2.f * kPi / period) + 1.f;
}
float EaseElasticOut::ease(float t) const {
    return value(t, period_);
}
Action* EaseElasticOut::clone() const {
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

float EaseCubicBezier::value(float t, float x1, float y1, float x2, float y2) {
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    // One coordinate of the curve through (0,0), p1, p2, (1,1) at parameter s.
    auto curve = [](double s, double p1, double p2) {
        double u = 1.0 - s;
        return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
    };
    auto slope = [](double s, double p1, double p2) {
        double u = 1.0 - s;
        return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
    };
    // x runs from 0 to 1 monotonically (CSS keeps x1, x2 in [0, 1]): Newton
    // first, bisection when the slope is too flat to trust.
    const double target = t;
    double s = target;
    bool solved = false;
    for (int i = 0; i < 8; ++i) {
        double err = curve(s, x1, x2) - target;
        if (std::fabs(err) < 1e-7) {
            solved = true;
            break;
        }
        double d = slope(s, x1, x2);
        // Dividing by a slope near zero would throw s far away.
        if (std::fabs(d) < 1e-6) break;
        s -= err / d;
        if (s < 0.0 || s > 1.0) break;
    }
    if (!solved) {
        // Reached after a flat slope, a step outside [0, 1] or eight rounds without a hit. With x1
        // = x2 = 0, x is s cubed: for t = 0.125 Newton jumps from 0.125 to 2.75, and halving the
        // bracket then closes in on 0.5.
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
    // y1 and y2 are not limited here, so the result may leave [0, 1].
    return static_cast<float>(curve(s, y1, y2));
}
float EaseCubicBezier::ease(float t) const {
    return value(t, x1_, y1_, x2_, y2_);
}
Action* EaseCubicBezier::clone() const {
    return create(static_cast<ActionInterval*>(inner_->clone()), x1_, y1_, x2_, y2_);
}

}  // namespace eng
