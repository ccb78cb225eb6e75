#include "FrameShape.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace assetgen {

namespace {

// Every part costs the rasteriser a few triangles' set-up: a handful of
// them must save more than that.
constexpr int kMaxParts = 8;
// Below this saving the extra vertices are not worth it.
constexpr double kMostOfTheBox = 0.9;

}  // namespace

std::vector<PixelRect> FrameShape::parts(cairo_surface_t* surface, const PixelRect& box) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = box.w, h = box.h;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    // Texels within kReach of a visible one.
    std::vector<uint8_t> seen(static_cast<std::size_t>(w) * h), near(seen.size());
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (box.y + y) * stride);
        for (int x = 0; x < w; ++x) seen[at(x, y)] = (row[box.x + x] >> 24) != 0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int dy = -kReach; dy <= kReach && !any; ++dy)
                for (int dx = -kReach; dx <= kReach && !any; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    any = sx >= 0 && sy >= 0 && sx < w && sy < h && seen[at(sx, sy)];
                }
            near[at(x, y)] = any;
        }
    for (int cell = 4; cell <= std::max(w, h); cell *= 2) {
        std::vector<PixelRect> out;
        std::vector<PixelRect> below;  // the runs of the cell row below, to lengthen
        long area = 0;
        for (int y0 = 0; y0 < h; y0 += cell) {
            const int y1 = std::min(h, y0 + cell);
            std::vector<PixelRect> runs;
            for (int x0 = 0; x0 < w; x0 += cell) {
                const int x1 = std::min(w, x0 + cell);
                bool any = false;
                for (int y = y0; y < y1 && !any; ++y)
                    for (int x = x0; x < x1 && !any; ++x) any = near[at(x, y)];
                if (!any) continue;
                if (!runs.empty() && runs.back().x + runs.back().w == box.x + x0)
                    runs.back().w += x1 - x0;
                else
                    runs.push_back({box.x + x0, box.y + y0, x1 - x0, y1 - y0});
            }
            for (const PixelRect& r : runs) area += static_cast<long>(r.w) * r.h;
            // A cell row alike the one below lengthens its rectangles.
            bool alike = runs.size() == below.size() && !runs.empty();
            for (size_t i = 0; alike && i < runs.size(); ++i)
                alike = runs[i].x == below[i].x && runs[i].w == below[i].w;
            if (alike) {
                for (size_t i = 0; i < runs.size(); ++i) out[out.size() - runs.size() + i].h += y1 - y0;
            } else {
                out.insert(out.end(), runs.begin(), runs.end());
            }
            below = runs;
        }
        if (out.size() > static_cast<size_t>(kMaxParts)) continue;
        if (static_cast<double>(area) > kMostOfTheBox * w * h) return {};
        return out;
    }
    return {};
}

}  // namespace assetgen
