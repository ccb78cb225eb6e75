#pragma once
// An offscreen OpenGL ES 2 context for the render tests and the render
// benchmark: SDL's offscreen video driver over EGL, no display needed.
#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/render/gles2/Gles2Renderer.h"

struct SDL_Window;

namespace rendertest {

class OffscreenGl {
public:
    // Opens a width x height surface; check ok() (and why()) before use.
    OffscreenGl(int width, int height);
    ~OffscreenGl();
    bool ok() const { return renderer_ != nullptr; }
    const std::string& why() const { return error_; }
    eng::Gles2Renderer& renderer() { return *renderer_; }
    // A show-all view of the 169 x 300 design area on the surface.
    eng::View& view() { return view_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The back buffer after the last endFrame, rows top to bottom.
    std::vector<uint8_t> pixels();
    // RGBA of one frame pixel (x right, y down from the top-left).
    struct Rgba {
        int r, g, b, a;
    };
    Rgba pixel(int x, int y);
    // The frame pixel under a design point.
    Rgba at(float designX, float designY);

private:
    int width_, height_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<eng::Gles2Renderer> renderer_;
    eng::View view_;
    std::string error_;
    std::vector<uint8_t> cached_;
};

}  // namespace rendertest
