/*
 * Keeps players, submissions, the job queue and the best scores in PostgreSQL. Every operation is
 * a lambda handed to transact, which borrows a pooled connection, wraps the lambda in BEGIN and
 * COMMIT, and runs it again after a lost connection or a retryable error. Since a COMMIT can
 * succeed while its answer is lost, a lambda may run again after its work was stored; those that
 * must tell the difference look at the retried flag. The constructor migrates the schema before
 * the store can be used. Accepted verdicts feed the best table, from which top and standing
 * compute ranks.
 */
#include "board/store/postgresql/PostgresBoardStore.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/store/Migration.h"
#include "board/store/StatusText.h"
#include "board/store/postgresql/PgError.h"
#include "board/store/postgresql/PostgresBoardQueries.h"

namespace board {

namespace {

// Any fixed number: the servers sharing a database agree on it, so only one
// of them migrates at a time.
constexpr int64_t kMigrationLock = 0x717569'6c6c6f70;

// Reads the columns of pgq's entry queries.
Entry entryAt(const PgResult& r, int row) {
    // Column 6, the tiebreak, is read by standing itself. The rank is not a column: the caller
    // fills it in.
    Entry e;
    e.name = r.text(row, 0);
    e.score = r.integer(row, 1);
    e.id = r.text(row, 2);
    e.level = static_cast<int>(r.integer(row, 3));
    e.stage = static_cast<int>(r.integer(row, 4));
    e.achievedAt = r.integer(row, 5);
    return e;
}

}  // namespace

// Runs body in one transaction and returns its result. The body can run several times, so it must
// build its result afresh on each run and change nothing outside the database. It has to return a
// value, which is why bodies with nothing to report return 0. With againOnConflict, a unique
// violation also leads to another run.
template <class Body>
auto PostgresBoardStore::transact(Body&& body, bool againOnConflict) {
    using Clock = std::chrono::steady_clock;
    // Looked at only after a failure, so it never cuts short a body that is running. With
    // retrySeconds at 0 the first failure is thrown at once.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options_.retrySeconds));
    // Doubles after each failed run up to one second: 20, 40, 80, 160, 320, 640, then 1000 ms.
    auto pause = std::chrono::milliseconds(20);
    bool retried = false;
    std::optional<Clock::time_point> lostAt;
    for (;;) {
        try {
            // Inside the outer try, so a failure to connect is retried like a failure in the body.
            PgPool::Lease conn = pool_.acquire();
            try {
                conn->exec("BEGIN");
                auto result = body(*conn, retried);
                conn->exec("COMMIT");
                if (lostAt)
                    tell("database_reconnected",
                         "after " +
                             std::to_string(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *lostAt)
                                     .count()) +
                             " ms");
                return result;
            } catch (...) {
                // Any exception ends the transaction before the Lease returns the connection, or
                // the next borrower would start inside it. Errors other than PgError also pass
                // here, then leave without a retry.
                if (conn->usable()) {
                    // A failing ROLLBACK is swallowed so that the first error is the one rethrown.
                    try {
                        conn->exec("ROLLBACK");
                    } catch (const PgError&) {
                    }
                }
                throw;
            }
        } catch (const PgError& e) {
            // 23505 is a unique violation: another transaction stored the same key first, and a
            // new run can see its row.
            const bool conflict = againOnConflict && e.sqlState() == "23505";
            if ((!e.retryable() && !conflict) || Clock::now() + pause > deadline) throw;
            // One lost connection means the others went with it.
            if (e.connectionLost()) {
                // The Lease has already been destroyed, so a broken connection that still looked
                // usable to giveBack is normally among the idle ones closed here.
                pool_.dropIdle();
                // Set on the first loss alone, so one outage is reported once and its length is
                // measured from its start.
                if (!lostAt) {
                    lostAt = Clock::now();
                    tell("database_connection_lost", e.what());
                }
            }
        }
        // Past a restart's first moments the server answers again within a
        // second or two; the pause grows so a long outage is not hammered.
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
        retried = true;
    }
}

PostgresBoardStore::PostgresBoardStore(const std::string& url, Options options)
    : pool_(url, options.connections), options_(options) {
    // Uses transact, so pool_ and options_ must be ready by now. If the database stays away past
    // the deadline, the constructor throws.
    migrate();
}

// All pending steps share one transaction: if one fails, none of them is kept. A script holding
// its own COMMIT would break this and release the lock early.
void PostgresBoardStore::migrate() {
    transact([](PgConnection& c, bool) {
        // Taken before the version is read, so a server that waited here sees the steps the other
        // one committed and skips them. PostgreSQL releases it when the transaction ends.
        c.exec("SELECT pg_advisory_xact_lock($1)", {kMigrationLock});
        c.exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
        PgResult r = c.exec("SELECT coalesce(max(version), 0) FROM schema_migrations");
        const int64_t have = r.integer(0, 0);
        for (const Migration& m : postgresqlMigrations()) {
            // Compares with the highest version applied: at 3, step 4 runs, but a step numbered 2
            // added later would never run.
            if (m.version <= have) continue;
            // Migrations hold several statements and no parameters: the
            // simple query protocol runs them as they are written.
            c.execScript(m.sql);
            c.exec("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)", {m.version, m.name});
        }
        return 0;
    });
}

int PostgresBoardStore::schemaVersion() {
    return transact([](PgConnection& c, bool) {
        return static_cast<int>(
            c.exec("SELECT coalesce(max(version), 0) FROM schema_migrations").integer(0, 0));
    });
}

// Gives the name to the player holding keyHash, creating the player if the key is new. Uniqueness
// is judged on folded, while name keeps the spelling to show. After a lost COMMIT answer, the
// second run finds its own row and reports Same.
NameClaim PostgresBoardStore::claimName(const std::string& keyHash, const std::string& name,
                                        const std::string& folded, int64_t now) {
    return transact(
        [&](PgConnection& c, bool) {
            NameClaim claim;
            // The row lock makes two renames under the same key take turns.
            PgResult mine = c.exec("SELECT id, name FROM players WHERE key_hash = $1 FOR UPDATE", {keyHash});
            PgResult owner = c.exec("SELECT id FROM players WHERE folded_name = $1", {folded});
            const bool known = mine.rows() == 1;
            const int64_t myId = known ? mine.integer(0, 0) : 0;
            // The folded name may belong to this same player, who is then keeping it or changing
            // its capitals.
            if (owner.rows() == 1 && (!known || owner.integer(0, 0) != myId)) return claim;  // Taken
            if (known) {
                claim.playerId = myId;
                if (mine.text(0, 1) == name) {
                    claim.outcome = NameClaim::Outcome::Same;
                    return claim;
                }
                // The same folded name in other capitals is a rename too; a
                // racing claim of the new name makes the update fail, and the
                // next run of the transaction finds it taken.
                c.exec("UPDATE players SET name = $1, folded_name = $2, renamed_at = $3 WHERE id = $4",
                       {name, folded, now, myId});
                claim.outcome = NameClaim::Outcome::Renamed;
                return claim;
            }
            // A racing claim of the same name or key makes this insert a no-op;
            // the next run of the transaction reads who won.
            PgResult r = c.exec(
                "INSERT INTO players (key_hash, name, folded_name, created_at, renamed_at) VALUES ($1, $2, "
                "$3, $4, $4) "
                "ON CONFLICT DO NOTHING RETURNING id",
                {keyHash, name, folded, now});
            if (r.rows() == 1) {
                claim.outcome = NameClaim::Outcome::Claimed;
                claim.playerId = r.integer(0, 0);
                return claim;
            }
            // No row came back, so the key or the folded name was stored by someone else
            // meanwhile. If this key now holds exactly this name, the answer is Same; otherwise
            // the claim goes back as it was initialized.
            PgResult again = c.exec("SELECT id, name FROM players WHERE key_hash = $1", {keyHash});
            if (again.rows() == 1 && again.text(0, 1) == name) {
                claim.outcome = NameClaim::Outcome::Same;
                claim.playerId = again.integer(0, 0);
            }
            return claim;
        },
        true);
}

std::optional<int64_t> PostgresBoardStore::playerByName(const std::string& folded) {
    return transact([&](PgConnection& c, bool) -> std::optional<int64_t> {
        PgResult r = c.exec("SELECT id FROM players WHERE folded_name = $1", {folded});
        if (r.rows() == 0) return std::nullopt;
        return r.integer(0, 0);
    });
}

// The unique ticket_nonce lets one ticket bring in one submission, even when two requests arrive
// together.
AddOutcome PostgresBoardStore::addSubmission(const NewSubmission& s) {
    return transact([&](PgConnection& c, bool retried) {
        PgResult r = c.exec(
            "INSERT INTO submissions (id, player_id, ticket_nonce, mode, board, seed, challenge_day, "
            "issued_at, "
            "submitted_at, claimed_score, version, replay) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
            "$11, "
            "$12) ON CONFLICT (ticket_nonce) DO NOTHING",
            {s.id, s.playerId, s.ticketNonce, s.kind.mode, s.kind.board, s.seed, s.challengeDay, s.issuedAt,
             s.submittedAt, s.claimedScore, s.version, PgParam::bytes(s.replay)});
        if (r.affected() == 1) return AddOutcome::Added;
        // Our own first run may have committed before its answer was lost.
        if (retried &&
            c.exec("SELECT 1 FROM submissions WHERE id = $1 AND ticket_nonce = $2", {s.id, s.ticketNonce})
                    .rows() == 1)
            return AddOutcome::Added;
        // The nonce is there but not from this call: either this is a first run, or the stored row
        // has another id.
        return AddOutcome::TicketUsed;
    });
}

std::optional<SubmissionState> PostgresBoardStore::submission(const std::string& id) {
    return transact([&](PgConnection& c, bool) -> std::optional<SubmissionState> {
        PgResult r =
            c.exec("SELECT status, reason, score, level, stage, frames FROM submissions WHERE id = $1", {id});
        if (r.rows() == 0) return std::nullopt;
        SubmissionState st;
        st.status = statusFrom(r.text(0, 0));
        st.reason = r.text(0, 1);
        st.score = r.integer(0, 2);
        st.level = static_cast<int>(r.integer(0, 3));
        st.stage = static_cast<int>(r.integer(0, 4));
        st.frames = static_cast<uint64_t>(r.integer(0, 5));
        return st;
    });
}

std::optional<Job> PostgresBoardStore::takeJob(const std::string& worker, int64_t now, int64_t leaseUntil) {
    return transact([&](PgConnection& c, bool retried) -> std::optional<Job> {
        // The flag lets a second run pick up the job its first run leased; without it that job
        // would stay untouched until the lease ran out.
        PgResult r = c.exec(pgq::kTakeJob, {worker, now, leaseUntil, retried ? "true" : "false"});
        if (r.rows() == 0) return std::nullopt;
        Job job;
        job.id = r.text(0, 1);
        job.kind = {r.text(0, 2), r.text(0, 3)};
        job.seed = static_cast<uint32_t>(r.integer(0, 4));
        job.challengeDay = r.text(0, 5);
        job.issuedAt = r.integer(0, 6);
        job.submittedAt = r.integer(0, 7);
        job.claimedScore = r.integer(0, 8);
        job.attempts = static_cast<int>(r.integer(0, 9));
        // A separate query because the binary flag covers all columns of a result, and the job's
        // other columns are parsed as text.
        PgResult replay = c.exec("SELECT replay FROM submissions WHERE seq = $1", {r.text(0, 0)}, true);
        job.replay = replay.text(0, 0);
        return job;
    });
}

// Stores the verdict if the job is still pending and leased to this worker; false means it is not
// this worker's to finish. The lease time is not checked, so a late worker still succeeds as long
// as nobody else took the job. The status and the best scores commit together.
bool PostgresBoardStore::finishJob(const std::string& id, const std::string& worker, const Verdict& v) {
    return transact([&](PgConnection& c, bool retried) {
        const SubmissionState::Status status =
            v.accepted ? SubmissionState::Status::Accepted : SubmissionState::Status::Refused;
        PgResult r = c.exec(
            "UPDATE submissions SET status = $3, reason = $4, score = $5, level = $6, stage = $7, frames = "
            "$8, "
            "verified_at = $9, lease_until = 0 WHERE id = $1 AND status = 'pending' AND lease_owner = $2 "
            "RETURNING seq, player_id",
            {id, worker, statusText(status), v.accepted ? std::string() : v.reason, v.accepted ? v.score : 0,
             v.level, v.stage, v.frames, v.verifiedAt});
        if (r.rows() == 0) {
            // The owner stays on a finished row, so a second run after a
            // lost COMMIT answer knows its first run finished the job.
            return retried && c.exec(
                                   "SELECT 1 FROM submissions WHERE id = $1 AND status <> 'pending' AND "
                                   "lease_owner = $2",
                                   {id, worker})
                                      .rows() == 1;
        }
        // A refused submission keeps its reason and a score of 0, and never reaches the best
        // table.
        if (!v.accepted) return true;
        const int64_t seq = r.integer(0, 0);
        const int64_t player = r.integer(0, 1);
        // The tiebreak is the negated sequence number, so among equal scores the earlier
        // submission ranks first: seq 7 gives -7, which sorts above -9 from seq 9. A player's row
        // is replaced only by a strictly higher score, so repeating a best score keeps the earlier
        // place.
        for (const std::string& board : v.boards) {
            c.exec(
                "INSERT INTO best (board, player_id, score, tiebreak, submission_id) VALUES ($1, $2, $3, $4, "
                "$5) "
                "ON CONFLICT (board, player_id) DO UPDATE SET score = excluded.score, tiebreak = "
                "excluded.tiebreak, "
                "submission_id = excluded.submission_id WHERE excluded.score > best.score",
                {board, player, v.score, -seq, id});
        }
        return true;
    });
}

// Puts a pending job back for any worker to take at once. Clearing the owner also makes a second
// run match no row, so attempts is not lowered twice. A job this worker no longer holds is left
// alone.
void PostgresBoardStore::releaseJob(const std::string& id, const std::string& worker, bool counted) {
    transact([&](PgConnection& c, bool) {
        // Taking the job counted it; an uncounted release takes that back.
        c.exec(
            "UPDATE submissions SET lease_owner = '', lease_until = 0, attempts = attempts - $3 WHERE id = "
            "$1 "
            "AND status = 'pending' AND lease_owner = $2",
            {id, worker, counted ? 0 : 1});
        return 0;
    });
}

// Leased jobs are still pending, so they count too.
int64_t PostgresBoardStore::queueLength() {
    return transact([](PgConnection& c, bool) {
        return c.exec("SELECT count(*) FROM submissions WHERE status = 'pending'").integer(0, 0);
    });
}

std::vector<Entry> PostgresBoardStore::top(const std::string& board, int limit) {
    return transact([&](PgConnection& c, bool) {
        // The first rows of the order: the rank counted among them is the
        // rank among all, since every higher score is among them too.
        PgResult r = c.exec(pgq::kTop, {board, std::max(limit, 0)});
        std::vector<Entry> entries;
        for (int i = 0; i < r.rows(); ++i) {
            Entry e = entryAt(r, i);
            // Equal scores share a rank and the next score skips ahead: 90, 80, 80, 70 rank 1, 2,
            // 2, 4.
            e.rank = (i > 0 && e.score == entries.back().score) ? entries.back().rank : i + 1;
            entries.push_back(std::move(e));
        }
        return entries;
    });
}

std::optional<Standing> PostgresBoardStore::standing(const std::string& board, int64_t playerId, int around) {
    return transact([&](PgConnection& c, bool) -> std::optional<Standing> {
        PgResult self = c.exec(pgq::kMine, {board, playerId});
        if (self.rows() == 0) return std::nullopt;
        const int64_t score = self.integer(0, 1);
        const int64_t tiebreak = self.integer(0, 6);
        // A negative LIMIT is an error in PostgreSQL; 0 returns no neighbours.
        const int n = std::max(around, 0);
        PgResult above = c.exec(pgq::kAbove, {board, score, tiebreak, n});
        PgResult below = c.exec(pgq::kBelow, {board, score, tiebreak, n});

        // The window from its highest entry down, ranked from two counts:
        // those strictly above its highest score (from the bucket counts),
        // and those at it.
        std::vector<Entry> window;
        // kAbove returns the nearest entry first, so it is read backwards to put the highest in
        // front.
        for (int i = above.rows() - 1; i >= 0; --i) window.push_back(entryAt(above, i));
        const size_t selfAt = window.size();
        window.push_back(entryAt(self, 0));
        for (int i = 0; i < below.rows(); ++i) window.push_back(entryAt(below, i));
        const int64_t highest = window.front().score;
        PgResult counts = c.exec(pgq::kCounts, {board, highest});
        const int64_t higher = counts.integer(0, 0);
        const int64_t atOrHigher = higher + counts.integer(0, 1);
        for (Entry& e : window) {
            if (e.score == highest) {
                e.rank = higher + 1;
                continue;
            }
            // The window is an unbroken stretch of the board, so the entries between its highest
            // score and this one are all in it. With 3 entries higher and 2 at the top score of
            // 90, a window of 90, 80, 80, 70 ranks 4, 6, 6, 8.
            int64_t between = 0;  // window entries under the highest score and above this one
            for (const Entry& other : window) {
                if (other.score < highest && other.score > e.score) ++between;
            }
            e.rank = atOrHigher + between + 1;
        }
        Standing st;
        st.entry = window[selfAt];
        // Walks up from the entry, so above lists the nearest neighbour first, as below does. The
        // test comes before the decrement, so the unsigned index stops after 0.
        for (size_t i = selfAt; i-- > 0;) st.above.push_back(window[i]);
        for (size_t i = selfAt + 1; i < window.size(); ++i) st.below.push_back(window[i]);
        return st;
    });
}

std::optional<StoredReplay> PostgresBoardStore::replay(const std::string& id) {
    return transact([&](PgConnection& c, bool) -> std::optional<StoredReplay> {
        // Bytes out as they went in: the replay alone, in binary.
        PgResult r =
            c.exec("SELECT replay FROM submissions WHERE id = $1 AND status = 'accepted'", {id}, true);
        // An unknown id and a submission that is pending or refused look the same to the caller.
        if (r.rows() == 0) return std::nullopt;
        PgResult v = c.exec("SELECT version FROM submissions WHERE id = $1", {id});
        return StoredReplay{r.text(0, 0), v.text(0, 0)};
    });
}

std::string PostgresBoardStore::explainForTesting(const std::string& sql,
                                                  const std::vector<PgParam>& params) {
    return transact([&](PgConnection& c, bool) {
        // Plain EXPLAIN plans the statement without running it, so even an UPDATE such as kTakeJob
        // changes nothing.
        PgResult r = c.exec(("EXPLAIN " + sql).c_str(), params);
        std::string plan;
        for (int i = 0; i < r.rows(); ++i) plan += r.text(i, 0) + "\n";
        return plan;
    });
}

}  // namespace board
