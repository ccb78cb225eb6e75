/*
 * Keeps one bit per held direction, so repeated presses of a key change nothing. A press also
 * claims control; step then turns the set of bits into a movement of fixed length and leaves the
 * state as it was.
 */
#include "scenes/game/KeyboardFinger.h"

#include <cmath>

#include "common/FrameStep.h"

namespace {

constexpr unsigned kLeft = 1, kRight = 2, kUp = 4, kDown = 8;

}  // namespace

unsigned KeyboardFinger::bit(eng::KeyCode key) {
    using eng::KeyCode;
    switch (key) {
        case KeyCode::Left:
        case KeyCode::A:
            return kLeft;
        case KeyCode::Right:
        case KeyCode::D:
            return kRight;
        case KeyCode::Up:
        case KeyCode::W:
            return kUp;
        case KeyCode::Down:
        case KeyCode::S:
            return kDown;
        default:
            return 0;
    }
}

bool KeyboardFinger::press(eng::KeyCode key) {
    const unsigned b = bit(key);
    if (!b) return false;
    held_ |= b;
    driving_ = true;
    return true;
}

// Leaves driving_ alone: control lapses because isDriving also needs a held direction.
bool KeyboardFinger::release(eng::KeyCode key) {
    const unsigned b = bit(key);
    held_ &= ~b;
    return b != 0;
}

eng::Vec2 KeyboardFinger::step() const {
    float x = 0.f, y = 0.f;
    if (held_ & kLeft) x -= 1.f;
    if (held_ & kRight) x += 1.f;
    if (held_ & kUp) y += 1.f;
    if (held_ & kDown) y -= 1.f;
    // A diagonal is no faster than a straight line.
    const float length = std::sqrt(x * x + y * y);
    // Opposite directions cancel to zero too, and dividing by that length would fail.
    if (length == 0.f) return {0.f, 0.f};
    // Left with up gives length 1.414, so each axis gets about 0.707 of the step.
    const float d = kSpeed * kFrameStep / length;
    return {x * d, y * d};
}
