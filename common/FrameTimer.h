#pragma once
// A game timer: a sum of frame steps, from zero. Its owner steps it once a
// frame and asks whether it has run out. Most timers run out once the sum is
// strictly greater than their limit, a few once it is greater or equal; each
// keeps its own test, so no timer fires a frame early or late. The limit is
// given on each step because many of them change with the level, the slow
// motion or the frame rate of the animation they drive.
#include "common/FrameStep.h"

class FrameTimer {
public:
    // One frame more.
    void step() { elapsed_ += kFrameStep; }
    // One frame more; true once the sum is greater than limit.
    bool stepPast(float limit) {
        step();
        return elapsed_ > limit;
    }
    // One frame more; true once the sum is at least limit.
    bool stepReached(float limit) {
        step();
        return elapsed_ >= limit;
    }
    // A repeating timer: as stepPast, and back to zero when it runs out.
    bool repeatPast(float limit) {
        if (!stepPast(limit)) return false;
        reset();
        return true;
    }
    // A repeating timer: as stepReached, and back to zero when it runs out.
    bool repeatReached(float limit) {
        if (!stepReached(limit)) return false;
        reset();
        return true;
    }
    void reset() { elapsed_ = 0.f; }
    float elapsed() const { return elapsed_; }

private:
    float elapsed_ = 0.f;
};
