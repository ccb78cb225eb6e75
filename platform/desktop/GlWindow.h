#pragma once
// The SDL2 window and its OpenGL ES 2.0 context. With `offscreen` it uses
// SDL's offscreen video driver (EGL, no display needed).
#include <string>

struct SDL_Window;

namespace platform {

class GlWindow {
public:
    struct Config {
        std::string title = "QuillopHD";
        int width = 450, height = 800;
        bool fullscreen = false;
        bool offscreen = false;
    };

    GlWindow() = default;
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
    ~GlWindow();

    // False with a one-line reason when no usable GL ES 2 context exists.
    bool open(const Config& config, std::string& error);
    void close();

    // Pixels of the GL surface (differs from the window size on high-DPI
    // screens).
    void drawableSize(int& width, int& height) const;
    void windowSize(int& width, int& height) const;
    void swap();
    void toggleFullscreen();
    bool isFullscreen() const { return fullscreen_; }
    bool hasVsync() const { return vsync_; }
    bool isOffscreen() const { return offscreen_; }
    SDL_Window* sdlWindow() const { return window_; }

    // The window size that fits the usable screen area, keeping the shape.
    static void fitToScreen(int& width, int& height, int screenWidth, int screenHeight);

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool vsync_ = false;
    bool offscreen_ = false;
    bool videoInit_ = false;
    bool controllersInit_ = false;
};

}  // namespace platform
