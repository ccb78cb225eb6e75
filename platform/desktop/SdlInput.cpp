#include "platform/desktop/SdlInput.h"

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"

namespace platform {

using eng::KeyCode;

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
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Enter;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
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

eng::Vec2 SdlInput::toDesign(const eng::View& view, float windowX, float windowY) const {
    return view.frameToDesign({windowX * hooks_.pixelScaleX, windowY * hooks_.pixelScaleY});
}

SdlInput::Result SdlInput::focusChange() {
    if (hooks_.offscreen) return Result::None;
    bool away = minimized_ || !focused_;
    if (away == background_) return Result::None;
    background_ = away;
    return away ? Result::EnterBackground : Result::EnterForeground;
}

void SdlInput::cancelTouches(eng::EventDispatcher& dispatcher) {
    for (auto& [id, last] : touchLast_) dispatcher.dispatchTouchCancelled(id, last);
    touchLast_.clear();
    fingers_.clear();
    mouseDown_ = false;
}

SdlInput::Result SdlInput::handle(const SDL_Event& e, const eng::View& view, eng::EventDispatcher& d) {
    switch (e.type) {
        case SDL_QUIT:
            return Result::Quit;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    return Result::Quit;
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
            if (hooks_.mouseFollow) d.dispatchMouseMove(p);
            mouseLast_ = p;
            return Result::None;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            const eng::Size frame = view.getFrameSize();
            eng::Vec2 p = view.frameToDesign({e.tfinger.x * frame.width, e.tfinger.y * frame.height});
            if (e.type == SDL_FINGERDOWN) {
                int id = nextTouchId_++;
                fingers_[e.tfinger.fingerId] = id;
                touchLast_[id] = p;
                d.dispatchTouchBegan(id, p);
                return Result::None;
            }
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end()) return Result::None;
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
            if (e.key.repeat) return Result::None;
            KeyCode code = mapKey(e.key.keysym.sym);
            if (code == KeyCode::F11) return e.type == SDL_KEYDOWN ? Result::ToggleFullscreen : Result::None;
            if (code != KeyCode::None) d.dispatchKey(code, e.type == SDL_KEYDOWN);
            return Result::None;
        }
        default:
            return Result::None;
    }
}

}  // namespace platform
