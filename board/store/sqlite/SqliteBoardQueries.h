#pragma once
// The queries that read the boards, named so the plan test can ask SQLite how
// it runs each one: all of them go through the best_order index, none scans.
namespace board::sqlq {

// The columns every entry query selects, in this order.
#define QUILLOP_ENTRY_COLUMNS                                                                           \
    "SELECT b.score, b.tiebreak, p.name, b.submission_id, s.level, s.stage, s.verified_at FROM best b " \
    "JOIN players p ON p.id = b.player_id JOIN submissions s ON s.id = b.submission_id "

inline constexpr const char* kTop =
    QUILLOP_ENTRY_COLUMNS "WHERE b.board = ? ORDER BY b.score DESC, b.tiebreak DESC LIMIT ?";
inline constexpr const char* kMine = QUILLOP_ENTRY_COLUMNS "WHERE b.board = ? AND b.player_id = ?";
inline constexpr const char* kAbove = QUILLOP_ENTRY_COLUMNS
    "WHERE b.board = ? AND (b.score, b.tiebreak) > (?, ?) ORDER BY b.score ASC, b.tiebreak ASC LIMIT ?";
inline constexpr const char* kBelow = QUILLOP_ENTRY_COLUMNS
    "WHERE b.board = ? AND (b.score, b.tiebreak) < (?, ?) ORDER BY b.score DESC, b.tiebreak DESC LIMIT ?";
// Entries with a higher score than ?2: those of its own 256 scores, then the
// counts of the buckets above it (best_counts, migration 0002), never more
// than 255 rows a level.
inline constexpr const char* kScoresAhead =
    "SELECT (SELECT COUNT(*) FROM best WHERE board = ?1 AND score > ?2 AND score <= ((?2 >> 8) << 8) + 255)"
    " + (SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE board = ?1 AND level = 1"
    " AND bucket > (?2 >> 8) AND bucket <= ((?2 >> 16) << 8) + 255)"
    " + (SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE board = ?1 AND level = 2"
    " AND bucket > (?2 >> 16) AND bucket <= ((?2 >> 24) << 8) + 255)"
    " + (SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE board = ?1 AND level = 3"
    " AND bucket > (?2 >> 24) AND bucket <= ((?2 >> 32) << 8) + 255)"
    " + (SELECT COALESCE(SUM(n), 0) FROM best_counts WHERE board = ?1 AND level = 4 AND bucket > (?2 >> 32))";
// Entries of one score ahead of one of them.
inline constexpr const char* kTiesAhead =
    "SELECT COUNT(*) FROM best WHERE board = ? AND score = ? AND tiebreak > ?";
inline constexpr const char* kNextJob =
    "SELECT s.seq, s.id, s.mode, s.board, s.seed, s.challenge_day, s.issued_at, s.submitted_at, "
    "s.claimed_score, r.replay, s.attempts "
    "FROM submissions s JOIN submission_replays r ON r.seq = s.seq "
    "WHERE s.status = 'pending' AND s.lease_until <= ? ORDER BY s.seq LIMIT 1";

#undef QUILLOP_ENTRY_COLUMNS

}  // namespace board::sqlq
