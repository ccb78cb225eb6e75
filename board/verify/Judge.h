#pragma once
// The verdict on a game from what its replay came to in the simulation. The
// score stored is the simulation's, never the claim.
#include <cstdint>

#include "board/store/BoardStore.h"
#include "board/verify/Verifier.h"

namespace board {

// Taken this many times without a verdict (its verifiers died each time),
// a job is refused rather than tried for ever.
inline constexpr int kMaxAttempts = 3;

Verdict judge(const Job& job, const ChildOutcome& outcome, int64_t now);
// The verdict on a job that was taken kMaxAttempts times already.
Verdict givenUp(int64_t now);

}  // namespace board
