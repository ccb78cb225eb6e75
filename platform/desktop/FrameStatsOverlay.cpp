#include "platform/desktop/FrameStatsOverlay.h"

#include <cstdio>
#include <vector>

#include "engine/render/BatchingRenderer.h"
// The font header defines every function static; the ones not called here
// would be warned about at the end of the file.
#pragma GCC diagnostic ignored "-Wunused-function"
#include "stb_easy_font.h"

namespace platform {

void FrameStatsOverlay::addFrame(float seconds) {
    if (first_) {
        averageSeconds_ = seconds;
        first_ = false;
        return;
    }
    averageSeconds_ += (seconds - averageSeconds_) * 0.05f;
}

std::string FrameStatsOverlay::text(unsigned drawCalls, unsigned quads) const {
    char buf[96];
    float ms = averageSeconds_ * 1000.f;
    int fps = ms > 0 ? static_cast<int>(1000.f / ms + 0.5f) : 0;
    std::snprintf(buf, sizeof buf, "%d FPS  %.1f MS\n%u DRAWS  %u QUADS", fps, ms, drawCalls, quads);
    return buf;
}

void FrameStatsOverlay::draw(eng::BatchingRenderer& renderer) {
    // The scene's own figures, read before the overlay adds its quads.
    eng::FrameStats stats = renderer.getLastFrameStats();
    std::string s = text(stats.drawCalls, stats.sprites);

    struct EasyVertex {
        float x, y, z;
        unsigned char c[4];
    };
    static std::vector<EasyVertex> buffer(4 * 600);
    int quads = stb_easy_font_print(0, 0, s.data(), nullptr, buffer.data(),
                                    static_cast<int>(buffer.size() * sizeof(EasyVertex)));
    // The font is 12 units a line with y down; at 0.45 points per unit two
    // lines fit the bottom-left corner of the 169 x 300 design area and
    // stay readable in the smallest window.
    const float unit = 0.45f, left = 2.f, top = 2.f + 2 * 12 * unit;
    float w = static_cast<float>(stb_easy_font_width(s.data())) * unit;
    renderer.beginOverlay();
    eng::Vec2 bg[4] = {{0, 0}, {left * 2 + w, 0}, {0, top + 2.f}, {left * 2 + w, top + 2.f}};
    renderer.drawSolidRect(bg, eng::Color4F(0.f, 0.f, 0.f, 0.55f));
    for (int q = 0; q < quads; ++q) {
        const EasyVertex* v = &buffer[static_cast<size_t>(q) * 4];
        // stb_easy_font winds each quad tl, tr, br, bl.
        auto at = [&](const EasyVertex& e) { return eng::Vec2{left + e.x * unit, top - e.y * unit}; };
        eng::Vec2 corners[4] = {at(v[3]), at(v[2]), at(v[0]), at(v[1])};
        renderer.drawSolidRect(corners, eng::Color4F(1.f, 1.f, 0.4f, 1.f));
    }
    renderer.endOverlay();
}

}  // namespace platform
