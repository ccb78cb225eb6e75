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
// Entries ahead in the order; entries of one score ahead of one of them.
inline constexpr const char* kPlace =
    "SELECT COUNT(*) FROM best WHERE board = ? AND (score, tiebreak) > (?, ?)";
inline constexpr const char* kTiesAhead =
    "SELECT COUNT(*) FROM best WHERE board = ? AND score = ? AND tiebreak > ?";
inline constexpr const char* kNextJob =
    "SELECT seq, id, mode, board, seed, challenge_day, issued_at, submitted_at, claimed_score, replay, "
    "attempts "
    "FROM submissions WHERE status = 'pending' AND lease_until <= ? ORDER BY seq LIMIT 1";

#undef QUILLOP_ENTRY_COLUMNS

}  // namespace board::sqlq
