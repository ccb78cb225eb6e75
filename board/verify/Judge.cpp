/*
 * Turns what the simulation reported about a replay into a verdict: a chain of checks in which the
 * first failure supplies the reason, and an accepted verdict only when all of them pass. The job
 * supplies what the ticket and the player claimed, the outcome what was actually played.
 */
#include "board/verify/Judge.h"

#include "board/core/Boards.h"

namespace board {

namespace {

Verdict refused(std::string reason, int64_t now) {
    Verdict v;
    v.reason = std::move(reason);
    v.verifiedAt = now;
    return v;
}

}  // namespace

Verdict givenUp(int64_t now) {
    return refused("the replay could not be verified", now);
}

Verdict judge(const Job& job, const ChildOutcome& outcome, int64_t now) {
    if (!outcome.ran)
        return refused(outcome.overLimit ? "the replay took longer to verify than any game may"
                                         : "the replay could not be verified (the simulation stopped)",
                       now);
    const nlohmann::json& r = outcome.result;
    if (r.contains("error")) {
        // The reader names the file it read first; the player sent no file.
        std::string error = r.value("error", std::string());
        // rfind from position 0 matches only at the start, and 13 is the length of that prefix.
        if (error.rfind("game.replay: ", 0) == 0) error.erase(0, 13);
        return refused("the replay does not play: " + error, now);
    }
    // A missing score, played, startLevel or ended falls back to a value that leads to refusal.
    // The result must be a JSON object, since value() throws on anything else.
    const int64_t score = r.value("score", int64_t{-1});
    const std::string mode = r.value("mode", std::string());
    // Comes before the mode and level checks: without a game both are unset and would give a
    // misleading reason.
    if (!r.value("played", false)) return refused("the replay plays no game", now);
    if (r.value("auto", false)) return refused("the demo played this game, not a player", now);
    if (r.value("developer", false)) return refused("the game was played with developer settings on", now);
    if (mode != job.kind.mode)
        return refused("the game was played in " + mode + " mode, the ticket is for " + job.kind.mode, now);
    if (r.value("startLevel", int64_t{0}) != 1) return refused("a ranked game starts at level 1", now);
    if (!r.value("ended", false))
        return refused("the game did not end (by game over or the boss beaten)", now);
    // The match must be exact, so claiming 900 for a game of 1000 is refused too.
    if (score != job.claimedScore)
        return refused("the replay scores " + std::to_string(score) + ", not the " +
                           std::to_string(job.claimedScore) + " claimed",
                       now);
    Verdict v;
    v.accepted = true;
    v.score = score;
    v.level = r.value("level", 0);
    v.stage = r.value("stage", 0);
    v.frames = r.value("frames", uint64_t{0});
    v.verifiedAt = now;
    // Uses the time of submission, not now, so a wait in the queue does not affect the choice of
    // boards.
    v.boards = boardsFor(job.kind.mode, job.kind.board, job.challengeDay, job.submittedAt);
    return v;
}

}  // namespace board
