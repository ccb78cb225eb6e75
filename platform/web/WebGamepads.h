#pragma once
// The browser's Gamepad API speaking as the desktop's game controller does:
// the d-pad and the left stick are the arrow keys, A is Enter (the touch
// button), Start is Escape. The browser has no gamepad events worth the
// name, so the pads are read once per animation frame (standard mapping).
#include <array>
#include <map>

namespace eng {
class EventDispatcher;
}

namespace platform {

class WebGamepads {
public:
    // Reads every pad and sends the keys whose state changed.
    void poll(eng::EventDispatcher& d);
    // Lets go of everything held (the page hidden, a pad gone).
    void releaseAll(eng::EventDispatcher& d);

private:
    struct Pad {
        bool a = false, start = false;
        std::array<bool, 4> dpad{}, stick{};
    };
    void direction(int which, eng::EventDispatcher& d);

    std::map<long, Pad> pads_;
    std::array<bool, 4> held_{};  // left, right, up, down, from any pad
};

}  // namespace platform
