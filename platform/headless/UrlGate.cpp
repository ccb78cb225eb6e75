/*
 * Limits link opening by time; a refused request does not restart the gap.
 */
#include "platform/headless/UrlGate.h"

namespace platform {

bool UrlGate::allow(int64_t nowMillis) {
    if (replaying_) return false;
    if (opened_ && nowMillis - last_ < kGapMillis) return false;
    opened_ = true;
    last_ = nowMillis;
    return true;
}

}  // namespace platform
