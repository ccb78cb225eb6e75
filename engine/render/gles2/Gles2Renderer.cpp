#include "engine/render/gles2/Gles2Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

static_assert(sizeof(Vertex) == 24, "the vertex layout below assumes packed 24-byte vertices");

constexpr GLuint kPosition = 0, kColor = 1, kTexCoord = 2, kEffect = 3;

// Handles stored on textures and programs carry the renderer's generation in
// the top bits, so a handle left over from an earlier context is never
// mistaken for one of ours.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

uint32_t nextGeneration() {
    static uint32_t counter = 0;
    counter = (counter + 1) & 0xfff;
    if (counter == 0) counter = 1;
    return counter;
}

bool isBlendFactor(uint32_t f) {
    return f == GL_ZERO || f == GL_ONE || (f >= GL_SRC_COLOR && f <= GL_SRC_ALPHA_SATURATE);
}

std::string shaderLog(GLuint shader) {
    GLint len = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
    std::string s(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(shader, len, nullptr, s.data());
    while (!s.empty() && (s.back() == '\0' || s.back() == '\n')) s.pop_back();
    return s;
}

std::string programLog(GLuint program) {
    GLint len = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
    std::string s(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(program, len, nullptr, s.data());
    while (!s.empty() && (s.back() == '\0' || s.back() == '\n')) s.pop_back();
    return s;
}

GLuint compile(GLenum kind, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        log = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

constexpr std::string_view kEffectVarying = "v_effect";
constexpr std::string_view kChannels = "xyzw";

bool identifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The channels of v_effect the source reads as single components (".x"):
// none when it names v_effect any other way than those and its declaration.
uint8_t settleableChannels(const std::string& source) {
    uint8_t channels = 0;
    for (size_t at = source.find(kEffectVarying); at != std::string::npos;
         at = source.find(kEffectVarying, at + 1)) {
        const size_t end = at + kEffectVarying.size();
        if (at > 0 && identifierChar(source[at - 1])) continue;
        if (end < source.size() && identifierChar(source[end])) continue;
        if (at >= 5 && source.compare(at - 5, 5, "vec4 ") == 0 && end < source.size() && source[end] == ';')
            continue;  // the declaration
        const size_t c = end + 1 < source.size() && source[end] == '.' ? kChannels.find(source[end + 1])
                                                                       : std::string_view::npos;
        if (c == std::string_view::npos || (end + 2 < source.size() && identifierChar(source[end + 2])))
            return 0;
        channels = static_cast<uint8_t>(channels | 1u << c);
    }
    return channels;
}

// The source with the channels in `zero` read as the constant they carry.
std::string withChannelsZero(std::string source, uint8_t zero) {
    for (size_t c = 0; c < kChannels.size(); ++c) {
        if (!(zero >> c & 1)) continue;
        const std::string read = std::string(kEffectVarying).append(".").append(1, kChannels[c]);
        for (size_t at = source.find(read); at != std::string::npos; at = source.find(read, at))
            source.replace(at, read.size(), "0.0");
    }
    return source;
}

}  // namespace

const char* Gles2Renderer::standardVertexSource() {
    return R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec4 a_effect;
uniform vec4 u_projection;
varying vec4 v_color;
varying vec2 v_texCoord;
varying vec4 v_effect;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
    v_effect = a_effect;
}
)";
}

const char* Gles2Renderer::defaultFragmentSource() {
    return R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";
}

const char* Gles2Renderer::copyFragmentSource() {
    return R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";
}

Gles2Renderer::Gles2Renderer() : generation_(nextGeneration()) {}

Gles2Renderer::~Gles2Renderer() {
    for (Texture& t : textures_) {
        if (!t.texture) continue;
        glDeleteTextures(1, &t.id);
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
    for (Texture& t : textures_) t.id = 0;
    for (Program& p : programs_) p.id = 0;
    for (ScreenCopy& c : screenCopies_) c.texture = 0;
    whiteTexture_ = vertexBuffer_ = indexBuffer_ = 0;
    ready_ = false;
}
// ---- end of a lost context ----

bool Gles2Renderer::init(std::string& error) {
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
    programs_.push_back(def);
    programBySource_[defaultFragmentSource()] = 0;
    Program copy;
    if (buildProgram(copyFragmentSource(), "copy", copy, log)) {
        programs_.push_back(copy);
        copyProgram_ = programs_.size() - 1;
    }

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
    for (size_t q = 0; q < kMaxQuadsPerBatch; ++q) {
        auto base = static_cast<uint16_t>(q * 4);
        // bl, br, tl, tr -> two triangles
        uint16_t* i = &indices[q * 6];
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

bool Gles2Renderer::buildProgram(const std::string& fragment, const std::string& name, Program& out,
                                 std::string& log) {
    compilerHeld_ = true;
    GLuint vs = compile(GL_VERTEX_SHADER, standardVertexSource(), log);
    if (!vs) {
        log = name + ": vertex stage: " + log;
        return false;
    }
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        glDeleteShader(vs);
        log = name + ": " + log;
        return false;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glBindAttribLocation(prog, kPosition, "a_position");
    glBindAttribLocation(prog, kColor, "a_color");
    glBindAttribLocation(prog, kTexCoord, "a_texCoord");
    glBindAttribLocation(prog, kEffect, "a_effect");
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        log = name + ": link: " + programLog(prog);
        glDeleteProgram(prog);
        return false;
    }
    out = {};
    out.id = prog;
    out.source = fragment;
    out.settleable = settleableChannels(fragment);
    out.projection = glGetUniformLocation(prog, "u_projection");
    out.texture = glGetUniformLocation(prog, "u_texture");
    GLint count = 0;
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char buf[128];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof buf, &len, &size, &type, buf);
        std::string uname(buf, static_cast<size_t>(len));
        if (uname == "u_projection" || uname == "u_texture") continue;
        if (type != GL_FLOAT && type != GL_INT && type != GL_BOOL) continue;
        out.uniforms.push_back({uname, glGetUniformLocation(prog, uname.c_str()), type});
    }
    return true;
}

size_t Gles2Renderer::programFor(ProgramState* state) {
    ShaderProgram* sp = state ? state->getProgram() : nullptr;
    if (!sp) return 0;
    uint32_t h = sp->backendHandle;
    if (h != 0 && (h >> kSlotBits) == generation_) {
        size_t index = h & kSlotMask;
        if (index < programs_.size()) return index;
    }
    size_t index = 0;
    bool failed = false;
    auto it = programBySource_.find(sp->getFragmentSource());
    if (it != programBySource_.end()) {
        failed = it->second == SIZE_MAX;
        index = failed ? 0 : it->second;
    } else {
        Program p;
        std::string log;
        if (buildProgram(sp->getFragmentSource(), sp->getName(), p, log)) {
            index = programs_.size();
            programs_.push_back(std::move(p));
            programBySource_[sp->getFragmentSource()] = index;
        } else {
            // Once per source: every object compiling the same broken file
            // would otherwise log the same lines again.
            logTagged(LogLevel::Error, "render", "shader %s does not compile, drawing it plainly: %s",
                      sp->getName().c_str(), log.c_str());
            programBySource_[sp->getFragmentSource()] = SIZE_MAX;
            failed = true;
        }
    }
    sp->backendFailed = failed;
    sp->backendHandle = (generation_ << kSlotBits) | static_cast<uint32_t>(index);
    return index;
}

size_t Gles2Renderer::settledForm(size_t program, const Vertex* vertices, size_t count) {
    uint8_t zero = programs_[program].settleable;
    for (size_t i = 0; i < count && zero != 0; ++i)
        for (size_t c = 0; c < 4; ++c)
            if (vertices[i].effect[c] != 0) zero = static_cast<uint8_t>(zero & ~(1u << c));
    if (zero == 0) return program;
    if (size_t form = programs_[program].forms[zero]; form != 0) return form;
    // Built when first needed: a few per effect file at most.
    Program p;
    std::string log;
    size_t form = program;
    if (buildProgram(withChannelsZero(programs_[program].source, zero), "settled form", p, log)) {
        p.settleable = 0;
        form = programs_.size();
        programs_.push_back(std::move(p));
    } else {
        logTagged(LogLevel::Warning, "render",
                  "a shader's form without its unused effects does not compile, "
                  "drawing it whole: %s",
                  log.c_str());
    }
    programs_[program].forms[zero] = form;
    return form;
}

uint32_t Gles2Renderer::textureFor(Texture2D* texture) {
    Texture* t = slotFor(texture);
    if (!t) return whiteTexture_;
    t->lastDrawn = frames_;
    return resident(*t);
}

Gles2Renderer::Texture* Gles2Renderer::slotFor(Texture2D* texture) {
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return nullptr;
    uint32_t h = texture->backendHandle;
    if (h != 0 && (h >> kSlotBits) == generation_) {
        size_t slot = (h & kSlotMask) - 1;
        if (slot < textures_.size() && textures_[slot].texture == texture) return &textures_[slot];
    }
    // Asked once per texture and context: file textures read their pixels here.
    if (!texture->readsInBands() &&
        texture->getPixels().size() <
            static_cast<size_t>(texture->getPixelsWide()) * texture->getPixelsHigh() * 4)
        return nullptr;
    size_t slot;
    if (!freeTextureSlots_.empty()) {
        slot = freeTextureSlots_.back();
        freeTextureSlots_.pop_back();
    } else {
        slot = textures_.size();
        textures_.emplace_back();
    }
    Texture& t = textures_[slot];
    t = {};
    t.texture = texture;
    t.serial = ++textureSerial_;
    texture->retain();
    texture->backendHandle = (generation_ << kSlotBits) | static_cast<uint32_t>(slot + 1);
    return &t;
}

uint32_t Gles2Renderer::resident(Texture& t) {
    if (t.id == 0) {
        glGenTextures(1, &t.id);
        t.width = t.height = 0;
        upload(t);
    } else if (t.version != t.texture->getVersion()) {
        upload(t);
    }
    return t.id;
}

void Gles2Renderer::upload(Texture& t) {
    Texture2D* tex = t.texture;
    glBindTexture(GL_TEXTURE_2D, t.id);
    boundTexture_ = t.id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    if (w == t.width && h == t.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tex->getPixels().data());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (!uploadInBands(*tex))
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex->getPixels().data());
        t.width = w;
        t.height = h;
    }
    t.version = tex->getVersion();
    tex->backendVersion = t.version;
    // The GPU has its copy; a texture from a file reads it again if the
    // context is ever lost.
    tex->releasePixels();
}

bool Gles2Renderer::uploadInBands(const Texture2D& tex) {
    if (!tex.readsInBands()) return false;
    const int w = tex.getPixelsWide(), h = tex.getPixelsHigh();
    // About 4 MB a band: the largest sheet never sits whole on both sides.
    const int bandRows = std::max(1, (4 << 20) / (w * 4));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int y = 0; y < h; y += bandRows) {
        const int rows = std::min(bandRows, h - y);
        std::optional<std::vector<uint8_t>> band = tex.readRows(y, rows);
        // A file that stops reading midway: the whole picture the usual way
        // (magenta and logged, if it does not read at all).
        if (!band) return false;
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, band->data());
    }
    return true;
}

void Gles2Renderer::releaseUnusedTextures() {
    for (size_t i = 0; i < textures_.size(); ++i) {
        Texture& t = textures_[i];
        if (!t.texture) continue;
        if (t.texture->getReferenceCount() > 1) {
            // A picture only drawn through its screen copies lately: the GPU's
            // copy of it goes, read again from its file if a new copy needs it.
            if (t.id != 0 && t.copiedFrom && frames_ - t.lastDrawn > 60 && !t.texture->holdsPixels()) {
                glDeleteTextures(1, &t.id);
                if (boundTexture_ == t.id) boundTexture_ = UINT32_MAX;
                t.id = 0;
            }
            continue;
        }
        if (t.id != 0) glDeleteTextures(1, &t.id);
        if (boundTexture_ == t.id) boundTexture_ = UINT32_MAX;
        t.texture->backendHandle = 0;
        t.texture->release();
        t = {};
        freeTextureSlots_.push_back(i);
    }
}

size_t Gles2Renderer::textureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                             [](const Texture& t) { return t.texture != nullptr; }));
}

size_t Gles2Renderer::residentTextureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                             [](const Texture& t) { return t.texture && t.id != 0; }));
}

void Gles2Renderer::resetState() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kEffect);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(kEffect, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, effect)));
    const Rect& vp = getViewportPixels();
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    boundProgram_ = SIZE_MAX;
    boundTexture_ = UINT32_MAX;
    boundBlend_ = {0, 0};
}

void Gles2Renderer::onBeginFrame() {
    if (!ready_) return;
    if (++frames_ % 60 == 0) {
        releaseUnusedTextures();
        releaseOldScreenCopies();
    }
    const Size& frame = getFramePixels();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height));
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    resetState();
}

void Gles2Renderer::onBeginOverlay() {
    if (ready_) resetState();
}

void Gles2Renderer::onFlush(const Batch& batch) {
    if (!ready_) return;
    size_t pi = programFor(batch.state);
    GLuint tex = 0;
    Vertex remapped[4];
    const Vertex* vertices = batch.vertices;
    if (batch.opaque && vertices) {
        bool baked = false;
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
    if (vertices) pi = settledForm(pi, vertices, quadCount * 4);
    Program& prog = programs_[pi];
    if (boundProgram_ != pi) {
        glUseProgram(prog.id);
        const Size& d = getDesignSize();
        glUniform4f(prog.projection, 2.f / d.width, 2.f / d.height, -1.f, -1.f);
        glUniform1i(prog.texture, 0);
        boundProgram_ = pi;
    }
    if (!prog.uniforms.empty()) {
        // Programs are shared between objects: every flush brings the
        // state's own values, and unset uniforms read as 0.
        for (const Uniform& u : prog.uniforms) {
            bool isFloat = u.type == GL_FLOAT;
            float f = 0.f;
            int i = 0;
            if (batch.state) {
                const auto& fl = batch.state->floatUniforms();
                const auto& in = batch.state->intUniforms();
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
    if (!isBlendFactor(blend.src) || !isBlendFactor(blend.dst)) blend = BlendFactors{};
    if (!(blend == boundBlend_)) {
        // Source over nothing is no blend at all: said so, the rasteriser
        // need not read the frame back.
        const bool replace = blend.src == GL_ONE && blend.dst == GL_ZERO;
        const bool wasReplace = boundBlend_.src == GL_ONE && boundBlend_.dst == GL_ZERO;
        if (replace != wasReplace || boundBlend_.src == 0) replace ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
        glBlendFunc(blend.src, blend.dst);
        boundBlend_ = blend;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * 4 * sizeof(Vertex)), vertices,
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_SHORT, nullptr);
}

void Gles2Renderer::onClipChanged(const Rect* px) {
    if (!ready_) return;
    scissorOn_ = px != nullptr;
    if (!px) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    scissor_[0] = static_cast<int>(px->origin.x);
    scissor_[1] = static_cast<int>(px->origin.y);
    scissor_[2] = static_cast<int>(px->size.width);
    scissor_[3] = static_cast<int>(px->size.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
}

uint32_t Gles2Renderer::screenCopyFor(const Batch& batch, size_t program, Vertex* remapped, bool& baked) {
    const Vertex* v = batch.vertices;
    // Upright and unturned in the texture too (bl, br, tl, tr).
    if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) return 0;
    if (v[0].v != v[1].v || v[2].v != v[3].v || v[0].u != v[2].u || v[1].u != v[3].u) return 0;
    Texture* slot = slotFor(batch.texture);
    if (!slot) return 0;
    const uint64_t source = slot->serial;
    const Rect& vp = getViewportPixels();
    const Size& d = getDesignSize();
    int w = static_cast<int>(std::lround(std::abs(v[1].x - v[0].x) * vp.size.width / d.width));
    int h = static_cast<int>(std::lround(std::abs(v[2].y - v[0].y) * vp.size.height / d.height));
    float texelsWide = std::abs(v[1].u - v[0].u) * static_cast<float>(batch.texture->getPixelsWide());
    float texelsHigh = std::abs(v[2].v - v[0].v) * static_cast<float>(batch.texture->getPixelsHigh());
    // A shaded picture whose effect rides on white vertices looks the same
    // wherever it is drawn: a look it keeps (untinted, say) is kept as a copy
    // of its own and then drawn plainly.
    bool white = true;
    for (int i = 0; i < 4; ++i)
        white = white && v[i].r == 255 && v[i].g == 255 && v[i].b == 255 && v[i].a == 255;
    const bool bakeable = program != 0 && white && programs_[program].uniforms.empty();
    // Otherwise only a picture shown smaller than it is gains from a copy.
    const bool minified = texelsWide * texelsHigh >= 1.2f * static_cast<float>(w) * static_cast<float>(h);
    if (w <= 0 || h <= 0 || (!minified && !bakeable)) return 0;
    if (w > maxTextureSize_ || h > maxTextureSize_) return 0;
    ScreenCopy want;
    want.source = source;
    want.sourceVersion = batch.texture->getVersion();
    want.u0 = std::min(v[0].u, v[1].u);
    want.u1 = std::max(v[0].u, v[1].u);
    want.v0 = std::min(v[0].v, v[2].v);
    want.v1 = std::max(v[0].v, v[2].v);
    want.width = w;
    want.height = h;
    auto find = [&](size_t prog, const uint8_t* effect) -> ScreenCopy* {
        for (ScreenCopy& c : screenCopies_)
            if (c.source == want.source && c.sourceVersion == want.sourceVersion && c.u0 == want.u0 &&
                c.v0 == want.v0 && c.u1 == want.u1 && c.v1 == want.v1 && c.width == w && c.height == h &&
                c.program == prog && std::equal(effect, effect + 4, c.effect))
                return &c;
        return nullptr;
    };
    const uint8_t none[4] = {0, 0, 0, 0};
    // The plain copy, made from the picture itself; every other look is
    // drawn or baked from it, so the picture is needed only once.
    auto plainCopy = [&]() -> ScreenCopy* {
        if (ScreenCopy* plain = find(0, none)) return plain;
        if (screenCopies_.size() >= kMaxScreenCopies) {
            auto oldest = std::min_element(
                screenCopies_.begin(), screenCopies_.end(),
                [](const ScreenCopy& a, const ScreenCopy& b) { return a.lastUsed < b.lastUsed; });
            glDeleteTextures(1, &oldest->texture);
            screenCopies_.erase(oldest);
        }
        const uint32_t from = resident(*slot);
        slot->copiedFrom = true;
        if (!makeScreenCopy(want, from, false)) return nullptr;
        screenCopies_.push_back(want);
        return &screenCopies_.back();
    };
    ScreenCopy* copy = nullptr;
    if (bakeable) {
        const uint32_t uses = noteLook(source, program, v[0].effect);
        copy = find(program, v[0].effect);
        if (!copy && makeRoomFor(uses)) {
            if (ScreenCopy* plain = plainCopy()) {
                plain->lastUsed = frames_;
                ScreenCopy fresh = want;
                fresh.program = program;
                std::copy(v[0].effect, v[0].effect + 4, fresh.effect);
                if (makeScreenCopy(fresh, plain->texture, true)) {
                    screenCopies_.push_back(fresh);
                    copy = &screenCopies_.back();
                }
            }
        }
    }
    baked = copy != nullptr;
    if (!copy) copy = plainCopy();
    if (!copy) return 0;
    copy->lastUsed = frames_;
    // The copy's texture coordinates: the source rectangle stretched to 0..1.
    for (int i = 0; i < 4; ++i) {
        remapped[i] = v[i];
        remapped[i].u = (v[i].u - want.u0) / (want.u1 - want.u0);
        remapped[i].v = (v[i].v - want.v0) / (want.v1 - want.v0);
    }
    return copy->texture;
}

uint32_t Gles2Renderer::noteLook(uint64_t source, size_t program, const uint8_t* effect) {
    auto it = std::find_if(looks_.begin(), looks_.end(), [&](const Look& l) {
        return l.source == source && l.program == program && std::equal(effect, effect + 4, l.effect);
    });
    if (it == looks_.end()) {
        it = looks_.insert(looks_.end(), Look{});
        it->source = source;
        it->program = program;
        std::copy(effect, effect + 4, it->effect);
    }
    // Both halves of a scrolling backdrop count as one frame's draw.
    if (it->lastFrame != frames_) ++it->uses;
    it->lastFrame = frames_;
    return it->uses;
}

uint32_t Gles2Renderer::usesOf(const ScreenCopy& c) const {
    for (const Look& l : looks_)
        if (l.source == c.source && l.program == c.program && std::equal(c.effect, c.effect + 4, l.effect))
            return l.uses;
    return 0;
}

bool Gles2Renderer::makeRoomFor(uint32_t uses) {
    // One place stays for the plain copy, which looks without one need.
    const bool plainHeld = std::any_of(screenCopies_.begin(), screenCopies_.end(),
                                       [](const ScreenCopy& c) { return c.program == 0; });
    if (screenCopies_.size() + (plainHeld ? 0 : 1) < kMaxScreenCopies) return true;
    auto least = screenCopies_.end();
    uint32_t leastUses = UINT32_MAX;
    for (auto it = screenCopies_.begin(); it != screenCopies_.end(); ++it) {
        if (it->program == 0) continue;
        const uint32_t u = usesOf(*it);
        if (u < leastUses) {
            leastUses = u;
            least = it;
        }
    }
    if (least == screenCopies_.end() || leastUses + kBakingMargin >= uses) return false;
    glDeleteTextures(1, &least->texture);
    screenCopies_.erase(least);
    return true;
}

bool Gles2Renderer::makeScreenCopy(ScreenCopy& copy, uint32_t from, bool fromCopy) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Drawn one texel a pixel, so the nearest texel is the right one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, copy.width, copy.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        // Row 0 of the copy holds the picture's top row, as uploaded
        // textures do, so the same texture coordinates read it upright.
        // Another copy at the same size is read texel for texel.
        const float u0 = fromCopy ? 0.f : copy.u0, u1 = fromCopy ? 1.f : copy.u1;
        const float v0 = fromCopy ? 0.f : copy.v0, v1 = fromCopy ? 1.f : copy.v1;
        Vertex v[4] = {{-1, -1, 255, 255, 255, 255, u0, v0},
                       {1, -1, 255, 255, 255, 255, u1, v0},
                       {-1, 1, 255, 255, 255, 255, u0, v1},
                       {1, 1, 255, 255, 255, 255, u1, v1}};
        for (Vertex& corner : v) std::copy(copy.effect, copy.effect + 4, corner.effect);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glViewport(0, 0, copy.width, copy.height);
        const Program& prog = programs_[copy.program];
        glUseProgram(prog.id);
        glUniform4f(prog.projection, 1.f, 1.f, 0.f, 0.f);
        glUniform1i(prog.texture, 0);
        glBindTexture(GL_TEXTURE_2D, from);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof v), v, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    // Back to the frame's own state.
    if (!(boundBlend_.src == GL_ONE && boundBlend_.dst == GL_ZERO)) glEnable(GL_BLEND);
    const Rect& vp = getViewportPixels();
    glViewport(static_cast<GLint>(vp.origin.x), static_cast<GLint>(vp.origin.y),
               static_cast<GLsizei>(vp.size.width), static_cast<GLsizei>(vp.size.height));
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    boundProgram_ = SIZE_MAX;
    boundTexture_ = UINT32_MAX;
    if (!ok || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return false;
    }
    copy.texture = tex;
    return true;
}

void Gles2Renderer::releaseOldScreenCopies() {
    // Uses fade, so a look the game no longer shows gives its copy up.
    for (Look& l : looks_) l.uses /= 2;
    looks_.erase(std::remove_if(looks_.begin(), looks_.end(), [](const Look& l) { return l.uses == 0; }),
                 looks_.end());
    // A copy not drawn for ten seconds belongs to a picture gone, resized
    // or no longer tinted that way.
    auto old = [this](const ScreenCopy& c) { return frames_ - c.lastUsed > 600; };
    for (ScreenCopy& c : screenCopies_)
        if (old(c)) glDeleteTextures(1, &c.texture);
    screenCopies_.erase(std::remove_if(screenCopies_.begin(), screenCopies_.end(), old), screenCopies_.end());
}

void Gles2Renderer::onEndFrame() {
    // Programs come in the first frames of a scene, all at once: the
    // compiler's tables are not kept for the next one.
    if (compilerHeld_) {
        glReleaseShaderCompiler();
        compilerHeld_ = false;
    }
}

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
    for (int y = 0; y < height; ++y)
        std::copy_n(&flipped[static_cast<size_t>(height - 1 - y) * row], row,
                    &rgba[static_cast<size_t>(y) * row]);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace eng
