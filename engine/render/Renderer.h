#pragma once
// The renderer API the scene graph draws through. Nodes submit quads and
// rectangles in design points (world space of the running scene); the
// backend batches consecutive quads that share texture, program state and
// blend mode into one draw call. Backends: render/null (headless: counts
// only) and render/gles2 (OpenGL ES 2).
#include <cstdint>
#include <vector>

#include "engine/base/Types.h"

namespace eng {

class Texture2D;
class ProgramState;
class View;

struct Vertex {
    float x, y;          // design points
    uint8_t r, g, b, a;  // premultiplied vertex colour
    float u, v;
    // The program state's per-vertex parameters (0..255 for 0..1), so that
    // sprites differing only in them share one draw call.
    uint8_t effect[4] = {0, 0, 0, 0};
};

struct FrameStats {
    unsigned drawCalls = 0;
    unsigned sprites = 0;  // quads submitted
    // Maximal stretches of consecutive quads sharing texture, program and
    // blend: the fewest draw calls the frame could be drawn with in order.
    unsigned runs = 0;
    // Fragments drawn, in screens (the visible area): quads clipped to the
    // screen and the scissor.
    double fill = 0.0;
};

// Frames drawn since the renderer started, for figures over a whole run.
struct RunStats {
    uint64_t frames = 0;
    double fillSum = 0.0, fillMax = 0.0;
    uint64_t drawCallsSum = 0;
    unsigned drawCallsMax = 0;
    // Largest excess of draw calls over runs in one frame.
    unsigned excessMax = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(const View& view) = 0;
    // 4 vertices per quad: bottom-left, bottom-right, top-left, top-right.
    // False when the backend only counts (headless): nodes then fill in the
    // positions alone, for the fill counter, and may leave colours and
    // texture coordinates unset.
    virtual bool needsVertices() const { return true; }
    virtual void drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                           const Vertex* vertices, size_t quadCount) = 0;
    // One quad whose texels are all opaque, at full opacity: drawn without
    // blending, and sampled at its size on screen where the backend can.
    virtual void drawOpaqueQuad(Texture2D* texture, ProgramState* state, const Vertex* vertices) {
        drawQuads(texture, state, BlendFactors{1, 0}, vertices, 1);
    }
    // One sprite drawn as some parts of its quad (`partCount` quads): the
    // rest of it is clear. Counted as one sprite, or as `spriteCount` when
    // the parts are those of that many.
    virtual void drawSpriteParts(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                                 const Vertex* parts, size_t partCount, size_t spriteCount = 1) {
        (void)spriteCount;
        drawQuads(texture, state, blend, parts, partCount);
    }
    // The quads of the last drawQuads or drawOpaqueQuad cover this
    // axis-aligned rectangle (design points) with fully opaque fragments
    // under the plain blend, so whatever was drawn before under it cannot
    // show. Backends may then leave the hidden parts out.
    virtual void markCovered(const Rect& area) { (void)area; }
    // Untextured rectangle filled with a colour (premultiplied by the backend).
    virtual void drawSolidRect(const Vec2 corners[4], const Color4F& color) = 0;
    // Scissor to an axis-aligned rectangle in design points (nests by intersection).
    virtual void pushClip(const Rect& rect) = 0;
    virtual void popClip() = 0;
    // A full-screen colour over everything (the fade transitions).
    virtual void drawFullScreenColor(const Color4F& color) = 0;
    virtual void endFrame() = 0;
    // Pixels of the last finished frame, RGBA8, rows top to bottom; false
    // when the backend has none (null renderer).
    virtual bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
        (void)rgba;
        (void)width;
        (void)height;
        return false;
    }
    // Counting the fill costs a little for every quad, so it is on only
    // where someone reads it (the dump); counting backends then read the
    // positions, otherwise nodes may send none (vertices == nullptr).
    void setCountFill(bool on) { countFill_ = on; }
    bool countsFill() const { return countFill_; }
    const FrameStats& getLastFrameStats() const { return lastStats_; }
    const RunStats& getRunStats() const { return runStats_; }

protected:
    FrameStats stats_;
    FrameStats lastStats_;
    RunStats runStats_;
    bool countFill_ = false;
};

}  // namespace eng
