// The storage promises, run against every database the suite is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "board/store/BoardStore.h"
#include "board/store/sqlite/SqliteBoardQueries.h"
#include "board/store/sqlite/SqliteBoardStore.h"
#include "board/store/sqlite/SqliteStatement.h"
#include "tests/board/StoreTargets.h"

namespace {

using board::NameClaim;
using board::SubmissionState;

// Runs one set of storage rules against each database named by the test parameter, always starting
// from a fresh store. The helpers follow a game's path: claim a name for a player, submit a game,
// lease it as a job, then finish it with a verdict that puts it on boards. The tests then read it
// back through top, standing, submission and replay. Times are plain numbers passed in, so leases
// run out without waiting. Two tests at the end stand outside the parameterized suite and cover
// failed opens and SQLite query plans.
class BoardStoreTest : public testing::TestWithParam<std::string> {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test goes on with a
    // null store_.
    void SetUp() override {
        url_ = boardtest::freshStoreUrl(GetParam());
        std::string error;
        store_ = board::openBoardStore(url_, error);
        ASSERT_TRUE(store_) << error;
    }

    // The key is derived from the name, so one name always stands for one player. The name also
    // serves as its own folded form, so names differing only in case would count as different
    // here.
    int64_t player(const std::string& name) {
        NameClaim c = store_->claimName("hash-" + name, name, name, 100);
        EXPECT_NE(c.outcome, NameClaim::Outcome::Taken);
        return c.playerId;
    }

    // The id is built from the nonce, so each call within a test needs a new nonce. The claimed
    // score stays 0 while verdicts carry other scores, so a score read from a board must have come
    // from the verdict.
    std::string submit(int64_t playerId, const std::string& nonce, const std::string& mode = "story") {
        board::NewSubmission s;
        s.id = "sub-" + nonce;
        s.playerId = playerId;
        s.ticketNonce = nonce;
        s.kind = {mode, "all"};
        s.seed = 7;
        s.issuedAt = 1000;
        s.submittedAt = 1600;
        s.claimedScore = 0;
        s.replay = "# quillop replay 1\n";
        s.version = "0.1.0";
        EXPECT_EQ(store_->addSubmission(s), board::AddOutcome::Added);
        return s.id;
    }

    // Submits, verifies and accepts one game with `score` on `boards`.
    std::string accept(int64_t playerId, const std::string& nonce, int64_t score,
                       std::vector<std::string> boards = {"story/all"}) {
        // Works only when no other job is waiting: takeJob picks the job itself, and the check
        // below expects exactly the one just submitted. Every accepted game gets the same
        // submission and verification times, so neither time can order equal scores.
        const std::string id = submit(playerId, nonce);
        std::optional<board::Job> job = store_->takeJob("w", 2000, 2030);
        EXPECT_TRUE(job && job->id == id);
        board::Verdict v;
        v.accepted = true;
        v.score = score;
        v.level = 3;
        v.stage = 2;
        v.frames = 600;
        v.verifiedAt = 2001;
        v.boards = std::move(boards);
        EXPECT_TRUE(store_->finishJob(id, "w", v));
        return id;
    }

    // Kept so that a test can close the store and open the same database again.
    std::string url_;
    std::unique_ptr<board::BoardStore> store_;
};

// The rows are one continuous story, and each depends on those before it. "ADA" is refused to k2
// because k1 holds the folded "ada", yet k1 may change its own spelling. Once k1 becomes Cleo,
// "ada" is free and k2 can take it, which in turn gives up "bea".
TEST_P(BoardStoreTest, TheKeyOwnsTheName) {
    using O = NameClaim::Outcome;
    struct Case {
        const char* key;
        const char* name;
        const char* folded;
        O outcome;
    } cases[] = {
        {"k1", "Ada", "ada", O::Claimed},   {"k1", "Ada", "ada", O::Same},    {"k2", "ADA", "ada", O::Taken},
        {"k1", "ADA", "ada", O::Renamed},   {"k2", "Bea", "bea", O::Claimed}, {"k1", "bea", "bea", O::Taken},
        {"k1", "Cleo", "cleo", O::Renamed}, {"k2", "Ada", "ada", O::Renamed},
    };
    int64_t first = 0;
    for (const Case& c : cases) {
        NameClaim claim = store_->claimName(c.key, c.name, c.folded, 100);
        EXPECT_EQ(claim.outcome, c.outcome) << c.key << " " << c.name;
        // A zero id is passed over, so a refused claim need not report a player.
        if (std::string(c.key) == "k1" && claim.playerId) {
            if (!first) first = claim.playerId;
            EXPECT_EQ(claim.playerId, first) << "a rename keeps the player";
        }
    }
    EXPECT_EQ(store_->playerByName("cleo"), first);
    EXPECT_FALSE(store_->playerByName("bea")) << "a name given up is free again";
}

TEST_P(BoardStoreTest, ATicketCountsOnce) {
    const int64_t p = player("Ada");
    submit(p, "n1");
    board::NewSubmission again;
    // A different id with the same nonce shows that the ticket alone decides. Both checks after
    // the refusal show it left nothing behind, neither a submission nor a second queued job.
    again.id = "other";
    again.playerId = p;
    again.ticketNonce = "n1";
    again.kind = {"story", "all"};
    EXPECT_EQ(store_->addSubmission(again), board::AddOutcome::TicketUsed);
    EXPECT_FALSE(store_->submission("other"));
    EXPECT_EQ(store_->queueLength(), 1);
}

TEST_P(BoardStoreTest, ALeaseThatRunsOutGivesTheJobToTheNextVerifierAndOnlyOneVerdictCounts) {
    const int64_t p = player("Ada");
    const std::string id = submit(p, "n1");
    std::optional<board::Job> job = store_->takeJob("dead", 2000, 2030);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->attempts, 0);
    EXPECT_EQ(job->seed, 7u);
    // The lease was given until 2030. At 2029 it still holds and at 2030 it does not, so the end
    // time itself lies outside the lease.
    EXPECT_FALSE(store_->takeJob("live", 2029, 2059)) << "leased";
    job = store_->takeJob("live", 2030, 2060);
    ASSERT_TRUE(job) << "the lease ran out";
    // The lease that ran out counts as one attempt, although its holder never reported back.
    EXPECT_EQ(job->attempts, 1);

    board::Verdict v;
    v.accepted = true;
    v.score = 500;
    v.boards = {"story/all"};
    EXPECT_FALSE(store_->finishJob(id, "dead", v)) << "the old lease is gone";
    EXPECT_TRUE(store_->finishJob(id, "live", v));
    EXPECT_FALSE(store_->finishJob(id, "live", v)) << "finished once";
    EXPECT_EQ(store_->queueLength(), 0);
    // By 9000 the last lease, which ended at 2060, is long over, so only the finished state can
    // keep the job from being handed out again.
    EXPECT_FALSE(store_->takeJob("live", 9000, 9030));
    std::vector<board::Entry> top = store_->top("story/all", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 500);
}

TEST_P(BoardStoreTest, ReleasedAndRefusedJobs) {
    const int64_t p = player("Ada");
    const std::string id = submit(p, "n1");
    std::optional<board::Job> job = store_->takeJob("w", 2000, 2030);
    store_->releaseJob(id, "w");
    // 2001 lies well inside the first lease, so only the release can have made the job available.
    job = store_->takeJob("w2", 2001, 2031);
    ASSERT_TRUE(job) << "handed back at once";
    EXPECT_EQ(job->attempts, 0) << "a handed-back job was not an attempt";
    // The third argument makes this release count as an attempt; without it the count stays as it
    // was.
    store_->releaseJob(id, "w2", true);
    job = store_->takeJob("w3", 2002, 2032);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->attempts, 1) << "a run cut short from outside was";
    // w3 holds the lease now, so this call from w2 must change nothing. If it did, w4 would get
    // the job on the next line.
    store_->releaseJob(id, "w2");
    EXPECT_FALSE(store_->takeJob("w4", 2003, 2033)) << "only the lease's holder hands it back";
    store_->releaseJob(id, "w3");
    job = store_->takeJob("w2", 2004, 2034);
    ASSERT_TRUE(job);

    // Only the reason is set; accepted keeps its default, and the store must record that as a
    // refusal.
    board::Verdict v;
    v.reason = "the game did not end";
    ASSERT_TRUE(store_->finishJob(id, "w2", v));
    std::optional<SubmissionState> state = store_->submission(id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, SubmissionState::Status::Refused);
    EXPECT_EQ(state->reason, "the game did not end");
    EXPECT_FALSE(store_->replay(id)) << "a refused game is not shown";
    EXPECT_TRUE(store_->top("story/all", 10).empty());
}

// Ada's games score 300, 200, 300 and 301. On the overall board the first stays until 301 beats
// it, while the 200 still leads the one day board it was entered on.
TEST_P(BoardStoreTest, OneBestEntryPerPlayerAndBoardAndEveryGameKept) {
    const int64_t ada = player("Ada");
    const std::string first = accept(ada, "n1", 300, {"story/all", "story/day/2027-01-03"});
    accept(ada, "n2", 200, {"story/all", "story/day/2027-01-04"});
    const std::string tie = accept(ada, "n3", 300, {"story/all"});
    std::vector<board::Entry> all = store_->top("story/all", 10);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, first) << "a lower score or a tie keeps the best";
    EXPECT_EQ(store_->top("story/day/2027-01-04", 10).at(0).score, 200) << "each board its own best";
    const std::string better = accept(ada, "n4", 301, {"story/all"});
    EXPECT_EQ(store_->top("story/all", 10).at(0).id, better);
    // The tied game never reached the board and the first was later replaced there, yet both
    // replays must still be readable.
    for (const std::string& id : {first, tie, better}) {
        std::optional<board::StoredReplay> r = store_->replay(id);
        ASSERT_TRUE(r) << id;
        EXPECT_EQ(r->version, "0.1.0");
        EXPECT_EQ(r->text, "# quillop replay 1\n");
    }
    std::optional<SubmissionState> state = store_->submission(tie);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, SubmissionState::Status::Accepted);
    EXPECT_EQ(state->score, 300);
    EXPECT_EQ(state->level, 3);
}

TEST_P(BoardStoreTest, RanksAndNeighbours) {
    // Scores in the order they were accepted; equal scores share a rank and
    // the earlier one is shown first.
    const std::pair<const char*, int64_t> games[] = {{"A", 900}, {"B", 800}, {"C", 800}, {"D", 700},
                                                     {"E", 800}, {"F", 100}, {"G", 50}};
    std::map<std::string, int64_t> ids;
    for (const auto& [name, score] : games) {
        ids[name] = player(name);
        accept(ids[name], name, score);
    }
    std::vector<board::Entry> top = store_->top("story/all", 100);
    std::string order;
    std::vector<int64_t> ranks;
    for (const board::Entry& e : top) {
        order += e.name;
        ranks.push_back(e.rank);
    }
    EXPECT_EQ(order, "ABCEDFG");
    // A rank is one plus the number of strictly better scores. B, C and E share 2 behind A, and D
    // has four better scores ahead of it, so it gets 5 and not 3.
    EXPECT_EQ(ranks, (std::vector<int64_t>{1, 2, 2, 2, 5, 6, 7}));
    EXPECT_EQ(store_->top("story/all", 2).size(), 2u);

    struct Case {
        const char* who;
        // The limit applies to each side separately. With 5, A has nobody above and six players
        // below, so G is cut off.
        int around;
        int64_t rank;
        const char* above;  // nearest first
        const char* below;
        std::vector<int64_t> aboveRanks, belowRanks;
    } cases[] = {
        {"C", 5, 2, "BA", "EDFG", {2, 1}, {2, 5, 6, 7}},
        {"E", 2, 2, "CB", "DF", {2, 2}, {5, 6}},
        {"E", 1, 2, "C", "D", {2}, {5}},  // the highest shown is not the first of its tie
        {"A", 5, 1, "", "BCEDF", {}, {2, 2, 2, 5, 6}},
        {"G", 1, 7, "F", "", {6}, {}},
    };
    for (const Case& c : cases) {
        std::optional<board::Standing> s = store_->standing("story/all", ids[c.who], c.around);
        ASSERT_TRUE(s) << c.who;
        EXPECT_EQ(s->entry.rank, c.rank) << c.who;
        std::string above, below;
        std::vector<int64_t> aboveRanks, belowRanks;
        for (const board::Entry& e : s->above) above += e.name, aboveRanks.push_back(e.rank);
        for (const board::Entry& e : s->below) below += e.name, belowRanks.push_back(e.rank);
        EXPECT_EQ(above, c.above) << c.who;
        EXPECT_EQ(below, c.below) << c.who;
        EXPECT_EQ(aboveRanks, c.aboveRanks) << c.who;
        EXPECT_EQ(belowRanks, c.belowRanks) << c.who;
    }
    EXPECT_FALSE(store_->standing("story/week/2027-W01", ids["A"], 5)) << "not on that board";
}

// Ranks come from counts per score bucket, kept beside the entries: after
// every new entry, improvement and tie, on scores either side of each
// bucket's edge, every rank must still be one plus the better scores.
TEST_P(BoardStoreTest, RanksStayExactThroughNewEntriesImprovementsAndTies) {
    // The shifts start from a 64-bit one because shifting a plain int by 32 is undefined. The
    // scores around k32 also show that a score is not cut to 32 bits.
    const int64_t k16 = int64_t{1} << 16, k24 = int64_t{1} << 24, k32 = int64_t{1} << 32;
    const std::pair<const char*, int64_t> games[] = {
        {"a", 255},
        {"b", 256},
        {"c", 256},
        {"d", 0},
        {"e", k16 - 1},
        {"f", k16},
        {"g", k24 - 1},
        {"h", k24},
        {"i", k32},
        {"j", k32 + 1},
        {"k", 255},
        // Improvements across one bucket level and across all of them, a
        // lower and an equal game that change nothing, a new tie at the top.
        {"a", k16},
        {"d", k32 + 1},
        {"b", 100},
        {"k", 256},
        {"c", 256},
        {"l", k32 + 1}};
    // A plain model of the board, kept beside the store: each player's id and best score.
    std::map<std::string, int64_t> ids, best;
    // Counts better scores one by one, independently of the store's own counts. After 255, 256 and
    // 256 the ranks are 3, 1 and 1.
    auto rankOf = [&](int64_t score) {
        int64_t rank = 1;
        for (const auto& [name, other] : best) rank += other > score;
        return rank;
    };
    // Checks every player after every game, since one new score can shift the rank of others.
    // Neighbours are checked too, because their ranks are reported separately from the player's
    // own.
    auto expectExact = [&](const std::string& when) {
        for (const auto& [name, score] : best) {
            std::optional<board::Standing> s = store_->standing("story/all", ids[name], 2);
            ASSERT_TRUE(s) << name;
            EXPECT_EQ(s->entry.rank, rankOf(score)) << name << " " << when;
            // Pointers avoid copying the two lists into the loop's initializer.
            for (const auto* side : {&s->above, &s->below}) {
                for (const board::Entry& e : *side)
                    EXPECT_EQ(e.rank, rankOf(best[e.name])) << e.name << " beside " << name << " " << when;
            }
        }
    };
    int game = 0;
    for (const auto& [name, score] : games) {
        if (!ids.count(name)) ids[name] = player(name);
        // Players return for further games, so the nonce comes from a running number and not from
        // the name.
        accept(ids[name], "g" + std::to_string(++game), score);
        // Mirrors the store's rule of keeping the best: b stays at 256 after scoring 100. A first
        // score is compared with itself.
        best[name] = std::max(best.count(name) ? best[name] : score, score);
        expectExact(std::string("after ") + name + " scored " + std::to_string(score));
    }

    // A board made before the counts existed gets them when it migrates.
    store_.reset();
    // Both branches take the database back to before migration 2 by dropping the counts with their
    // triggers and deleting the migration's record. Without that record, the next open runs the
    // migration again. On PostgreSQL, CASCADE removes the triggers along with the function they
    // call.
    if (GetParam() == "postgresql") {
#ifdef QUILLOP_BOARD_WITH_POSTGRES
        boardtest::pgRun(url_,
                         "DROP TABLE best_counts; DROP FUNCTION best_counts_change() CASCADE; "
                         "DELETE FROM schema_migrations WHERE version = 2");
#endif
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(url_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DROP TRIGGER best_counts_insert; DROP TRIGGER best_counts_delete; "
                               "DROP TRIGGER best_counts_update; DROP TABLE best_counts; "
                               "DELETE FROM schema_migrations WHERE version = 2",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string error;
    store_ = board::openBoardStore(url_, error);
    ASSERT_TRUE(store_) << error;
    // These games were accepted before the table was rebuilt, so their ranks are right only if the
    // migration counted the existing entries.
    expectExact("after migrating");
    // One more game shows that the counts are also kept up to date after the migration. m ties h
    // at k24 behind d, i, j and l, so both rank 5, and g moves from 6 to 7.
    ids["m"] = player("m");
    accept(ids["m"], "g-last", k24);
    best["m"] = k24;
    expectExact("after a game on the migrated board");
}

TEST_P(BoardStoreTest, ReopeningKeepsEverythingAndMigratesOnce) {
    const int64_t ada = player("Ada");
    const std::string id = accept(ada, "n1", 42);
    // The number is compared with itself after reopening, so the test need not change when a
    // migration is added.
    const int version = store_->schemaVersion();
    EXPECT_GE(version, 1);
    store_.reset();
    std::string error;
    store_ = board::openBoardStore(url_, error);
    ASSERT_TRUE(store_) << error;
    EXPECT_EQ(store_->schemaVersion(), version);
    EXPECT_EQ(store_->top("story/all", 10).at(0).id, id);
}

// Runs each TEST_P above once for every backend in the list, with backendName supplying the
// readable suffix.
INSTANTIATE_TEST_SUITE_P(Backends, BoardStoreTest, testing::ValuesIn(boardtest::storeBackends()),
                         boardtest::backendName);

TEST(BoardStoreOpen, ABadPlaceIsNamed) {
    std::string error;
    EXPECT_FALSE(board::openBoardStore("/nonexistent-folder/board.sqlite", error));
    EXPECT_NE(error.find("/nonexistent-folder/board.sqlite"), std::string::npos) << error;
    // SQLite reads a file's header only on first access, so opening this file can succeed at
    // first. The store has to notice the problem before it reports itself open.
    const std::string notADatabase = (boardtest::scratchFolder() / "not-a-db.sqlite").string();
    FILE* f = std::fopen(notADatabase.c_str(), "w");
    std::fputs("this is not a database, just some text long enough to fill a header page\n", f);
    std::fclose(f);
    EXPECT_FALSE(board::openBoardStore(notADatabase, error));
    EXPECT_FALSE(error.empty());
}

// With a board of many players, SQLite must answer every board query from
// the index: a scan would make ranks cost as much as the board is long.
TEST(BoardStorePlans, EveryBoardQueryIsIndexDriven) {
    board::SqliteBoardStore store(":memory:");
    // The handle belongs to the store, which therefore has to outlive every statement prepared on
    // it.
    sqlite3* db = store.handleForTesting();
    for (const char* sql : {board::sqlq::kTop, board::sqlq::kMine, board::sqlq::kAbove, board::sqlq::kBelow,
                            board::sqlq::kScoresAhead, board::sqlq::kTiesAhead, board::sqlq::kNextJob}) {
        // EXPLAIN QUERY PLAN describes the query without running it, so no parameters need to be
        // bound.
        board::SqliteStatement plan(db, (std::string("EXPLAIN QUERY PLAN ") + sql).c_str());
        std::string details;
        bool fullScan = false;
        while (plan.step()) {
            // Column 3 holds the readable detail of a plan step. A bare "SCAN t" counts as a full
            // scan, while "SCAN t USING INDEX i" and "SEARCH" steps do not.
            const std::string step = plan.text(3);
            // The queue walks its partial index of pending rows, in order.
            // A query made of sums of subqueries selects from one constant row.
            fullScan |= step.rfind("SCAN", 0) == 0 && step.find("USING") == std::string::npos &&
                        step != "SCAN CONSTANT ROW";
            details += step + "; ";
        }
        SCOPED_TRACE(std::string(sql) + "\n  plan: " + details);
        EXPECT_FALSE(fullScan);
        // SQLite reports a temporary B-tree when it has to sort or group rows itself.
        EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << "sorted by the index, not afterwards";
        // An empty plan would pass both checks above, so at least one step must name an index or
        // key.
        EXPECT_NE(details.find("USING"), std::string::npos);
    }
}

}  // namespace
