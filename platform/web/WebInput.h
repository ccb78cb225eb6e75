#pragma once
// Turns the page's touch, mouse and keyboard events (emscripten's html5
// callbacks) into the engine's input, as the desktop does with SDL's: the
// left mouse button is touch 0, every finger its own touch (the game lets the
// first one drive), keys go to the key listeners and the mouse pointer to the
// mouse listeners. Positions arrive in CSS pixels of the canvas and are
// scaled to its drawing buffer before they become design points.
#include <emscripten/html5.h>

#include <functional>
#include <map>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

namespace platform {

class WebInput {
public:
    struct Hooks {
        // The first touch, click or key of the page (the browser lets sound
        // start only then), and F11.
        std::function<void()> userGesture;
        std::function<void()> toggleFullscreen;
        // While the player's input is off (a board game being watched), a
        // press, a touch, Escape or P: the watcher wants to stop watching.
        std::function<void()> leaveWatching;
    };

    explicit WebInput(Hooks hooks) : hooks_(std::move(hooks)) {}
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;
    ~WebInput();

    // Registers the callbacks on the canvas (touch, mouse) and the window (keys).
    void attach(const char* canvasSelector);
    // Drawing-buffer pixels per CSS pixel of the canvas, and where its
    // top-left corner is in the page's viewport (window-wide mouse events
    // come in viewport coordinates).
    void setPixelScale(float scale) { pixelScale_ = scale; }
    void setCanvasOrigin(double left, double top) {
        canvasLeft_ = left;
        canvasTop_ = top;
    }
    // Ends every live touch (the page was hidden mid-drag).
    void cancelTouches();
    // Off while a board game is watched: its own input plays it, and the
    // page's hands only end the watching, as on the desktop.
    void setPlayerInput(bool on);

    // A DOM KeyboardEvent.code ("KeyP", "Escape", "F11"...) as an engine key.
    static eng::KeyCode mapKey(const char* code);

private:
    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    eng::Vec2 toDesign(double cssX, double cssY) const;

    Hooks hooks_;
    const char* target_ = nullptr;
    float pixelScale_ = 1.f;
    double canvasLeft_ = 0, canvasTop_ = 0;
    bool mouseDown_ = false;
    bool playerInput_ = true;
    std::map<int, int> fingers_;  // DOM touch identifier -> touch id (the mouse is 0)
    std::map<int, eng::Vec2> touchLast_;
    int nextTouchId_ = 1;
};

}  // namespace platform
