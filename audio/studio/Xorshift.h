#pragma once
// The mixer's own small random generator (noise seeds, per-instance pitch
// variation). It never touches the game's shared generator, so sound cannot
// change how a seeded game plays.
#include <cstdint>

namespace studio {

inline uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Uniform in [-1, 1).
inline float xorshiftSigned(uint32_t& s) {
    return static_cast<float>(xorshift(s) >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

}  // namespace studio
