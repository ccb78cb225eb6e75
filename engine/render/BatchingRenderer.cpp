#include "engine/render/BatchingRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Director.h"
#include "engine/render/ClippedArea.h"
#include "engine/render/ProgramState.h"

namespace eng {

namespace {

uint8_t toByte(float v) {
    // Clamps before scaling so the cast cannot wrap: 0.5 gives 127.5, rounded to 128, and 2.0
    // gives 255.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    // Rectangles that do not meet get size zero, not a negative one: 0..10 against 20..30 gives x0
    // = 20, x1 = 10 and width 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

const void* batchKey(ProgramState* state) {
    return state ? state->getBatchKey() : nullptr;
}

}  // namespace

Color4B premultiply(const Color4F& c) {
    // Alpha is clamped before it multiplies the colour. Red 1, green 0.5, blue 0 at alpha 0.5
    // gives 128, 64, 0, 128.
    float a = std::clamp(c.a, 0.f, 1.f);
    return {toByte(c.r * a), toByte(c.g * a), toByte(c.b * a), toByte(a)};
}

void BatchingRenderer::beginFrame(const View& view) {
    stats_ = {};
    pending_.clear();
    pendingQuads_ = 0;
    pendingZero_ = 0;
    formSplits_ = 0;
    clipStack_.clear();
    entries_.clear();
    frameVertices_.clear();
    covers_.clear();
    lastSubmission_ = SIZE_MAX;
    framePx_ = view.getFrameSize();
    designSize_ = view.getDesignResolutionSize();
    Rect vp = view.getViewportRect();
    // Whole pixels, so the letterbox bars stay exactly black.
    float x0 = std::round(vp.getMinX()), y0 = std::round(vp.getMinY());
    float x1 = std::round(vp.getMaxX()), y1 = std::round(vp.getMaxY());
    viewportPx_ = {x0, y0, x1 - x0, y1 - y0};
    fillClip_ = {0, 0, designSize_.width, designSize_.height};
    runTexture_ = nullptr;
    runProgram_ = nullptr;
    runBlend_ = {0, 0};
    ++framesBegun_;
    onBeginFrame();
}

void BatchingRenderer::drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                                 const Vertex* vertices, size_t quadCount) {
    if (quadCount == 0) return;
    stats_.sprites += static_cast<unsigned>(quadCount);
    countRun(texture, state, blend);
    // Positions alone are only for the fill.
    if (!needsVertices() && !countFill_) vertices = nullptr;
    record(texture, state, blend, vertices, quadCount, false);
}

void BatchingRenderer::drawSpriteParts(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                                       const Vertex* parts, size_t partCount, size_t spriteCount) {
    if (partCount == 0) return;
    drawQuads(texture, state, blend, parts, partCount);
    stats_.sprites -= static_cast<unsigned>(partCount - std::min(spriteCount, partCount));
}

void BatchingRenderer::drawOpaqueQuad(Texture2D* texture, ProgramState* state, const Vertex* vertices) {
    BlendFactors blend{1, 0};
    ++stats_.sprites;
    countRun(texture, state, blend);
    if (!needsVertices() && !countFill_) vertices = nullptr;
    record(texture, state, blend, vertices, 1, true);
    // Drawn without blending, it replaces whatever lay under it.
    const Vertex* v = vertices;
    if (v && v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x)
        markCovered(Rect(std::min(v[0].x, v[1].x), std::min(v[0].y, v[2].y), std::abs(v[1].x - v[0].x),
                         std::abs(v[2].y - v[0].y)));
}

void BatchingRenderer::record(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                              const Vertex* vertices, size_t quadCount, bool opaque) {
    const void* key = batchKey(state);
    const bool withVertices = vertices != nullptr;
    const size_t first = frameVertices_.size() / 4;
    lastSubmission_ = withVertices ? first : SIZE_MAX;
    if (withVertices) frameVertices_.insert(frameVertices_.end(), vertices, vertices + quadCount * 4);
    if (!opaque && !entries_.empty()) {
        Entry& last = entries_.back();
        if (!last.clipChange && !last.opaque && last.texture == texture && last.stateKey == key &&
            last.blend == blend && last.withVertices == withVertices) {
            last.state = state;
            last.quadCount += quadCount;
            return;
        }
    }
    Entry e;
    e.texture = texture;
    e.state = state;
    e.stateKey = key;
    e.blend = blend;
    e.opaque = opaque;
    e.withVertices = withVertices;
    e.clip = fillClip_;
    e.firstQuad = first;
    e.quadCount = quadCount;
    entries_.push_back(e);
}

void BatchingRenderer::markCovered(const Rect& area) {
    if (lastSubmission_ == SIZE_MAX || area.size.width <= 0.f || area.size.height <= 0.f) return;
    covers_.push_back({lastSubmission_, area});
}

void BatchingRenderer::countRun(Texture2D* texture, ProgramState* state, const BlendFactors& blend) {
    // By program, whatever the state's own values.
    const void* program =
        state && state->getProgram() ? static_cast<const void*>(&state->getProgram()->getLayout()) : nullptr;
    // The test for runs > 0 lets the first draw start a run even if its texture and program are
    // null, like the reset values.
    if (stats_.runs > 0 && texture == runTexture_ && program == runProgram_ && blend == runBlend_) return;
    ++stats_.runs;
    runTexture_ = texture;
    runProgram_ = program;
    runBlend_ = blend;
}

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

void BatchingRenderer::drawRecorded() {
    if (!covers_.empty()) {
        cullHidden();
    } else {
        fates_.assign(frameVertices_.size() / 4, QuadFate{});
    }
    const Vertex* base = frameVertices_.data();
    for (const Entry& entry : entries_) {
        if (entry.clipChange) {
            flush();
            onClipChanged(entry.clipOn ? &entry.clipPixels : nullptr);
            continue;
        }
        if (!entry.withVertices) {
            emit(entry, nullptr, entry.quadCount);
            continue;
        }
        if (entry.opaque) {
            const QuadFate& fate = fates_[entry.firstQuad];
            if (fate.hidden) continue;
            const Vertex* v = base + entry.firstQuad * 4;
            flush();
            texture_ = entry.texture;
            state_ = entry.state;
            stateKey_ = entry.stateKey;
            blend_ = entry.blend;
            if (needsVertices()) pending_.insert(pending_.end(), v, v + 4);
            pendingQuads_ = 1;
            opaque_ = true;
            // The backend cuts the parts from the quad it draws (which may
            // read from a copy of the picture).
            if (fate.partCount > 0) {
                flushParts_ = &parts_[fate.firstPart];
                flushPartCount_ = fate.partCount;
                if (countFill_)
                    for (uint32_t i = 0; i < fate.partCount; ++i) {
                        const Part& p = parts_[fate.firstPart + i];
                        stats_.fill += static_cast<double>(p.x1 - p.x0) * static_cast<double>(p.y1 - p.y0);
                    }
            } else if (countFill_) {
                stats_.fill += clippedArea(v, entry.clip);
            }
            flush();
            continue;
        }
        drawn_.clear();
        const size_t end = entry.firstQuad + entry.quadCount;
        for (size_t q = entry.firstQuad; q < end; ++q) {
            const QuadFate& fate = fates_[q];
            if (fate.hidden) continue;
            const Vertex* v = base + q * 4;
            if (fate.partCount == 0) {
                drawn_.insert(drawn_.end(), v, v + 4);
                continue;
            }
            for (uint32_t i = 0; i < fate.partCount; ++i) {
                drawn_.resize(drawn_.size() + 4);
                partOfQuad(v, parts_[fate.firstPart + i], &drawn_[drawn_.size() - 4]);
            }
        }
        if (countFill_)
            for (size_t i = 0; i < drawn_.size(); i += 4) stats_.fill += clippedArea(&drawn_[i], entry.clip);
        if (!drawn_.empty()) emit(entry, drawn_.data(), drawn_.size() / 4);
    }
    entries_.clear();
    frameVertices_.clear();
    covers_.clear();
    lastSubmission_ = SIZE_MAX;
}

void BatchingRenderer::emit(const Entry& entry, const Vertex* vertices, size_t quadCount) {
    if (pendingQuads_ > 0 &&
        (opaque_ || entry.texture != texture_ || entry.stateKey != stateKey_ || !(entry.blend == blend_)))
        flush();
    texture_ = entry.texture;
    state_ = entry.state;
    stateKey_ = entry.stateKey;
    blend_ = entry.blend;
    opaque_ = false;
    const uint8_t channels = effectChannels(entry.state);
    if (channels == 0 || !vertices) {
        append(vertices, quadCount);
        return;
    }
    // A batch's program skips an effect only where every quad leaves it at
    // 0: one flock flashing white would make the whole flock batch pay for
    // the flash. Runs of quads that leave the same effects at 0 are drawn
    // apart, a few times a frame.
    for (size_t q = 0; q < quadCount;) {
        const uint8_t zero = zeroEffects(vertices + q * 4, channels);
        size_t end = q + 1;
        while (end < quadCount && zeroEffects(vertices + end * 4, channels) == zero) ++end;
        if (pendingQuads_ > 0 && zero != pendingZero_ && formSplits_ < kMostFormSplits) {
            flush();
            ++formSplits_;
        }
        pendingZero_ = pendingQuads_ > 0 ? static_cast<uint8_t>(pendingZero_ & zero) : zero;
        append(vertices + q * 4, end - q);
        q = end;
    }
}

uint8_t BatchingRenderer::effectChannels(const ProgramState* state) {
    const ShaderProgram* program = state ? state->getProgram() : nullptr;
    if (!program) return 0;
    uint8_t channels = 0;
    for (const auto& parameter : program->getLayout().vertexParameters)
        channels = static_cast<uint8_t>(channels | 1u << parameter.second);
    return channels;
}

uint8_t BatchingRenderer::zeroEffects(const Vertex* quad, uint8_t channels) {
    uint8_t zero = channels;
    for (int c = 0; c < 4; ++c)
        if (quad[0].effect[c] | quad[1].effect[c] | quad[2].effect[c] | quad[3].effect[c])
            zero = static_cast<uint8_t>(zero & ~(1u << c));
    return zero;
}

void BatchingRenderer::append(const Vertex* vertices, size_t quadCount) {
    if (!needsVertices()) vertices = nullptr;
    while (quadCount > 0) {
        size_t room = kMaxQuadsPerBatch - pendingQuads_;
        size_t n = std::min(room, quadCount);
        if (vertices) {
            pending_.insert(pending_.end(), vertices, vertices + n * 4);
            vertices += n * 4;
        }
        pendingQuads_ += n;
        quadCount -= n;
        if (pendingQuads_ >= kMaxQuadsPerBatch) flush();
    }
}

void BatchingRenderer::drawSolidRect(const Vec2 corners[4], const Color4F& color) {
    Color4B c = needsVertices() ? premultiply(color) : Color4B{};
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, c.r, c.g, c.b, c.a, 0.5f, 0.5f};
    drawQuads(nullptr, nullptr, BlendFactors{}, v, 1);
    // Full alpha on the white texture replaces what lies under it.
    const Vec2* p = corners;
    if (toByte(color.a) == 255 && p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[2].x &&
        p[1].x == p[3].x)
        markCovered(Rect(std::min(p[0].x, p[1].x), std::min(p[0].y, p[2].y), std::abs(p[1].x - p[0].x),
                         std::abs(p[2].y - p[0].y)));
}

void BatchingRenderer::pushClip(const Rect& rect) {
    clipStack_.push_back(clipStack_.empty() ? rect : intersect(clipStack_.back(), rect));
    applyClip();
}

void BatchingRenderer::popClip() {
    if (!clipStack_.empty()) clipStack_.pop_back();
    applyClip();
}

void BatchingRenderer::applyClip() {
    Rect screen{0, 0, designSize_.width, designSize_.height};
    fillClip_ = clipStack_.empty() ? screen : intersect(screen, clipStack_.back());
    Entry e;
    e.clipChange = true;
    e.clipOn = !clipStack_.empty();
    if (e.clipOn) e.clipPixels = designToPixels(clipStack_.back());
    entries_.push_back(e);
    lastSubmission_ = SIZE_MAX;
}

Rect BatchingRenderer::designToPixels(const Rect& r) const {
    float sx = designSize_.width > 0 ? viewportPx_.size.width / designSize_.width : 1.f;
    float sy = designSize_.height > 0 ? viewportPx_.size.height / designSize_.height : 1.f;
    // Rounds outward so partly covered pixels stay visible: at scale 1.5 and origin 0, 1..3 maps
    // to 1.5..4.5 and becomes 1..5.
    float x0 = std::floor(viewportPx_.origin.x + r.getMinX() * sx);
    float y0 = std::floor(viewportPx_.origin.y + r.getMinY() * sy);
    float x1 = std::ceil(viewportPx_.origin.x + r.getMaxX() * sx);
    float y1 = std::ceil(viewportPx_.origin.y + r.getMaxY() * sy);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void BatchingRenderer::drawFullScreenColor(const Color4F& color) {
    // The fade covers the design area; under show-all the bars stay black.
    Vec2 corners[4] = {
        {0, 0}, {designSize_.width, 0}, {0, designSize_.height}, {designSize_.width, designSize_.height}};
    if (!clipStack_.empty()) {
        std::vector<Rect> saved;
        saved.swap(clipStack_);
        applyClip();
        drawSolidRect(corners, color);
        clipStack_.swap(saved);
        applyClip();
        return;
    }
    drawSolidRect(corners, color);
}

void BatchingRenderer::flush() {
    if (pendingQuads_ == 0) return;
    Batch b;
    b.texture = texture_;
    b.state = state_;
    b.blend = blend_;
    b.vertices = pending_.empty() ? nullptr : pending_.data();
    b.quadCount = pendingQuads_;
    b.opaque = opaque_;
    b.parts = flushParts_;
    b.partCount = flushPartCount_;
    onFlush(b);
    ++stats_.drawCalls;
    pending_.clear();
    pendingQuads_ = 0;
    pendingZero_ = 0;
    opaque_ = false;
    flushParts_ = nullptr;
    flushPartCount_ = 0;
}

void BatchingRenderer::endFrame() {
    if (!clipStack_.empty()) {
        clipStack_.clear();
        applyClip();
    }
    drawRecorded();
    flush();
    onEndFrame();
    double screen = static_cast<double>(designSize_.width) * designSize_.height;
    stats_.fill = screen > 0 ? stats_.fill / screen : 0.0;
    lastStats_ = stats_;
    ++runStats_.frames;
    runStats_.fillSum += stats_.fill;
    runStats_.fillMax = std::max(runStats_.fillMax, stats_.fill);
    runStats_.drawCallsSum += stats_.drawCalls;
    runStats_.drawCallsMax = std::max(runStats_.drawCallsMax, stats_.drawCalls);
    if (stats_.drawCalls > stats_.runs)
        runStats_.excessMax = std::max(runStats_.excessMax, stats_.drawCalls - stats_.runs);
}

void BatchingRenderer::beginOverlay() {
    savedStats_ = lastStats_;
    stats_ = {};
    pending_.clear();
    pendingQuads_ = 0;
    entries_.clear();
    frameVertices_.clear();
    covers_.clear();
    lastSubmission_ = SIZE_MAX;
    onBeginOverlay();
}

void BatchingRenderer::endOverlay() {
    drawRecorded();
    flush();
    onEndFrame();
    lastStats_ = savedStats_;
}

}  // namespace eng
