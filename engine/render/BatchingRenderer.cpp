#include "engine/render/BatchingRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/render/ClippedArea.h"
#include "engine/render/ProgramState.h"

namespace eng {

namespace {

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

const void* batchKey(ProgramState* state) {
    return state ? state->getBatchKey() : nullptr;
}

}  // namespace

Rect BatchingRenderer::intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX()), y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX()), y1 = std::min(a.getMaxY(), b.getMaxY());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

Color4B premultiply(const Color4F& c) {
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
    if (stats_.runs > 0 && texture == runTexture_ && program == runProgram_ && blend == runBlend_) return;
    ++stats_.runs;
    runTexture_ = texture;
    runProgram_ = program;
    runBlend_ = blend;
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
