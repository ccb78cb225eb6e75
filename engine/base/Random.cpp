#include "engine/base/Random.h"

#include <utility>

namespace eng {

// The draws are made here rather than by std::uniform_*_distribution: each
// standard library maps the generator's numbers to a range its own way, and
// the game must come out the same from every build (the browser's library is
// not the desktop's). These are the mappings of the desktop's library, so its
// games stay as they were.

std::mt19937& randomEngine() {
    static std::mt19937 engine;
    return engine;
}

void setRandomSeed(uint32_t seed) {
    randomEngine().seed(seed);
}

int randomInt(int a, int b) {
    // A reversed range means the same closed range.
    if (a > b) std::swap(a, b);
    std::mt19937& g = randomEngine();
    const uint32_t last = static_cast<uint32_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    if (last == UINT32_MAX) return static_cast<int>(static_cast<int64_t>(a) + static_cast<uint32_t>(g()));
    // Multiply and keep the high half, redrawing the few low halves that
    // would make some results likelier than others.
    const uint32_t range = last + 1;
    uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(g())) * range;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < range) {
        const uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            product = static_cast<uint64_t>(static_cast<uint32_t>(g())) * range;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(product >> 32));
}

namespace {

// One draw in [0, 1): the generator's number as a float over 2^32, never 1.
float unitReal() {
    float u = static_cast<float>(static_cast<uint32_t>(randomEngine()())) / 4294967296.f;
    if (u >= 1.f) u = 0.99999994f;  // the float below 1
    return u;
}

}  // namespace

float randomReal(float a, float b) {
    // Reversed bounds (a negative spread, say) take the same linear map, so
    // the draw stays between the two.
    return unitReal() * (b - a) + a;
}

}  // namespace eng
