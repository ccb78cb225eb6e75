#include "OpaqueArea.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace assetgen {

std::vector<PixelRect> OpaqueArea::interior(cairo_surface_t* surface, const PixelRect& box) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = box.w, h = box.h;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    // Texels whose every neighbour within kMargin is opaque: first along
    // the rows, then down the columns.
    std::vector<uint8_t> opaque(static_cast<std::size_t>(w) * h), rows(opaque.size()), safe(opaque.size());
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (box.y + y) * stride);
        for (int x = 0; x < w; ++x) opaque[at(x, y)] = (row[box.x + x] >> 24) == 255;
    }
    for (int y = 0; y < h; ++y)
        for (int x = kMargin; x < w - kMargin; ++x) {
            bool all = true;
            for (int d = -kMargin; d <= kMargin && all; ++d) all = opaque[at(x + d, y)];
            rows[at(x, y)] = all;
        }
    for (int y = kMargin; y < h - kMargin; ++y)
        for (int x = 0; x < w; ++x) {
            bool all = true;
            for (int d = -kMargin; d <= kMargin && all; ++d) all = rows[at(x, y + d)];
            safe[at(x, y)] = all;
        }
    // Bands overlap by half: the renderer counts a grid cell hidden only
    // when one rectangle holds it whole, and cells are about five texels.
    const int band = std::max(12, 2 * ((h + kMaxRects - 1) / kMaxRects));
    std::vector<PixelRect> out;
    for (int y0 = 0; y0 < h; y0 += band / 2) {
        const int y1 = std::min(h, y0 + band);
        int bestX = 0, bestW = 0;
        for (int x = 0, run = 0; x < w; ++x) {
            bool all = true;
            for (int y = y0; y < y1 && all; ++y) all = safe[at(x, y)];
            run = all ? run + 1 : 0;
            if (run > bestW) {
                bestW = run;
                bestX = x - run + 1;
            }
        }
        // Too thin to hide anything on a screen.
        if (bestW < 4) continue;
        PixelRect r{box.x + bestX, box.y + y0, bestW, y1 - y0};
        if (!out.empty() && out.back().x == r.x && out.back().w == r.w && out.back().y + out.back().h >= r.y)
            out.back().h = r.y + r.h - out.back().y;
        else
            out.push_back(r);
        if (y1 == h) break;
    }
    return out;
}

}  // namespace assetgen
