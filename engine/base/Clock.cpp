/*
 * Reads milliseconds from a replaceable function kept in a function-local static, and falls back
 * to steady_clock while that function is empty.
 */
#include "engine/base/Clock.h"

#include <chrono>

namespace eng {

namespace {
std::function<int64_t()>& source() {
    static std::function<int64_t()> s;
    return s;
}
}  // namespace

int64_t nowMilliseconds() {
    if (auto& s = source()) return s();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setClockSource(std::function<int64_t()> s) {
    source() = std::move(s);
}

}  // namespace eng
