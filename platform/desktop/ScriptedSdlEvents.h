#pragma once
// An input script played into a real window as the window's own events:
// touches become mouse buttons and fingers, keys become key presses, so they
// travel the same road as a player's hands (SDL event -> SdlInput -> engine)
// and are recorded on the frame they are handled. Going to the background
// and back is the application's business, not an SDL event: those lines go
// to the driver.
#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/headless/InputScript.h"

namespace eng {
class View;
}

namespace platform {

class FrameDriver;

class ScriptedSdlEvents {
public:
    explicit ScriptedSdlEvents(InputScript script) : script_(std::move(script)) {}

    // Queues the events of `frame`, for the next event pump to hand out.
    // `pixelScale` is GL-surface pixels per window unit.
    void push(uint64_t frame, const eng::View& view, float pixelScaleX, float pixelScaleY,
              FrameDriver& driver);

    static SDL_Keycode sdlKey(eng::KeyCode key);

private:
    InputScript script_;
    size_t next_ = 0;
};

}  // namespace platform
