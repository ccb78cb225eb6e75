#pragma once
// Decides whether a link may open now. A script or a replay can tap a link
// hundreds of times in a few seconds, and each tap would start a browser:
// at most one opens a second, and none while a replay plays (whoever
// recorded it chose what it taps, not whoever watches it).
#include <cstdint>
#include <string>

namespace platform {

class UrlGate {
public:
    static constexpr int64_t kGapMillis = 1000;

    explicit UrlGate(bool replaying) : replaying_(replaying) {}
    // True when a link asked for at `nowMillis` (a steady clock) may open.
    bool allow(int64_t nowMillis);

private:
    bool replaying_;
    bool opened_ = false;
    int64_t last_ = 0;
};

}  // namespace platform
