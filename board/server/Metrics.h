#pragma once
// The numbers /metrics shows, in the Prometheus text format: requests by
// route and status, their latency, the verification queue, and verifications
// by outcome with the CPU time their children spent.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace board {

class Metrics {
public:
    void request(const std::string& route, int status, double seconds);
    void verification(const std::string& outcome, double cpuSeconds, double wallSeconds);
    // `queueLength` is read as the page is made.
    std::string text(int64_t queueLength) const;

    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

private:
    struct Histogram {
        std::array<uint64_t, kBuckets.size()> buckets{};
        uint64_t count = 0;
        double sum = 0;
        void add(double v);
    };
    struct Verifications {
        uint64_t count = 0;
        double cpuSeconds = 0;
        double wallSeconds = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::map<std::string, Verifications> verifications_;
};

}  // namespace board
