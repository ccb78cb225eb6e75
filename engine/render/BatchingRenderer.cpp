#include "engine/render/BatchingRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

namespace eng {

namespace {

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace

Color4B premultiply(const Color4F& c) {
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
    viewportPx_ = {x0, y0, x1 - x0, y1 - y0};
    ++framesBegun_;
    onBeginFrame();
}

void BatchingRenderer::drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                                 const Vertex* vertices, size_t quadCount) {
    if (quadCount == 0) return;
    if (pendingQuads_ > 0 && (texture != texture_ || state != state_ || !(blend == blend_))) flush();
    texture_ = texture;
    state_ = state;
    blend_ = blend;
    stats_.sprites += static_cast<unsigned>(quadCount);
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
    if (!needsVertices()) {
        drawQuads(nullptr, nullptr, BlendFactors{}, nullptr, 1);
        return;
    }
    Color4B c = premultiply(color);
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, c.r, c.g, c.b, c.a, 0.5f, 0.5f};
    drawQuads(nullptr, nullptr, BlendFactors{}, v, 1);
}

void BatchingRenderer::pushClip(const Rect& rect) {
    flush();
    clipStack_.push_back(clipStack_.empty() ? rect : intersect(clipStack_.back(), rect));
    applyClip();
}

void BatchingRenderer::popClip() {
    flush();
    if (!clipStack_.empty()) clipStack_.pop_back();
    applyClip();
}

void BatchingRenderer::applyClip() {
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
    b.vertices = pending_.empty() ? nullptr : pending_.data();
    b.quadCount = pendingQuads_;
    onFlush(b);
    ++stats_.drawCalls;
    pending_.clear();
    pendingQuads_ = 0;
}

void BatchingRenderer::endFrame() {
    flush();
    if (!clipStack_.empty()) {
        clipStack_.clear();
        applyClip();
    }
    onEndFrame();
    lastStats_ = stats_;
}

void BatchingRenderer::beginOverlay() {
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
