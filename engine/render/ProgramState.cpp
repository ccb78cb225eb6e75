#include "engine/render/ProgramState.h"

#include <algorithm>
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

}  // namespace

ShaderProgram* ShaderProgram::createWithFragmentSource(const std::string& fragmentSource,
                                                       const std::string& name) {
    auto* program = new ShaderProgram();
    program->fragmentSource_ = fragmentSource;
    program->name_ = name;
    program->autorelease();
    return program;
}

ProgramState* ProgramState::create(ShaderProgram* program) {
    auto* state = new ProgramState();
    state->program_ = program;
    if (program) program->retain();
    registry().push_back(state);
    return state;
}

ProgramState::~ProgramState() {
    if (program_) program_->release();
    auto& states = registry();
    states.erase(std::remove(states.begin(), states.end(), this), states.end());
}

void ProgramState::setUniformInt(const std::string& name, int value) {
    auto it = ints_.find(name);
    if (it != ints_.end() && it->second == value) return;
    ints_[name] = value;
    ++version_;
}

void ProgramState::setUniformFloat(const std::string& name, float value) {
    auto it = floats_.find(name);
    if (it != floats_.end() && it->second == value) return;
    floats_[name] = value;
    ++version_;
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
    // Releasing a state erases it from the registry, so collect first.
    std::vector<ProgramState*> unused;
    for (ProgramState* s : registry())
        if (s->getReferenceCount() == 1) unused.push_back(s);
    for (ProgramState* s : unused) s->release();
}

size_t ProgramState::registeredCount() {
    return registry().size();
}

void ProgramState::purgeAll() {
    std::vector<ProgramState*> all = registry();
    registry().clear();
    for (ProgramState* s : all) s->release();
}

}  // namespace eng
