#pragma once
// Shader effects: a program built from the standard sprite vertex stage and
// a fragment source, and per-object program states holding int and float
// uniforms. States are registered so the game can purge the ones no node
// uses any more.
#include <map>
#include <string>

#include "engine/base/Ref.h"

namespace eng {

class ShaderProgram : public Ref {
public:
    static ShaderProgram* createWithFragmentSource(const std::string& fragmentSource,
                                                   const std::string& name);
    const std::string& getFragmentSource() const { return fragmentSource_; }
    const std::string& getName() const { return name_; }
    // Backend data (compiled program), owned by the backend.
    uint32_t backendHandle = 0;
    bool backendFailed = false;

private:
    ShaderProgram() = default;
    std::string fragmentSource_;
    std::string name_;
};

class ProgramState : public Ref {
public:
    // The state is retained by the registry until purged.
    static ProgramState* create(ShaderProgram* program);
    ~ProgramState() override;
    ShaderProgram* getProgram() const { return program_; }
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    int getUniformInt(const std::string& name) const;      // 0 if unset
    float getUniformFloat(const std::string& name) const;  // 0 if unset
    const std::map<std::string, int>& intUniforms() const { return ints_; }
    const std::map<std::string, float>& floatUniforms() const { return floats_; }
    // Bumped on every uniform change (batching compares states by identity).
    uint32_t getVersion() const { return version_; }

    // Releases every registered state that nothing but the registry holds.
    static void purgeUnused();
    static size_t registeredCount();
    static void purgeAll();

private:
    ProgramState() = default;
    ShaderProgram* program_ = nullptr;
    std::map<std::string, int> ints_;
    std::map<std::string, float> floats_;
    uint32_t version_ = 0;
};

}  // namespace eng
