#include "OpaqueArea.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

PixelRect OpaqueArea::interior(cairo_surface_t* surface, const PixelRect& box) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Row by row, the height of the opaque column ending at each texel; the
    // largest rectangle under that skyline comes from a stack of rising
    // heights (each texel pushed and popped once).
    std::vector<int> height(static_cast<std::size_t>(box.w) + 1, 0);
    std::vector<int> stack;
    PixelRect best;
    long bestArea = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int i = 0; i < box.w; ++i)
            height[static_cast<std::size_t>(i)] =
                (row[box.x + i] >> 24) == 255 ? height[static_cast<std::size_t>(i)] + 1 : 0;
        stack.clear();
        for (int i = 0; i <= box.w; ++i) {
            const int h = i < box.w ? height[static_cast<std::size_t>(i)] : 0;
            while (!stack.empty() && height[static_cast<std::size_t>(stack.back())] >= h) {
                const int top = height[static_cast<std::size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long area = static_cast<long>(top) * (i - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = {box.x + left, y - top + 1, i - left, top};
                }
            }
            stack.push_back(i);
        }
    }
    if (best.w <= 2 * kMargin || best.h <= 2 * kMargin) return {};
    return {best.x + kMargin, best.y + kMargin, best.w - 2 * kMargin, best.h - 2 * kMargin};
}

}  // namespace assetgen
