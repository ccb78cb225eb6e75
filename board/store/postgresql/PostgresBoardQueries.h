#pragma once
// The queries that read the boards and the queue, named so the plan test can
// ask PostgreSQL how it runs each one with many rows: through the indexes,
// never a scan of the table or a sort.
namespace board::pgq {

// The columns every entry query selects, in this order.
#define QUILLOP_PG_ENTRY_COLUMNS                                                                        \
    "SELECT p.name, b.score, b.submission_id, s.level, s.stage, s.verified_at, b.tiebreak FROM best b " \
    "JOIN players p ON p.id = b.player_id JOIN submissions s ON s.id = b.submission_id "

inline constexpr const char* kTop =
    QUILLOP_PG_ENTRY_COLUMNS "WHERE b.board = $1 ORDER BY b.score DESC, b.tiebreak DESC LIMIT $2";
inline constexpr const char* kMine = QUILLOP_PG_ENTRY_COLUMNS "WHERE b.board = $1 AND b.player_id = $2";
inline constexpr const char* kAbove = QUILLOP_PG_ENTRY_COLUMNS
    "WHERE b.board = $1 AND (b.score, b.tiebreak) > ($2, $3) ORDER BY b.score, b.tiebreak LIMIT $4";
inline constexpr const char* kBelow = QUILLOP_PG_ENTRY_COLUMNS
    "WHERE b.board = $1 AND (b.score, b.tiebreak) < ($2, $3) ORDER BY b.score DESC, b.tiebreak DESC "
    "LIMIT $4";
// Entries with a higher score than $2, and those with score $2: those of its
// own 256 scores, then the counts of the buckets above it (best_counts,
// migration 0002), never more than 255 rows a level.
inline constexpr const char* kCounts =
    "SELECT ((SELECT count(*) FROM best WHERE board = $1 AND score > $2::bigint AND score <= (($2 >> 8) << "
    "8) + 255)"
    " + (SELECT coalesce(sum(n), 0) FROM best_counts WHERE board = $1 AND level = 1"
    " AND bucket > ($2 >> 8) AND bucket <= (($2 >> 16) << 8) + 255)"
    " + (SELECT coalesce(sum(n), 0) FROM best_counts WHERE board = $1 AND level = 2"
    " AND bucket > ($2 >> 16) AND bucket <= (($2 >> 24) << 8) + 255)"
    " + (SELECT coalesce(sum(n), 0) FROM best_counts WHERE board = $1 AND level = 3"
    " AND bucket > ($2 >> 24) AND bucket <= (($2 >> 32) << 8) + 255)"
    " + (SELECT coalesce(sum(n), 0) FROM best_counts WHERE board = $1 AND level = 4 AND bucket > ($2 >> "
    "32)))::bigint,"
    " (SELECT count(*) FROM best WHERE board = $1 AND score = $2)";
// Leases the oldest pending job no live lease holds to worker $1 until $3
// ($2 is now); after a lost answer ($4) also the one this worker's first run
// leased. SKIP LOCKED: a job another server is leasing at this moment is
// passed over, not waited for.
inline constexpr const char* kTakeJob =
    "UPDATE submissions SET lease_owner = $1, lease_until = $3, attempts = attempts + 1 WHERE seq = ("
    "SELECT seq FROM submissions WHERE status = 'pending' AND (lease_until <= $2 OR ($4 AND lease_owner = "
    "$1)) "
    "ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING seq, id, mode, board, seed, challenge_day, "
    "issued_at, "
    "submitted_at, claimed_score, attempts - 1";

#undef QUILLOP_PG_ENTRY_COLUMNS

}  // namespace board::pgq
