#pragma once
// The batching both backends share: consecutive quads that share texture,
// program (states differing only in per-vertex parameters count as one) and
// blend factors become one draw call. Solid rectangles are quads of the
// built-in white texture with the default program, so runs of them batch
// too. The null backend only counts; the GL backend draws each batch in
// onFlush. Both count the fill from the quads' positions, so the figures of
// a headless run are those of a drawn one.
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

class BatchingRenderer : public Renderer {
public:
    // Quads past this count split into another draw call (16-bit indices).
    static constexpr size_t kMaxQuadsPerBatch = 16383;

    void beginFrame(const View& view) override;
    void drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend, const Vertex* vertices,
                   size_t quadCount) override;
    void drawOpaqueQuad(Texture2D* texture, ProgramState* state, const Vertex* vertices) override;
    void drawSolidRect(const Vec2 corners[4], const Color4F& color) override;
    void pushClip(const Rect& rect) override;
    void popClip() override;
    void drawFullScreenColor(const Color4F& color) override;
    void endFrame() override;

    // Draws on top of the finished frame without clearing it and without
    // touching its statistics (the frame-statistics corner).
    void beginOverlay();
    void endOverlay();

    // Frame pixels of the design area (x, y from the bottom-left).
    const Rect& getViewportPixels() const { return viewportPx_; }
    const Size& getFramePixels() const { return framePx_; }
    const Size& getDesignSize() const { return designSize_; }
    // Frames begun so far (the platform checks whether a step drew).
    uint64_t getFramesBegun() const { return framesBegun_; }

protected:
    struct Batch {
        Texture2D* texture = nullptr;   // nullptr: the white texture
        ProgramState* state = nullptr;  // nullptr: the default program
        BlendFactors blend;
        const Vertex* vertices = nullptr;  // nullptr when the backend needs none
        size_t quadCount = 0;
        bool opaque = false;  // one quad from drawOpaqueQuad
    };
    // Backend hooks. onFlush is exactly one draw call.
    virtual void onBeginFrame() {}
    virtual void onFlush(const Batch& batch) { (void)batch; }
    // Scissor in frame pixels, or nullptr for none.
    virtual void onClipChanged(const Rect* scissorPixels) { (void)scissorPixels; }
    virtual void onEndFrame() {}
    virtual void onBeginOverlay() {}

    void flush();
    // Design rectangle -> frame pixels, snapped outward to whole pixels.
    Rect designToPixels(const Rect& r) const;

private:
    void applyClip();
    void countRun(Texture2D* texture, ProgramState* state, const BlendFactors& blend);
    void countFill(const Vertex* vertices, size_t quadCount);

    std::vector<Vertex> pending_;
    size_t pendingQuads_ = 0;
    Texture2D* texture_ = nullptr;
    ProgramState* state_ = nullptr;
    const void* stateKey_ = nullptr;
    BlendFactors blend_;
    bool opaque_ = false;
    // The last quad's run, and the area fill is counted in (design points).
    Texture2D* runTexture_ = nullptr;
    const void* runProgram_ = nullptr;
    BlendFactors runBlend_;
    Rect fillClip_;
    std::vector<Rect> clipStack_;  // design points, already intersected
    Rect viewportPx_;
    Size framePx_;
    Size designSize_{169, 300};
    FrameStats savedStats_;
    uint64_t framesBegun_ = 0;
};

// Premultiplied colour of a straight colour.
Color4B premultiply(const Color4F& c);

}  // namespace eng
