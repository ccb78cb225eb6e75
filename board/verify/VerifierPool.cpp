#include "board/verify/VerifierPool.h"

#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "board/core/Codec.h"
#include "board/server/Log.h"
#include "board/verify/Judge.h"

namespace board {

namespace {

int64_t unixNow() {
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

VerifierPool::VerifierPool(BoardStore& store, Verifier verifier, Metrics& metrics, int threads,
                           int leaseSeconds)
    : store_(store),
      verifier_(std::move(verifier)),
      metrics_(metrics),
      threads_(threads),
      leaseSeconds_(leaseSeconds) {}

VerifierPool::~VerifierPool() {
    stop();
}

void VerifierPool::start() {
    // Worker names tell servers apart on a shared database and runs of one
    // server apart after a restart: a lease of a dead run is never this one's.
    std::string run(6, '\0');
    randombytes_buf(run.data(), run.size());
    char host[64] = {};
    gethostname(host, sizeof host - 1);
    const std::string prefix = std::string(host) + "-" + std::to_string(getpid()) + "-" + toBase64Url(run);
    for (int i = 0; i < threads_; ++i)
        workers_.emplace_back([this, name = prefix + "-" + std::to_string(i)] { loop(name); });
}

void VerifierPool::notify() {
    {
        std::lock_guard lock(mutex_);
        ++wakeups_;
    }
    wake_.notify_one();
}

void VerifierPool::stop() {
    stopping_ = true;
    wake_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
    workers_.clear();
}

void VerifierPool::loop(const std::string& worker) {
    while (!stopping_) {
        bool worked = false;
        try {
            worked = runOne(worker);
        } catch (const BoardStoreError& e) {
            Log::error("verifier_store_error", {{"worker", worker}, {"detail", e.what()}});
        }
        if (worked) continue;
        // Nothing to do: wait for a new job, or look again soon for leases
        // that ran out and for jobs other servers took in.
        std::unique_lock lock(mutex_);
        const uint64_t seen = wakeups_;
        wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_ || wakeups_ != seen; });
    }
}

bool VerifierPool::runOne(const std::string& worker) {
    const int64_t now = unixNow();
    std::optional<Job> job = store_.takeJob(worker, now, now + leaseSeconds_);
    if (!job) return false;
    if (job->attempts >= kMaxAttempts) {
        store_.finishJob(job->id, worker, givenUp(now));
        metrics_.verification("failed", 0, 0);
        Log::warn("verification_given_up", {{"id", job->id}, {"attempts", job->attempts}});
        return true;
    }
    const auto started = std::chrono::steady_clock::now();
    ChildOutcome outcome = verifier_.run(job->replay);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!outcome.started) {
        // Not the replay's fault as far as anyone can tell (no fork, a full
        // disk, a kill from outside): hand the job back for another try. A
        // job killed every time is given up after kMaxAttempts.
        store_.releaseJob(job->id, worker, outcome.killedFromOutside);
        metrics_.verification("failed", outcome.cpuSeconds, wall);
        Log::error("verification_failed", {{"id", job->id}, {"detail", outcome.failure}});
        return false;
    }
    Verdict verdict = judge(*job, outcome, unixNow());
    const bool applied = store_.finishJob(job->id, worker, verdict);
    const std::string result = verdict.accepted ? "accepted" : "refused";
    metrics_.verification(result, outcome.cpuSeconds, wall);
    nlohmann::json fields = {{"id", job->id},
                             {"outcome", result},
                             {"score", verdict.score},
                             {"claimed", job->claimedScore},
                             {"cpuSeconds", outcome.cpuSeconds},
                             {"wallSeconds", wall},
                             {"applied", applied}};
    if (!verdict.accepted) fields["reason"] = verdict.reason;
    if (!outcome.failure.empty()) fields["child"] = outcome.failure;
    Log::info("verification", fields);
    return true;
}

}  // namespace board
