// How each kind of node turns into renderer submissions. Kept apart from the
// node classes so the scene graph stays free of drawing details.
//
// Everything reaches the renderer premultiplied: textures are stored that
// way, so vertex colours are premultiplied too and a blend that asks for
// SRC_ALPHA on the source is served by ONE (the alpha is already in).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/PortableMath.h"
#include "engine/render/BatchingRenderer.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace eng {

namespace {

constexpr uint32_t kGlOne = 1;
constexpr uint32_t kGlSrcAlpha = 0x0302;
constexpr uint32_t kGlOneMinusSrcAlpha = 0x0303;

BlendFactors forPremultiplied(BlendFactors b) {
    if (b.src == kGlSrcAlpha) b.src = kGlOne;
    return b;
}

// Nothing to draw: a fully transparent quad under a blend that only adds
// or covers by source alpha leaves the frame as it was.
bool invisible(uint8_t alpha, const BlendFactors& b) {
    return alpha == 0 && (b.dst == kGlOneMinusSrcAlpha || b.dst == kGlOne);
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// toByte(v) == 0 without the rounding call, which costs more than the rest
// of the counting in a crowd's particles: lround gives 0 exactly below 0.5.
bool roundsToZero(float v) {
    return !(std::clamp(v, 0.f, 1.f) * 255.f >= 0.5f);
}

Color4B vertexColor(float r, float g, float b, float a) {
    return premultiply(Color4F(r, g, b, a));
}

// The per-vertex parameters of a node's program state.
void setEffect(Vertex* v, size_t count, const ProgramState* state) {
    if (!state) return;
    const auto& e = state->getVertexEffect();
    for (size_t i = 0; i < count; ++i) std::copy(e.begin(), e.end(), v[i].effect);
}

void setVertex(Vertex& v, const Vec2& p, const Color4B& c, const Vec2& uv) {
    v.x = p.x;
    v.y = p.y;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    v.u = uv.x;
    v.v = uv.y;
}

// The corners of a node-space rectangle in world space (bl, br, tl, tr).
void worldCorners(const AffineTransform& m, const Rect& r, Vec2 out[4]) {
    out[0] = m.apply({r.getMinX(), r.getMinY()});
    out[1] = m.apply({r.getMaxX(), r.getMinY()});
    out[2] = m.apply({r.getMinX(), r.getMaxY()});
    out[3] = m.apply({r.getMaxX(), r.getMaxY()});
}

// A node-space rectangle with a normalised texture rectangle whose origin
// is the top-left texel (image rows run top to bottom).
void rectQuad(Vertex* out, const AffineTransform& m, const Rect& r, const Rect& uv, const Color4B& c) {
    Vec2 p[4];
    worldCorners(m, r, p);
    setVertex(out[0], p[0], c, {uv.getMinX(), uv.getMaxY()});
    setVertex(out[1], p[1], c, {uv.getMaxX(), uv.getMaxY()});
    setVertex(out[2], p[2], c, {uv.getMinX(), uv.getMinY()});
    setVertex(out[3], p[3], c, {uv.getMaxX(), uv.getMinY()});
}

// The largest upright rectangle with the shape of the parallelogram's
// bounding box, about the same centre, that lies inside the parallelogram
// spanned from `a` by `b - a` and `c - a` (empty when it is flat).
Rect uprightInside(Vec2 a, Vec2 b, Vec2 c) {
    const Vec2 e1{(b.x - a.x) / 2, (b.y - a.y) / 2}, e2{(c.x - a.x) / 2, (c.y - a.y) / 2};
    const float det = e1.x * e2.y - e1.y * e2.x;
    if (!(std::abs(det) > 0.f)) return {};
    // A point d from the centre is inside when both of its coordinates
    // along the edges, (e2.y dx - e2.x dy) / det and (e1.x dy - e1.y dx) / det,
    // are within 1; for the corners (±hx, ±hy) that is the sums below.
    const float wx = std::abs(e1.x) + std::abs(e2.x), wy = std::abs(e1.y) + std::abs(e2.y);
    const float along1 = (wx * std::abs(e2.y) + wy * std::abs(e2.x)) / std::abs(det);
    const float along2 = (wx * std::abs(e1.y) + wy * std::abs(e1.x)) / std::abs(det);
    const float k = 1.f / std::max(along1, along2);
    const float hx = k * wx, hy = k * wy;
    const Vec2 centre{(b.x + c.x) / 2, (b.y + c.y) / 2};
    return Rect(centre.x - hx, centre.y - hy, 2 * hx, 2 * hy);
}

// The world rectangle a frame's opaque interior covers: all of it when the
// sprite is upright, and the largest upright rectangle inside it when the
// sprite is turned (the occlusion grid tracks upright areas only). `q` is
// the sprite's quad, `region` the frame's rectangle in the texture, `inner`
// the interior from the region's top-left.
Rect coveredArea(const Sprite::Quad& q, const Rect& region, const Rect& inner, const AffineTransform& m,
                 const Texture2D& texture) {
    const float du = q.uv[1].x - q.uv[0].x, dv = q.uv[2].y - q.uv[0].y;
    if (du == 0.f || dv == 0.f) return {};
    // Texture coordinates to node space along the quad's edges (bl->br, bl->tl).
    auto toNode = [&](float u, float v) {
        const float s = (u - q.uv[0].x) / du, t = (v - q.uv[0].y) / dv;
        return Vec2{q.pos[0].x + s * (q.pos[1].x - q.pos[0].x) + t * (q.pos[2].x - q.pos[0].x),
                    q.pos[0].y + s * (q.pos[1].y - q.pos[0].y) + t * (q.pos[2].y - q.pos[0].y)};
    };
    const float tw = static_cast<float>(texture.getPixelsWide()),
                th = static_cast<float>(texture.getPixelsHigh());
    const float u0 = (region.origin.x + inner.getMinX()) / tw, u1 = (region.origin.x + inner.getMaxX()) / tw;
    const float v0 = (region.origin.y + inner.getMinY()) / th, v1 = (region.origin.y + inner.getMaxY()) / th;
    Vec2 a = m.apply(toNode(u0, v0)), b = m.apply(toNode(u1, v1));
    if ((m.b == 0.f && m.c == 0.f) || (m.a == 0.f && m.d == 0.f))
        return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    return uprightInside(a, m.apply(toNode(u1, v0)), m.apply(toNode(u0, v1)));
}

// A point of the frame's texture (u, v) on the sprite's quad: `q` in node
// space with its texture coordinates, `v` its corners in the world; the
// colour and effect are the corners'.
void spriteVertexAt(const Sprite::Quad& q, const Vertex* v, float u, float tv, Vertex& out) {
    // Fractions along the quad's edges (bl->br, bl->tl) of a texture point.
    const float du = q.uv[1].x - q.uv[0].x, dv = q.uv[2].y - q.uv[0].y;
    const float s = du != 0.f ? (u - q.uv[0].x) / du : 0.f, t = dv != 0.f ? (tv - q.uv[0].y) / dv : 0.f;
    out = v[0];
    out.x = v[0].x + s * (v[1].x - v[0].x) + t * (v[2].x - v[0].x);
    out.y = v[0].y + s * (v[1].y - v[0].y) + t * (v[2].y - v[0].y);
    out.u = u;
    out.v = tv;
}

// Room for a sprite's parts, kept from one draw to the next: every turned
// splat of every frame would otherwise allocate its own (the renderer
// copies what it is given).
std::vector<Vertex>& partScratch(size_t vertices) {
    static thread_local std::vector<Vertex> scratch;
    scratch.resize(vertices);
    return scratch;
}

// The corners of a rectangle of the frame (`part`, pixels from the region's
// top-left) on the sprite's quad.
void partOfSprite(const Sprite::Quad& q, const Vertex* v, const Rect& region, const Rect& part,
                  const Texture2D& texture, Vertex out[4]) {
    const float tw = static_cast<float>(texture.getPixelsWide()),
                th = static_cast<float>(texture.getPixelsHigh());
    const float u0 = (region.origin.x + part.getMinX()) / tw, u1 = (region.origin.x + part.getMaxX()) / tw;
    const float v0 = (region.origin.y + part.getMinY()) / th, v1 = (region.origin.y + part.getMaxY()) / th;
    // Bottom-left, bottom-right, top-left, top-right as the texture stands.
    spriteVertexAt(q, v, u0, v1, out[0]);
    spriteVertexAt(q, v, u1, v1, out[1]);
    spriteVertexAt(q, v, u0, v0, out[2]);
    spriteVertexAt(q, v, u1, v0, out[3]);
}

}  // namespace

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
    // An empty sprite draws nothing; one with only a texture rectangle is a
    // flat bar of its colour.
    if (!texture_ && !useTextureRect_) return;
    BlendFactors blend = forPremultiplied(blend_);
    if (invisible(displayedOpacity, blend)) return;
    if (!renderer.needsVertices() && !renderer.countsFill()) {
        renderer.drawQuads(texture_, programState_, blend, nullptr, 1);
        return;
    }
    Quad q = getQuad();
    Vertex v[4];
    if (!renderer.needsVertices()) {
        // The effects too: batches split where they change, and a count
        // without them would show fewer draw calls than a drawn frame.
        for (int i = 0; i < 4; ++i) setVertex(v[i], nodeToWorld.apply(q.pos[i]), {}, {});
        setEffect(v, 4, programState_);
    } else {
        Color3B col = getDisplayedColor();
        Color4B c = vertexColor(col.r / 255.f, col.g / 255.f, col.b / 255.f, displayedOpacity / 255.f);
        for (int i = 0; i < 4; ++i) setVertex(v[i], nodeToWorld.apply(q.pos[i]), c, q.uv[i]);
        setEffect(v, 4, programState_);
    }
    // Only the plain blend is known to give the same picture without it.
    if (opaque_ && displayedOpacity == 255 && blend == BlendFactors{} && texture_) {
        renderer.drawOpaqueQuad(texture_, programState_, v);
        return;
    }
    // Where filtering reads the frame as clear, the program draws nothing
    // and the blend keeps what lies under it: only the other parts are drawn.
    // Upright only: the parts' edges then run along the pixel rows and
    // columns exactly, and where one part's corner meets another's side no
    // pixel is drawn twice or lost (turned, rounding could do either).
    // Turned, fans of triangles from a centre: neighbours share whole
    // edges, so again no pixel is drawn twice or lost. A round frame with
    // no parts worth drawing has fans alone, upright too.
    const bool upright = v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x;
    const bool shaped = frame_ && !useTextureRect_ && !placeholder_ && texture_ && !frame_->isRotated() &&
                        invisible(0, blend) &&
                        (!programState_ || (programState_->getProgram() &&
                                            programState_->getProgram()->getLayout().clearStaysClear));
    if (shaped && upright && !frame_->getShapeRects().empty()) {
        const auto& shape = frame_->getShapeRects();
        std::vector<Vertex>& parts = partScratch(shape.size() * 4);
        for (size_t i = 0; i < shape.size(); ++i)
            partOfSprite(q, v, frame_->getRectInPixels(), shape[i], *texture_, &parts[i * 4]);
        renderer.drawSpriteParts(texture_, programState_, blend, parts.data(), shape.size());
    } else if (shaped && !frame_->getShapeQuads().empty() && (!upright || frame_->getShapeRects().empty())) {
        const auto& corners = frame_->getShapeQuads();
        const Rect& region = frame_->getRectInPixels();
        const float tw = static_cast<float>(texture_->getPixelsWide()),
                    th = static_cast<float>(texture_->getPixelsHigh());
        std::vector<Vertex>& parts = partScratch(corners.size());
        for (size_t i = 0; i < corners.size(); ++i)
            spriteVertexAt(q, v, (region.origin.x + corners[i].x) / tw, (region.origin.y + corners[i].y) / th,
                           parts[i]);
        renderer.drawSpriteParts(texture_, programState_, blend, parts.data(), corners.size() / 4);
    } else {
        renderer.drawQuads(texture_, programState_, blend, v, 1);
    }
    // Fully opaque fragments over the frame's opaque interior replace what
    // lies under it, as long as the program keeps the texture's alpha.
    if (displayedOpacity != 255 || !(blend == BlendFactors{}) || !texture_ || placeholder_ ||
        (programState_ && !programState_->keepsOpacity()))
        return;
    if (frame_ && !useTextureRect_) {
        if (!frame_->isRotated())
            for (const Rect& inner : frame_->getOpaqueRects())
                renderer.markCovered(
                    coveredArea(q, frame_->getRectInPixels(), inner, nodeToWorld, *texture_));
    } else if (texture_->isOpaque()) {
        // A picture without alpha (the bars cut from one pixel): all of it.
        renderer.markCovered(upright ? Rect(std::min(v[0].x, v[1].x), std::min(v[0].y, v[2].y),
                                            std::abs(v[1].x - v[0].x), std::abs(v[2].y - v[0].y))
                                     : uprightInside({v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}));
    }
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
    if (invisible(displayedOpacity, BlendFactors{})) return;
    const Layout& layout = getLayout();
    float opacity = displayedOpacity / 255.f;
    Color3B node = getDisplayedColor();
    // Straight colour of the letters: text colour x node colour x the
    // letter's own colour.
    auto fillColor = [&](const Color3B& letter) {
        return Color4F(textColor_.r / 255.f * node.r / 255.f * letter.r / 255.f,
                       textColor_.g / 255.f * node.g / 255.f * letter.g / 255.f,
                       textColor_.b / 255.f * node.b / 255.f * letter.b / 255.f,
                       textColor_.a / 255.f * opacity);
    };
    if (!layout.glyphs.empty() && !renderer.needsVertices() && !renderer.countsFill()) {
        renderer.drawQuads(layout.atlas, programState_, BlendFactors{}, nullptr, layout.glyphs.size());
    } else if (!layout.glyphs.empty() && !renderer.needsVertices()) {
        std::vector<Vertex> v(layout.glyphs.size() * 4);
        for (size_t i = 0; i < layout.glyphs.size(); ++i)
            rectQuad(&v[i * 4], nodeToWorld, layout.glyphs[i].quad, {}, {});
        setEffect(v.data(), v.size(), programState_);
        renderer.drawQuads(layout.atlas, programState_, BlendFactors{}, v.data(), layout.glyphs.size());
    } else if (!layout.glyphs.empty()) {
        // One batch for the whole label: the outline pass first, the letters
        // over it. The outline keeps its own colour under a node tint.
        Color4B outline = vertexColor(outlineColor_.r / 255.f, outlineColor_.g / 255.f,
                                      outlineColor_.b / 255.f, outlineColor_.a / 255.f * opacity);
        std::vector<Vertex> v;
        v.reserve(layout.glyphs.size() * 4);
        for (int pass = 0; pass < 2; ++pass) {
            for (const Glyph& g : layout.glyphs) {
                if (g.outline != (pass == 0)) continue;
                v.resize(v.size() + 4);
                Color4B c = g.outline ? outline : premultiply(fillColor(getLetterColor(g.letterIndex)));
                rectQuad(&v[v.size() - 4], nodeToWorld, g.quad, g.uv, c);
            }
        }
        setEffect(v.data(), v.size(), programState_);
        renderer.drawQuads(layout.atlas, programState_, BlendFactors{}, v.data(), v.size() / 4);
    }
    Color4F strike = fillColor(Color3B::white());
    for (const Rect& r : layout.strikeLines) {
        Vec2 corners[4];
        worldCorners(nodeToWorld, r, corners);
        renderer.drawSolidRect(corners, strike);
    }
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
    Color3B col = getDisplayedColor();
    for (const FilledRect& fr : rects_) {
        const Rect& r = fr.rect;
        Color4F c(fr.color.r * col.r / 255.f, fr.color.g * col.g / 255.f, fr.color.b * col.b / 255.f,
                  fr.color.a * displayedOpacity / 255.f);
        if (c.a <= 0.f) continue;
        Vec2 corners[4];
        worldCorners(nodeToWorld, r, corners);
        renderer.drawSolidRect(corners, c);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) {
    if (particles_.empty()) return;
    BlendFactors blend = forPremultiplied(blend_);
    if (invisible(displayedOpacity, blend)) return;
    // Free particles live in the emitter's parent space; relative ones move
    // with the emitter.
    const bool full = renderer.needsVertices();
    const float opacity = displayedOpacity / 255.f;
    if (!full && !renderer.countsFill()) {
        const bool dropClear = invisible(0, blend);
        size_t n = 0;
        for (const Particle& p : particles_)
            n += p.size > 0.f && !(dropClear && roundsToZero(p.color.a * opacity));
        if (n) renderer.drawQuads(texture_, programState_, blend, nullptr, n);
        return;
    }
    AffineTransform toWorld = nodeToWorld;
    if (positionType_ == PositionType::Free)
        toWorld = nodeToWorld.concat(getNodeToParentTransform().inverse());
    const Rect& uv = uv_;
    // The visible box on a square of side 2: x from the left, y from the top.
    const float bx0 = -1.f + 2.f * visibleBox_.getMinX(), bx1 = -1.f + 2.f * visibleBox_.getMaxX();
    const float by0 = 1.f - 2.f * visibleBox_.getMaxY(), by1 = 1.f - 2.f * visibleBox_.getMinY();
    // Where the file says the box's corners are clear too, each particle is
    // the box less its corners: a band across the middle and a trapezoid
    // above and below it, whose shared edges are computed alike.
    const bool cut = visibleCut_.x > 0.f && visibleCut_.y > 0.f;
    const size_t quadsEach = cut ? 3 : 1;
    std::vector<Vertex> v(particles_.size() * 4 * quadsEach);
    size_t n = 0;
    for (const Particle& p : particles_) {
        if (p.size <= 0.f) continue;
        // A particle faded out entirely adds nothing to the picture.
        float alpha = p.color.a * opacity;
        if (invisible(toByte(alpha), blend)) continue;
        Color4B c = full ? vertexColor(p.color.r, p.color.g, p.color.b, alpha) : Color4B{};
        float h = p.size * 0.5f;
        Vertex* q = &v[n * 4 * quadsEach];
        // Clockwise degrees, as everywhere in the scene graph.
        float rad = -p.rotation * 3.14159265358979f / 180.f;
        float cs = p.rotation != 0.f ? portable::cos(rad) : 1.f,
              sn = p.rotation != 0.f ? portable::sin(rad) : 0.f;
        auto corner = [&](float dx, float dy) {
            return toWorld.apply({p.pos.x + dx * cs - dy * sn, p.pos.y + dx * sn + dy * cs});
        };
        if (cut) {
            // (fx, fy): fractions of the box from its bottom-left.
            auto at = [&](Vertex& out, float fx, float fy) {
                setVertex(out, corner((bx0 + fx * (bx1 - bx0)) * h, (by0 + fy * (by1 - by0)) * h), c,
                          {uv.getMinX() + fx * uv.size.width, uv.getMaxY() - fy * uv.size.height});
            };
            const float kx = visibleCut_.x, ky = visibleCut_.y;
            at(q[0], 0.f, ky), at(q[1], 1.f, ky), at(q[2], 0.f, 1.f - ky), at(q[3], 1.f, 1.f - ky);
            at(q[4], kx, 0.f), at(q[5], 1.f - kx, 0.f), at(q[6], 0.f, ky), at(q[7], 1.f, ky);
            at(q[8], 0.f, 1.f - ky), at(q[9], 1.f, 1.f - ky), at(q[10], kx, 1.f), at(q[11], 1.f - kx, 1.f);
        } else if (p.rotation != 0.f) {
            setVertex(q[0], corner(bx0 * h, by0 * h), c, {uv.getMinX(), uv.getMaxY()});
            setVertex(q[1], corner(bx1 * h, by0 * h), c, {uv.getMaxX(), uv.getMaxY()});
            setVertex(q[2], corner(bx0 * h, by1 * h), c, {uv.getMinX(), uv.getMinY()});
            setVertex(q[3], corner(bx1 * h, by1 * h), c, {uv.getMaxX(), uv.getMinY()});
        } else {
            rectQuad(q, toWorld, Rect(p.pos.x + bx0 * h, p.pos.y + by0 * h, (bx1 - bx0) * h, (by1 - by0) * h),
                     uv, c);
        }
        ++n;
    }
    setEffect(v.data(), n * 4 * quadsEach, programState_);
    if (n) renderer.drawSpriteParts(texture_, programState_, blend, v.data(), n * quadsEach, n);
}

}  // namespace eng
