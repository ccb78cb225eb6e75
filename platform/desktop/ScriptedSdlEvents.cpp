/*
 * Replays a recorded input script through SDL's own event queue, so scripted input takes the same
 * path as a player's hands. Each call to push handles one frame: it converts that frame's events
 * from design points to window units and queues them for the caller to poll. The cursor next_ only
 * moves forward, so events must lie in frame order and frames must not go backwards. Background
 * and foreground changes bypass the queue and go straight to the driver.
 */
#include "platform/desktop/ScriptedSdlEvents.h"

#include "engine/Director.h"
#include "platform/headless/FrameDriver.h"

namespace platform {

using eng::KeyCode;

// Letters and digits map by offset, which needs both enumerations to be consecutive: two past
// KeyCode::A gives SDLK_c. Other unlisted keys become SDLK_UNKNOWN.
SDL_Keycode ScriptedSdlEvents::sdlKey(KeyCode key) {
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z))
        return SDLK_a + (k - static_cast<int>(KeyCode::A));
    if (k >= static_cast<int>(KeyCode::Num0) && k <= static_cast<int>(KeyCode::Num9))
        return SDLK_0 + (k - static_cast<int>(KeyCode::Num0));
    switch (key) {
        case KeyCode::Escape:
            return SDLK_ESCAPE;
        case KeyCode::Space:
            return SDLK_SPACE;
        case KeyCode::Enter:
            return SDLK_RETURN;
        case KeyCode::Left:
            return SDLK_LEFT;
        case KeyCode::Right:
            return SDLK_RIGHT;
        case KeyCode::Up:
            return SDLK_UP;
        case KeyCode::Down:
            return SDLK_DOWN;
        default:
            return SDLK_UNKNOWN;
    }
}

void ScriptedSdlEvents::push(uint64_t frame, const eng::View& view, float pixelScaleX, float pixelScaleY,
                             FrameDriver& driver) {
    using Kind = InputEvent::Kind;
    // Events of frames already past are dropped, not delivered late.
    const auto& events = script_.events();
    while (next_ < events.size() && events[next_].frame < frame) ++next_;
    const eng::Rect viewport = view.getViewportRect();
    const eng::Size frameSize = view.getFrameSize();
    for (; next_ < events.size() && events[next_].frame == frame; ++next_) {
        const InputEvent& in = events[next_];
        // Design point (y up) to frame pixel (y down) to window unit.
        const float fx = in.location.x * view.getScaleX() + viewport.origin.x;
        // With frame height 800, scale 2, origin 100 and pixel scale 2, a design y of 50 gives 800
        // - 200 = 600 pixels, window y 300.
        const float fy = frameSize.height - (in.location.y * view.getScaleY() + viewport.origin.y);
        const int wx = static_cast<int>(fx / pixelScaleX + 0.5f),
                  wy = static_cast<int>(fy / pixelScaleY + 0.5f);
        SDL_Event e{};
        auto button = [&](Uint32 type) {
            e = SDL_Event{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = wx;
            e.button.y = wy;
            SDL_PushEvent(&e);
        };
        // The zeroed event leaves `which` at 0, so of scripted moves queued back to back
        // pumpEvents keeps the last.
        auto motion = [&] {
            e = SDL_Event{};
            e.type = SDL_MOUSEMOTION;
            e.motion.x = wx;
            e.motion.y = wy;
            SDL_PushEvent(&e);
        };
        // SDL finger positions are fractions of the window, so the pixel scale is not needed.
        auto finger = [&](Uint32 type) {
            e = SDL_Event{};
            e.type = type;
            e.tfinger.fingerId = in.touch;
            e.tfinger.x = fx / frameSize.width;
            e.tfinger.y = fy / frameSize.height;
            SDL_PushEvent(&e);
        };
        const bool mouse = in.touch == 0;
        switch (in.kind) {
            case Kind::Tap:
                button(SDL_MOUSEBUTTONDOWN);
                button(SDL_MOUSEBUTTONUP);
                break;
            case Kind::TouchBegan:
                mouse ? button(SDL_MOUSEBUTTONDOWN) : finger(SDL_FINGERDOWN);
                break;
            case Kind::TouchMoved:
                mouse ? motion() : finger(SDL_FINGERMOTION);
                break;
            case Kind::TouchEnded:
            case Kind::TouchCancelled:
                mouse ? button(SDL_MOUSEBUTTONUP) : finger(SDL_FINGERUP);
                break;
            case Kind::MouseMoved:
                motion();
                break;
            case Kind::KeyPressed:
            case Kind::KeyReleased:
                e.type = in.kind == Kind::KeyPressed ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.sym = sdlKey(in.key);
                SDL_PushEvent(&e);
                break;
            // Takes effect at once, before the events queued above are polled.
            case Kind::Background:
                driver.enterBackground();
                break;
            case Kind::Foreground:
                driver.enterForeground();
                break;
        }
    }
}

}  // namespace platform
