#include "platform/desktop/GlWindow.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/Application.h"

namespace platform {

namespace {

constexpr const char* kNoDisplay = "no display to open a window on (use --offscreen or --headless)";

// The game's request names depth and stencil bits, but nothing it draws
// tests against either: the surface is made with colour only, as the web
// build's is. A depth buffer would cost memory and clears for nothing, and
// keeps software rasterisers off their fast paths for plain rectangles.
void requestContext(const eng::GLContextAttrs& a) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

}  // namespace

GlWindow::~GlWindow() {
    close();
}

void GlWindow::fitToScreen(int& width, int& height, int screenWidth, int screenHeight) {
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) return;
    // Leave room for the title bar and panels of the desktop.
    double maxW = screenWidth * 0.95, maxH = screenHeight * 0.9;
    double s = std::min({1.0, maxW / width, maxH / height});
    if (s < 1.0) {
        width = std::max(1, static_cast<int>(std::floor(width * s)));
        height = std::max(1, static_cast<int>(std::floor(height * s)));
    }
}

bool GlWindow::open(const Config& config, std::string& error) {
    offscreen_ = config.offscreen;
    if (offscreen_) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
               !std::getenv("SDL_VIDEODRIVER")) {
        // Probing the window systems would only add their own complaints to
        // ours (SDL_VIDEODRIVER still picks one explicitly, e.g. kmsdrm).
        error = kNoDisplay;
        return false;
    }
    // The frame loop handles SIGINT/SIGTERM itself, so the store is flushed.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches arrive as touch events; the mouse copies SDL makes of them
    // would be delivered twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no video device: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    // Controllers are welcome but not needed: without them the game plays on.
    controllersInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string driverName = driver ? driver : "";
    if (!offscreen_ && (driverName == "offscreen" || driverName == "dummy")) {
        // SDL falls back to an invisible surface when there is no display;
        // a window nobody can see is no use to a player.
        error = kNoDisplay;
        return false;
    }

    int w = config.width, h = config.height;
    SDL_DisplayMode desktop;
    if (!offscreen_ && config.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // Born at the screen's size: without a window manager to honour the
        // full-screen request the window would otherwise stay small.
        w = desktop.w;
        h = desktop.h;
    } else if (!offscreen_) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) fitToScreen(w, h, usable.w, usable.h);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    const eng::GLContextAttrs& attrs = eng::Application::getGLContextAttrs();
    requestContext(attrs);
    window_ =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("cannot open an OpenGL ES window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL ES 2.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("cannot use the OpenGL ES context: ") + SDL_GetError();
        close();
        return false;
    }
    vsync_ = !offscreen_ && SDL_GL_SetSwapInterval(1) == 0;
    SDL_SetWindowMinimumSize(window_, 169 / 2, 300 / 2);
    fullscreen_ = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    error.clear();
    return true;
}

void GlWindow::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (controllersInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllersInit_ = false;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
}

void GlWindow::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlWindow::windowSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
}

void GlWindow::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
    // Without a display nothing presents the frame, so nothing makes the
    // driver finish it: the streamed vertex buffers of every frame would pile
    // up. Finishing each frame keeps the memory flat.
    if (offscreen_) glFinish();
}

void GlWindow::toggleFullscreen() {
    if (!window_ || offscreen_) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace platform
