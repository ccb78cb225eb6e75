#pragma once
// A token bucket per key (an address, a player key's hash): `perMinute`
// tokens, refilled evenly. Buckets that are full again are forgotten, so a
// flood of addresses costs memory only while it lasts.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // 0 when the request may go ahead, else the seconds to wait (Retry-After).
    int take(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void prune(Clock::time_point now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastPrune_{};
};

}  // namespace board
