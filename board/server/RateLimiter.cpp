/*
 * Refills a key's bucket from the time passed whenever that key is asked for, so no timer runs.
 * take() also prunes, at most about once a minute, under the lock it already holds.
 */
#include "board/server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace board {

int RateLimiter::take(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const double capacity = perMinute_, perSecond = perMinute_ / 60.0;
    if (now - lastPrune_ > std::chrono::seconds(60)) prune(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{capacity, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(capacity, b.tokens + elapsed * perSecond);
        b.at = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // At 30 a minute, 0.5 a second, a bucket with 0.2 tokens lacks 0.8: 1.6 s, rounded up to 2.
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond)));
}

void RateLimiter::prune(Clock::time_point now) {
    lastPrune_ = now;
    const double perSecond = perMinute_ / 60.0;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
        // A full bucket equals the one a new key gets, so forgetting it changes no answer.
        if (it->second.tokens + elapsed * perSecond >= perMinute_) {
            it = buckets_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace board
