/*
 * Gives a sprite its own shader state: the fragment file is resolved, its text taken from a cache,
 * and a program and state are built from it. Only the text is shared between calls; a program is
 * requested on each one. A failed step yields nullptr, which the uniform setters accept, so
 * callers can pass the result on unchecked.
 */
#include "common/ShaderEffect.h"

#include <unordered_map>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"

eng::ProgramState* ShaderEffect::apply(eng::Sprite* sprite, const std::string& fragmentFile) {
    auto* files = eng::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fragmentFile);
    // Every flock and box applies an effect when it is made: read each file
    // once (a missing one is looked for again next time).
    static std::unordered_map<std::string, std::string> sources;
    auto cached = sources.find(fullPath);
    // A file that resolves but reads as empty is cached too, so it isn't read again.
    if (!fullPath.empty() && cached == sources.end())
        cached = sources.emplace(fullPath, files->getStringFromFile(fullPath)).first;
    static const std::string kNoSource;
    const std::string& source = cached == sources.end() ? kNoSource : cached->second;
    if (source.empty()) {
        eng::logOnce("shader:" + fragmentFile,
                     "Shader file \"" + fragmentFile + "\" is missing or empty; drawing without the effect");
        return nullptr;
    }
    eng::ShaderProgram* program = eng::ShaderProgram::createWithFragmentSource(source, fragmentFile);
    if (!program) return nullptr;
    eng::ProgramState* state = eng::ProgramState::create(program);
    // With a null sprite the state is still returned, just not attached.
    if (state && sprite) sprite->setProgramState(state);
    return state;
}

void ShaderEffect::setInt(eng::ProgramState* state, const std::string& name, int value) {
    if (state) state->setUniformInt(name, value);
}

void ShaderEffect::setFloat(eng::ProgramState* state, const std::string& name, float value) {
    if (state) state->setUniformFloat(name, value);
}
