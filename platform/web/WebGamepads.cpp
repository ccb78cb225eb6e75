#include "platform/web/WebGamepads.h"

#include <emscripten/html5.h>

#include "engine/input/EventDispatcher.h"
#include "engine/input/KeyCode.h"

namespace platform {

namespace {

using eng::KeyCode;

constexpr KeyCode kDirections[4] = {KeyCode::Left, KeyCode::Right, KeyCode::Up, KeyCode::Down};
// The standard mapping's buttons: A, Start, and the d-pad's up, down, left, right.
constexpr int kButtonA = 0, kButtonStart = 9;
constexpr int kDpadButtons[4] = {14, 15, 12, 13};
// As the desktop's stick: past half-way it holds its direction, and it lets
// go under a third, so a thumb resting near the edge does not chatter.
constexpr double kStickOn = 0.5, kStickOff = 1.0 / 3.0;

bool pressed(const EmscriptenGamepadEvent& pad, int button) {
    return button < pad.numButtons && (pad.digitalButton[button] || pad.analogButton[button] > 0.5);
}

}  // namespace

void WebGamepads::poll(eng::EventDispatcher& d) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    std::map<long, Pad> seen;
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent state;
        if (emscripten_get_gamepad_status(i, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected)
            continue;
        Pad before = pads_.count(state.index) ? pads_[state.index] : Pad{};
        Pad now = before;
        now.a = pressed(state, kButtonA);
        now.start = pressed(state, kButtonStart);
        for (int w = 0; w < 4; ++w) now.dpad[w] = pressed(state, kDpadButtons[w]);
        // The stick's y grows downwards, as SDL's does.
        const double axes[2] = {state.numAxes > 0 ? state.axis[0] : 0.0,
                                state.numAxes > 1 ? state.axis[1] : 0.0};
        for (int w = 0; w < 4; ++w) {
            const double along = (w % 2 == 0 ? -1.0 : 1.0) * axes[w / 2];
            now.stick[w] = before.stick[w] ? along > kStickOff : along > kStickOn;
        }
        if (now.a != before.a) d.dispatchKey(KeyCode::Enter, now.a);
        if (now.start != before.start) d.dispatchKey(KeyCode::Escape, now.start);
        seen[state.index] = now;
    }
    // A pad unplugged lets go of what it held, or the hero would walk on.
    for (const auto& [index, pad] : pads_) {
        if (seen.count(index)) continue;
        if (pad.a) d.dispatchKey(KeyCode::Enter, false);
        if (pad.start) d.dispatchKey(KeyCode::Escape, false);
    }
    pads_ = std::move(seen);
    for (int w = 0; w < 4; ++w) direction(w, d);
}

void WebGamepads::releaseAll(eng::EventDispatcher& d) {
    for (auto& [index, pad] : pads_) {
        if (pad.a) d.dispatchKey(KeyCode::Enter, false);
        if (pad.start) d.dispatchKey(KeyCode::Escape, false);
        pad = Pad{};
    }
    for (int w = 0; w < 4; ++w) direction(w, d);
}

void WebGamepads::direction(int which, eng::EventDispatcher& d) {
    bool on = false;
    for (const auto& [index, pad] : pads_) on = on || pad.dpad[which] || pad.stick[which];
    if (on == held_[which]) return;
    held_[which] = on;
    d.dispatchKey(kDirections[which], on);
}

}  // namespace platform
