// What the batching renderer leaves out of a frame: quads wholly under the
// opaque interiors of later ones, and the parts of partly hidden quads that
// nothing covers, found on a grid of cells that a frame's covers mark.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/render/BatchingRenderer.h"

namespace eng {

namespace {

// A cell number from a float, held to [low, high] before it is made an int:
// an edge far off screen overflows the cast, and one that is not a number
// (which lands on `low`) once wrote rows a thousand times past the grid.
int gridIndex(float cell, int low, int high) {
    if (!(cell > static_cast<float>(low))) return low;
    if (cell >= static_cast<float>(high)) return high;
    return static_cast<int>(cell);
}

// Margin, in cells, that keeps rounding on the safe side of a cell edge.
constexpr float kCellMargin = 1e-3f;
// Covers of the quads drawn right after one that are held against it edge
// for edge; and how near two edges may be and still be one (a cover's far
// edge is its origin plus its size, which may round off the corner's own).
constexpr size_t kNextCovers = 4;
constexpr float kSameEdge = 1e-4f;
// The share of a quad's cells that must be hidden before it is drawn in
// parts: in the demo the backdrop is a twentieth covered, and its parts cost
// llvmpipe a sixth more than drawing it whole; under a crowd, most of it is.
constexpr double kLeastCoveredToCut = 0.25;
// Short of that, a quad is still cut when its open cells make this few parts.
constexpr size_t kFewParts = 4;

template <typename Mask>
Mask columnMask(int c0, int c1) {
    constexpr int kBits = static_cast<int>(sizeof(Mask) * 8);
    const Mask one = 1;
    Mask upTo = c1 >= kBits - 1 ? ~Mask{0} : (one << (c1 + 1)) - 1;
    return upTo & ~((one << c0) - 1);
}

}  // namespace

void BatchingRenderer::cullHidden() {
    coverage_.fill(0);
    cellWidth_ = designSize_.width / kGridColumns;
    cellHeight_ = designSize_.height / kGridRows;
    fates_.assign(frameVertices_.size() / 4, QuadFate{});
    parts_.clear();
    // From the front: a quad is tested against what later quads cover, and
    // its own cover counts only for the quads before it.
    size_t c = covers_.size();
    for (size_t e = entries_.size(); e-- > 0;) {
        Entry& entry = entries_[e];
        if (entry.clipChange || !entry.withVertices) continue;
        for (size_t q = entry.firstQuad + entry.quadCount; q-- > entry.firstQuad;) {
            const Vertex* v = &frameVertices_[q * 4];
            nextCover_ = c;
            fates_[q].hidden = !visibleParts(v, entry.clip, !entry.opaque, fates_[q]);
            for (; c > 0 && covers_[c - 1].quad >= q; --c) {
                covers_[c - 1].area = intersect(covers_[c - 1].area, entry.clip);
                cover(covers_[c - 1].area);
            }
        }
    }
}

void BatchingRenderer::touchedCells(float minX, float maxX, float minY, float maxY, int& c0, int& c1, int& r0,
                                    int& r1) const {
    // A margin around the box, so a pixel on a cell edge counts on both sides.
    c0 = gridIndex(std::floor(minX / cellWidth_ - kCellMargin), 0, kGridColumns - 1);
    c1 = gridIndex(std::floor(maxX / cellWidth_ + kCellMargin), 0, kGridColumns - 1);
    r0 = gridIndex(std::floor(minY / cellHeight_ - kCellMargin), 0, kGridRows - 1);
    r1 = gridIndex(std::floor(maxY / cellHeight_ + kCellMargin), 0, kGridRows - 1);
}

bool BatchingRenderer::hiddenQuad(const Vertex* v, const Rect& clip) const {
    float minX = std::max(std::min({v[0].x, v[1].x, v[2].x, v[3].x}), clip.getMinX());
    float maxX = std::min(std::max({v[0].x, v[1].x, v[2].x, v[3].x}), clip.getMaxX());
    float minY = std::max(std::min({v[0].y, v[1].y, v[2].y, v[3].y}), clip.getMinY());
    float maxY = std::min(std::max({v[0].y, v[1].y, v[2].y, v[3].y}), clip.getMaxY());
    // Off screen or flat: nothing to gain, and nothing to prove.
    if (!(minX < maxX && minY < maxY)) return false;
    int c0, c1, r0, r1;
    touchedCells(minX, maxX, minY, maxY, c0, c1, r0, r1);
    const RowMask mask = columnMask<RowMask>(c0, c1);
    for (int r = r0; r <= r1; ++r)
        if ((coverage_[static_cast<size_t>(r)] & mask) != mask) return false;
    return true;
}

void BatchingRenderer::cover(const Rect& area) {
    // A box that is not a number covers nothing: proving a cell hidden by it
    // would be a guess, and its edges must never become row numbers.
    if (std::isnan(area.getMinX()) || std::isnan(area.getMaxX()) || std::isnan(area.getMinY()) ||
        std::isnan(area.getMaxY()))
        return;
    // Only the cells wholly inside, a margin inside their edges; an edge on
    // or past the screen's own covers the cells along it, since nothing is
    // drawn beyond the screen (a bar right across hides whole rows).
    int c0 = area.getMinX() <= 0.f
                 ? 0
                 : gridIndex(std::ceil(area.getMinX() / cellWidth_ + kCellMargin), 0, kGridColumns);
    int c1 = area.getMaxX() >= designSize_.width
                 ? kGridColumns - 1
                 : gridIndex(std::floor(area.getMaxX() / cellWidth_ - kCellMargin), 0, kGridColumns) - 1;
    int r0 = area.getMinY() <= 0.f
                 ? 0
                 : gridIndex(std::ceil(area.getMinY() / cellHeight_ + kCellMargin), 0, kGridRows);
    int r1 = area.getMaxY() >= designSize_.height
                 ? kGridRows - 1
                 : gridIndex(std::floor(area.getMaxY() / cellHeight_ - kCellMargin), 0, kGridRows) - 1;
    if (c0 > c1 || r0 > r1) return;
    const RowMask mask = columnMask<RowMask>(c0, c1);
    for (int r = r0; r <= r1; ++r) coverage_[static_cast<size_t>(r)] |= mask;
}

bool BatchingRenderer::visibleParts(const Vertex* v, const Rect& clip, bool fewPartsPay, QuadFate& fate) {
    if (!(v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x))
        return !hiddenQuad(v, clip);
    float minX = std::max(std::min(v[0].x, v[1].x), clip.getMinX());
    float maxX = std::min(std::max(v[0].x, v[1].x), clip.getMaxX());
    float minY = std::max(std::min(v[0].y, v[2].y), clip.getMinY());
    float maxY = std::min(std::max(v[0].y, v[2].y), clip.getMaxY());
    if (!(minX < maxX && minY < maxY)) return true;
    const float wholeMinX = minX, wholeMaxX = maxX, wholeMinY = minY, wholeMaxY = maxY;
    if (!trimmedByNextCovers(minX, maxX, minY, maxY)) return false;
    const bool trimmed = minX != wholeMinX || maxX != wholeMaxX || minY != wholeMinY || maxY != wholeMaxY;
    int c0, c1, r0, r1;
    touchedCells(minX, maxX, minY, maxY, c0, c1, r0, r1);
    const RowMask mask = columnMask<RowMask>(c0, c1);
    // Cutting a quad into parts costs the rasteriser a triangle set-up and
    // the ragged edges of each part: one wholly in view, or mostly (the
    // backdrop under a few bullets), is cheaper drawn whole.
    size_t covered = 0;
    bool anyOpen = false;
    for (int r = r0; r <= r1; ++r) {
        const RowMask hidden = coverage_[static_cast<size_t>(r)] & mask;
        covered += static_cast<size_t>(std::popcount(static_cast<uint64_t>(hidden)) +
                                       std::popcount(static_cast<uint64_t>(hidden >> 64)));
        anyOpen = anyOpen || hidden != mask;
    }
    if (!anyOpen) return false;
    const size_t cells = static_cast<size_t>(c1 - c0 + 1) * static_cast<size_t>(r1 - r0 + 1);
    // A few parts cost little more than the whole, though: a bar across the
    // top with a gauge on it. Not so an opaque picture, which llvmpipe
    // copies tile by tile where it covers whole tiles.
    const size_t first = parts_.size();
    const bool mostlyHidden = static_cast<double>(covered) >= kLeastCoveredToCut * static_cast<double>(cells);
    if (mostlyHidden
            ? openParts(minX, maxX, minY, maxY, c0, c1, r0, r1, SIZE_MAX)
            : fewPartsPay && covered > 0 && openParts(minX, maxX, minY, maxY, c0, c1, r0, r1, kFewParts)) {
        fate.firstPart = static_cast<uint32_t>(first);
        fate.partCount = static_cast<uint32_t>(parts_.size() - first);
        return true;
    }
    parts_.resize(first);
    return trimmedToOpen(minX, maxX, minY, maxY, c0, c1, r0, r1, trimmed, fate);
}

bool BatchingRenderer::openParts(float minX, float maxX, float minY, float maxY, int c0, int c1, int r0,
                                 int r1, size_t most) {
    const RowMask mask = columnMask<RowMask>(c0, c1);
    // Runs of open cells, row by row; a row open like the one below it
    // lengthens that row's parts instead of adding its own.
    const size_t first = parts_.size();
    RowMask below = 0;
    size_t belowFirst = parts_.size();
    for (int r = r0; r <= r1; ++r) {
        const RowMask open = ~coverage_[static_cast<size_t>(r)] & mask;
        const float y0 = r == r0 ? minY : static_cast<float>(r) * cellHeight_;
        const float y1 = r == r1 ? maxY : static_cast<float>(r + 1) * cellHeight_;
        if (open != 0 && open == below) {
            for (size_t i = belowFirst; i < parts_.size(); ++i) parts_[i].y1 = y1;
            continue;
        }
        below = open;
        belowFirst = parts_.size();
        for (int c = c0; c <= c1;) {
            if (!(open >> c & 1)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < c1 && (open >> (end + 1) & 1)) ++end;
            const float x0 = c == c0 ? minX : static_cast<float>(c) * cellWidth_;
            const float x1 = end == c1 ? maxX : static_cast<float>(end + 1) * cellWidth_;
            parts_.push_back({x0, y0, x1, y1});
            if (parts_.size() - first > most) return false;
            c = end + 1;
        }
    }
    return true;
}

bool BatchingRenderer::trimmedByNextCovers(float& minX, float& maxX, float& minY, float& maxY) const {
    // A bar's fill drawn over its back hides all of it or one end, exactly;
    // the grid's cells, thicker than the bar, see none of that.
    const auto reaches = [](float edge, float beyond) { return edge <= beyond + kSameEdge; };
    for (size_t k = nextCover_; k < covers_.size() && k < nextCover_ + kNextCovers; ++k) {
        const Rect& a = covers_[k].area;
        const float ax0 = a.getMinX(), ax1 = a.getMaxX(), ay0 = a.getMinY(), ay1 = a.getMaxY();
        if (reaches(ay0, minY) && reaches(maxY, ay1)) {
            if (reaches(ax0, minX) && ax1 > minX)
                minX = reaches(maxX, ax1) ? maxX : ax1;
            else if (reaches(maxX, ax1) && ax0 < maxX)
                maxX = reaches(ax0, minX) ? minX : ax0;
        }
        if (reaches(ax0, minX) && reaches(maxX, ax1)) {
            if (reaches(ay0, minY) && ay1 > minY)
                minY = reaches(maxY, ay1) ? maxY : ay1;
            else if (reaches(maxY, ay1) && ay0 < maxY)
                maxY = reaches(ay0, minY) ? minY : ay0;
        }
        if (!(minX < maxX && minY < maxY)) return false;
    }
    return true;
}

bool BatchingRenderer::trimmedToOpen(float minX, float maxX, float minY, float maxY, int c0, int c1, int r0,
                                     int r1, bool trimmed, QuadFate& fate) {
    // One part, so no more triangles than the whole: the quad less the rows
    // and columns at its edges that are hidden right across (the backdrop
    // under the top bar).
    const RowMask mask = columnMask<RowMask>(c0, c1);
    RowMask openColumns = 0;
    int firstRow = -1, lastRow = -1;
    for (int r = r0; r <= r1; ++r) {
        const RowMask open = ~coverage_[static_cast<size_t>(r)] & mask;
        if (open == 0) continue;
        if (firstRow < 0) firstRow = r;
        lastRow = r;
        openColumns |= open;
    }
    const auto low = static_cast<uint64_t>(openColumns), high = static_cast<uint64_t>(openColumns >> 64);
    const int firstColumn = low ? std::countr_zero(low) : 64 + std::countr_zero(high);
    const int lastColumn = high ? 127 - std::countl_zero(high) : 63 - std::countl_zero(low);
    if (!trimmed && firstRow == r0 && lastRow == r1 && firstColumn == c0 && lastColumn == c1) return true;
    const float x0 = firstColumn == c0 ? minX : static_cast<float>(firstColumn) * cellWidth_;
    const float x1 = lastColumn == c1 ? maxX : static_cast<float>(lastColumn + 1) * cellWidth_;
    const float y0 = firstRow == r0 ? minY : static_cast<float>(firstRow) * cellHeight_;
    const float y1 = lastRow == r1 ? maxY : static_cast<float>(lastRow + 1) * cellHeight_;
    fate.firstPart = static_cast<uint32_t>(parts_.size());
    fate.partCount = 1;
    parts_.push_back({x0, y0, x1, y1});
    return true;
}

void BatchingRenderer::partOfQuad(const Vertex quad[4], const Part& part, Vertex out[4]) {
    const Vertex& o = quad[0];
    const float dx = quad[1].x - o.x, dy = quad[2].y - o.y;
    auto at = [&](Vertex& out1, float x, float y) {
        out1 = o;
        out1.x = x;
        out1.y = y;
        const float s = dx != 0.f ? (x - o.x) / dx : 0.f;
        const float t = dy != 0.f ? (y - o.y) / dy : 0.f;
        out1.u = o.u + s * (quad[1].u - o.u) + t * (quad[2].u - o.u);
        out1.v = o.v + s * (quad[1].v - o.v) + t * (quad[2].v - o.v);
    };
    at(out[0], part.x0, part.y0);
    at(out[1], part.x1, part.y0);
    at(out[2], part.x0, part.y1);
    at(out[3], part.x1, part.y1);
}

}  // namespace eng
