/*
 * Brings up SDL video, a window, a GL ES 2 context and the renderer, in that order, and stops at
 * the first failure with the reason in error_. renderer_ is filled only once its init succeeds, so
 * it doubles as the success flag. Reading goes from at(), which maps a design point to a pixel,
 * through pixel() to pixels(), which fetches the whole frame again on each call.
 */
#include "OffscreenGl.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

namespace rendertest {

OffscreenGl::OffscreenGl(int width, int height) : width_(width), height_(height) {
    // Never a real display: the tests must run the same with or without one.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("no video: ") + SDL_GetError();
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    window_ = SDL_CreateWindow("render test", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window_) {
        error_ = std::string("no window: ") + SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error_ = std::string("no GL ES 2 context: ") + SDL_GetError();
        return;
    }
    SDL_GL_MakeCurrent(window_, context_);
    auto r = std::make_unique<eng::Gles2Renderer>();
    if (!r->init(error_)) return;
    renderer_ = std::move(r);
    view_.setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view_.setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
}

OffscreenGl::~OffscreenGl() {
    // The renderer goes first, while the context it was initialized on still exists; the context
    // then goes before its window.
    renderer_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<uint8_t> OffscreenGl::pixels() {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (renderer_) renderer_->readPixels(rgba, w, h);
    return rgba;
}

OffscreenGl::Rgba OffscreenGl::pixel(int x, int y) {
    cached_ = pixels();
    size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    if (i + 3 >= cached_.size()) return {-1, -1, -1, -1};
    return {cached_[i], cached_[i + 1], cached_[i + 2], cached_[i + 3]};
}

OffscreenGl::Rgba OffscreenGl::at(float designX, float designY) {
    eng::Rect vp = view_.getViewportRect();
    float sx = vp.size.width / 169.f, sy = vp.size.height / 300.f;
    int px = static_cast<int>(std::floor(vp.origin.x + designX * sx));
    // The viewport counts y upwards and the frame rows run downwards, hence the flip: on a 169 x
    // 300 surface design (80, 80) is column 80, row 220.
    int py = static_cast<int>(std::floor(height_ - (vp.origin.y + designY * sy)));
    return pixel(px, py);
}

}  // namespace rendertest
