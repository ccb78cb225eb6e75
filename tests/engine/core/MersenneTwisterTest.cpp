#include <gtest/gtest.h>

#include <random>

#include "engine/base/MersenneTwister.h"

namespace {

// Particles' pictures depend on every number drawn: the engine's own
// twister must give the library's numbers, across several refills and after
// a reseed mid-stream.
TEST(MersenneTwister, MatchesTheStandardEngine) {
    for (uint32_t seed : {0u, 1u, 5489u, 0x5eed1234u, 0xffffffffu}) {
        eng::MersenneTwister ours(seed);
        std::mt19937 theirs(seed);
        for (int i = 0; i < 3 * 624 + 7; ++i)
            ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << i;
        ours.seed(seed + 17);
        theirs.seed(seed + 17);
        for (int i = 0; i < 700; ++i) ASSERT_EQ(ours(), theirs()) << "reseeded " << seed << ", draw " << i;
    }
    EXPECT_EQ(eng::MersenneTwister()(), std::mt19937()());
}

}  // namespace
