#include "engine/base/Random.h"

#include <utility>

namespace eng {

std::mt19937& randomEngine() {
    static std::mt19937 engine;
    return engine;
}

void setRandomSeed(uint32_t seed) {
    randomEngine().seed(seed);
}

int randomInt(int a, int b) {
    // A reversed range would be undefined for the distribution; it means the same closed range.
    if (a > b) std::swap(a, b);
    return std::uniform_int_distribution<int>(a, b)(randomEngine());
}

float randomReal(float a, float b) {
    if (a <= b) return std::uniform_real_distribution<float>(a, b)(randomEngine());
    // Reversed bounds (a negative spread, say): the same linear map the
    // distribution uses, so the draw stays between the two.
    return std::generate_canonical<float, 24>(randomEngine()) * (b - a) + a;
}

}  // namespace eng
