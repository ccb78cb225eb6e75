/*
 * Turns browser events into engine touches, mouse moves and keys. The static callbacks get the
 * WebInput back from their user pointer, convert positions with toDesign() and send the result to
 * the Director's dispatcher. touchLast_ holds the last position of each live touch, the mouse's
 * included, so that cancelTouches() can end them when the page or a watched game takes the input
 * away. The callbacks hold a plain pointer to the object from attach() until the destructor
 * removes them.
 */
#include "platform/web/WebInput.h"

#include <cstring>

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"

namespace platform {

using eng::KeyCode;

namespace {

eng::EventDispatcher& dispatcher() {
    return *eng::Director::getInstance()->getEventDispatcher();
}

}  // namespace

WebInput::~WebInput() {
    // No target means attach() never ran and there is nothing to remove. Otherwise each null
    // callback takes off one handler, which would else be called with a pointer to a destroyed
    // object.
    if (!target_) return;
    emscripten_set_touchstart_callback(target_, nullptr, 0, nullptr);
    emscripten_set_touchmove_callback(target_, nullptr, 0, nullptr);
    emscripten_set_touchend_callback(target_, nullptr, 0, nullptr);
    emscripten_set_touchcancel_callback(target_, nullptr, 0, nullptr);
    emscripten_set_mousedown_callback(target_, nullptr, 0, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 0, nullptr);
}

void WebInput::attach(const char* canvasSelector) {
    // The pointer is kept, not the text: the destructor uses it again, so the string must outlive
    // this object.
    target_ = canvasSelector;
    emscripten_set_touchstart_callback(target_, this, 0, &WebInput::onTouch);
    emscripten_set_touchmove_callback(target_, this, 0, &WebInput::onTouch);
    emscripten_set_touchend_callback(target_, this, 0, &WebInput::onTouch);
    emscripten_set_touchcancel_callback(target_, this, 0, &WebInput::onTouch);
    emscripten_set_mousedown_callback(target_, this, 0, &WebInput::onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, &WebInput::onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, &WebInput::onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, &WebInput::onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 0, &WebInput::onKey);
}

// At a pixel scale of 2, the CSS point (100, 50) becomes buffer pixel (200, 100), which the view
// then maps to the design. Without a view the buffer pixel itself is returned.
eng::Vec2 WebInput::toDesign(double cssX, double cssY) const {
    const eng::View* view = eng::Director::getInstance()->getOpenGLView();
    const eng::Vec2 pixel{static_cast<float>(cssX) * pixelScale_, static_cast<float>(cssY) * pixelScale_};
    return view ? view->frameToDesign(pixel) : pixel;
}

// With the finger table empty and mouseDown_ off, later moves and releases of the cancelled
// touches match nothing and are ignored; a finger still on the glass counts again only after a new
// touchstart.
void WebInput::cancelTouches() {
    for (auto& [id, last] : touchLast_) dispatcher().dispatchTouchCancelled(id, last);
    touchLast_.clear();
    fingers_.clear();
    mouseDown_ = false;
}

void WebInput::setPlayerInput(bool on) {
    if (on == playerInput_) return;
    // Live touches are ended while turning input off, because their own releases will no longer
    // reach the dispatcher.
    if (!on) cancelTouches();
    playerInput_ = on;
}

EM_BOOL WebInput::onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    // Comes before the check for a watched game, so a watcher's touch can start the sound too.
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && self->hooks_.userGesture) self->hooks_.userGesture();
    if (!self->playerInput_) {
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && self->hooks_.leaveWatching) self->hooks_.leaveWatching();
        return EM_TRUE;
    }
    // The list also holds fingers this event is not about; isChanged picks out those that are.
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const eng::Vec2 p = self->toDesign(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // A finger already known keeps its touch id and does not begin twice.
            if (self->fingers_.count(t.identifier)) continue;
            // Ids count up from 1, since 0 is the mouse's. A browser may reuse an identifier for a
            // later finger, which still gets a new id here.
            const int id = self->nextTouchId_++;
            self->fingers_[t.identifier] = id;
            self->touchLast_[id] = p;
            dispatcher().dispatchTouchBegan(id, p);
            continue;
        }
        auto it = self->fingers_.find(t.identifier);
        // Unknown here are fingers that went down while input was off, or whose touch was
        // cancelled since.
        if (it == self->fingers_.end()) continue;
        const int id = it->second;
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            self->touchLast_[id] = p;
            dispatcher().dispatchTouchMoved(id, p);
            continue;
        }
        // Forgotten before the dispatch, so a listener that leads to cancelTouches() does not end
        // the same touch again.
        self->fingers_.erase(it);
        self->touchLast_.erase(id);
        if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL)
            dispatcher().dispatchTouchCancelled(id, p);
        else
            dispatcher().dispatchTouchEnded(id, p);
    }
    // Handled here: no scrolling, no zoom, no mouse events made up from it.
    return EM_TRUE;
}

// Viewport positions lose the canvas's corner first: with the canvas 40 from the left, clientX 100
// becomes 60. Returning true stops the browser's default action, and only a press that is taken
// does so.
EM_BOOL WebInput::onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    // Only the press is the canvas's own event; releases and moves are the
    // window's, so a drag that leaves the canvas still ends.
    const eng::Vec2 p = type == EMSCRIPTEN_EVENT_MOUSEDOWN
                            ? self->toDesign(static_cast<double>(e->targetX), static_cast<double>(e->targetY))
                            : self->toDesign(static_cast<double>(e->clientX) - self->canvasLeft_,
                                             static_cast<double>(e->clientY) - self->canvasTop_);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || self->mouseDown_) return EM_FALSE;
            if (self->hooks_.userGesture) self->hooks_.userGesture();
            if (!self->playerInput_) {
                if (self->hooks_.leaveWatching) self->hooks_.leaveWatching();
                return EM_TRUE;
            }
            self->mouseDown_ = true;
            self->touchLast_[0] = p;
            dispatcher().dispatchTouchBegan(0, p);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            // A release counts only if its press was taken on the canvas and has not been
            // cancelled since.
            if (e->button != 0 || !self->mouseDown_) return EM_FALSE;
            self->mouseDown_ = false;
            self->touchLast_.erase(0);
            dispatcher().dispatchTouchEnded(0, p);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            // The pointer steers a hero that plays by mouse; not a watched one.
            if (!self->playerInput_) return EM_FALSE;
            // A drag is reported twice, as a move of touch 0 and as the pointer's move below.
            if (self->mouseDown_) {
                self->touchLast_[0] = p;
                dispatcher().dispatchTouchMoved(0, p);
            }
            dispatcher().dispatchMouseMove(p);
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// Codes name the key's place on the keyboard, not the letter printed on it. "KeyC" gives A plus 2
// and "Digit7" gives Num0 plus 7, so both ranges must stay contiguous in KeyCode. The check for
// the closing zero turns away longer names with the same beginning.
KeyCode WebInput::mapKey(const char* code) {
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == '\0')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == '\0')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (code[5] - '0'));
    static const struct {
        const char* code;
        KeyCode key;
    } kNamed[] = {
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Enter", KeyCode::Enter},
        {"NumpadEnter", KeyCode::Enter},
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"ArrowLeft", KeyCode::Left},
        {"ArrowRight", KeyCode::Right},
        {"ArrowUp", KeyCode::Up},
        {"ArrowDown", KeyCode::Down},
        {"F11", KeyCode::F11},
    };
    for (const auto& named : kNamed) {
        if (std::strcmp(code, named.code) == 0) return named.key;
    }
    // None tells onKey() to leave the key to the browser.
    return KeyCode::None;
}

EM_BOOL WebInput::onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebInput*>(user);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && self->hooks_.userGesture) self->hooks_.userGesture();
    // The browser's own shortcuts (reload, close, zoom) stay the browser's.
    if (e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
    const KeyCode code = mapKey(e->code);
    if (code == KeyCode::None) return EM_FALSE;
    if (code == KeyCode::F11) {
        // The page's own fullscreen (the canvas and its letterbox), not the
        // browser's, which a page cannot leave again by itself.
        if (down && !e->repeat && self->hooks_.toggleFullscreen) self->hooks_.toggleFullscreen();
        return EM_TRUE;
    }
    // Listeners get one press however long the key is held, yet the repeats are still kept from
    // the browser.
    if (e->repeat) return EM_TRUE;
    if (!self->playerInput_) {
        // Only the press ends the watching; other mapped keys, and releases, are swallowed without
        // reaching the game.
        if (down && (code == KeyCode::Escape || code == KeyCode::P) && self->hooks_.leaveWatching)
            self->hooks_.leaveWatching();
        return EM_TRUE;
    }
    dispatcher().dispatchKey(code, down);
    // Tab and the arrows would move the page's focus or scroll it.
    return EM_TRUE;
}

}  // namespace platform
