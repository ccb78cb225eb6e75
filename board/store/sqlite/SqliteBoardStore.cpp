/*
 * Keeps the board in SQLite: the players' names, the submissions, which double as the queue of
 * verification jobs, and one best entry per player and board. A submission goes in as pending
 * through addSubmission, takeJob leases it to a worker, and finishJob stores the verdict with the
 * best entries it earns, unless releaseJob hands the job back first. Writers share db_ under
 * mutex_, while the plain reads, schemaVersion apart, go through readMutex() and readDb(). Neither
 * mutex is recursive, so a method that holds one must not call another that locks it.
 */
#include "board/store/sqlite/SqliteBoardStore.h"

#include "board/store/Migration.h"
#include "board/store/StatusText.h"
#include "board/store/sqlite/SqliteBoardQueries.h"
#include "board/store/sqlite/SqliteStatement.h"

namespace board {

namespace {

// BEGIN IMMEDIATE takes the write lock at once, so two servers on one file
// never both read a job as free and then both lease it.
class Transaction {
public:
    // If BEGIN fails, the constructor throws and the destructor never runs, so nothing tries to
    // roll back a transaction that was not opened.
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    // An early return or an exception undoes the work here. Statements declared after the
    // transaction are destroyed before it, so they are finalized by the time ROLLBACK runs. Its
    // result is ignored because a destructor must not throw.
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // done_ is set only after COMMIT succeeds: if it throws, the destructor still rolls back and
    // the connection is free for the next BEGIN.
    void commit() {
        run("COMMIT");
        done_ = true;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw BoardStoreError(std::string("sqlite ") + sql + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

// Reads the columns in the order the sqlq entry queries select them. Column 1, the tiebreak, is
// left for standing to fetch, and rank is left to the caller, since it depends on the neighbouring
// rows.
Entry entryFrom(const SqliteStatement& row) {
    Entry e;
    e.score = row.integer(0);
    e.name = row.text(2);
    e.id = row.text(3);
    e.level = static_cast<int>(row.integer(4));
    e.stage = static_cast<int>(row.integer(5));
    e.achievedAt = row.integer(6);
    return e;
}

// One snapshot for the several reads of a player's window, so a verdict
// landing between them cannot shift the ranks.
class ReadSnapshot {
public:
    // A plain BEGIN takes no write lock, so it also works on the read-only connection. In WAL mode
    // the snapshot is fixed by the first SELECT after it, not by BEGIN itself.
    explicit ReadSnapshot(sqlite3* db) : db_(db) {
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw BoardStoreError(std::string("sqlite BEGIN: ") + sqlite3_errmsg(db_));
    }
    ~ReadSnapshot() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    sqlite3* db_;
};

}  // namespace

SqliteBoardStore::SqliteBoardStore(const std::string& path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; it carries the message and
        // still has to be closed. It is null only when no memory was left for it.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw BoardStoreError("cannot open " + path + ": " + message);
    }
    try {
        // Milliseconds: a lock held by another connection or process is waited for up to five
        // seconds before the call fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA foreign_keys = ON");
        // WAL keeps readers going while a verdict is written; FULL makes a
        // verdict answered "accepted" survive a power cut.
        if (path != ":memory:") exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        migrate();
        // An in-memory database, or the temporary one SQLite makes for an empty path, belongs to
        // its connection alone: a second one would see other, empty tables. readDb_ then stays
        // null and reads share db_ and mutex_. For a real file this comes after migrate, because a
        // read-only open cannot create the file or its tables.
        if (path != ":memory:" && !path.empty()) {
            if (sqlite3_open_v2(path.c_str(), &readDb_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                                nullptr) != SQLITE_OK)
                throw BoardStoreError("cannot open " + path + " for reading: " + sqlite3_errmsg(readDb_));
            sqlite3_busy_timeout(readDb_, 5000);
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so both handles are closed
        // here; closing a null one does nothing.
        sqlite3_close(readDb_);
        sqlite3_close(db_);
        readDb_ = db_ = nullptr;
        throw;
    }
}

SqliteBoardStore::~SqliteBoardStore() {
    sqlite3_close(readDb_);
    sqlite3_close(db_);
}

void SqliteBoardStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw BoardStoreError("sqlite: " + text);
    }
}

void SqliteBoardStore::migrate() {
    std::lock_guard lock(mutex_);
    exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
        "applied_at BIGINT NOT NULL)");
    for (const Migration& m : sqliteMigrations()) {
        // Each migration has its own transaction, opened before the check: of two servers starting
        // on one file, the second waits and then finds the version recorded. A failure undoes the
        // migration together with its record, and the earlier ones stay applied.
        Transaction tx(db_);
        SqliteStatement seen(db_, "SELECT 1 FROM schema_migrations WHERE version = ?");
        seen.bind(m.version);
        if (seen.step()) continue;
        // exec runs every statement in the text, while a SqliteStatement would compile only the
        // first.
        exec(m.sql);
        SqliteStatement note(db_,
                             "INSERT INTO schema_migrations (version, name, applied_at) "
                             "VALUES (?, ?, CAST(strftime('%s','now') AS INTEGER))");
        note.bind(m.version).bind(std::string(m.name)).run();
        tx.commit();
    }
}

int SqliteBoardStore::schemaVersion() {
    std::lock_guard lock(mutex_);
    SqliteStatement q(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    q.step();
    return static_cast<int>(q.integer(0));
}

NameClaim SqliteBoardStore::claimName(const std::string& keyHash, const std::string& name,
                                      const std::string& folded, int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    NameClaim claim;
    SqliteStatement owner(db_, "SELECT id FROM players WHERE folded_name = ?");
    owner.bind(folded);
    // Row ids start at 1: 0 is nobody.
    const int64_t ownerId = owner.step() ? owner.integer(0) : 0;
    SqliteStatement mine(db_, "SELECT id, name FROM players WHERE key_hash = ?");
    mine.bind(keyHash);
    if (mine.step()) {
        claim.playerId = mine.integer(0);
        // A folded name the player already holds gives ownerId equal to playerId and passes. This
        // return and the others before commit roll back, with nothing written.
        if (ownerId != 0 && ownerId != claim.playerId) return NameClaim{NameClaim::Outcome::Taken, 0};
        if (mine.text(1) == name) {
            claim.outcome = NameClaim::Outcome::Same;
            return claim;
        }
        // The same folded name in another case or form is a rename too.
        SqliteStatement rename(db_,
                               "UPDATE players SET name = ?, folded_name = ?, renamed_at = ? WHERE id = ?");
        rename.bind(name).bind(folded).bind(now).bind(claim.playerId).run();
        claim.outcome = NameClaim::Outcome::Renamed;
    } else {
        if (ownerId != 0) return NameClaim{NameClaim::Outcome::Taken, 0};
        SqliteStatement add(db_,
                            "INSERT INTO players (key_hash, name, folded_name, created_at, renamed_at) "
                            "VALUES (?, ?, ?, ?, ?)");
        add.bind(keyHash).bind(name).bind(folded).bind(now).bind(now);
        if (!add.run()) return NameClaim{NameClaim::Outcome::Taken, 0};
        // The row id is the connection's last insert, so mutex_ must be held from the INSERT to
        // here.
        claim.playerId = sqlite3_last_insert_rowid(db_);
        claim.outcome = NameClaim::Outcome::Claimed;
    }
    tx.commit();
    return claim;
}

std::optional<int64_t> SqliteBoardStore::playerByName(const std::string& folded) {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    SqliteStatement q(db, "SELECT id FROM players WHERE folded_name = ?");
    q.bind(folded);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

AddOutcome SqliteBoardStore::addSubmission(const NewSubmission& s) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    SqliteStatement add(
        db_,
        "INSERT INTO submissions (id, player_id, ticket_nonce, mode, board, seed, challenge_day, "
        "issued_at, submitted_at, claimed_score, version) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add.bind(s.id)
        .bind(s.playerId)
        .bind(s.ticketNonce)
        .bind(s.kind.mode)
        .bind(s.kind.board)
        .bind(int64_t{s.seed})
        .bind(s.challengeDay)
        .bind(s.issuedAt)
        .bind(s.submittedAt)
        .bind(s.claimedScore)
        .bind(s.version);
    // The one UNIQUE a caller can break is the ticket's: ids are random.
    if (!add.run()) return AddOutcome::TicketUsed;
    // The replay is filed under the seq the first INSERT produced, read before this one runs. Both
    // rows commit together: kNextJob joins the two tables, so a submission without its replay
    // would never be offered as a job.
    SqliteStatement text(db_, "INSERT INTO submission_replays (seq, replay) VALUES (?, ?)");
    text.bind(int64_t{sqlite3_last_insert_rowid(db_)}).bind(s.replay).run();
    tx.commit();
    return AddOutcome::Added;
}

std::optional<SubmissionState> SqliteBoardStore::submission(const std::string& id) {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    SqliteStatement q(db, "SELECT status, reason, score, level, stage, frames FROM submissions WHERE id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    SubmissionState state;
    state.status = statusFrom(q.text(0));
    state.reason = q.text(1);
    state.score = q.integer(2);
    state.level = static_cast<int>(q.integer(3));
    state.stage = static_cast<int>(q.integer(4));
    state.frames = static_cast<uint64_t>(q.integer(5));
    return state;
}

std::optional<Job> SqliteBoardStore::takeJob(const std::string& worker, int64_t now, int64_t leaseUntil) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    SqliteStatement q(db_, sqlq::kNextJob);
    // Offers the oldest pending job whose lease has run out. With lease_until at 1000 it is passed
    // over when now is 999 and offered again at 1000.
    q.bind(now);
    if (!q.step()) return std::nullopt;
    Job job;
    const int64_t seq = q.integer(0);
    job.id = q.text(1);
    job.kind = {q.text(2), q.text(3)};
    job.seed = static_cast<uint32_t>(q.integer(4));
    job.challengeDay = q.text(5);
    job.issuedAt = q.integer(6);
    job.submittedAt = q.integer(7);
    job.claimedScore = q.integer(8);
    job.replay = q.text(9);
    // The count from before this taking, as the UPDATE below adds one: the first worker sees 0. No
    // limit is applied here, so the caller has to compare it with kMaxAttempts.
    job.attempts = static_cast<int>(q.integer(10));
    SqliteStatement lease(db_,
                          "UPDATE submissions SET lease_owner = ?, lease_until = ?, attempts = attempts + 1 "
                          "WHERE seq = ?");
    lease.bind(worker).bind(leaseUntil).bind(seq).run();
    tx.commit();
    return job;
}

bool SqliteBoardStore::finishJob(const std::string& id, const std::string& worker, const Verdict& v) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The lease owner is checked but not the lease time: a worker that runs late may still deliver
    // its verdict as long as nobody else has taken the job.
    SqliteStatement mark(db_,
                         "UPDATE submissions SET status = ?, reason = ?, score = ?, level = ?, stage = ?, "
                         "frames = ?, verified_at = ?, lease_owner = '', lease_until = 0 "
                         "WHERE id = ? AND status = 'pending' AND lease_owner = ?");
    const auto status = v.accepted ? SubmissionState::Status::Accepted : SubmissionState::Status::Refused;
    mark.bind(std::string(statusText(status)))
        .bind(v.accepted ? std::string() : v.reason)
        .bind(v.score)
        .bind(int64_t{v.level})
        .bind(int64_t{v.stage})
        .bind(static_cast<int64_t>(v.frames))
        .bind(v.verifiedAt)
        .bind(id)
        .bind(worker)
        .run();
    // No row changed means the id is unknown, the job already has a verdict, or the lease is no
    // longer this worker's. It must be read before another statement changes rows on this
    // connection.
    if (sqlite3_changes(db_) != 1) return false;
    if (v.accepted) {
        SqliteStatement who(db_, "SELECT seq, player_id FROM submissions WHERE id = ?");
        who.bind(id);
        who.step();
        const int64_t seq = who.integer(0), player = who.integer(1);
        for (const std::string& boardKey : v.boards) {
            // A tie keeps the older entry: it got there first.
            SqliteStatement best(db_,
                                 "INSERT INTO best (board, player_id, score, tiebreak, submission_id) "
                                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (board, player_id) DO UPDATE SET "
                                 "score = excluded.score, tiebreak = excluded.tiebreak, "
                                 "submission_id = excluded.submission_id WHERE excluded.score > best.score");
            // Higher tiebreaks rank first, so the negated seq puts earlier submissions ahead: seq
            // 7 gives -7, which beats -9 from seq 9. If the player's best is 500, another 500
            // changes nothing, while 501 replaces score, tiebreak and submission together.
            best.bind(boardKey).bind(player).bind(v.score).bind(-seq).bind(id).run();
        }
    }
    tx.commit();
    return true;
}

void SqliteBoardStore::releaseJob(const std::string& id, const std::string& worker, bool counted) {
    std::lock_guard lock(mutex_);
    // Taking the job counted it; an uncounted release takes that back.
    SqliteStatement q(db_,
                      "UPDATE submissions SET lease_owner = '', lease_until = 0, attempts = attempts - ? "
                      "WHERE id = ? AND status = 'pending' AND lease_owner = ?");
    // A single statement commits by itself. If the job has passed to another worker or been
    // judged, no row matches and the call does nothing.
    q.bind(int64_t{counted ? 0 : 1}).bind(id).bind(worker).run();
}

int64_t SqliteBoardStore::queueLength() {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    SqliteStatement q(db, "SELECT COUNT(*) FROM submissions WHERE status = 'pending'");
    q.step();
    return q.integer(0);
}

std::vector<Entry> SqliteBoardStore::top(const std::string& boardKey, int limit) {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    SqliteStatement q(db, sqlq::kTop);
    q.bind(boardKey).bind(int64_t{limit});
    std::vector<Entry> entries;
    while (q.step()) {
        Entry e = entryFrom(q);
        const bool tied = !entries.empty() && entries.back().score == e.score;
        // Equal scores share the rank of the first, and the next lower score skips ahead: 50, 40,
        // 40, 30 rank 1, 2, 2, 4.
        e.rank = tied ? entries.back().rank : static_cast<int64_t>(entries.size()) + 1;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::optional<Standing> SqliteBoardStore::standing(const std::string& boardKey, int64_t playerId,
                                                   int around) {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    ReadSnapshot snapshot(db);
    SqliteStatement mine(db, sqlq::kMine);
    mine.bind(boardKey).bind(playerId);
    if (!mine.step()) return std::nullopt;
    Standing standing;
    standing.entry = entryFrom(mine);
    const int64_t score = standing.entry.score, tiebreak = mine.integer(1);
    SqliteStatement above(db, sqlq::kAbove);
    above.bind(boardKey).bind(score).bind(tiebreak).bind(int64_t{around});
    int64_t frontTiebreak = tiebreak;  // of the highest entry shown
    // Rows come nearest first, so the last one read is the highest shown and leaves its tiebreak
    // in frontTiebreak. With no rows, the player's own entry is the front.
    while (above.step()) {
        standing.above.push_back(entryFrom(above));
        frontTiebreak = above.integer(1);
    }
    SqliteStatement below(db, sqlq::kBelow);
    below.bind(boardKey).bind(score).bind(tiebreak).bind(int64_t{around});
    while (below.step()) standing.below.push_back(entryFrom(below));

    // The highest entry shown is ranked one below the higher scores; its
    // place in the order is further down by the equal scores ahead of it (a
    // short count of ties). Below it a run of equal scores shares the rank
    // of its first, any other entry's rank is its place.
    std::vector<Entry*> window;
    // Reversed so the window runs from best to worst. It points into the vectors of standing,
    // which must not grow from here on.
    for (auto it = standing.above.rbegin(); it != standing.above.rend(); ++it) window.push_back(&*it);
    window.push_back(&standing.entry);
    for (Entry& e : standing.below) window.push_back(&e);
    SqliteStatement ahead(db, sqlq::kScoresAhead);
    ahead.bind(boardKey).bind(window.front()->score);
    ahead.step();
    SqliteStatement ties(db, sqlq::kTiesAhead);
    ties.bind(boardKey).bind(window.front()->score).bind(frontTiebreak);
    ties.step();
    // With scores 90, 80, 80, 80, 70, the player on the third 80 and around 1, the front is the
    // second 80. One score is higher, so its rank is 2; one tie is ahead, so its position is 3.
    // The loop then gives the player position 4 but rank 2, and the 70 position and rank 5.
    window.front()->rank = ahead.integer(0) + 1;
    int64_t position = window.front()->rank + ties.integer(0);
    for (size_t i = 1; i < window.size(); ++i) {
        ++position;
        window[i]->rank = window[i]->score == window[i - 1]->score ? window[i - 1]->rank : position;
    }
    return standing;
}

std::optional<StoredReplay> SqliteBoardStore::replay(const std::string& id) {
    std::lock_guard lock(readMutex());
    sqlite3* db = readDb();
    // A pending or refused submission gives nullopt just as an unknown id does.
    SqliteStatement q(
        db,
        "SELECT r.replay, s.version FROM submissions s JOIN submission_replays r ON r.seq = s.seq "
        "WHERE s.id = ? AND s.status = 'accepted'");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return StoredReplay{q.text(0), q.text(1)};
}

}  // namespace board
