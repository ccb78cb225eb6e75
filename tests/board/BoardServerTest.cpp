// The board end to end: a real quillop-board on 127.0.0.1, real replays
// recorded by the game, and what a hostile client sends.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/core/Boards.h"
#include "board/core/Codec.h"
#include "board/core/TicketSigner.h"
#include "support/RunQuillop.h"
#include "tests/board/BoardProcess.h"
#include "tests/board/StoreTargets.h"

namespace {

namespace fs = std::filesystem;
using boardtest::BoardProcess;
using boardtest::Reply;
using nlohmann::json;

// Drives a server process through its HTTP interface, with each BoardServerTest case run once per
// storage backend. SetUp gives every test its own key file, store and process. The test opens the
// key file first and so can sign tickets of any age, seed or mode that the server accepts as its
// own. A submission is answered with 202 and an id, and verdict() then polls until a verifier has
// replayed the game. This seed must be the one the recorded games were played with, since a ticket
// with another seed is refused.
constexpr uint32_t kSeed = QUILLOP_BOARD_TEST_SEED;

// A file that cannot be opened gives an empty string, which the callers notice when they parse or
// compare it. Binary mode keeps the bytes as they are, which the replay's check line depends on.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The score stays -1 and the scene empty until a dump has been read, so a failed recording cannot
// pass for a finished game.
struct Recorded {
    std::string replay;
    int64_t score = -1;
    std::string endScene;
};

// A game the build recorded (tests/board/fixtures), or the demo's first seconds.
Recorded record(bool demo, const std::string& name = "game-over") {
    Recorded r;
    fs::path replay = fs::path(QUILLOP_BOARD_TEST_GAMES) / (name + ".replay");
    fs::path dump = fs::path(QUILLOP_BOARD_TEST_GAMES) / (name + ".json");
    if (demo) {
        replay = boardtest::scratchFolder() / "demo.replay";
        dump = boardtest::scratchFolder() / "demo.json";
        // Plays 120 frames of the demo without a window and with a store in memory, so no saved
        // data on the machine is touched.
        RunResult run = runProgram(
            QUILLOP_BINARY, {"--headless", "--store", ":memory:", "--seed", std::to_string(kSeed), "--demo",
                             "--frames", "120", "--record", replay.string(), "--dump", dump.string()});
        if (run.exitCode != 0) return r;
    }
    r.replay = readFile(replay);
    json d = json::parse(readFile(dump), nullptr, false);
    if (!d.is_object()) return r;
    r.endScene = d.value("scene", "");
    r.score = d["store"].value("score", int64_t{0});
    return r;
}

// The files are read on the first call and kept for the whole run, so the tests may hold on to the
// reference.
const Recorded& gameOver() {
    static const Recorded game = record(false);
    return game;
}

// Makes 32 random bytes in URL-safe text. A new key stands for a new player, so tests about
// renaming or limits by key must keep one and pass it on. libsodium has to be initialised before
// this, which SetUpTestSuite sees to.
std::string newPlayerKey() {
    std::string bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return board::toBase64Url(bytes);
}

class BoardServerTest : public testing::TestWithParam<std::string> {
protected:
    // Checks the recording once for the suite: a game that did not end or scored nothing would
    // make the later failures hard to read.
    static void SetUpTestSuite() {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_EQ(gameOver().endScene, "GameOverScene") << "the recorded game must end";
        ASSERT_GT(gameOver().score, 0);
    }

    void SetUp() override { ASSERT_TRUE(startBoard({})); }

    // Also called by tests that need other options. It then replaces the server SetUp started,
    // with a new key and an empty store, so tickets and entries from before no longer count.
    bool startBoard(std::vector<std::string> extra) {
        static int n = 0;
        // The counter runs on across tests and backends, so no two servers of one run share a key
        // file.
        keyFile_ = (boardtest::scratchFolder() / ("ticket-" + std::to_string(++n) + ".key")).string();
        std::string error;
        // Opening creates the key before the server starts. The server then reads the same file,
        // which is what makes signatures from signer_ valid there.
        signer_ = board::TicketSigner::open(keyFile_, error);
        if (!signer_) return false;
        url_ = boardtest::freshStoreUrl(GetParam());
        std::vector<std::string> args = {"--db",
                                         url_,
                                         "--key-file",
                                         keyFile_,
                                         "--verifiers",
                                         "2",
                                         "--requests-per-minute",
                                         "100000",
                                         "--submissions-per-minute",
                                         "100000",
                                         "--tickets-per-minute",
                                         "100000"};
        // The extra options come last because a test may repeat one of the defaults: with 100000
        // and then 3 requests per minute, the test of the limits relies on 3 being used.
        args.insert(args.end(), extra.begin(), extra.end());
        // Assigning the new process destroys the old one, which kills it and waits for its end.
        board_ = std::make_unique<BoardProcess>();
        return board_->start(args);
    }

    // A ticket as the server would have given it `age` seconds ago.
    std::string ticket(uint32_t seed = kSeed, const std::string& mode = "story", int64_t age = 3600,
                       const std::string& boardName = "all") {
        board::Ticket t;
        t.seed = seed;
        t.mode = mode;
        t.board = boardName;
        // The age has to cover the length of the game: a ticket 2 seconds old is refused as having
        // more frames than time has passed. The default of an hour leaves plenty.
        t.issuedAt = static_cast<int64_t>(std::time(nullptr)) - age;
        // Today's challenge, whenever the ticket was issued.
        if (boardName == "daily") t.day = board::utcDay(std::time(nullptr));
        // Tickets can be spent once, so each gets a nonce of its own even if all other fields
        // agree.
        t.nonce = signer_->newNonce();
        return signer_->sign(t);
    }

    json submission(const std::string& ticketText, int64_t score, const std::string& replay,
                    std::string name = "", const std::string& key = "") {
        static int players = 0;
        // Names are unique on a board, so callers that don't care get a numbered one. The counter
        // is shared by all tests of the run.
        if (name.empty()) name = "Player " + std::to_string(++players);
        return {{"ticket", ticketText},
                {"name", name},
                {"playerKey", key.empty() ? newPlayerKey() : key},
                {"score", score},
                {"replay", replay}};
    }

    // Waits for the verdict on `id`.
    json verdict(const std::string& id) {
        // 600 rounds of 20 ms wait at least 12 seconds. Any answer other than 200 ends the wait
        // too, so the caller sees an error at once.
        for (int i = 0; i < 600; ++i) {
            Reply r = board_->get("/api/v1/submissions/" + id);
            json j = r.json();
            if (r.status != 200 || j.value("status", "") != "pending") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Out of time: the result is JSON null, and reading a field of it with value() throws,
        // which fails the test.
        return {};
    }

    // For submissions that must get past the first checks. The 202 says only that the game is
    // queued; whether it ranks comes from verdict().
    std::string submitted(const json& body) {
        Reply r = board_->post("/api/v1/submissions", body.dump());
        EXPECT_EQ(r.status, 202) << r.body;
        return r.json().value("id", "");
    }

    // The store's address and the key file are kept so that a test can start a second server on
    // the same data.
    std::string url_, keyFile_;
    std::optional<board::TicketSigner> signer_;
    std::unique_ptr<BoardProcess> board_;
};

TEST_P(BoardServerTest, HealthMetricsAndTickets) {
    // This must be the first request to the server, because the metrics below expect the healthz
    // count to be exactly 1.
    EXPECT_EQ(board_->get("/healthz").status, 200);
    Reply metrics = board_->get("/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.headers["Content-Type"].find("text/plain"), std::string::npos);
    for (const char* name : {"quillop_board_requests_total{route=\"healthz\",status=\"200\"} 1",
                             "quillop_board_request_seconds_bucket", "quillop_board_queue_length 0"})
        EXPECT_NE(metrics.body.find(name), std::string::npos) << name;

    // Holds the first daily seed seen for each mode. The daily board is asked twice, and emplace
    // keeps the first value, so the second answer is compared with it.
    std::map<std::string, uint32_t> daily;
    for (const char* mode : {"story", "infinity"}) {
        for (const char* boardName : {"all", "daily", "daily"}) {
            Reply r = board_->post("/api/v1/tickets", json{{"mode", mode}, {"board", boardName}}.dump());
            ASSERT_EQ(r.status, 200) << r.body;
            json j = r.json();
            ASSERT_TRUE(j["ticket"].is_string());
            ASSERT_TRUE(j["seed"].is_number_integer());
            // Checks the ticket itself and not just the reply: seed and mode inside the signed
            // text must agree with what the client was told.
            std::optional<board::Ticket> t = signer_->verify(j["ticket"].get<std::string>());
            ASSERT_TRUE(t) << "signed with the key beside the database";
            EXPECT_EQ(t->seed, j["seed"].get<uint32_t>());
            EXPECT_EQ(t->mode, mode);
            if (std::string(boardName) == "daily") {
                auto [it, fresh] = daily.emplace(mode, t->seed);
                EXPECT_EQ(it->second, t->seed) << "everyone plays the day's seed";
            }
        }
    }
    struct Case {
        const char* body;
        int status;
    } bad[] = {{"", 400},
               {"{\"mode\": \"story\"", 400},
               {"[]", 400},
               {"{\"mode\": \"arcade\", \"board\": \"all\"}", 400},
               {"{\"mode\": \"story\", \"board\": \"week\"}", 400},
               {"{\"mode\": \"story\", \"board\": \"all\", \"seed\": 1}", 400}};
    // Covers broken JSON, a wrong type, unknown values and a field the client may not set, such as
    // its own seed. Each needs a text as well as the status.
    for (const Case& c : bad) {
        Reply r = board_->post("/api/v1/tickets", c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_FALSE(r.error().empty()) << c.body;
    }
    // A known path with the wrong method gives 405, an unknown path 404.
    EXPECT_EQ(board_->get("/api/v1/tickets").status, 405);
    EXPECT_EQ(board_->get("/api/v1/nothing").status, 404);
}

// Takes one game the whole way: submitted, replayed by a verifier, listed on the boards,
// downloaded again and played by the game program. The score has to be the same at every stop.
TEST_P(BoardServerTest, ARealGameIsVerifiedRankedAndPlaysBackToTheSameEnd) {
    const Recorded& game = gameOver();
    const std::string key = newPlayerKey();
    const std::string id = submitted(submission(ticket(), game.score, game.replay, "Ädä", key));
    json v = verdict(id);
    ASSERT_EQ(v.value("status", ""), "accepted") << v.dump() << board_->log();
    EXPECT_EQ(v["score"], game.score);

    // One accepted game appears on all three boards. The store is new for this test, so it is the
    // only entry and has rank 1.
    for (const char* period : {"all", "week", "day"}) {
        Reply top = board_->get(std::string("/api/v1/boards/story/") + period + "?limit=10");
        ASSERT_EQ(top.status, 200) << top.body;
        json entries = top.json()["entries"];
        ASSERT_EQ(entries.size(), 1u) << period;
        EXPECT_EQ(entries[0]["rank"], 1);
        EXPECT_EQ(entries[0]["name"], "Ädä");
        EXPECT_EQ(entries[0]["score"], game.score);
        EXPECT_EQ(entries[0]["id"], id);
    }
    EXPECT_TRUE(board_->get("/api/v1/boards/story/daily").json()["entries"].empty()) << "not a daily game";
    EXPECT_TRUE(board_->get("/api/v1/boards/infinity/all").json()["entries"].empty());
    // The escapes spell äDÄ, the submitted name with each letter's case turned round, so the
    // lookup has to fold letters beyond ASCII.
    Reply mine = board_->get("/api/v1/boards/story/all/players/%C3%A4D%C3%84");
    ASSERT_EQ(mine.status, 200) << mine.body;
    EXPECT_EQ(mine.json()["entry"]["rank"], 1) << "found by the name in any case";

    Reply replay = board_->get("/api/v1/replays/" + id);
    ASSERT_EQ(replay.status, 200);
    // The download must match byte for byte, since a changed replay fails its check line.
    EXPECT_EQ(replay.body, game.replay);
    EXPECT_EQ(replay.headers["Quillop-Replay-Version"], QUILLOP_VERSION_TEXT);
    // The backend's name is part of the file name, so runs on different backends do not overwrite
    // each other's files.
    const fs::path back = boardtest::scratchFolder() / ("back-" + GetParam() + ".replay");
    std::ofstream(back, std::ios::binary) << replay.body;
    const fs::path dump = boardtest::scratchFolder() / ("back-" + GetParam() + ".json");
    RunResult run =
        runProgram(QUILLOP_BINARY, {"--headless", "--replay", back.string(), "--dump", dump.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    json end = json::parse(readFile(dump), nullptr, false);
    EXPECT_EQ(end["scene"], "GameOverScene");
    EXPECT_EQ(end["store"]["score"], game.score);

    // The same player's key renames; the ticket was spent.
    Reply again =
        board_->post("/api/v1/submissions", submission(ticket(), game.score, game.replay, "Bob", key).dump());
    EXPECT_EQ(again.status, 202) << again.body;
    // Looked up without waiting for the second verdict: the new name has to show as soon as the
    // submission is taken.
    EXPECT_EQ(board_->get("/api/v1/boards/story/all/players/bob").json()["entry"]["name"], "Bob");
}

// Both games are sound replays with valid tickets, so they are taken with 202 and refused only
// after the simulation has been compared with the claim and the ticket's mode.
TEST_P(BoardServerTest, GamesThatDoNotMatchTheirClaimOrTicketAreRefused) {
    const Recorded& game = gameOver();
    struct Case {
        const char* what;
        json body;
        const char* reason;
    } cases[] = {
        {"forged score", submission(ticket(), game.score + 1, game.replay), "claimed"},
        {"another mode", submission(ticket(kSeed, "infinity"), game.score, game.replay), "story mode"},
    };
    for (Case& c : cases) {
        const std::string id = submitted(c.body);
        json v = verdict(id);
        EXPECT_EQ(v.value("status", ""), "refused") << c.what;
        EXPECT_NE(v.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << v.dump();
        // The replay of a refused game must not be offered for download.
        EXPECT_EQ(board_->get("/api/v1/replays/" + id).status, 404) << c.what;
    }
    EXPECT_TRUE(board_->get("/api/v1/boards/story/all").json()["entries"].empty());
    Reply metrics = board_->get("/metrics");
    // The count is the number of rows in the table above and has to change with it.
    EXPECT_NE(metrics.body.find("quillop_board_verifications_total{outcome=\"refused\"} 2"),
              std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("quillop_board_verification_cpu_seconds_total{outcome=\"refused\"}"),
              std::string::npos);
}

TEST_P(BoardServerTest, ThePlayersGameAfterTheDemoIsTheOneJudged) {
    // In this recording the demo runs before the player's own game. The verifier must skip the
    // demo's part and still reach the score of the game that followed.
    const Recorded game = record(false, "after-demo");
    ASSERT_EQ(game.endScene, "GameOverScene");
    const std::string id = submitted(submission(ticket(), game.score, game.replay));
    json v = verdict(id);
    EXPECT_EQ(v.value("status", ""), "accepted") << v.dump();
    EXPECT_EQ(v.value("score", int64_t{-1}), game.score);
}

TEST_P(BoardServerTest, ADailyChallengeGameEntersOnlyTheDaysChallengeBoard) {
    const Recorded& game = gameOver();
    // The ticket carries the recording's seed instead of the one drawn for today; it is accepted
    // because it is signed with the server's key. Its 60 seconds still have to cover the length of
    // the game.
    const std::string id =
        submitted(submission(ticket(kSeed, "story", 60, "daily"), game.score, game.replay));
    ASSERT_EQ(verdict(id).value("status", ""), "accepted");
    json daily = board_->get("/api/v1/boards/story/daily").json();
    ASSERT_EQ(daily["entries"].size(), 1u) << daily.dump();
    EXPECT_EQ(daily["entries"][0]["id"], id);
    // The plain day board and the daily challenge are separate lists: a challenge game must not
    // show up on the first.
    for (const char* period : {"all", "week", "day"})
        EXPECT_TRUE(board_->get(std::string("/api/v1/boards/story/") + period).json()["entries"].empty())
            << period;
}

// Replaces the first match only. If the text is not found the replay stays valid, and the case
// that expects a refusal fails.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// JSON cannot carry raw gzip bytes, so they are sent as base64. libsodium's length includes a
// closing zero byte: 3 bytes give a length of 5, four characters and the zero, which pop_back
// removes.
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

TEST_P(BoardServerTest, BadInputIsRefusedAtOnceAndLeavesTheServerUnharmed) {
    const Recorded& game = gameOver();
    const Recorded demo = record(true);
    const std::string good = game.replay;
    // The body is taken by value, so each case changes one field of a fresh copy and `base` stays
    // good.
    auto with = [&](json body, const char* field, json value) {
        body[field] = std::move(value);
        return body.dump();
    };
    const json base = submission(ticket(), game.score, good);
    json packedBomb = base;
    // A submission must have exactly one of the two replay fields, so the plain one goes before
    // the packed one is added.
    packedBomb.erase("replay");
    // 67108864 equal bytes pack down to a small body, so the limit on the request's size cannot
    // catch them; the one on unpacked size must.
    packedBomb["replayGzip"] = base64(board::gzip(std::string(64 << 20, '#')));
    std::string millionLines =
        "# quillop replay 1\n# version " QUILLOP_VERSION_TEXT "\n# seed 21\n# frames 9\n";
    // A million lines of two bytes are about 2 MB, less than the 5 MiB replay that is refused for
    // its length. That way the limit on lines is what stops it.
    for (int i = 0; i < 1000000; ++i) millionLines += "#\n";
    json packedLines = base;
    packedLines.erase("replay");
    packedLines["replayGzip"] = base64(board::gzip(millionLines));
    // Every field of this ticket is in order. Only the key that signed it is not the server's.
    const std::string otherKey =
        board::TicketSigner::ephemeral().sign({kSeed, "story", "all", "", std::time(nullptr) - 60, "n"});

    // The statuses follow a pattern: 400 for a request that is malformed or carries a forged
    // ticket, 413 for anything too large, packed or unpacked, and 422 for a well-formed request
    // whose name, ticket or replay breaks a rule. `error` is a fragment of the message. Only the
    // packed body needs a header of its own.
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* error;
        std::map<std::string, std::string> headers = {};
    } cases[] = {
        {"broken JSON", "{\"ticket\": ", 400, "not JSON"},
        {"not an object", "[1, 2]", 400, "object"},
        {"unknown field", with(base, "admin", true), 400, "unknown field"},
        {"score as text", with(base, "score", "552"), 400, "score"},
        {"negative score", with(base, "score", -5), 400, "score"},
        {"short key", with(base, "playerKey", "abc"), 400, "playerKey"},
        {"padded key", with(base, "playerKey", newPlayerKey().substr(0, 42) + "="), 400, "playerKey"},
        {"two replays", with(base, "replayGzip", "AAAA"), 400, "exactly one"},
        {"name too short", with(base, "name", "Al"), 422, "3 to 16"},
        {"name too long", with(base, "name", "Abcdefghijklmnopq"), 422, "3 to 16"},
        {"name with a symbol", with(base, "name", "Ada<script>"), 422, "letters"},
        {"name of spaces", with(base, "name", "   "), 422, "space"},
        {"name not UTF-8", "{\"ticket\":\"x\",\"name\":\"\xff\xfe\xfd\"}", 400, "JSON"},
        {"edited replay", with(base, "replay", edited(good, "key-pressed SPACE", "key-pressed A")), 422,
         "changed after it was recorded"},
        {"another version",
         with(base, "replay", edited(good, "# version " QUILLOP_VERSION_TEXT, "# version 0.0.1")), 422,
         "recorded by quillop 0.0.1"},
        {"another seed", with(base, "ticket", ticket(kSeed + 1)), 422, "seed"},
        {"faster than real time", with(base, "ticket", ticket(kSeed, "story", 2)), 422, "more frames"},
        {"expired ticket", with(base, "ticket", ticket(kSeed, "story", 3 * 86400)), 422, "expired"},
        {"forged ticket", with(base, "ticket", otherKey), 400, "ticket"},
        {"a demo", with(base, "replay", demo.replay), 422, "demo"},
        {"not a replay", with(base, "replay", "hello"), 422, "not a replay"},
        {"oversized body", with(base, "replay", std::string(9 << 20, '#')), 413, "larger"},
        {"oversized replay", with(base, "replay", std::string(5 << 20, '#')), 413, "too long"},
        {"gzip bomb replay", packedBomb.dump(), 413, "unpacks"},
        {"gzip bomb body",
         board::gzip(base.dump() + std::string(64 << 20, ' ')),
         413,
         "unpacks",
         {{"Content-Encoding", "gzip"}}},
        {"a million lines", packedLines.dump(), 422, "lines"},
    };
    // Most rows share the ticket in `base`, and each still has to get its own error, so a refusal
    // must not be reported as a used ticket in the next row.
    for (const Case& c : cases) {
        Reply r = board_->post("/api/v1/submissions", c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << c.what << ": " << r.body;
        // Error texts must not pass on messages from the database library.
        EXPECT_EQ(r.body.find("sqlite"), std::string::npos) << c.what;
    }

    // Reused tickets and taken names: the first submission goes through.
    const std::string once = ticket();
    EXPECT_EQ(board_->post("/api/v1/submissions", submission(once, game.score, good, "Cleo").dump()).status,
              202);
    // The same ticket with a new name and a new key: the ticket alone causes the 409.
    Reply reused = board_->post("/api/v1/submissions", submission(once, game.score, good, "Dora").dump());
    EXPECT_EQ(reused.status, 409);
    EXPECT_NE(reused.error().find("used"), std::string::npos) << reused.body;
    // Here the ticket is new, but CLEO folds to the same name as Cleo and comes with another key,
    // so it counts as a different player.
    Reply taken = board_->post("/api/v1/submissions", submission(ticket(), game.score, good, "CLEO").dump());
    EXPECT_EQ(taken.status, 409);
    EXPECT_NE(taken.error().find("another player"), std::string::npos) << taken.body;

    struct Get {
        const char* target;
        int status;
    } gets[] = {{"/api/v1/submissions/nope", 404},
                {"/api/v1/submissions/..%2F..", 404},
                {"/api/v1/replays/nope", 404},
                {"/api/v1/boards/story/month", 404},
                {"/api/v1/boards/arcade/all", 404},
                {"/api/v1/boards/story/all?limit=0", 400},
                {"/api/v1/boards/story/all?limit=x", 400},
                {"/api/v1/boards/story/all?limit=101", 400},
                {"/api/v1/boards/story/all/players/Nobody", 404}};
    // Unknown ids, boards and players give 404. A limit of 0, 101 or one that is not a number
    // gives 400 instead of being moved into range.
    for (const Get& g : gets) {
        Reply r = board_->get(g.target);
        EXPECT_EQ(r.status, g.status) << g.target;
        EXPECT_FALSE(r.error().empty()) << g.target;
    }
    EXPECT_EQ(board_->get("/healthz").status, 200) << "unharmed";
}

TEST_P(BoardServerTest, RateLimitsAnswer429WithRetryAfter) {
    ASSERT_TRUE(startBoard({"--requests-per-minute", "3"}));
    int limited = 0;
    std::string retry;
    // Five requests against a limit of three: the first three are served and the last two refused.
    // Starting the server uses up none, as start reads its log and sends no request.
    for (int i = 0; i < 5; ++i) {
        Reply r = board_->get("/api/v1/boards/story/all");
        if (r.status == 429) {
            ++limited;
            retry = r.headers["Retry-After"];
        }
    }
    EXPECT_EQ(limited, 2);
    EXPECT_FALSE(retry.empty());
    EXPECT_GT(std::stoi(retry), 0);

    // A new server, so the limit of three requests is gone and only the one by key can be reached.
    ASSERT_TRUE(startBoard({"--key-submissions-per-minute", "1"}));
    const std::string key = newPlayerKey();
    const Recorded& game = gameOver();
    // The claim of 1 point is wrong, but that is for the verifier to find: the submission is taken
    // and counts against the key.
    EXPECT_EQ(
        board_->post("/api/v1/submissions", submission(ticket(), 1, game.replay, "Ada", key).dump()).status,
        202);
    // Ticket and name would pass again, so the 429 can only come from the key's limit of one per
    // minute.
    Reply second =
        board_->post("/api/v1/submissions", submission(ticket(), 1, game.replay, "Ada", key).dump());
    EXPECT_EQ(second.status, 429) << "per player key, whatever the address";
    EXPECT_FALSE(second.headers["Retry-After"].empty());
}

TEST_P(BoardServerTest, CorsOnlyForConfiguredOrigins) {
    ASSERT_TRUE(startBoard({"--cors-origin", "https://play.example"}));
    Reply allowed = board_->get("/api/v1/boards/story/all", {{"Origin", "https://play.example"}});
    EXPECT_EQ(allowed.headers["Access-Control-Allow-Origin"], "https://play.example");
    Reply other = board_->get("/api/v1/boards/story/all", {{"Origin", "https://evil.example"}});
    // A foreign origin is recognised by the header's absence. count() tells absent from empty,
    // where operator[] would add an entry.
    EXPECT_EQ(other.headers.count("Access-Control-Allow-Origin"), 0u);
    // Calls request directly because BoardProcess offers only GET and POST.
    Reply preflight = boardtest::request(board_->port(), "OPTIONS", "/api/v1/submissions", "",
                                         {{"Origin", "https://play.example"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_NE(preflight.headers["Access-Control-Allow-Methods"].find("POST"), std::string::npos);
    EXPECT_EQ(boardtest::request(board_->port(), "OPTIONS", "/api/v1/submissions", "",
                                 {{"Origin", "https://evil.example"}})
                  .status,
              403);
}

TEST_P(BoardServerTest, ASlowClientIsCutOffAndOthersAreServed) {
    ASSERT_TRUE(startBoard({"--read-timeout", "1"}));
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket slow(io);
    slow.connect({boost::asio::ip::make_address("127.0.0.1"), board_->port()});
    // The blank line that ends an HTTP header is left out, so the server has to go on waiting for
    // this client.
    boost::asio::write(slow, boost::asio::buffer(std::string("GET /healthz HTTP/1.1\r\nHost: x\r\n")));
    EXPECT_EQ(board_->get("/healthz").status, 200) << "served meanwhile";
    // The rest of the header never comes: the server hangs up.
    char byte;
    boost::system::error_code ec;
    const auto started = std::chrono::steady_clock::now();
    // Blocks until the server acts. A closed connection sets ec, while an answer would deliver a
    // byte and leave it clear.
    slow.read_some(boost::asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec) << "closed, not answered";
    // The limit is ten times the timeout of one second, so a busy machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_P(BoardServerTest, SigtermFinishesCleanlyAndLosesNothingAccepted) {
    const Recorded& game = gameOver();
    const std::string id = submitted(submission(ticket(), game.score, game.replay));
    // Stopped right after the 202, when the game may still be queued or in a verifier. The exit
    // code must be 0 either way.
    EXPECT_EQ(board_->stop(), 0) << board_->log();
    // The same store and key file as before, so the new process finds the submission under its old
    // id.
    std::vector<std::string> args = {"--db", url_, "--key-file", keyFile_, "--verifiers", "1"};
    board_ = std::make_unique<BoardProcess>();
    ASSERT_TRUE(board_->start(args));
    EXPECT_EQ(verdict(id).value("status", ""), "accepted") << "verified before the stop, or after the start";
}

// A replay of a game that never ends, with its check line made anew: the
// simulation would play it for minutes.
std::string endlessReplay() {
    // The seed written here has to equal kSeed, and the 200000 frames have to fit the default
    // ticket's 3600 seconds, about 55.6 a second. Otherwise the submission would be refused at
    // once and never reach a verifier.
    std::string head =
        "# quillop replay 1\n# version " QUILLOP_VERSION_TEXT "\n# seed 21\n# frames 200000\n# dev off\n";
    uint64_t h = 1469598103934665603ull;
    // Mixes in each byte by xor and multiplication, wrapping at 64 bits. It has to match the
    // game's own check over the same header, or the replay would be refused as changed.
    for (unsigned char c : head) h = (h ^ c) * 1099511628211ull;
    char check[32];
    // Sixteen hex digits with leading zeros. The whole line with its closing zero takes 26 bytes
    // of the 32.
    std::snprintf(check, sizeof check, "# check %016llx\n", static_cast<unsigned long long>(h));
    return head + check;
}

TEST_P(BoardServerTest, AReplayPastItsLimitsIsRefusedAndTheServerGoesOn) {
    // One second of wall time and of CPU time, far less than the replay needs, so the verifier is
    // stopped before the game ends.
    ASSERT_TRUE(startBoard({"--verify-wall-seconds", "1", "--verify-cpu-seconds", "1"}));
    const std::string id = submitted(submission(ticket(), 0, endlessReplay()));
    json v = verdict(id);
    EXPECT_EQ(v.value("status", ""), "refused") << v.dump();
    // The same word judge uses for a child that went over its limit, so the refusal comes from the
    // limit and not from the claimed score of 0.
    EXPECT_NE(v.value("reason", "").find("longer"), std::string::npos) << v.dump();
    EXPECT_EQ(board_->get("/healthz").status, 200);
}

// Without this line the TEST_P cases would not run. Each backend gets its own copy of every test,
// named by backendName.
INSTANTIATE_TEST_SUITE_P(Backends, BoardServerTest, testing::ValuesIn(boardtest::storeBackends()),
                         boardtest::backendName);

// Needs no running server: each call ends by itself, with 0 for help and 2 for a bad option or a
// database that cannot be opened.
TEST(BoardCommandLine, HelpAndBadOptions) {
    RunResult help = runProgram(QUILLOP_BUILD_DIR "/quillop-board", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* flag : {"--db", "--listen", "--verifiers", "--cors-origin", "QUILLOP_BOARD_DB"})
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {{{"--bogus"}, "unknown option --bogus"},
                 {{"--listen", "nowhere"}, "HOST:PORT"},
                 {{"--verifiers", "-1"}, "--verifiers"},
                 {{"--db"}, "needs a value"},
                 {{"--db", "/nonexistent-folder/b.sqlite"}, "/nonexistent-folder/b.sqlite"}};
    for (const Case& c : cases) {
        RunResult r = runProgram(QUILLOP_BUILD_DIR "/quillop-board", c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The message has to be a single line, with no usage text after it that would hide the
        // cause.
        EXPECT_EQ(lineCount(r.output), 1u) << r.output;
    }
    // Options can also come from the environment. The message must then name the variable, since
    // the user typed no flag.
    RunResult env = runProgram(QUILLOP_BUILD_DIR "/quillop-board", {}, "QUILLOP_BOARD_LISTEN=nowhere ");
    EXPECT_EQ(env.exitCode, 2);
    EXPECT_NE(env.output.find("QUILLOP_BOARD_LISTEN"), std::string::npos) << env.output;
}

}  // namespace
