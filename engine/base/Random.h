#pragma once
// The one shared random generator. Integers come from closed ranges [a, b],
// reals from half-open ranges [a, b).
#include <cstdint>
#include <random>

namespace eng {

std::mt19937& randomEngine();
void setRandomSeed(uint32_t seed);

int randomInt(int a, int b);
float randomReal(float a, float b);

}  // namespace eng
