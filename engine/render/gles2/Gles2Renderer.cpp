/*
 * Draws the batches of quads it is handed through OpenGL ES 2. init builds the default and copy
 * programs, a white texture and a fixed index buffer; until it succeeds, and again after
 * abandonContext, the frame hooks do nothing. onBeginFrame clears the screen and sets the GL
 * state, onFlush then picks program, texture and blend for each batch and draws it, and onEndFrame
 * lets the shader compiler go. The bound program, texture and blend are remembered to spare
 * repeated GL calls, so code that changes GL state behind them must be followed by resetState.
 */
#include "engine/render/gles2/Gles2Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles2/Gles2Layout.h"

namespace eng {

using namespace gles2;

namespace {

// Position 8 bytes, colour 4, texture coordinates 8, effect 4. Vertex arrays go to the GPU as they
// are, so a new field needs a matching attribute in resetState.
static_assert(sizeof(Vertex) == 24, "the vertex layout below assumes packed 24-byte vertices");

// Counts 1 to 4095 and round again: 12 bits are what a 32-bit handle has left above its 20 slot
// bits. 0 is left out because a handle of 0 means "not uploaded", and slot 0 of generation 0 would
// look the same.
uint32_t nextGeneration() {
    static uint32_t counter = 0;
    counter = (counter + 1) & 0xfff;
    if (counter == 0) counter = 1;
    return counter;
}

// The factors from GL_SRC_COLOR to GL_SRC_ALPHA_SATURATE are consecutive numbers; the
// constant-colour factors lie outside that range and are refused.
bool isBlendFactor(uint32_t f) {
    return f == GL_ZERO || f == GL_ONE || (f >= GL_SRC_COLOR && f <= GL_SRC_ALPHA_SATURATE);
}

}  // namespace

Gles2Renderer::Gles2Renderer() : generation_(nextGeneration()) {}

Gles2Renderer::~Gles2Renderer() {
    for (Texture& t : textures_) {
        if (!t.texture) continue;
        glDeleteTextures(1, &t.id);
        // Cleared before release, which may delete the texture. The handles on shader programs can
        // stay, as the next renderer has another generation.
        t.texture->backendHandle = 0;
        t.texture->release();
    }
    for (Program& p : programs_) glDeleteProgram(p.id);
    for (ScreenCopy& c : screenCopies_) glDeleteTextures(1, &c.texture);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

// ---- A lost context ----
void Gles2Renderer::abandonContext() {
    // Zeroes the names without any GL call: they died with their context, and in a new one the
    // same numbers could belong to other objects. The list of textures is kept so that the
    // destructor still releases them; GL ignores deleting the name 0.
    for (Texture& t : textures_) t.id = 0;
    for (Program& p : programs_) p.id = 0;
    for (ScreenCopy& c : screenCopies_) c.texture = 0;
    whiteTexture_ = vertexBuffer_ = indexBuffer_ = 0;
    ready_ = false;
}
// ---- end of a lost context ----

bool Gles2Renderer::init(std::string& error) {
    // GL returns null here when no context is current.
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        error = "the OpenGL ES context does not answer (no GL_VERSION)";
        return false;
    }
    Program def;
    std::string log;
    if (!buildProgram(defaultFragmentSource(), "default", def, log)) {
        error = "the sprite shader does not build: " + log;
        return false;
    }
    // The default program has to be the first one in: programFor returns slot 0 as its fallback,
    // and a copyProgram_ of 0 means there is none.
    programs_.push_back(def);
    programBySource_[defaultFragmentSource()] = 0;
    Program copy;
    // The copy program just saves work, so a failure here does not stop init.
    if (buildProgram(copyFragmentSource(), "copy", copy, log)) {
        programs_.push_back(copy);
        copyProgram_ = programs_.size() - 1;
    }

    const uint8_t white[4] = {255, 255, 255, 255};
    // Sampled as 1 in every channel, this texel leaves the vertex colour unchanged in the default
    // program.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // GL's default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete and read as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    // Built once for the largest batch and shared by all draws. The indices are 16 bits wide, so
    // kMaxQuadsPerBatch may not exceed 16384 (65536 vertices).
    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        auto base = static_cast<uint16_t>(q * 4);
        // bl, br, tl, tr -> two triangles
        uint16_t* i = &indices[q * 6];
        // Quad 1 gets 4, 5, 6 and 6, 5, 7: the two triangles share the diagonal from bottom-right
        // to top-left.
        i[0] = base;
        i[1] = base + 1;
        i[2] = base + 2;
        i[3] = base + 2;
        i[4] = base + 1;
        i[5] = base + 3;
    }
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "OpenGL ES error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    ready_ = true;
    return true;
}

// Sets everything onFlush relies on but does not set itself, whatever state other GL code has
// left.
void Gles2Renderer::resetState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    // Bound before the attribute pointers, since glVertexAttribPointer records the buffer bound at
    // that moment. onFlush also uploads into this binding.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kEffect);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0; the effect bytes below
    // go the same way.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(kEffect, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, effect)));
    const Rect& vp = getViewportPixels();
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    // Values no slot or texture name takes, so the next flush binds both anew. Binding the program
    // also sends the projection again, which picks up a changed design size.
    boundProgram_ = SIZE_MAX;
    boundTexture_ = UINT32_MAX;
    boundBlend_ = {0, 0};
}

void Gles2Renderer::onBeginFrame() {
    if (!ready_) return;
    // Housekeeping runs on every 60th frame, before anything is drawn.
    if (++frames_ % 60 == 0) {
        releaseUnusedTextures();
        releaseOldScreenCopies();
    }
    const Size& frame = getFramePixels();
    // glClear obeys the scissor but not the viewport: a clip left on would keep part of the old
    // frame. The whole frame is cleared to black, including what lies outside the viewport.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    resetState();
}

void Gles2Renderer::onBeginOverlay() {
    // No clear here: the overlay goes on top of what has been drawn.
    if (ready_) resetState();
}

// The order matters: a screen copy may replace texture, vertices and program, the parts are cut
// from the vertices that result, and the program is chosen last from the vertices really drawn.
void Gles2Renderer::onFlush(const Batch& batch) {
    if (!ready_) return;
    size_t pi = programFor(batch.state);
    GLuint tex = 0;
    Vertex remapped[4];
    const Vertex* vertices = batch.vertices;
    if (batch.opaque && vertices) {
        bool baked = false;
        // 0 means there is no copy to use, and the batch goes on with its own texture. Otherwise
        // `remapped` holds the four corners of its single quad for the copy.
        if (GLuint copy = screenCopyFor(batch, pi, remapped, baked)) {
            tex = copy;
            vertices = remapped;
            // The copy holds the picture with its effect already applied.
            if (baked) pi = 0;
            const bool white = std::all_of(vertices, vertices + 4, [](const Vertex& c) {
                return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
            });
            if (pi == 0 && copyProgram_ != 0 && white) pi = copyProgram_;
        }
    }
    if (tex == 0) tex = textureFor(batch.texture);
    size_t quadCount = batch.quadCount;
    if (batch.partCount > 0 && vertices) {
        // Only the parts of the picture nothing opaque covers later.
        partVertices_.resize(batch.partCount * 4);
        for (size_t i = 0; i < batch.partCount; ++i)
            partOfQuad(vertices, batch.parts[i], &partVertices_[i * 4]);
        vertices = partVertices_.data();
        quadCount = batch.partCount;
    }
    // White vertices leave the texture as it is: the program that only
    // reads it draws the same pixels for less.
    if (pi == 0 && copyProgram_ != 0 && vertices &&
        std::all_of(vertices, vertices + quadCount * 4,
                    [](const Vertex& c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }))
        pi = copyProgram_;
    // Comes after all other choices, as it reads the final vertices and may swap the program for
    // one with fewer effect channels.
    if (vertices) pi = settledForm(pi, vertices, quadCount * 4);
    Program& prog = programs_[pi];
    if (boundProgram_ != pi) {
        glUseProgram(prog.id);
        const Size& d = getDesignSize();
        // Maps design points to GL's -1..1: at a design width of 960, x = 0 gives -1, 480 gives 0
        // and 960 gives 1. Uniforms stay with their program, so this is needed for each program
        // bound.
        glUniform4f(prog.projection, 2.f / d.width, 2.f / d.height, -1.f, -1.f);
        glUniform1i(prog.texture, 0);
        boundProgram_ = pi;
    }
    if (!prog.uniforms.empty()) {
        // Programs are shared between objects: every flush brings the
        // state's own values, and unset uniforms read as 0.
        for (const Uniform& u : prog.uniforms) {
            // The declared type decides the call, because GL rejects glUniform1f on an int uniform
            // and glUniform1i on a float one.
            bool isFloat = u.type == GL_FLOAT;
            float f = 0.f;
            int i = 0;
            if (batch.state) {
                const auto& fl = batch.state->floatUniforms();
                const auto& in = batch.state->intUniforms();
                // A float value wins over an int of the same name. It is cut for an int uniform:
                // 2.7 arrives as 2.
                if (auto it = fl.find(u.name); it != fl.end()) {
                    f = it->second;
                    i = static_cast<int>(it->second);
                } else if (auto jt = in.find(u.name); jt != in.end()) {
                    i = jt->second;
                    f = static_cast<float>(jt->second);
                }
            }
            if (isFloat)
                glUniform1f(u.location, f);
            else
                glUniform1i(u.location, i);
        }
    }
    if (boundTexture_ != tex) {
        glBindTexture(GL_TEXTURE_2D, tex);
        boundTexture_ = tex;
    }
    BlendFactors blend = batch.blend;
    // An unknown factor would make glBlendFunc fail and leave the previous batch's blend in force,
    // so the default pair is used.
    if (!isBlendFactor(blend.src) || !isBlendFactor(blend.dst)) blend = BlendFactors{};
    if (!(blend == boundBlend_)) {
        // Source over nothing is no blend at all: said so, the rasteriser
        // need not read the frame back.
        const bool replace = blend.src == GL_ONE && blend.dst == GL_ZERO;
        const bool wasReplace = boundBlend_.src == GL_ONE && boundBlend_.dst == GL_ZERO;
        // GL_BLEND is switched only on going into or out of replacing; the test for src 0 also
        // covers the {0, 0} that resetState leaves.
        if (replace != wasReplace || boundBlend_.src == 0) replace ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
        glBlendFunc(blend.src, blend.dst);
        boundBlend_ = blend;
    }
    // Allocating new storage each time lets the driver keep the old one for draws still under way
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * 4 * sizeof(Vertex)), vertices,
                 GL_STREAM_DRAW);
    // The null pointer is offset 0 in the bound index buffer. Six indices per quad are read from
    // its start, so quadCount has to stay within kMaxQuadsPerBatch.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT, nullptr);
}

// A null rectangle means no clip. Otherwise it goes to glScissor unchanged, so it must be in
// framebuffer pixels counted from the bottom-left.
void Gles2Renderer::onClipChanged(const Rect* px) {
    if (!ready_) return;
    scissorOn_ = px != nullptr;
    if (!px) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Fractions are cut off, not rounded: a width of 99.8 becomes 99.
    scissor_[0] = static_cast<int>(px->origin.x);
    scissor_[1] = static_cast<int>(px->origin.y);
    scissor_[2] = static_cast<int>(px->size.width);
    scissor_[3] = static_cast<int>(px->size.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
}

void Gles2Renderer::onEndFrame() {
    // Programs come in the first frames of a scene, all at once: the
    // compiler's tables are not kept for the next one.
    if (compilerHeld_) {
        // Frees the compiler's resources but not the finished programs; a later glCompileShader
        // brings the compiler back by itself.
        glReleaseShaderCompiler();
        compilerHeld_ = false;
    }
}

// Reads the framebuffer bound at the time of the call, over the whole frame and not just the
// viewport.
bool Gles2Renderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!ready_) return false;
    width = static_cast<int>(getFramePixels().width);
    height = static_cast<int>(getFramePixels().height);
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> flipped(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    rgba.resize(flipped.size());
    size_t row = static_cast<size_t>(width) * 4;
    // GL delivers the bottom row first, so the rows are turned over: with height 3, output row 0
    // comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&flipped[static_cast<size_t>(height - 1 - y) * row], row,
                    &rgba[static_cast<size_t>(y) * row]);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace eng
