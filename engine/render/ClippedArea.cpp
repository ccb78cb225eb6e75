#include "engine/render/ClippedArea.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

struct Point {
    float x, y;
};

// Keeps the part of a convex polygon on the inner side of one clip edge.
template <typename Inside, typename Cross>
size_t clipEdge(const Point* in, size_t n, Point* out, Inside inside, Cross cross) {
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = in[i];
        const Point& b = in[(i + 1) % n];
        bool ia = inside(a), ib = inside(b);
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = cross(a, b);
    }
    return m;
}

// Area of a quad (bl, br, tl, tr) inside an axis-aligned rectangle.
}  // namespace

double clippedArea(const Vertex* v, const Rect& clip) {
    // A corner that is not finite puts nothing on the screen that a count
    // could name, and a NaN would spoil the frame's whole sum.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return 0.0;
    float x0 = clip.getMinX(), y0 = clip.getMinY(), x1 = clip.getMaxX(), y1 = clip.getMaxY();
    float minX = std::min({v[0].x, v[1].x, v[2].x, v[3].x}),
          maxX = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
    float minY = std::min({v[0].y, v[1].y, v[2].y, v[3].y}),
          maxY = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
    if (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1) return 0.0;
    // The corners in order around the quad.
    // A quad of two fan triangles may be concave: each clip edge can then
    // add half as many corners again (4, 6, 9, 13, 19).
    Point a[20] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[3].x, v[3].y}, {v[2].x, v[2].y}}, b[20];
    size_t n = 4;
    if (minX < x0 || maxX > x1 || minY < y0 || maxY > y1) {
        auto atX = [](float x) {
            return [x](const Point& p, const Point& q) {
                return Point{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
            };
        };
        auto atY = [](float y) {
            return [y](const Point& p, const Point& q) {
                return Point{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
            };
        };
        n = clipEdge(
            a, n, b, [x0](const Point& p) { return p.x >= x0; }, atX(x0));
        n = clipEdge(
            b, n, a, [x1](const Point& p) { return p.x <= x1; }, atX(x1));
        n = clipEdge(
            a, n, b, [y0](const Point& p) { return p.y >= y0; }, atY(y0));
        n = clipEdge(
            b, n, a, [y1](const Point& p) { return p.y <= y1; }, atY(y1));
    }
    double twice = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point& p = a[i];
        const Point& q = a[(i + 1) % n];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return std::abs(twice) * 0.5;
}

}  // namespace eng
