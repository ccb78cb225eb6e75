/*
 * Turns the marker lines of a fragment source into a layout, and keeps the uniform values set on
 * each program state. A program points at the layout cached for its source, and a state takes its
 * batch key from that layout at creation. The setters then store a value, raise the version and,
 * for a name routed through the vertices, update the effect bytes that drawing copies into each
 * vertex. A process-wide list holds one reference to each listed state until a purge gives it up.
 */
#include "engine/render/ProgramState.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace eng {

namespace {

// Every live program state. The registry owns the reference a state is born
// with; nodes retain it while they use it.
std::vector<ProgramState*>& registry() {
    // Never destroyed: states that outlive the scenes stay reachable at exit
    // instead of being torn down in an unknown order.
    static auto* states = new std::vector<ProgramState*>();
    return *states;
}

// Matches whitespace-separated words line by line, without preprocessing: a marker counts only
// with nothing after its name, so even a trailing remark on that line makes it go unrecognised.
ShaderProgram::Layout readLayout(const std::string& source) {
    ShaderProgram::Layout layout;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, name, value;
        words >> first >> name >> value;
        if (first == "#define" && name == "CLEAR_STAYS_CLEAR" && value.empty()) {
            layout.clearStaysClear = true;
        } else if (first == "#define" && name == "KEEPS_OPACITY" && value.empty()) {
            layout.keepsOpacity = true;
        } else if (first == "#define" && name == "KEEPS_OPACITY_UNLESS" && !value.empty()) {
            layout.keepsOpacity = true;
            layout.keepsOpacityUnless = value;
        } else if (first == "#define" && value.size() == 10 && value.compare(0, 9, "v_effect.") == 0) {
            // The position in "xyzw" is the channel: "#define NAME v_effect.z" stores NAME with 2.
            // Another letter, as in v_effect.r, declares nothing.
            const std::string channels = "xyzw";
            size_t c = channels.find(value[9]);
            if (c != std::string::npos) layout.vertexParameters.emplace_back(name, static_cast<int>(c));
        } else if (first == "uniform") {
            // "uniform <type> <name>;": the name may carry the semicolon.
            std::string declared = value.substr(0, value.find_first_of(";["));
            if (declared != "u_texture" && declared != "u_projection") layout.ownUniforms = true;
        }
    }
    return layout;
}

// Objects build their programs from the same few files again and again.
const ShaderProgram::Layout* layoutFor(const std::string& source) {
    // Keyed by the whole source text. Entries are never erased and each layout has its own
    // allocation, so its address stays valid as the map grows; programs store that address and
    // batch keys compare it.
    static auto* layouts = new std::unordered_map<std::string, std::unique_ptr<ShaderProgram::Layout>>();
    auto& slot = (*layouts)[source];
    if (!slot) slot = std::make_unique<ShaderProgram::Layout>(readLayout(source));
    return slot.get();
}

// Clamps before scaling: 0.5 gives 128, and anything from 1 up gives 255.
uint8_t effectByte(float value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
}

}  // namespace

ShaderProgram* ShaderProgram::createWithFragmentSource(const std::string& fragmentSource,
                                                       const std::string& name) {
    auto* program = new ShaderProgram();
    program->fragmentSource_ = fragmentSource;
    program->name_ = name;
    program->layout_ = layoutFor(fragmentSource);
    program->autorelease();
    return program;
}

int ShaderProgram::vertexChannel(const std::string& uniformName) const {
    for (const auto& [name, channel] : layout_->vertexParameters)
        if (name == uniformName) return channel;
    return -1;
}

ProgramState* ProgramState::create(ShaderProgram* program) {
    auto* state = new ProgramState();
    state->program_ = program;
    if (program) program->retain();
    // Two programs built from the same source share a layout address, so their states can batch
    // together. With uniforms of its own, or no program, a state is its own key and matches no
    // other.
    state->batchKey_ = program && !program->getLayout().ownUniforms
                           ? static_cast<const void*>(&program->getLayout())
                           : static_cast<const void*>(state);
    registry().push_back(state);
    return state;
}

ProgramState::~ProgramState() {
    if (program_) program_->release();
    if (!registered_) return;
    auto& states = registry();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
}

void ProgramState::setUniformInt(const std::string& name, int value) {
    auto it = ints_.find(name);
    if (it != ints_.end() && it->second == value) return;
    ints_[name] = value;
    ++version_;
    // The map keeps the exact number while the vertices carry the clamped byte: 1 and 2 both
    // arrive as 255.
    if (int c = program_ ? program_->vertexChannel(name) : -1; c >= 0)
        effect_[static_cast<size_t>(c)] = effectByte(static_cast<float>(value));
}

void ProgramState::setUniformFloat(const std::string& name, float value) {
    auto it = floats_.find(name);
    if (it != floats_.end() && it->second == value) return;
    floats_[name] = value;
    ++version_;
    if (int c = program_ ? program_->vertexChannel(name) : -1; c >= 0)
        effect_[static_cast<size_t>(c)] = effectByte(value);
}

int ProgramState::getUniformInt(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

float ProgramState::getUniformFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

void ProgramState::purgeUnused() {
    // Off the list in one pass, then released: each release erasing its own
    // entry would walk the whole list once per state (hundreds in a blast).
    auto& states = registry();
    std::vector<ProgramState*> unused;
    size_t kept = 0;
    for (ProgramState* s : states) {
        // A count of 1 is the registry's own reference. Kept states move forward in order: with
        // counts 1, 2, 1 the middle one lands in slot 0 and the other two are released.
        if (s->getReferenceCount() == 1) {
            s->registered_ = false;
            unused.push_back(s);
        } else {
            states[kept++] = s;
        }
    }
    states.resize(kept);
    for (ProgramState* s : unused) s->release();
}

size_t ProgramState::registeredCount() {
    return registry().size();
}

void ProgramState::purgeAll() {
    // The list is emptied before any release, so no destructor edits it meanwhile. States still
    // retained elsewhere live on unlisted until their last release.
    std::vector<ProgramState*> all = registry();
    registry().clear();
    for (ProgramState* s : all) {
        s->registered_ = false;
        s->release();
    }
}

bool ProgramState::keepsOpacity() const {
    if (!program_ || !program_->getLayout().keepsOpacity) return false;
    const std::string& unless = program_->getLayout().keepsOpacityUnless;
    if (unless.empty()) return true;
    // Tests the byte the vertices carry, so 0.001, which rounds to 0, still keeps opacity. A name
    // without a channel may have been set as int or float, so both must read 0.
    if (int c = program_->vertexChannel(unless); c >= 0) return effect_[static_cast<size_t>(c)] == 0;
    return getUniformFloat(unless) == 0.f && getUniformInt(unless) == 0;
}

}  // namespace eng
