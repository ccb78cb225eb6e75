// The renderer's programs: the standard sources, compiling and linking them,
// one program per fragment source, and the settled forms that read unused
// effect channels as the constant 0.
#include <GLES2/gl2.h>

#include <cctype>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/render/ProgramState.h"
#include "engine/render/gles2/Gles2Layout.h"
#include "engine/render/gles2/Gles2Renderer.h"

namespace eng {

using namespace gles2;

namespace {

// The length GL reports includes the closing NUL and may be 0; at least one byte is allocated, and
// trailing NULs and newlines are then trimmed.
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

// Returns 0 on failure with the compiler's message in `log`; on success `log` is left alone and
// the caller owns the shader.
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
    // Goes through the source text as it stands, comments included: a mention in a comment counts
    // like a read, which at worst leaves the program unsettled.
    for (size_t at = source.find(kEffectVarying); at != std::string::npos;
         at = source.find(kEffectVarying, at + 1)) {
        const size_t end = at + kEffectVarying.size();
        if (at > 0 && identifierChar(source[at - 1])) continue;
        // A longer name such as v_effect2 is another variable.
        if (end < source.size() && identifierChar(source[end])) continue;
        if (at >= 5 && source.compare(at - 5, 5, "vec4 ") == 0 && end < source.size() && source[end] == ';')
            continue;  // the declaration
        // For "v_effect.y *" the letter after the dot is found at position 1, so bit 1 is set.
        // Letters outside xyzw, such as ".r", are not found.
        const size_t c = end + 1 < source.size() && source[end] == '.' ? kChannels.find(source[end + 1])
                                                                       : std::string_view::npos;
        // "v_effect.xy" stops here: x is followed by another identifier character, so it is a
        // swizzle that a plain 0.0 could not replace. One such use rules out the whole source.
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

// The one vertex stage for all programs, so fragment sources must declare the varyings they use
// with these names and types. u_projection holds the scale in xy and the offset in zw.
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

// The default program without the vertex colour. It gives the same picture when that colour is
// white, and saves a varying and a multiplication per fragment.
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

// `out` is written only on success. On failure the shaders and the program made so far are
// deleted, and `log` starts with `name`.
bool Gles2Renderer::buildProgram(const std::string& fragment, const std::string& name, Program& out,
                                 std::string& log) {
    // Tells onEndFrame to let the shader compiler go; set before compiling, so failed builds count
    // too.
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
    // Locations take effect at link time, so they are bound before it. Fixed numbers let one
    // vertex layout, set in resetState, serve all programs.
    glBindAttribLocation(prog, kPosition, "a_position");
    glBindAttribLocation(prog, kColor, "a_color");
    glBindAttribLocation(prog, kTexCoord, "a_texCoord");
    glBindAttribLocation(prog, kEffect, "a_effect");
    glLinkProgram(prog);
    // While attached, the shaders are just marked for deletion; GL frees them together with the
    // program.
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
    // A uniform the linker dropped has location -1, which glUniform calls ignore.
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
        // These two are set by the renderer itself; the rest of the list is filled from the
        // batch's ProgramState on each flush.
        if (uname == "u_projection" || uname == "u_texture") continue;
        // Only single floats, ints and bools can be set from a ProgramState; vectors, matrices and
        // further samplers are passed over.
        if (type != GL_FLOAT && type != GL_INT && type != GL_BOOL) continue;
        out.uniforms.push_back({uname, glGetUniformLocation(prog, uname.c_str()), type});
    }
    return true;
}

// Gives a slot in programs_. Slot 0, the default program, stands in when there is no state, no
// program, or a source that does not build.
size_t Gles2Renderer::programFor(ProgramState* state) {
    ShaderProgram* sp = state ? state->getProgram() : nullptr;
    if (!sp) return 0;
    uint32_t h = sp->backendHandle;
    // The quick way: a handle of this renderer's generation already holds the slot, and the source
    // need not be looked up.
    if (h != 0 && (h >> kSlotBits) == generation_) {
        size_t index = h & kSlotMask;
        if (index < programs_.size()) return index;
    }
    size_t index = 0;
    bool failed = false;
    auto it = programBySource_.find(sp->getFragmentSource());
    if (it != programBySource_.end()) {
        // SIZE_MAX marks a source that failed before: it is drawn with slot 0 and not compiled
        // again.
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
    // With generation 3 and slot 5 this is 3 * 1048576 + 5. Failures store slot 0, so they take
    // the quick way too.
    sp->backendHandle = (generation_ << kSlotBits) | static_cast<uint32_t>(index);
    return index;
}

// `count` is in vertices, not quads. A channel can be settled only if it is 0 at all of them,
// since interpolation then gives 0 at every fragment and the constant changes nothing.
size_t Gles2Renderer::settledForm(size_t program, const Vertex* vertices, size_t count) {
    // With x and z settleable the mask starts as 5; one vertex with a non-zero z leaves 1, and the
    // loop ends early once nothing is left.
    uint8_t zero = programs_[program].settleable;
    for (size_t i = 0; i < count && zero != 0; ++i)
        for (size_t c = 0; c < 4; ++c)
            if (vertices[i].effect[c] != 0) zero = static_cast<uint8_t>(zero & ~(1u << c));
    if (zero == 0) return program;
    // `forms` is indexed by the mask. 0 can mean "not built yet" because slot 0 never serves as a
    // settled form: its source does not read v_effect.
    if (size_t form = programs_[program].forms[zero]; form != 0) return form;
    // Built when first needed: a few per effect file at most.
    Program p;
    std::string log;
    size_t form = program;
    if (buildProgram(withChannelsZero(programs_[program].source, zero), "settled form", p, log)) {
        // Keeps a settled form from being settled further; it is reached through `forms` alone,
        // not through programBySource_.
        p.settleable = 0;
        form = programs_.size();
        programs_.push_back(std::move(p));
    } else {
        logTagged(LogLevel::Warning, "render",
                  "a shader's form without its unused effects does not compile, "
                  "drawing it whole: %s",
                  log.c_str());
    }
    // Looked up by index again, as push_back may have moved the programs. After a failed build the
    // entry is the program itself, so it is not tried a second time.
    programs_[program].forms[zero] = form;
    return form;
}

}  // namespace eng
