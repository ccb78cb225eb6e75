#pragma once
// The palette and the two numeric helpers every part of the game leans on.
#include <string>

#include "engine/base/Types.h"

// Palette colour by name (whole name, case-sensitive); black for any other.
eng::Color3B myColor(const std::string& name);

// Maps value linearly from [inMin, inMax] to [outMin, outMax], in single
// precision. With clamp the result stays between outMin and outMax whichever
// is larger; a degenerate input range yields outMin.
float scaleValue(float value, float inMin, float inMax, float outMin, float outMax, bool clamp);

// Smooth one-dimensional noise: zero at every whole number, period 256.
float perlinNoise(float x);
