#pragma once
// Turns SDL events into the engine's input: the left mouse button and touch
// screens become touches in design points, keys go to the key listeners,
// mouse moves to the mouse listeners (unless mouse following is off), and
// the window's focus and minimising become the application's background and
// foreground hooks. A game controller speaks in keys: the d-pad and the left
// stick are the arrow keys, A is Enter (the touch button), Start is Escape.
#include <SDL.h>

#include <cstdint>
#include <map>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

namespace eng {
class View;
class EventDispatcher;
}  // namespace eng

namespace platform {

class SdlInput {
public:
    struct Hooks {
        // Pixels of the GL surface per window unit (high-DPI screens).
        float pixelScaleX = 1.f, pixelScaleY = 1.f;
        bool mouseFollow = true;
        bool offscreen = false;  // no real focus: never goes to the background
        // False while a replay plays: the player's hands must not join in.
        bool playerInput = true;
    };
    // LeaveReplay: the watcher of a replay asked to stop watching (Escape, P,
    // a click or a touch, the pause button among them).
    enum class Result {
        None,
        Quit,
        ToggleFullscreen,
        Resized,
        EnterBackground,
        EnterForeground,
        LeaveReplay
    };

    explicit SdlInput(Hooks hooks) : hooks_(hooks) {}
    void setPlayerInput(bool on) { hooks_.playerInput = on; }
    void setPixelScale(float sx, float sy) {
        hooks_.pixelScaleX = sx;
        hooks_.pixelScaleY = sy;
    }

    // Delivers one event. The caller acts on the result (quit, resize,
    // background...).
    Result handle(const SDL_Event& e, const eng::View& view, eng::EventDispatcher& dispatcher);
    // Closes every controller this input opened.
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;
    // Ends every live touch (the window lost the foreground mid-drag).
    void cancelTouches(eng::EventDispatcher& dispatcher);
    bool isInBackground() const { return background_; }

    static eng::KeyCode mapKey(SDL_Keycode key);

private:
    Result controller(const SDL_Event& e, eng::EventDispatcher& d);
    // A direction held by the d-pad, the stick or both is one key held.
    void direction(int which, int source, bool on, eng::EventDispatcher& d);
    eng::Vec2 toDesign(const eng::View& view, float windowX, float windowY) const;
    Result focusChange();

    Hooks hooks_;
    bool mouseDown_ = false;
    eng::Vec2 mouseLast_;
    std::map<SDL_FingerID, int> fingers_;  // SDL finger -> touch id (the mouse is 0)
    std::map<int, eng::Vec2> touchLast_;
    int nextTouchId_ = 1;
    bool focused_ = true;
    bool hadFocus_ = false;
    bool minimized_ = false;
    bool background_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    int held_[4] = {0, 0, 0, 0};  // left, right, up, down: bits of the sources holding it
};

}  // namespace platform
