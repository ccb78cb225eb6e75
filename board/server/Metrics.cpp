/*
 * Adds up requests and verifications in memory and prints the totals as one page of Prometheus
 * text. The recording methods and text() hold the same mutex, so a page shows one moment and no
 * half-recorded event. A route or an outcome appears on the page with its first event, since the
 * maps start empty.
 */
#include "board/server/Metrics.h"

#include <sstream>

namespace board {

// Buckets are cumulative, as Prometheus expects: 0.3 s counts in those for 0.5, 1 and 2.5. A value
// of 3 s is in none of them and shows only in `count` and `sum`.
void Metrics::Histogram::add(double v) {
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (v <= kBuckets[i]) ++buckets[i];
    ++count;
    sum += v;
}

void Metrics::request(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    // A missing entry is created at zero and then counted. Latency is kept by route alone, so
    // answers of different statuses share one histogram.
    ++requests_[{route, status}];
    latency_[route].add(seconds);
}

void Metrics::verification(const std::string& outcome, double cpuSeconds, double wallSeconds) {
    std::lock_guard lock(mutex_);
    Verifications& v = verifications_[outcome];
    ++v.count;
    v.cpuSeconds += cpuSeconds;
    v.wallSeconds += wallSeconds;
}

// Label values are written as they are, so routes and outcomes must hold no quote, backslash or
// newline. The lock is held while the page is built, and recording waits for it.
std::string Metrics::text(int64_t queueLength) const {
    std::lock_guard lock(mutex_);
    std::ostringstream out;
    out << "# HELP quillop_board_requests_total HTTP requests answered, by route and status.\n"
        << "# TYPE quillop_board_requests_total counter\n";
    for (const auto& [key, n] : requests_)
        out << "quillop_board_requests_total{route=\"" << key.first << "\",status=\"" << key.second << "\"} "
            << n << "\n";
    out << "# HELP quillop_board_request_seconds Time from a request read to its answer written.\n"
        << "# TYPE quillop_board_request_seconds histogram\n";
    for (const auto& [route, h] : latency_) {
        for (size_t i = 0; i < kBuckets.size(); ++i)
            out << "quillop_board_request_seconds_bucket{route=\"" << route << "\",le=\"" << kBuckets[i]
                << "\"} " << h.buckets[i] << "\n";
        // The +Inf bucket takes in every value, so it is the count itself and needs no slot in the
        // array.
        out << "quillop_board_request_seconds_bucket{route=\"" << route << "\",le=\"+Inf\"} " << h.count
            << "\n"
            << "quillop_board_request_seconds_sum{route=\"" << route << "\"} " << h.sum << "\n"
            << "quillop_board_request_seconds_count{route=\"" << route << "\"} " << h.count << "\n";
    }
    out << "# HELP quillop_board_queue_length Submissions waiting for their verdict.\n"
        << "# TYPE quillop_board_queue_length gauge\n"
        << "quillop_board_queue_length " << queueLength << "\n";
    out << "# HELP quillop_board_verifications_total Replays verified, by outcome.\n"
        << "# TYPE quillop_board_verifications_total counter\n";
    for (const auto& [outcome, v] : verifications_)
        out << "quillop_board_verifications_total{outcome=\"" << outcome << "\"} " << v.count << "\n";
    out << "# HELP quillop_board_verification_cpu_seconds_total CPU time of the verifier children, by "
           "outcome.\n"
        << "# TYPE quillop_board_verification_cpu_seconds_total counter\n";
    // Running totals, not averages: dividing by the outcome's count above gives the mean for one
    // verification.
    for (const auto& [outcome, v] : verifications_)
        out << "quillop_board_verification_cpu_seconds_total{outcome=\"" << outcome << "\"} " << v.cpuSeconds
            << "\n";
    out << "# HELP quillop_board_verification_wall_seconds_total Wall time of the verifications, by "
           "outcome.\n"
        << "# TYPE quillop_board_verification_wall_seconds_total counter\n";
    for (const auto& [outcome, v] : verifications_)
        out << "quillop_board_verification_wall_seconds_total{outcome=\"" << outcome << "\"} "
            << v.wallSeconds << "\n";
    return out.str();
}

}  // namespace board
