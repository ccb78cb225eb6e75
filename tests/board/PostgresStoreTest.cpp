// What only the PostgreSQL store promises: several servers sharing its queue,
// a restart of the database under it, replays kept byte for byte, and plans
// that stay on the indexes with many rows. Runs where the suite is given a
// PostgreSQL (tests/board/pg-throwaway); the restart needs the throwaway's
// own cluster to restart.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/store/postgresql/PostgresBoardQueries.h"
#include "board/store/postgresql/PostgresBoardStore.h"
#include "tests/board/PgTestDatabase.h"

namespace {

class PostgresStoreTest : public testing::Test {
protected:
    void SetUp() override {
        const char* pg = std::getenv("QUILLOP_BOARD_TEST_PG");
        if (!pg || !*pg) GTEST_SKIP() << "no PostgreSQL given (QUILLOP_BOARD_TEST_PG)";
        url_ = boardtest::freshPgDatabase(pg);
        store_ = std::make_unique<board::PostgresBoardStore>(url_);
    }

    board::NewSubmission submission(int64_t player, const std::string& nonce, const std::string& replay) {
        board::NewSubmission s;
        s.id = "sub-" + nonce;
        s.playerId = player;
        s.ticketNonce = nonce;
        s.kind = {"story", "all"};
        s.issuedAt = 1000;
        s.submittedAt = 1600;
        s.replay = replay;
        s.version = "0.1.0";
        return s;
    }

    board::Verdict accepted(int64_t score) {
        board::Verdict v;
        v.accepted = true;
        v.score = score;
        v.verifiedAt = 2001;
        v.boards = {"story/all"};
        return v;
    }

    std::string url_;
    std::unique_ptr<board::PostgresBoardStore> store_;
};

// Two servers and eight verifiers on one queue: every job is taken and
// finished exactly once, none waits for another's lease.
TEST_F(PostgresStoreTest, ServersSharingTheQueueTakeEachJobOnce) {
    board::PostgresBoardStore other(url_);
    const int64_t p = store_->claimName("k", "Ada", "ada", 100).playerId;
    constexpr int kJobs = 200;
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(store_->addSubmission(submission(p, "n" + std::to_string(i), "r")),
                  board::AddOutcome::Added);

    std::mutex mutex;
    std::map<std::string, int> finished;
    std::vector<std::thread> verifiers;
    for (int w = 0; w < 8; ++w) {
        board::BoardStore& store = w % 2 ? static_cast<board::BoardStore&>(other) : *store_;
        verifiers.emplace_back([&, w] {
            const std::string worker = "w" + std::to_string(w);
            while (std::optional<board::Job> job = store.takeJob(worker, 2000, 2600)) {
                const bool mine = store.finishJob(job->id, worker, accepted(job->claimedScore));
                std::lock_guard lock(mutex);
                finished[job->id] += mine ? 1 : 100;
            }
        });
    }
    for (std::thread& t : verifiers) t.join();
    EXPECT_EQ(finished.size(), static_cast<size_t>(kJobs));
    for (const auto& [id, count] : finished) EXPECT_EQ(count, 1) << id;
    EXPECT_EQ(store_->queueLength(), 0);
}

// A replay is stored before anything reads it: bytes that are not text in
// any encoding come back exactly as they were sent.
TEST_F(PostgresStoreTest, AReplayComesBackByteForByte) {
    const std::string hostile("# quillop replay 1\n\0\xff\xfe\x80 \r\n", 26);
    const int64_t p = store_->claimName("k", "Ada", "ada", 100).playerId;
    ASSERT_EQ(store_->addSubmission(submission(p, "n1", hostile)), board::AddOutcome::Added);
    std::optional<board::Job> job = store_->takeJob("w", 2000, 2030);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->replay, hostile);
    ASSERT_TRUE(store_->finishJob(job->id, "w", accepted(5)));
    std::optional<board::StoredReplay> back = store_->replay(job->id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, hostile);
}

// PostgreSQL stopped at once (as a crash would) and started again: the store
// reconnects on the next call, keeps all it had answered, and goes on.
TEST_F(PostgresStoreTest, ARestartOfTheDatabaseLosesNothingAnswered) {
    const char* dir = std::getenv("PG_THROWAWAY_DIR");
    const char* bin = std::getenv("PG_THROWAWAY_BIN");
    if (!dir || !bin) GTEST_SKIP() << "not on a throwaway cluster this test may restart";
    const char* as = std::getenv("PG_THROWAWAY_AS");
    const int64_t p = store_->claimName("k", "Ada", "ada", 100).playerId;
    ASSERT_EQ(store_->addSubmission(submission(p, "n1", "r")), board::AddOutcome::Added);
    std::optional<board::Job> job = store_->takeJob("w", 2000, 2030);
    ASSERT_TRUE(job);
    ASSERT_TRUE(store_->finishJob(job->id, "w", accepted(700)));
    std::vector<std::string> told;
    store_->setEvents([&told](const std::string& event, const std::string&) { told.push_back(event); });

    const std::string restart = std::string(as ? as : "") + " " + bin + "/pg_ctl -D " + dir +
                                "/data -m immediate -w -l " + dir + "/server.log restart >/dev/null";
    ASSERT_EQ(std::system(restart.c_str()), 0) << restart;

    std::vector<board::Entry> top = store_->top("story/all", 10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 700);
    EXPECT_EQ(store_->addSubmission(submission(p, "n2", "r")), board::AddOutcome::Added);
    EXPECT_EQ(store_->addSubmission(submission(p, "n1", "r")), board::AddOutcome::TicketUsed);
    EXPECT_EQ(store_->queueLength(), 1);
    EXPECT_EQ(told, (std::vector<std::string>{"database_connection_lost", "database_reconnected"}))
        << "the operator hears of the outage once, and of its end";
}

// With tens of thousands of entries, every board query and the queue's take
// read through an index: no table scan, no sort of what the index already
// orders. (board/README.md shows the same plans with millions of rows.)
TEST_F(PostgresStoreTest, EveryBoardQueryIsIndexDrivenWithManyRows) {
    boardtest::pgRun(url_, R"SQL(
        INSERT INTO players (key_hash, name, folded_name, created_at, renamed_at)
            SELECT 'k' || i, 'p' || i, 'p' || i, 0, 0 FROM generate_series(1, 60000) i;
        INSERT INTO submissions (id, player_id, ticket_nonce, mode, board, seed, challenge_day, issued_at,
                                 submitted_at, claimed_score, version, replay, status, score, verified_at)
            SELECT 's' || i, i, 'n' || i, 'story', 'all', 1, '', 0, 0, (i * 7919) % 100000, '0.1.0', '\x00',
                   CASE WHEN i % 1000 = 0 THEN 'pending' ELSE 'accepted' END, (i * 7919) % 100000, 0
            FROM generate_series(1, 60000) i;
        INSERT INTO best (board, player_id, score, tiebreak, submission_id)
            SELECT CASE WHEN seq % 10 = 0 THEN 'story/day/2027-01-03' ELSE 'story/all' END, player_id, score,
                   -seq, id FROM submissions WHERE status = 'accepted';
        )SQL");
    // As autovacuum would soon: the visibility map lets counts read the index alone.
    boardtest::pgRun(url_, "VACUUM ANALYZE");
    struct Case {
        const char* sql;
        std::vector<board::PgParam> params;
    } cases[] = {
        {board::pgq::kTop, {"story/all", 100}},
        {board::pgq::kMine, {"story/all", 4321}},
        {board::pgq::kAbove, {"story/all", 20000, -4321, 5}},
        {board::pgq::kBelow, {"story/all", 20000, -4321, 5}},
        {board::pgq::kCounts, {"story/all", 50000}},
        {board::pgq::kTakeJob, {"w", 2000, 2030, "false"}},
    };
    for (const Case& c : cases) {
        const std::string plan = store_->explainForTesting(c.sql, c.params);
        SCOPED_TRACE(std::string(c.sql) + "\n" + plan);
        EXPECT_EQ(plan.find("Seq Scan"), std::string::npos);
        // The bucket counts' primary key may be read through a bitmap: a
        // few hundred rows at most, never the entries.
        EXPECT_EQ(plan.find("Bitmap Heap Scan on best "), std::string::npos);
        EXPECT_EQ(plan.find("Sort"), std::string::npos) << "ordered by the index, not afterwards";
        EXPECT_NE(plan.find("Index"), std::string::npos);
    }
}

}  // namespace
