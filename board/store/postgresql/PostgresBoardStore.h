#pragma once
// The board in PostgreSQL, for a service that outgrows one machine: any
// number of board servers share the database and its work queue. Jobs are
// leased with FOR UPDATE SKIP LOCKED, so servers never wait on each other's
// rows; a lease that runs out gives the job to whoever asks next.
//
// Reconnecting: a transaction that fails because the connection went away
// (PostgreSQL restarted, the network dropped) or because the server asked
// for a retry runs again on a new connection, waiting up to `retrySeconds`
// in all. When a COMMIT was sent but its answer lost, the second run finds
// what the first one left and answers as the first one would have, so a
// submission acknowledged once is never refused as a reused ticket, nor a
// verdict applied twice.
#include <string>

#include "board/store/BoardStore.h"
#include "board/store/postgresql/PgPool.h"

namespace board {

class PostgresBoardStore : public BoardStore {
public:
    struct Options {
        int connections = 16;
        double retrySeconds = 30;
    };
    // Connects and applies the migrations (one server at a time, under an
    // advisory lock); throws BoardStoreError naming the problem.
    PostgresBoardStore(const std::string& url, Options options);
    explicit PostgresBoardStore(const std::string& url) : PostgresBoardStore(url, Options{}) {}

    std::string backendName() const override { return "postgresql"; }
    int schemaVersion() override;

    NameClaim claimName(const std::string& keyHash, const std::string& name, const std::string& folded,
                        int64_t now) override;
    std::optional<int64_t> playerByName(const std::string& folded) override;

    AddOutcome addSubmission(const NewSubmission& submission) override;
    std::optional<SubmissionState> submission(const std::string& id) override;

    std::optional<Job> takeJob(const std::string& worker, int64_t now, int64_t leaseUntil) override;
    bool finishJob(const std::string& id, const std::string& worker, const Verdict& verdict) override;
    void releaseJob(const std::string& id, const std::string& worker, bool counted) override;
    int64_t queueLength() override;

    std::vector<Entry> top(const std::string& board, int limit) override;
    std::optional<Standing> standing(const std::string& board, int64_t playerId, int around) override;
    std::optional<StoredReplay> replay(const std::string& id) override;

    // For the plan test: the EXPLAIN of `sql` with its parameters.
    std::string explainForTesting(const std::string& sql, const std::vector<PgParam>& params);

private:
    // Runs `body(connection, retried)` in one transaction, again on a new
    // connection while the failure is one worth retrying; with
    // `againOnConflict` also after a unique key lost a race (the next run
    // reads who won).
    template <class Body>
    auto transact(Body&& body, bool againOnConflict = false);
    void migrate();

    PgPool pool_;
    const Options options_;
};

}  // namespace board
