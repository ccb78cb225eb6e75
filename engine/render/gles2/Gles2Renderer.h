#pragma once
// The OpenGL ES 2 backend. Needs a current GL context for its whole life
// (the desktop platform creates it; the render tests use an offscreen one).
// Textures are uploaded on first use and again when their pixels change;
// programs are compiled once per distinct fragment source and shared by
// every ShaderProgram with that source, each program state bringing its own
// uniform values at draw time.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/BatchingRenderer.h"

namespace eng {

class ShaderProgram;

class Gles2Renderer : public BatchingRenderer {
public:
    Gles2Renderer();
    ~Gles2Renderer() override;

    // Builds the default program and buffers. False (with a message) when
    // the context cannot run them: the caller reports it and gives up.
    bool init(std::string& error);

    // ---- A lost context ----
    // The context this renderer drew in is gone (a browser took the GPU
    // back): its names mean nothing now, so they are forgotten rather than
    // deleted when the renderer goes. A new renderer on the restored context
    // builds every program, texture and buffer again.
    void abandonContext();

    // Reads the back buffer: call after endFrame and before presenting.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // The standard sprite vertex stage every fragment file is combined with.
    static const char* standardVertexSource();
    // The fragment stage of plain sprites.
    static const char* defaultFragmentSource();
    // The texture alone, for an opaque copy drawn with white vertices: the
    // same pixels as the default program without its multiply and colour,
    // which for a whole screen is a seventh of llvmpipe's frame.
    static const char* copyFragmentSource();

    // Compiled programs (the default one included), for tests.
    size_t programCount() const { return programs_.size(); }
    size_t textureCount() const;
    // Of those, the ones the GPU holds a copy of now.
    size_t residentTextureCount() const;
    // Screen copies held now, for tests.
    size_t screenCopyCount() const { return screenCopies_.size(); }
    // Each copy is a whole window of RGBA that a software rasteriser keeps in
    // system memory (about 1.4 MB at 450 x 800): room for the plain copy and
    // the looks most drawn, not for every step of a fading tint. A look
    // without a copy of its own is drawn through its program from the plain
    // copy, which costs the rasteriser more than a plain copy does.
    static constexpr size_t kMaxScreenCopies = 10;

protected:
    void onBeginFrame() override;
    void onFlush(const Batch& batch) override;
    void onClipChanged(const Rect* scissorPixels) override;
    void onEndFrame() override;
    void onBeginOverlay() override;

private:
    struct Uniform {
        std::string name;
        int location = -1;
        uint32_t type = 0;  // GL_INT, GL_BOOL, GL_FLOAT...
    };
    struct Program {
        uint32_t id = 0;
        int projection = -1;
        int texture = -1;
        std::vector<Uniform> uniforms;  // the game's own uniforms
        std::string source;             // the fragment stage
        // Effect channels (bit c: v_effect's component c) the source reads
        // one at a time, each of which a form of the program can take as 0.
        uint8_t settleable = 0;
        // The forms built, by the channels taken as 0 (0: not tried yet; a
        // form that does not build is the program itself).
        std::array<size_t, 16> forms{};
    };
    struct Texture {
        Texture2D* texture = nullptr;  // retained while it has a slot
        uint32_t id = 0;               // 0 while the GPU holds no copy
        uint32_t version = 0;
        int width = 0, height = 0;
        uint64_t serial = 0;  // names the picture for its screen copies
        uint64_t lastDrawn = 0;
        bool copiedFrom = false;  // screen copies have been made of it
    };

    // A copy of an opaque picture at its size on screen, so that drawing it
    // reads one texel a pixel instead of minifying the sheet every frame.
    struct ScreenCopy {
        uint64_t source = 0;  // the picture's serial
        uint32_t sourceVersion = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int width = 0, height = 0;
        size_t program = 0;  // drawn with it into the copy (0: plainly)
        uint8_t effect[4] = {0, 0, 0, 0};
        uint32_t texture = 0;
        uint64_t lastUsed = 0;
    };
    // How often a shaded picture has been drawn in one look lately (frames,
    // halved every second), so that the copies go to the looks most drawn.
    struct Look {
        uint64_t source = 0;
        size_t program = 0;
        uint8_t effect[4] = {0, 0, 0, 0};
        uint64_t lastFrame = 0;
        uint32_t uses = 0;
    };
    // A look takes the copy of one drawn this much less often, so that two
    // looks drawn about as often do not bake each other out by turns.
    static constexpr uint32_t kBakingMargin = 2;
    // The copy for an opaque quad, or 0 where the quad is drawn as it is
    // (turned, not minified, or no copy could be made). `baked`: the copy
    // already holds the program's effect, so it is drawn plainly.
    uint32_t screenCopyFor(const Batch& batch, size_t program, Vertex* remapped, bool& baked);
    // Draws `from` (texture coordinates u0..v1 of the copy's own, or the
    // whole of another copy) into a new texture for the copy.
    bool makeScreenCopy(ScreenCopy& copy, uint32_t from, bool fromCopy);
    // Counts this frame's draw of the look; its recent uses.
    uint32_t noteLook(uint64_t source, size_t program, const uint8_t* effect);
    uint32_t usesOf(const ScreenCopy& copy) const;
    // Room for a copy of a look drawn `uses` times lately: false when every
    // copy held is drawn about as often or more.
    bool makeRoomFor(uint32_t uses);
    void releaseOldScreenCopies();

    // Index into programs_ for the state's program (0 = default).
    size_t programFor(ProgramState* state);
    // The program, or its form with the effect channels that are 0 in every
    // vertex of the batch written as 0: a shader whose hue or flash is off
    // then skips that work, which a rasteriser running every branch for
    // every pixel would otherwise do (the flocks' hue, most of all).
    size_t settledForm(size_t program, const Vertex* vertices, size_t count);
    bool buildProgram(const std::string& fragment, const std::string& name, Program& out, std::string& log);
    uint32_t textureFor(Texture2D* texture);
    // The texture's slot, made on first sight without uploading; nullptr
    // when it has no pixels to give.
    Texture* slotFor(Texture2D* texture);
    // The slot's GL texture, uploaded again if the GPU no longer holds it.
    uint32_t resident(Texture& slot);
    void upload(Texture& slot);
    // Raw file textures go up a band of rows at a time (into storage made
    // for them first when `allocate`); false when not.
    bool uploadInBands(const Texture2D& tex, bool allocate);
    void releaseUnusedTextures();
    void resetState();

    uint32_t generation_;
    std::vector<Program> programs_;
    std::unordered_map<std::string, size_t> programBySource_;  // SIZE_MAX = failed compile
    std::vector<Texture> textures_;
    std::vector<size_t> freeTextureSlots_;
    uint64_t textureSerial_ = 0;
    uint32_t whiteTexture_ = 0;
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    bool ready_ = false;
    uint64_t frames_ = 0;
    // The compiler's own tables (megabytes in a software driver) are given
    // back after a frame that built programs; a later one builds them again.
    bool compilerHeld_ = false;
    std::vector<ScreenCopy> screenCopies_;
    size_t copyProgram_ = 0;  // 0: none could be built, the default serves
    std::vector<Vertex> partVertices_;
    std::vector<Look> looks_;
    int maxTextureSize_ = 0;
    bool scissorOn_ = false;
    int scissor_[4] = {0, 0, 0, 0};

    // GL state cache (reset at the start of each frame).
    size_t boundProgram_ = SIZE_MAX;
    uint32_t boundTexture_ = UINT32_MAX;
    BlendFactors boundBlend_{0, 0};
};

}  // namespace eng
