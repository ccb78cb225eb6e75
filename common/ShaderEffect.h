#pragma once
// Per-object shader effects: every shaded sprite compiles its own program
// from a fragment file so that its uniforms ("isWhite", "hue", ...) are its
// own and flashing one enemy leaves the others alone.
#include <string>

namespace eng {
class ProgramState;
class Sprite;
}  // namespace eng

class ShaderEffect {
public:
    // Builds a program from the standard sprite vertex stage and the
    // fragment file (looked up in the asset folders), sets its state on the
    // sprite and returns it. A missing or empty file is logged once and
    // gives nullptr: the sprite then draws without the effect.
    static eng::ProgramState* apply(eng::Sprite* sprite, const std::string& fragmentFile);
    // Uniform setters that tolerate a missing state.
    static void setInt(eng::ProgramState* state, const std::string& name, int value);
    static void setFloat(eng::ProgramState* state, const std::string& name, float value);
};
