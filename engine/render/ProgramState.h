#pragma once
// Shader effects: a program built from the standard sprite vertex stage and
// a fragment source, and per-object program states holding int and float
// uniforms. States are registered so the game can purge the ones no node
// uses any more.
//
// A fragment source may route a uniform through the vertices instead, with
// a line `#define NAME v_effect.x` (or .y, .z, .w): setting NAME on a state
// then changes the per-vertex parameters its sprites carry, and every state
// of a program with no uniforms of its own batches with the others.
//
// A line `#define KEEPS_OPACITY` says that the program's output alpha is the
// texture's times the vertex colour's, whatever its parameters: its sprites
// may then hide what lies under their opaque interiors. With
// `#define KEEPS_OPACITY_UNLESS NAME` that holds while NAME is 0. A line
// `#define CLEAR_STAYS_CLEAR` says that a fully transparent texel gives a
// fully transparent output: its sprites may leave out their clear parts.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class ShaderProgram : public Ref {
public:
    static ShaderProgram* createWithFragmentSource(const std::string& fragmentSource,
                                                   const std::string& name);
    const std::string& getFragmentSource() const { return fragmentSource_; }
    const std::string& getName() const { return name_; }

    // What the source declares, read once per distinct source and shared by
    // every program built from it.
    struct Layout {
        std::vector<std::pair<std::string, int>> vertexParameters;  // name, channel 0..3
        bool ownUniforms = false;  // uniforms beyond the texture and projection
        bool keepsOpacity = false;
        std::string keepsOpacityUnless;  // a parameter that breaks it when set
        bool clearStaysClear = false;
    };
    const Layout& getLayout() const { return *layout_; }
    // Channel of a per-vertex parameter, or -1.
    int vertexChannel(const std::string& uniformName) const;

    // Backend data (compiled program), owned by the backend.
    uint32_t backendHandle = 0;
    bool backendFailed = false;

private:
    ShaderProgram() = default;
    std::string fragmentSource_;
    std::string name_;
    const Layout* layout_ = nullptr;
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
    // Bumped on every uniform change.
    uint32_t getVersion() const { return version_; }
    // The per-vertex parameters, 0..255 for 0..1.
    const std::array<uint8_t, 4>& getVertexEffect() const { return effect_; }
    // States with equal keys draw alike but for their per-vertex parameters,
    // so their quads may share a draw call.
    const void* getBatchKey() const { return batchKey_; }
    // Output alpha = texture alpha x vertex alpha with the values set now.
    bool keepsOpacity() const;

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
    std::array<uint8_t, 4> effect_{};
    const void* batchKey_ = nullptr;
    // Still listed in the registry: a purge takes its states off the list
    // in one pass before releasing them.
    bool registered_ = true;
};

}  // namespace eng
