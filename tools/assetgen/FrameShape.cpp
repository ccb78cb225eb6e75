#include "FrameShape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace assetgen {

namespace {

// Every part costs the rasteriser a few triangles' set-up: a handful of
// them must save more than that.
constexpr int kMaxParts = 8;
// Below this saving the extra vertices are not worth it.
constexpr double kMostOfTheBox = 0.9;
// What a triangle costs the rasteriser, in texels drawn: its set-up and
// the blocks of pixels shaded on both sides of its inner edges. A ray stays
// only where leaving it out would draw more than this. On a surface without
// depth, llvmpipe sets triangles up cheaply: 16 draws a hundredth of a
// screen less of the demo than 150 for under 1 % more work, and 12 gives
// the round pick-ups and the gum bullet fans of their own.
constexpr double kTriangleTexels = 12;
// Candidate rays along each side of the box, the corner it starts at first.
constexpr int kRaysASide = 32;
// A frame drawn in more pieces than this is as well drawn as one.
constexpr size_t kMostPieces = 16;
// Frames this small are as cheap drawn whole.
constexpr int kLeastFanSide = 12;

// Texels of `box` within `reach` of a visible one, row by row.
std::vector<uint8_t> reachable(cairo_surface_t* surface, const PixelRect& box, int reach) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = box.w, h = box.h;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    std::vector<uint8_t> seen(static_cast<std::size_t>(w) * h), near(seen.size());
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (box.y + y) * stride);
        for (int x = 0; x < w; ++x) seen[at(x, y)] = (row[box.x + x] >> 24) != 0;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int dy = -reach; dy <= reach && !any; ++dy)
                for (int dx = -reach; dx <= reach && !any; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    any = sx >= 0 && sy >= 0 && sx < w && sy < h && seen[at(sx, sy)];
                }
            near[at(x, y)] = any;
        }
    return near;
}

}  // namespace

std::vector<PixelRect> FrameShape::parts(cairo_surface_t* surface, const PixelRect& box) {
    const int w = box.w, h = box.h;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    const std::vector<uint8_t> near = reachable(surface, box, kReach);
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

namespace {

using Point = ShapeFan::Point;

double cross(const Point& a, const Point& b) {
    return a.x * b.y - a.y * b.x;
}

// The fan over a box's cells, solved for a set of rays. A point p of the
// sector between rays a and b is a * alpha + b * beta from the centre; the
// triangle through the ring vertices rho_a * a and rho_b * b holds it when
// alpha / rho_a + beta / rho_b <= 1. With a box corner among the rays every
// sector meets one side only, so rho = 1 everywhere (the box) holds all.
class FanSolver {
public:
    FanSolver(Point centre, std::vector<Point> directions, std::vector<std::vector<Point>> pointsBySector)
        : centre_(centre), dir_(std::move(directions)), points_(std::move(pointsBySector)) {
        const size_t n = dir_.size();
        for (size_t i = 0; i < n; ++i) active_.push_back(i);
        rho_.assign(n, 1.0);
    }

    // Leaves rays out while each saves more than a triangle costs; the
    // corners (every kRaysASide-th) stay.
    void solve() {
        sweep(4);
        while (active_.size() > 4) {
            double best = 0;
            size_t bestAt = SIZE_MAX;
            for (size_t i = 0; i < active_.size(); ++i) {
                if (active_[i] % kRaysASide == 0) continue;
                const double grows = costOfLeavingOut(i);
                if (bestAt == SIZE_MAX || grows < best) {
                    best = grows;
                    bestAt = i;
                }
            }
            if (bestAt == SIZE_MAX || best > kTriangleTexels) break;
            leaveOut(bestAt);
            sweep(2);
        }
    }

    double area() const {
        double sum = 0;
        for (size_t i = 0; i < active_.size(); ++i) sum += sectorArea(i, rho_[active_[i]], rho_[next(i)]);
        return sum;
    }
    size_t rays() const { return active_.size(); }
    // The fan with each ring vertex `margin` texels further out (the box's
    // edge at most).
    ShapeFan fan(double boxX, double boxY, double margin) const {
        ShapeFan f;
        f.centre = {centre_.x + boxX, centre_.y + boxY};
        for (size_t k : active_) {
            const double len = std::hypot(dir_[k].x, dir_[k].y);
            const double r = std::min(1.0, rho_[k] + margin / len);
            f.ring.push_back({centre_.x + r * dir_[k].x + boxX, centre_.y + r * dir_[k].y + boxY});
        }
        return f;
    }

private:
    size_t next(size_t i) const { return active_[(i + 1) % active_.size()]; }
    size_t prev(size_t i) const { return active_[(i + active_.size() - 1) % active_.size()]; }

    double sectorArea(size_t i, double ra, double rb) const {
        return 0.5 * ra * rb * std::abs(cross(dir_[active_[i]], dir_[next(i)]));
    }

    // Calls f(alpha, beta) for every point of the sector from ray a to ray
    // b (candidate indices), in their terms.
    template <typename F>
    void eachPoint(size_t a, size_t b, F f) const {
        const Point& da = dir_[a];
        const Point& db = dir_[b];
        const double det = cross(da, db);
        for (size_t k = a; k != b; k = (k + 1) % dir_.size())
            for (const Point& p : points_[k]) {
                const Point d{p.x - centre_.x, p.y - centre_.y};
                f(std::max(0.0, cross(d, db) / det), std::max(0.0, cross(da, d) / det));
            }
    }

    // The least rho for ray a between rays l and r whose own rho stay.
    double least(size_t l, size_t a, size_t r) const {
        double need = 1e-3;
        // A point on the neighbour's own ray does not bind this one.
        eachPoint(l, a, [&](double al, double be) {
            if (be > 1e-12) need = std::max(need, al >= rho_[l] ? 1.0 : be / (1.0 - al / rho_[l]));
        });
        eachPoint(a, r, [&](double al, double be) {
            if (al > 1e-12) need = std::max(need, be >= rho_[r] ? 1.0 : al / (1.0 - be / rho_[r]));
        });
        return std::min(1.0, need);
    }

    void sweep(int rounds) {
        for (int n = 0; n < rounds; ++n)
            for (size_t i = 0; i < active_.size(); ++i)
                rho_[active_[i]] = least(prev(i), active_[i], next(i));
    }

    // The area the fan grows by without ray i, its neighbours solved again
    // from the whole box (always a fan that holds every point).
    double costOfLeavingOut(size_t i) {
        const size_t n = active_.size();
        const size_t l = prev(i), r = next(i), ll = active_[(i + n - 2) % n], rr = active_[(i + 2) % n];
        const double before = 0.5 * rho_[ll] * rho_[l] * std::abs(cross(dir_[ll], dir_[l])) +
                              0.5 * rho_[l] * rho_[active_[i]] * std::abs(cross(dir_[l], dir_[active_[i]])) +
                              0.5 * rho_[active_[i]] * rho_[r] * std::abs(cross(dir_[active_[i]], dir_[r])) +
                              0.5 * rho_[r] * rho_[rr] * std::abs(cross(dir_[r], dir_[rr]));
        const double savedL = rho_[l], savedR = rho_[r];
        rho_[l] = rho_[r] = 1.0;
        for (int round = 0; round < 3; ++round) {
            rho_[l] = least(ll, l, r);
            rho_[r] = least(l, r, rr);
        }
        const double after = 0.5 * rho_[ll] * rho_[l] * std::abs(cross(dir_[ll], dir_[l])) +
                             0.5 * rho_[l] * rho_[r] * std::abs(cross(dir_[l], dir_[r])) +
                             0.5 * rho_[r] * rho_[rr] * std::abs(cross(dir_[r], dir_[rr]));
        rho_[l] = savedL;
        rho_[r] = savedR;
        return after - before;
    }

    void leaveOut(size_t i) {
        const size_t l = prev(i), r = next(i);
        rho_[l] = rho_[r] = 1.0;
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    Point centre_;
    std::vector<Point> dir_;                  // centre to the box's edge, candidate by candidate
    std::vector<std::vector<Point>> points_;  // by the candidate sector they lie in
    std::vector<size_t> active_;              // candidate indices, in order around
    std::vector<double> rho_;                 // by candidate
};

// What drawing a piece costs the rasteriser, in texels drawn.
double pieceCost(double area, size_t triangles) {
    return area + kTriangleTexels * static_cast<double>(triangles);
}

struct Piece {
    ShapeFan fan;
    double cost = 0;
};

// Whether the fan (box coordinates, as written: to a thousandth) holds
// every half-texel point of the cells `cell` says are held.
template <typename Cell>
bool holdsEveryCell(const ShapeFan& fan, Cell cell, int w, int h) {
    auto written = [](const Point& p) {
        return Point{std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000};
    };
    const Point c = written(fan.centre);
    const int gw = 2 * w + 1, gh = 2 * h + 1;
    std::vector<uint8_t> held(static_cast<std::size_t>(gw) * gh);
    for (size_t i = 0; i < fan.ring.size(); ++i) {
        const Point a = written(fan.ring[i]), b = written(fan.ring[(i + 1) % fan.ring.size()]);
        const double turn = cross({a.x - c.x, a.y - c.y}, {b.x - c.x, b.y - c.y});
        auto side = [&](const Point& p, const Point& q, const Point& r) {
            return cross({q.x - p.x, q.y - p.y}, {r.x - p.x, r.y - p.y}) * (turn < 0 ? -1 : 1);
        };
        const int x0 = std::max(0, static_cast<int>(2 * std::min({a.x, b.x, c.x})) - 1);
        const int x1 = std::min(gw - 1, static_cast<int>(2 * std::max({a.x, b.x, c.x})) + 1);
        const int y0 = std::max(0, static_cast<int>(2 * std::min({a.y, b.y, c.y})) - 1);
        const int y1 = std::min(gh - 1, static_cast<int>(2 * std::max({a.y, b.y, c.y})) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Point p{x / 2.0, y / 2.0};
                if (side(c, a, p) >= 0 && side(a, b, p) >= 0 && side(b, c, p) >= 0)
                    held[static_cast<std::size_t>(y) * gw + x] = 1;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!cell(x, y)) continue;
            for (int gy = 2 * y; gy <= 2 * y + 2; ++gy)
                for (int gx = 2 * x; gx <= 2 * x + 2; ++gx)
                    if (!held[static_cast<std::size_t>(gy) * gw + gx]) return false;
        }
    return true;
}

// A box of cells as a fan of four from its middle.
Piece boxPiece(const PixelRect& r, double atX, double atY) {
    Piece p;
    const double x0 = atX + r.x, y0 = atY + r.y, x1 = x0 + r.w, y1 = y0 + r.h;
    p.fan.centre = {(x0 + x1) / 2, (y0 + y1) / 2};
    p.fan.ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    p.cost = pieceCost(static_cast<double>(r.w) * r.h, 4);
    return p;
}

// The fan over the cells `cell` says are held, inside `sub` (which holds
// them all), placed at (atX, atY) more.
template <typename Cell>
Piece fanOver(Cell cell, const PixelRect& sub, double atX, double atY) {
    const int w = sub.w, h = sub.h;
    auto nearAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && cell(sub.x + x, sub.y + y);
    };
    double sumX = 0, sumY = 0, cells = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (nearAt(x, y)) {
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++cells;
            }
    const Point centre{sumX / cells, sumY / cells};
    // Candidate rays to points along the edge, in order around the box.
    std::vector<Point> dir;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < kRaysASide; ++k) {
            const double t = static_cast<double>(k) / kRaysASide;
            const Point edge = side == 0   ? Point{t * w, 0}
                               : side == 1 ? Point{static_cast<double>(w), t * h}
                               : side == 2 ? Point{w - t * w, static_cast<double>(h)}
                                           : Point{0, h - t * h};
            dir.push_back({edge.x - centre.x, edge.y - centre.y});
        }
    const size_t n = dir.size();
    auto sectorOf = [&](const Point& p) {
        const Point d{p.x - centre.x, p.y - centre.y};
        for (size_t k = 0; k < n; ++k)
            if (cross(dir[k], d) * cross(dir[k], dir[(k + 1) % n]) >= 0 &&
                cross(d, dir[(k + 1) % n]) * cross(dir[k], dir[(k + 1) % n]) >= 0)
                return k;
        return size_t{0};
    };
    std::vector<std::vector<Point>> bySector(n);
    // Each point with a little room around it, so that an edge passing it
    // closely, nearly along a ray, keeps it once the ring is rounded.
    auto hold = [&](const Point& p) {
        constexpr double kRoom = 1.0 / 64;
        for (const Point& q : {Point{p.x - kRoom, p.y}, Point{p.x + kRoom, p.y}, Point{p.x, p.y - kRoom},
                               Point{p.x, p.y + kRoom}}) {
            const Point inBox{std::clamp(q.x, 0.0, static_cast<double>(w)),
                              std::clamp(q.y, 0.0, static_cast<double>(h))};
            bySector[sectorOf(inBox)].push_back(inBox);
        }
    };
    // The corners of the cells on the outline: a fan holding them, with no
    // ring vertex inside a cell, holds every cell.
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            const int around = nearAt(x - 1, y - 1) + nearAt(x, y - 1) + nearAt(x - 1, y) + nearAt(x, y);
            if (around == 0 || around == 4) continue;
            hold({static_cast<double>(x), static_cast<double>(y)});
        }
    // Where each ray last leaves the cells: its ring vertex lies beyond.
    auto inCell = [&](const Point& p) {
        const int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y));
        for (int dy = -1; dy <= 0; ++dy)
            for (int dx = -1; dx <= 0; ++dx)
                if (nearAt(cx + dx, cy + dy) && p.x <= cx + dx + 1 && p.y <= cy + dy + 1) return true;
        return nearAt(cx, cy);
    };
    for (size_t k = 0; k < n; ++k) {
        const int steps = static_cast<int>(std::ceil(std::hypot(dir[k].x, dir[k].y) * 20));
        for (int s = steps; s >= 0; --s) {
            const Point p{centre.x + dir[k].x * s / steps, centre.y + dir[k].y * s / steps};
            if (!inCell(p)) continue;
            const double t = std::min(1.0, static_cast<double>(s + 1) / steps);
            hold({centre.x + t * dir[k].x, centre.y + t * dir[k].y});
            break;
        }
    }
    FanSolver solver(centre, std::move(dir), std::move(bySector));
    solver.solve();
    // Checked as the game reads it, every half texel of every cell: a ring
    // vertex sitting on an outline corner can leave the corner just outside
    // both its triangles. Pushed out a little until it holds, or drawn as
    // the box.
    for (double margin : {0.01, 0.1, 0.5}) {
        ShapeFan fan = solver.fan(0, 0, margin);
        if (holdsEveryCell(fan, nearAt, w, h))
            return {solver.fan(atX + sub.x, atY + sub.y, margin), pieceCost(solver.area(), solver.rays())};
    }
    return boxPiece(sub, atX, atY);
}

}  // namespace

std::vector<ShapeFan> FrameShape::fans(cairo_surface_t* surface, const PixelRect& box) {
    const int w = box.w, h = box.h;
    if (w < kLeastFanSide || h < kLeastFanSide) return {};
    const std::vector<uint8_t> near = reachable(surface, box, kReach);
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    const auto cells = std::count(near.begin(), near.end(), uint8_t{1});
    if (cells == 0 || static_cast<double>(cells) > kMostOfTheBox * w * h) return {};
    // The whole frame as a quad, and as one fan.
    const double whole = pieceCost(static_cast<double>(w) * h, 2);
    const Piece one = fanOver([&](int x, int y) { return near[at(x, y)] != 0; }, {0, 0, w, h}, box.x, box.y);
    // Apart, in groups whose boxes hold no cell of another group, so that
    // where pieces overlap only clear texels are drawn twice.
    std::vector<int> group(near.size(), -1);
    std::vector<PixelRect> boxes;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (!near[at(x0, y0)] || group[at(x0, y0)] >= 0) continue;
            const int g = static_cast<int>(boxes.size());
            int minX = x0, maxX = x0, minY = y0, maxY = y0;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            group[at(x0, y0)] = g;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                maxY = std::max(maxY, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !near[at(nx, ny)] ||
                            group[at(nx, ny)] >= 0)
                            continue;
                        group[at(nx, ny)] = g;
                        todo.push_back({nx, ny});
                    }
            }
            boxes.push_back({minX, minY, maxX - minX + 1, maxY - minY + 1});
        }
    std::vector<int> root(boxes.size());
    for (size_t g = 0; g < root.size(); ++g) root[g] = static_cast<int>(g);
    auto find = [&](int g) {
        while (root[static_cast<size_t>(g)] != g) g = root[static_cast<size_t>(g)];
        return g;
    };
    for (bool merged = true; merged && boxes.size() <= kMostPieces * 4;) {
        merged = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!near[at(x, y)]) continue;
                const int mine = find(group[at(x, y)]);
                for (size_t g = 0; g < boxes.size(); ++g) {
                    const int other = find(static_cast<int>(g));
                    const PixelRect& b = boxes[static_cast<size_t>(other)];
                    if (other == mine || x < b.x || y < b.y || x >= b.x + b.w || y >= b.y + b.h) continue;
                    // Another group's box holds this cell: one group.
                    PixelRect& keep = boxes[static_cast<size_t>(mine)];
                    const int x1 = std::max(keep.x + keep.w, b.x + b.w),
                              y1 = std::max(keep.y + keep.h, b.y + b.h);
                    keep.x = std::min(keep.x, b.x);
                    keep.y = std::min(keep.y, b.y);
                    keep.w = x1 - keep.x;
                    keep.h = y1 - keep.y;
                    root[static_cast<size_t>(other)] = mine;
                    merged = true;
                    break;
                }
            }
    }
    std::vector<Piece> apart;
    double apartCost = 0;
    for (size_t g = 0; g < boxes.size() && boxes.size() <= kMostPieces * 4; ++g) {
        if (find(static_cast<int>(g)) != static_cast<int>(g)) continue;
        const PixelRect& b = boxes[g];
        Piece p = boxPiece(b, box.x, box.y);
        if (b.w >= kLeastFanSide && b.h >= kLeastFanSide) {
            const int mine = static_cast<int>(g);
            Piece fan =
                fanOver([&](int x, int y) { return near[at(x, y)] != 0 && find(group[at(x, y)]) == mine; }, b,
                        box.x, box.y);
            if (fan.cost < p.cost) p = std::move(fan);
        }
        apartCost += p.cost;
        apart.push_back(std::move(p));
    }
    const bool split = apart.size() > 1 && apart.size() <= kMostPieces && apartCost < one.cost;
    // Worth it only where the texels saved pay for the triangles added.
    if (std::min(one.cost, split ? apartCost : one.cost) >= whole) return {};
    if (!split) return {one.fan};
    std::vector<ShapeFan> out;
    for (Piece& p : apart) out.push_back(std::move(p.fan));
    return out;
}

int FrameShape::cornerCut(cairo_surface_t* surface, const PixelRect& box) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A filtered sample reads the texels whose centres lie less than a texel
    // from it, so a visible texel shows up to half a texel beyond its own
    // square: a cut x + y = c from a corner (in texels from it) loses none
    // of it while c <= x + y - 1, x and y being the texel's own corner.
    int cut = box.w + box.h;
    for (int y = 0; y < box.h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (box.y + y) * stride);
        for (int x = 0; x < box.w; ++x) {
            if ((row[box.x + x] >> 24) == 0) continue;
            const int left = x, right = box.w - 1 - x, top = y, bottom = box.h - 1 - y;
            cut = std::min({cut, left + top - 1, right + top - 1, left + bottom - 1, right + bottom - 1});
        }
    }
    // Every edge keeps some of its length.
    return std::clamp(cut, 0, (std::min(box.w, box.h) - 1) / 2);
}

}  // namespace assetgen
