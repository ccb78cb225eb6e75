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
};

struct FrameStats {
    unsigned drawCalls = 0;
    unsigned sprites = 0;  // quads submitted
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(const View& view) = 0;
    // 4 vertices per quad: bottom-left, bottom-right, top-left, top-right.
    // False when the backend only counts draw calls and sprites (headless):
    // nodes may then submit quads without vertex data (vertices == nullptr).
    virtual bool needsVertices() const { return true; }
    virtual void drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                           const Vertex* vertices, size_t quadCount) = 0;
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
    const FrameStats& getLastFrameStats() const { return lastStats_; }

protected:
    FrameStats stats_;
    FrameStats lastStats_;
};

}  // namespace eng
