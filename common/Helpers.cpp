/*
 * Looks up palette colours by name, maps values linearly between ranges and computes
 * one-dimensional gradient noise. The functions keep no state between calls, so equal arguments
 * give equal results.
 */
#include "common/Helpers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

struct PaletteEntry {
    const char* name;
    eng::Color3B color;
};

constexpr PaletteEntry kPalette[] = {
    {"color_FlockSmall", {40, 204, 18}},
    {"color_FlockHealthy", {71, 212, 236}},
    {"color_FlockShooter", {234, 181, 93}},
    {"color_Snake", {111, 232, 195}},
    {"color_ProjectileSlow", {198, 8, 19}},
    {"color_ProjectileFast", {198, 8, 19}},
    {"yellow", {248, 231, 28}},
    {"pink", {224, 104, 225}},
    {"level", {255, 125, 0}},
    {"multiplier", {39, 160, 211}},
    {"gray", {50, 50, 50}},
    {"lightGray", {100, 100, 100}},
};

// The permutation of the improved-noise reference table; the wandering paths
// of every enemy depend on these exact bytes.
constexpr uint8_t kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The low three bits of the hash choose a slope from 1 to 8 and the fourth bit its sign. The first
// table byte, 151, has low bits 7 and a clear fourth bit, so it gives 8 * x.
float gradient(int hash, float x) {
    int h = hash & 15;
    float grad = 1.0f + static_cast<float>(h & 7);
    if (h & 8) grad = -grad;
    return grad * x;
}

}  // namespace

eng::Color3B myColor(const std::string& name) {
    for (const auto& entry : kPalette) {
        if (name == entry.name) return entry.color;
    }
    return {0, 0, 0};
}

float scaleValue(float value, float inMin, float inMax, float outMin, float outMax, bool clamp) {
    // Tested before the division below, which would otherwise divide by zero when both input ends
    // are equal.
    if (std::fabs(inMin - inMax) < FLT_EPSILON) return outMin;
    float r = (value - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
    if (!clamp) return r;
    // The output range may run downwards, and then the two limits swap roles. Mapping 12 from [0,
    // 10] to [100, 0] gives r = -20, which the second pair of tests brings back to outMax, 0.
    if (outMax >= outMin) {
        if (r > outMax) return outMax;
        if (r < outMin) return outMin;
        return r;
    }
    if (r < outMax) return outMax;
    if (r > outMin) return outMin;
    return r;
}

float perlinNoise(float x) {
    // The cast truncates toward zero, so other arguments step one lower: -0.5 gives i0 = -1 and f0
    // = 0.5. At exactly 0, i0 is -1, f0 is 1 and f1 is 0, and both terms still vanish.
    int i0 = x > 0.0f ? static_cast<int>(x) : static_cast<int>(x) - 1;
    int i1 = i0 + 1;
    float f0 = x - static_cast<float>(i0);
    float f1 = f0 - 1.0f;
    // Squaring twice gives the weight (1 - f0²)⁴, which reaches zero at distance 1. Each whole
    // number's influence thus fades out at its neighbour, and the curve has no jump when i0
    // changes.
    float t0 = 1.0f - f0 * f0;
    t0 *= t0;
    t0 *= t0;
    float t1 = 1.0f - f1 * f1;
    t1 *= t1;
    t1 *= t1;
    // Wrap indices into the table for negative arguments too.
    float n0 = t0 * gradient(kPerm[static_cast<unsigned>(i0) & 0xff], f0);
    float n1 = t1 * gradient(kPerm[static_cast<unsigned>(i1) & 0xff], f1);
    return 0.25f * (n0 + n1);
}
