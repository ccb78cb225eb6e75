#pragma once
// The 32-bit Mersenne twister, number for number the same as std::mt19937,
// with a 32-bit state and its step inline: the library's engine keeps its
// words in 64 bits on this platform and calls out for every refill, which
// showed in frames that draw tens of thousands of numbers.
#include <cstdint>

namespace eng {

class MersenneTwister {
public:
    static constexpr uint32_t kDefaultSeed = 5489u;

    explicit MersenneTwister(uint32_t value = kDefaultSeed) { seed(value); }

    void seed(uint32_t value) {
        state_[0] = value;
        for (uint32_t i = 1; i < kN; ++i)
            state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
        index_ = kN;
    }

    uint32_t operator()() {
        if (index_ >= kN) refill();
        uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr uint32_t kN = 624, kM = 397;

    // Out of line: the draws are inlined where they are made, and the
    // refill, once every 624 of them, would otherwise be copied into each.
    void refill();

    uint32_t state_[kN];
    uint32_t index_ = kN;
};

}  // namespace eng
