/*
 * Gathers quads into batches and passes each to the backend through onFlush(). Consecutive draws
 * merge while texture, program state key and blend stay the same; a change of these, a full batch,
 * a clip change or the end of the frame flushes. Clips are stacked in design units and converted
 * to pixels for the backend. Alongside, it counts sprites, runs, draw calls and covered area,
 * which endFrame() publishes for the frame and adds to the running totals.
 */
#include "engine/render/BatchingRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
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

struct Point {
    float x, y;
};

// Keeps the part of a convex polygon on the inner side of one clip edge.
template <typename Inside, typename Cross>
size_t clipEdge(const Point* in, size_t n, Point* out, Inside inside, Cross cross) {
    // Walks the edges a to b, keeping a start point that is inside and adding the intersection
    // where the edge crosses. A convex polygon gains at most one point per pass, so a quad has at
    // most eight after four passes, the size of the callers' arrays. in and out must be different
    // arrays, because output can run ahead of input.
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
double clippedArea(const Vertex* v, const Rect& clip) {
    float x0 = clip.getMinX(), y0 = clip.getMinY(), x1 = clip.getMaxX(), y1 = clip.getMaxY();
    float minX = std::min({v[0].x, v[1].x, v[2].x, v[3].x}),
          maxX = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
    float minY = std::min({v[0].y, v[1].y, v[2].y, v[3].y}),
          maxY = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
    // Quads whose bounds miss the rectangle, or only touch it, cover nothing and skip the
    // clipping.
    if (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1) return 0.0;
    // The corners in order around the quad.
    Point a[8] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[3].x, v[3].y}, {v[2].x, v[2].y}}, b[8];
    size_t n = 4;
    if (minX < x0 || maxX > x1 || minY < y0 || maxY > y1) {
        auto atX = [](float x) {
            return [x](const Point& p, const Point& q) {
                // The edge (0,0) to (10,20) cut at x = 4 gives y = 0 + 20 * 4 / 10 = 8. It is
                // called only when the ends lie on different sides, so q.x - p.x is not zero.
                return Point{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
            };
        };
        auto atY = [](float y) {
            return [y](const Point& p, const Point& q) {
                return Point{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
            };
        };
        // The four passes alternate between a and b and end in a, where the sum below expects the
        // polygon whether or not it was clipped.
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
        // Shoelace formula: a unit square sums to 2 and halves to 1. The sign depends on the
        // winding, so the absolute value lets mirrored quads count too.
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return std::abs(twice) * 0.5;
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
    clipStack_.clear();
    framePx_ = view.getFrameSize();
    designSize_ = view.getDesignResolutionSize();
    Rect vp = view.getViewportRect();
    // Whole pixels, so the letterbox bars stay exactly black.
    float x0 = std::round(vp.getMinX()), y0 = std::round(vp.getMinY());
    float x1 = std::round(vp.getMaxX()), y1 = std::round(vp.getMaxY());
    // The size comes from the rounded edges: 10.4 to 20.6 becomes 10 to 21, width 11.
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
    const void* key = batchKey(state);
    // Must flush before the fields below change, since flush() builds the batch from them. Keys
    // are compared, not state pointers, so different states with equal keys share a batch, which
    // then carries the latest state.
    if (pendingQuads_ > 0 && (opaque_ || texture != texture_ || key != stateKey_ || !(blend == blend_)))
        flush();
    texture_ = texture;
    state_ = state;
    stateKey_ = key;
    blend_ = blend;
    opaque_ = false;
    stats_.sprites += static_cast<unsigned>(quadCount);
    countRun(texture, state, blend);
    // Has to come before vertices may be set to null below.
    countFill(vertices, quadCount);
    // Positions alone were only for the fill.
    if (!needsVertices()) vertices = nullptr;
    while (quadCount > 0) {
        // A full batch is flushed at the end of each pass, so there is room for at least one quad
        // here and the loop advances. After such a flush the remaining quads go on with the same
        // texture, state and blend.
        size_t room = kMaxQuadsPerBatch - pendingQuads_;
        size_t n = std::min(room, quadCount);
        if (vertices) {
            pending_.insert(pending_.end(), vertices, vertices + n * 4);
            vertices += n * 4;
        }
        // Quads are counted even when no vertices are stored, so batches split at the same places
        // for a backend that does not need them.
        pendingQuads_ += n;
        quadCount -= n;
        if (pendingQuads_ >= kMaxQuadsPerBatch) flush();
    }
}

void BatchingRenderer::drawOpaqueQuad(Texture2D* texture, ProgramState* state, const Vertex* vertices) {
    // A batch of its own: the GL backend may draw it from another texture.
    BlendFactors blend{1, 0};
    // Sends the earlier quads with their own texture and state before these fields are replaced;
    // the flush at the end sends this quad alone.
    flush();
    texture_ = texture;
    state_ = state;
    stateKey_ = batchKey(state);
    blend_ = blend;
    ++stats_.sprites;
    countRun(texture, state, blend);
    countFill(vertices, 1);
    if (vertices && needsVertices()) pending_.insert(pending_.end(), vertices, vertices + 4);
    pendingQuads_ = 1;
    opaque_ = true;
    flush();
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

void BatchingRenderer::countFill(const Vertex* vertices, size_t quadCount) {
    if (!vertices || !countFill_) return;
    double area = 0.0;
    // Overlapping quads each add their full clipped area, so the total measures overdraw and can
    // exceed the screen.
    for (size_t q = 0; q < quadCount; ++q) area += clippedArea(vertices + q * 4, fillClip_);
    stats_.fill += area;
}

void BatchingRenderer::drawSolidRect(const Vec2 corners[4], const Color4F& color) {
    Color4B c = needsVertices() ? premultiply(color) : Color4B{};
    Vertex v[4];
    // Corners must come as bottom left, bottom right, top left, top right, the order clippedArea()
    // relies on.
    for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, c.r, c.g, c.b, c.a, 0.5f, 0.5f};
    drawQuads(nullptr, nullptr, BlendFactors{}, v, 1);
}

void BatchingRenderer::pushClip(const Rect& rect) {
    // Quads already queued belong to the old clip, so they go out before it changes.
    flush();
    // Intersecting with the enclosing clip means a nested one can only shrink the visible area.
    clipStack_.push_back(clipStack_.empty() ? rect : intersect(clipStack_.back(), rect));
    applyClip();
}

void BatchingRenderer::popClip() {
    flush();
    if (!clipStack_.empty()) clipStack_.pop_back();
    applyClip();
}

void BatchingRenderer::applyClip() {
    Rect screen{0, 0, designSize_.width, designSize_.height};
    // The area count stays in design units and is limited to the screen, while the backend gets
    // pixels, or null for no clip. That pointer refers to a local, valid only during the call.
    fillClip_ = clipStack_.empty() ? screen : intersect(screen, clipStack_.back());
    if (clipStack_.empty()) {
        onClipChanged(nullptr);
        return;
    }
    Rect px = designToPixels(clipStack_.back());
    onClipChanged(&px);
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
        flush();
        std::vector<Rect> saved;
        // Emptying the stack lifts the clip for this one rectangle. The flush after drawing must
        // come before the stack is restored, or the colour would be cut by the old clip.
        saved.swap(clipStack_);
        applyClip();
        drawSolidRect(corners, color);
        flush();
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
    // Null when no vertices were gathered. Otherwise it points into pending_, which is cleared
    // right after onFlush(), so the backend must use or copy the data within that call.
    b.vertices = pending_.empty() ? nullptr : pending_.data();
    b.quadCount = pendingQuads_;
    b.opaque = opaque_;
    onFlush(b);
    ++stats_.drawCalls;
    pending_.clear();
    pendingQuads_ = 0;
    opaque_ = false;
}

void BatchingRenderer::endFrame() {
    // The last quads must go out before a clip left on the stack is dropped.
    flush();
    if (!clipStack_.empty()) {
        clipStack_.clear();
        applyClip();
    }
    onEndFrame();
    double screen = static_cast<double>(designSize_.width) * designSize_.height;
    // Turns the area into a multiple of the screen: 921600 covered on a 960 by 640 design is 1.5.
    stats_.fill = screen > 0 ? stats_.fill / screen : 0.0;
    lastStats_ = stats_;
    ++runStats_.frames;
    runStats_.fillSum += stats_.fill;
    runStats_.fillMax = std::max(runStats_.fillMax, stats_.fill);
    runStats_.drawCallsSum += stats_.drawCalls;
    runStats_.drawCallsMax = std::max(runStats_.drawCallsMax, stats_.drawCalls);
    // Draw calls beyond the runs come from flushes such as clip changes or full batches: 12 calls
    // for 9 runs is an excess of 3.
    if (stats_.drawCalls > stats_.runs)
        runStats_.excessMax = std::max(runStats_.excessMax, stats_.drawCalls - stats_.runs);
}

void BatchingRenderer::beginOverlay() {
    // Kept so that endOverlay() can put the frame's figures back; the overlay's own draws are
    // counted in stats_ but never reach the running totals.
    savedStats_ = lastStats_;
    stats_ = {};
    pending_.clear();
    pendingQuads_ = 0;
    onBeginOverlay();
}

void BatchingRenderer::endOverlay() {
    flush();
    onEndFrame();
    lastStats_ = savedStats_;
}

}  // namespace eng
