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

    static uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    }

    void refill() {
        uint32_t i = 0;
        for (; i < kN - kM; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + kM]);
        for (; i < kN - 1; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + kM - kN]);
        state_[kN - 1] = twist(state_[kN - 1], state_[0], state_[kM - 1]);
        index_ = 0;
    }

    uint32_t state_[kN];
    uint32_t index_ = kN;
};

}  // namespace eng
