/*
 * Each SDL event goes through handle(), which first drops or reinterprets it while a replay plays,
 * then either dispatches it as a touch, key or mouse move, or returns a Result for the caller to
 * act on. Live touches are kept by id with their last design point, so cancelTouches() can end
 * them without a further event. Controller input is merged per direction in held_, and focus and
 * minimising are folded into one background flag, so listeners and caller hear only about changes.
 */
#include "platform/desktop/SdlInput.h"

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"

namespace platform {

using eng::KeyCode;

// Letters and digits are mapped by offset, which needs A to Z and Num0 to Num9 to be consecutive
// in KeyCode: SDLK_c lies 2 past SDLK_a and so gives KeyCode::A + 2. Keys without a mapping give
// None, which handle() does not dispatch.
KeyCode SdlInput::mapKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (key - SDLK_0));
    switch (key) {
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Enter;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_F11:
            return KeyCode::F11;
        default:
            return KeyCode::None;
    }
}

namespace {

// The index is the `which` of direction() and held_, so this order must match the 0 to 3 passed in
// controller().
constexpr KeyCode kDirections[4] = {KeyCode::Left, KeyCode::Right, KeyCode::Up, KeyCode::Down};
// One bit per source, so that both fit together in one held_ entry.
constexpr int kDpad = 1, kStick = 2;
// Past half-way the stick holds its direction; it lets go under a third, so
// a thumb resting near the edge does not chatter.
constexpr int kStickOn = 16384, kStickOff = 10923;

}  // namespace

SdlInput::~SdlInput() {
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
}

// Dispatches a key only when the entry turns from zero to non-zero or back. D-pad down (0 to 1)
// sends the press, adding the stick (3) and releasing the d-pad (2) send nothing, and letting go
// of the stick (0) sends the release. Repeated calls with the same state are therefore silent.
void SdlInput::direction(int which, int source, bool on, eng::EventDispatcher& d) {
    const bool before = held_[which] != 0;
    held_[which] = on ? (held_[which] | source) : (held_[which] & ~source);
    const bool after = held_[which] != 0;
    if (before != after) d.dispatchKey(kDirections[which], after);
}

SdlInput::Result SdlInput::controller(const SDL_Event& e, eng::EventDispatcher& d) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Hot-plugging: a controller joins whenever it is plugged in.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // When a device is added, `which` is a device index; when it is removed, it is an
                // instance id. The map is keyed by instance id so that the removal finds its
                // entry.
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // Opening a controller that is already open returns the same handle with its
                // reference count raised; closing it here gives back that extra reference and
                // leaves the stored one valid.
                if (!controllers_.emplace(id, pad).second) SDL_GameControllerClose(pad);
            }
            return Result::None;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
                // What the lost controller held is let go, or the hero would walk on.
                for (int i = 0; i < 4; ++i) direction(i, kDpad | kStick, false, d);
            }
            return Result::None;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    direction(0, kDpad, down, d);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    direction(1, kDpad, down, d);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    direction(2, kDpad, down, d);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    direction(3, kDpad, down, d);
                    break;
                case SDL_CONTROLLER_BUTTON_A:
                    d.dispatchKey(KeyCode::Enter, down);
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    d.dispatchKey(KeyCode::Escape, down);
                    break;
                default:
                    break;
            }
            return Result::None;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int v = e.caxis.value;
            auto axis = [&](int negative, int positive) {
                // Both ends of the axis are updated on each motion, the negative one first. A
                // stick that jumps from -20000 to 20000 thus releases Left before it presses
                // Right.
                for (int which : {negative, positive}) {
                    const int along = which == negative ? -v : v;
                    // The threshold depends on whether the stick already holds this direction. At
                    // 12000 a held direction stays on (above 10923), while one not held stays off
                    // (not above 16384).
                    const bool on = held_[which] & kStick ? along > kStickOff : along > kStickOn;
                    direction(which, kStick, on, d);
                }
            };
            // The stick's y grows downwards.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis(0, 1);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis(2, 3);
            return Result::None;
        }
        default:
            return Result::None;
    }
}

// Mouse positions arrive in window units, while the view expects surface pixels: with a scale of
// 2, window x 100 becomes pixel 200 before the view converts it.
eng::Vec2 SdlInput::toDesign(const eng::View& view, float windowX, float windowY) const {
    return view.frameToDesign({windowX * hooks_.pixelScaleX, windowY * hooks_.pixelScaleY});
}

// Reports only transitions. A window that loses focus and is then minimised yields one
// EnterBackground, as the second call finds background_ already set. Coming back needs both
// conditions undone: a restored window without focus stays in the background.
SdlInput::Result SdlInput::focusChange() {
    if (hooks_.offscreen) return Result::None;
    bool away = minimized_ || !focused_;
    if (away == background_) return Result::None;
    background_ = away;
    return away ? Result::EnterBackground : Result::EnterForeground;
}

// Covers the mouse too, which is touch 0 in the same map. Once the state is cleared, a late button
// release or finger event for a cancelled touch is ignored by handle(), so no touch ends twice.
void SdlInput::cancelTouches(eng::EventDispatcher& dispatcher) {
    for (auto& [id, last] : touchLast_) dispatcher.dispatchTouchCancelled(id, last);
    touchLast_.clear();
    fingers_.clear();
    mouseDown_ = false;
}

SdlInput::Result SdlInput::handle(const SDL_Event& e, const eng::View& view, eng::EventDispatcher& d) {
    if (!hooks_.playerInput) {
        // A replay only listens to the window itself: closing, resizing, F11.
        const bool window =
            e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
             e.window.event != SDL_WINDOWEVENT_FOCUS_LOST && e.window.event != SDL_WINDOWEVENT_MINIMIZED &&
             e.window.event != SDL_WINDOWEVENT_RESTORED && e.window.event != SDL_WINDOWEVENT_MAXIMIZED) ||
            (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11);
        if (window) {
            // handled below
        } else if ((e.type == SDL_KEYDOWN && !e.key.repeat &&
                    (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_p)) ||
                   e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN) {
            // The keys and the pause button that pause a game stop watching
            // one, as a touch ends the demo.
            return Result::LeaveReplay;
        } else {
            // Everything else is swallowed here, including key releases, pointer motion and
            // controller events.
            return Result::None;
        }
    }
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            return controller(e, d);
        case SDL_QUIT:
            return Result::Quit;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return Result::Quit;
                // SDL can send both events for a single resize, so the caller may get Resized
                // twice in a row.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    return Result::Resized;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = hadFocus_ = true;
                    return focusChange();
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Only a window that had the focus can lose it: some
                    // window systems report a loss before the first gain.
                    if (!hadFocus_) return Result::None;
                    focused_ = false;
                    return focusChange();
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    return focusChange();
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized_ = false;
                    return focusChange();
                default:
                    return Result::None;
            }
        case SDL_MOUSEBUTTONDOWN:
            // SDL also makes mouse events out of finger touches, marked SDL_TOUCH_MOUSEID. They
            // are skipped here, on release and on motion, since the finger events below already
            // deliver that touch.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || mouseDown_)
                return Result::None;
            mouseDown_ = true;
            mouseLast_ = toDesign(view, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            touchLast_[0] = mouseLast_;
            d.dispatchTouchBegan(0, mouseLast_);
            return Result::None;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || !mouseDown_)
                return Result::None;
            mouseDown_ = false;
            mouseLast_ = toDesign(view, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // An ended touch must leave the map, or cancelTouches() would cancel it again later.
            touchLast_.erase(0);
            d.dispatchTouchEnded(0, mouseLast_);
            return Result::None;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return Result::None;
            eng::Vec2 p = toDesign(view, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            if (mouseDown_) {
                touchLast_[0] = p;
                d.dispatchTouchMoved(0, p);
            }
            // Sent with or without the button held, so a drag reaches both the touch and the mouse
            // listeners.
            if (hooks_.mouseFollow) d.dispatchMouseMove(p);
            mouseLast_ = p;
            return Result::None;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            const eng::Size frame = view.getFrameSize();
            // The fraction times the frame size is already in the view's frame units, so the pixel
            // scale is not applied: 0.5 of a frame 900 wide is 450.
            eng::Vec2 p = view.frameToDesign({e.tfinger.x * frame.width, e.tfinger.y * frame.height});
            if (e.type == SDL_FINGERDOWN) {
                // Ids count up from 1 and are not reused: a finger that lifts and lands again gets
                // a new one, and 0 stays the mouse's.
                int id = nextTouchId_++;
                fingers_[e.tfinger.fingerId] = id;
                touchLast_[id] = p;
                d.dispatchTouchBegan(id, p);
                return Result::None;
            }
            auto it = fingers_.find(e.tfinger.fingerId);
            // A finger with no entry has no live touch, as after cancelTouches(), so its motion
            // and release are dropped.
            if (it == fingers_.end()) return Result::None;
            // Copied out because the erase below invalidates the iterator.
            int id = it->second;
            if (e.type == SDL_FINGERMOTION) {
                touchLast_[id] = p;
                d.dispatchTouchMoved(id, p);
            } else {
                fingers_.erase(it);
                touchLast_.erase(id);
                d.dispatchTouchEnded(id, p);
            }
            return Result::None;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key gives listeners one press and one release.
            if (e.key.repeat) return Result::None;
            KeyCode code = mapKey(e.key.keysym.sym);
            // F11 goes to the caller on the press alone and never reaches the key listeners;
            // acting on the release as well would toggle twice.
            if (code == KeyCode::F11) return e.type == SDL_KEYDOWN ? Result::ToggleFullscreen : Result::None;
            if (code != KeyCode::None) d.dispatchKey(code, e.type == SDL_KEYDOWN);
            return Result::None;
        }
        default:
            return Result::None;
    }
}

}  // namespace platform
