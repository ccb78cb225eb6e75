#pragma once
// Millisecond clock. The headless platform swaps in a virtual clock that
// advances exactly with the frames, so timings are reproducible.
#include <cstdint>
#include <functional>

namespace eng {

int64_t nowMilliseconds();
// nullptr restores the real monotonic clock.
void setClockSource(std::function<int64_t()> source);

}  // namespace eng
