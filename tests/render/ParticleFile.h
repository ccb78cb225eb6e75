#pragma once
// Writes a Particle Designer plist and its texture into a folder, for the
// render tests and the render benchmark (no generated artwork needed).
#include <string>

namespace rendertest {

struct ParticleFileSpec {
    int maxParticles = 40;
    float life = 1.f, lifeVariance = 0.f;
    float angle = 90.f, angleVariance = 0.f;
    float speed = 0.f, speedVariance = 0.f;
    float gravityY = 0.f;
    float startSize = 6.f, finishSize = 6.f;
    float startColor[4] = {1, 1, 1, 1};
    float finishColor[4] = {1, 1, 1, 1};
    unsigned blendSource = 770;     // GL_SRC_ALPHA
    unsigned blendDestination = 1;  // GL_ONE
    bool softTexture = false;       // a round falloff instead of a flat square
    float rotation = 0.f;           // degrees, at birth and death
    // The texture's two outer rings of texels left clear, and the file's
    // "textureVisibleRect" (none when empty).
    bool clearBorder = false;
    std::string visibleRect;
    // Texels left clear at each corner, below a 45-degree line this many
    // texels along each edge, and the file's "textureVisibleCut" (none when
    // empty).
    int clearCorners = 0;
    std::string visibleCut;
};

// Returns the plist's full path ("<folder>/<name>.plist", texture beside it).
std::string writeParticleFile(const std::string& folder, const std::string& name,
                              const ParticleFileSpec& desc);

}  // namespace rendertest
