#pragma once
// The arrow keys, WASD and a controller's d-pad and stick as a finger on the
// screen: while a direction is held the finger slides at a steady speed and
// the hero follows it as it follows a moving finger, so it fires as it moves.
// Whatever was used last drives: a touch or the mouse takes the hero back at
// once, and the next direction pressed hands it to the keys again.
#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

class KeyboardFinger {
public:
    // Points per second; a little over a second from one side to the other.
    static constexpr float kSpeed = 150.f;

    // True when the key is a direction (the finger takes it).
    bool press(eng::KeyCode key);
    bool release(eng::KeyCode key);
    // A touch or the mouse was used.
    void letGo() { driving_ = false; }
    bool isDriving() const { return driving_ && held_ != 0; }
    // How far the finger moves in one step (design points, y up).
    eng::Vec2 step() const;

private:
    static unsigned bit(eng::KeyCode key);

    unsigned held_ = 0;
    bool driving_ = false;
};
