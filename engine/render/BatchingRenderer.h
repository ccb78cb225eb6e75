#pragma once
// The batching both backends share: consecutive quads that share texture,
// program (states differing only in per-vertex parameters count as one) and
// blend factors become one draw call. Solid rectangles are quads of the
// built-in white texture with the default program, so runs of them batch
// too. The null backend only counts; the GL backend draws each batch in
// onFlush. Both count the fill from the quads' positions, so the figures of
// a headless run are those of a drawn one.
//
// A frame is kept until its end and then drawn: walking it from the front
// over a coarse grid of the screen, quads wholly under the opaque interiors
// of later ones (markCovered) are left out, and an opaque picture (the
// backdrop) is drawn only where nothing opaque covers it. Quads sent
// without positions are drawn as they are.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

class BatchingRenderer : public Renderer {
public:
    // Quads past this count split into another draw call (16-bit indices).
    static constexpr size_t kMaxQuadsPerBatch = 16383;
    // Batches split a frame where the effects their quads use change: each
    // costs a draw call, and a crowd of flocks could ask for hundreds.
    static constexpr unsigned kMostFormSplits = 6;

    void beginFrame(const View& view) override;
    void drawQuads(Texture2D* texture, ProgramState* state, const BlendFactors& blend, const Vertex* vertices,
                   size_t quadCount) override;
    void drawOpaqueQuad(Texture2D* texture, ProgramState* state, const Vertex* vertices) override;
    void drawSpriteParts(Texture2D* texture, ProgramState* state, const BlendFactors& blend,
                         const Vertex* parts, size_t partCount, size_t spriteCount = 1) override;
    void markCovered(const Rect& area) override;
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
    // An axis-aligned rectangle by its edges, so that parts sharing an edge
    // share its coordinate exactly and tile without gaps.
    struct Part {
        float x0, y0, x1, y1;
    };
    struct Batch {
        Texture2D* texture = nullptr;   // nullptr: the white texture
        ProgramState* state = nullptr;  // nullptr: the default program
        BlendFactors blend;
        const Vertex* vertices = nullptr;  // nullptr when the backend needs none
        size_t quadCount = 0;
        bool opaque = false;  // one quad from drawOpaqueQuad
        // An opaque quad drawn only in part: these rectangles of it (design
        // points), or the whole quad when there are none.
        const Part* parts = nullptr;
        size_t partCount = 0;
    };
    // The corners of the part of a quad (bl, br, tl, tr; a parallelogram)
    // inside an axis-aligned rectangle of its area, colours and texture
    // coordinates interpolated.
    static void partOfQuad(const Vertex quad[4], const Part& part, Vertex out[4]);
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
    // Consecutive submissions that batch together, or a change of the scissor.
    struct Entry {
        Texture2D* texture = nullptr;
        ProgramState* state = nullptr;
        const void* stateKey = nullptr;
        BlendFactors blend;
        bool opaque = false;
        bool withVertices = false;
        bool clipChange = false;
        bool clipOn = false;
        Rect clipPixels;                      // the scissor of a clip change
        Rect clip;                            // design points the quads can reach (screen and scissor)
        size_t firstQuad = 0, quadCount = 0;  // quads with vertices index frameVertices_
    };
    // What is left of a recorded quad: nothing, all of it (no parts), or
    // some parts of it.
    struct QuadFate {
        uint32_t firstPart = 0, partCount = 0;
        bool hidden = false;
    };
    struct Cover {
        size_t quad;  // the first quad of the submission that covers it
        Rect area;
    };
    // One bit a column in a row's mask; cells of about 1.3 x 1.2 points.
    __extension__ typedef unsigned __int128 RowMask;
    static constexpr int kGridColumns = 128;
    static constexpr int kGridRows = 256;

    void record(Texture2D* texture, ProgramState* state, const BlendFactors& blend, const Vertex* vertices,
                size_t quadCount, bool opaque);
    void applyClip();
    void countRun(Texture2D* texture, ProgramState* state, const BlendFactors& blend);
    void cullHidden();
    static Rect intersect(const Rect& a, const Rect& b);
    bool hiddenQuad(const Vertex* v, const Rect& clip) const;
    // The grid cells a box touches.
    void touchedCells(float minX, float maxX, float minY, float maxY, int& c0, int& c1, int& r0,
                      int& r1) const;
    void cover(const Rect& area);
    // The parts of an upright quad nothing covers (none when nothing covers
    // any of it); false when it is wholly covered. `fewPartsPay`: cut it
    // even when little is covered, where that makes only a few parts.
    bool visibleParts(const Vertex* v, const Rect& clip, bool fewPartsPay, QuadFate& fate);
    // Adds the parts of a box (in design points and cells) that the cells
    // nothing covers make; false once they pass `most` (some are added).
    bool openParts(float minX, float maxX, float minY, float maxY, int c0, int c1, int r0, int r1,
                   size_t most);
    // The box of an upright quad less what the covers of the few quads drawn
    // next hide of it edge for edge; false when they hide all of it.
    bool trimmedByNextCovers(float& minX, float& maxX, float& minY, float& maxY) const;
    // The part of a quad (its box in design points and cells) left once its
    // wholly hidden edge rows and columns are taken off; always true.
    // `trimmed`: the box is already less than the quad's, so it is a part.
    bool trimmedToOpen(float minX, float maxX, float minY, float maxY, int c0, int c1, int r0, int r1,
                       bool trimmed, QuadFate& fate);
    void drawRecorded();
    void emit(const Entry& entry, const Vertex* vertices, size_t quadCount);
    // Adds quads to the pending batch, flushing it when full.
    void append(const Vertex* vertices, size_t quadCount);
    // The channels of the per-vertex effects a state's program reads.
    static uint8_t effectChannels(const ProgramState* state);
    // Those of `channels` that all four corners of a quad leave at 0.
    static uint8_t zeroEffects(const Vertex* quad, uint8_t channels);

    std::vector<Entry> entries_;
    std::vector<Vertex> frameVertices_;
    std::vector<QuadFate> fates_;  // per recorded quad
    std::vector<Vertex> drawn_;    // an entry's quads and parts left in
    std::vector<Cover> covers_;
    size_t nextCover_ = 0;  // while culling: the first cover of a quad drawn later
    std::vector<Part> parts_;
    const Part* flushParts_ = nullptr;
    size_t flushPartCount_ = 0;
    std::array<RowMask, kGridRows> coverage_{};
    float cellWidth_ = 1.f, cellHeight_ = 1.f;
    size_t lastSubmission_ = SIZE_MAX;  // first quad of the last submission with vertices

    std::vector<Vertex> pending_;
    size_t pendingQuads_ = 0;
    uint8_t pendingZero_ = 0;  // the effects every pending quad leaves at 0
    unsigned formSplits_ = 0;  // batches split this frame for their effects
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
