#include "common/ShaderEffect.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"

eng::ProgramState* ShaderEffect::apply(eng::Sprite* sprite, const std::string& fragmentFile) {
    auto* files = eng::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fragmentFile);
    const std::string source = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    if (source.empty()) {
        eng::logOnce("shader:" + fragmentFile,
                     "Shader file \"" + fragmentFile + "\" is missing or empty; drawing without the effect");
        return nullptr;
    }
    eng::ShaderProgram* program = eng::ShaderProgram::createWithFragmentSource(source, fragmentFile);
    if (!program) return nullptr;
    eng::ProgramState* state = eng::ProgramState::create(program);
    if (state && sprite) sprite->setProgramState(state);
    return state;
}

void ShaderEffect::setInt(eng::ProgramState* state, const std::string& name, int value) {
    if (state) state->setUniformInt(name, value);
}

void ShaderEffect::setFloat(eng::ProgramState* state, const std::string& name, float value) {
    if (state) state->setUniformFloat(name, value);
}
