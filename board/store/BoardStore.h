#pragma once
// Everything the world board keeps, behind one interface with one backend per
// database (SQLite for one machine, PostgreSQL for several servers sharing a
// queue). The server, the verifiers and the tests see only this class.
//
// Promises every backend keeps:
// - Every method is safe to call from any thread at the same time.
// - A database failure throws BoardStoreError; nothing half-done stays behind
//   (each method is one transaction). The message may name tables and SQL, so
//   it is for the log, never for an answer.
// - Times are Unix seconds (UTC), passed in by the caller, so tests choose them.
// - Players: a player is a hash of their secret key, never the key itself,
//   and owns one name. Names are unique by their case-folded form.
// - A ticket counts once: addSubmission refuses a second submission with the
//   same ticket nonce, atomically with storing the first, so two racing
//   submissions of one ticket store exactly one.
// - The work queue: takeJob leases the oldest pending submission to one
//   verifier until `leaseUntil`; a verifier that dies leaves the lease to run
//   out and the job to be taken again (its attempts counted). finishJob
//   applies a verdict only while the submission is still pending and leased
//   to that verifier, in one transaction with the board entries it earns, so
//   a job finished late by a verifier whose lease was taken over is dropped
//   and no game is ever counted twice.
// - Every verified game is kept (with its replay); each board holds one best
//   entry per player, replaced only by a strictly higher score.
// - Board order: score high to low; on equal scores the entry that got there
//   first ranks higher. Ranks are competition ranks (equal scores share one:
//   1, 2, 2, 4), exact, counted through an index.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

class BoardStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the ticket asked for: "story" / "infinity", "all" / "daily".
struct GameKind {
    std::string mode;
    std::string board;
};

struct NameClaim {
    enum class Outcome {
        Claimed,  // a new player with this name
        Same,     // the key already owns this name
        Renamed,  // the key owned another name, now this one
        Taken,    // another key owns this name (playerId is 0)
    };
    Outcome outcome = Outcome::Taken;
    int64_t playerId = 0;
};

struct NewSubmission {
    std::string id;  // chosen by the caller, unique, safe to show
    int64_t playerId = 0;
    std::string ticketNonce;
    GameKind kind;
    uint32_t seed = 0;
    std::string challengeDay;  // "YYYY-MM-DD" of a daily ticket, else ""
    int64_t issuedAt = 0;      // the ticket's
    int64_t submittedAt = 0;
    int64_t claimedScore = 0;
    std::string replay;   // the replay text, as the game wrote it
    std::string version;  // from the replay's header
};

enum class AddOutcome { Added, TicketUsed };

struct SubmissionState {
    enum class Status { Pending, Accepted, Refused };
    Status status = Status::Pending;
    std::string reason;  // when refused
    int64_t score = 0;   // the simulation's, when accepted
    int level = 0;
    int stage = 0;
    uint64_t frames = 0;
};

struct Job {
    std::string id;
    GameKind kind;
    uint32_t seed = 0;
    std::string challengeDay;
    int64_t issuedAt = 0;
    int64_t submittedAt = 0;
    int64_t claimedScore = 0;
    std::string replay;
    int attempts = 0;  // times it was taken before, this one not counted
};

struct Verdict {
    bool accepted = false;
    std::string reason;  // when refused: a line a player can read
    int64_t score = 0;
    int level = 0;
    int stage = 0;
    uint64_t frames = 0;
    int64_t verifiedAt = 0;
    // The boards an accepted game enters (see Boards.h), e.g. "story/all",
    // "story/week/2027-W01", "infinity/daily/2027-01-03".
    std::vector<std::string> boards;
};

struct Entry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    std::string id;  // the submission, whose replay backs the entry
    int level = 0;
    int stage = 0;
    int64_t achievedAt = 0;
};

struct Standing {
    Entry entry;
    std::vector<Entry> above;  // nearest first
    std::vector<Entry> below;  // nearest first
};

struct StoredReplay {
    std::string text;
    std::string version;  // the game version that plays it
};

class BoardStore {
public:
    virtual ~BoardStore() = default;

    // "sqlite" or "postgresql", for the log.
    virtual std::string backendName() const = 0;
    // Where the store tells of trouble it rode out (a database connection
    // lost and found again): `event` a log event's name, `detail` no secret.
    using Events = std::function<void(const std::string& event, const std::string& detail)>;
    void setEvents(Events events) { events_ = std::move(events); }
    // The schema version after the migrations ran.
    virtual int schemaVersion() = 0;

    // The key (by its hash) claims `name`; `folded` is its case-folded form,
    // the one that must be unique.
    virtual NameClaim claimName(const std::string& keyHash, const std::string& name,
                                const std::string& folded, int64_t now) = 0;
    virtual std::optional<int64_t> playerByName(const std::string& folded) = 0;

    virtual AddOutcome addSubmission(const NewSubmission& submission) = 0;
    virtual std::optional<SubmissionState> submission(const std::string& id) = 0;

    virtual std::optional<Job> takeJob(const std::string& worker, int64_t now, int64_t leaseUntil) = 0;
    // False when the job was not this worker's to finish any more.
    virtual bool finishJob(const std::string& id, const std::string& worker, const Verdict& verdict) = 0;
    // Hands a leased job back at once: uncounted when the job never ran (a
    // verifier stopping cleanly, no fork), counted towards kMaxAttempts when
    // its run was cut short from outside.
    virtual void releaseJob(const std::string& id, const std::string& worker, bool counted = false) = 0;
    // Pending submissions, leased or not.
    virtual int64_t queueLength() = 0;

    virtual std::vector<Entry> top(const std::string& board, int limit) = 0;
    virtual std::optional<Standing> standing(const std::string& board, int64_t playerId, int around) = 0;
    // Only accepted games have replays to give back.
    virtual std::optional<StoredReplay> replay(const std::string& id) = 0;

protected:
    void tell(const std::string& event, const std::string& detail) const {
        if (events_) events_(event, detail);
    }

private:
    Events events_;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL (where built in);
// anything else is an SQLite file path (":memory:" for a private one).
// Applies the backend's pending migrations in order. Returns null with a line
// naming the problem in `error`.
std::unique_ptr<BoardStore> openBoardStore(const std::string& pathOrUrl, std::string& error);

}  // namespace board
