#pragma once
// The verifiers of one server: threads that take jobs from the store's queue
// (shared with every other server on the same database), play each in a
// child, and write the verdict. stop() lets each finish the job it holds.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/server/Metrics.h"
#include "board/store/BoardStore.h"
#include "board/verify/Verifier.h"

namespace board {

class VerifierPool {
public:
    // `leaseSeconds` must be longer than a verification's wall deadline.
    VerifierPool(BoardStore& store, Verifier verifier, Metrics& metrics, int threads, int leaseSeconds);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    void start();
    // A new job is waiting: wake a verifier now rather than at its next look.
    void notify();
    // Takes no new job; returns when every verifier finished the one it held.
    void stop();

private:
    void loop(const std::string& worker);
    bool runOne(const std::string& worker);

    BoardStore& store_;
    Verifier verifier_;
    Metrics& metrics_;
    int threads_;
    int leaseSeconds_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t wakeups_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace board
