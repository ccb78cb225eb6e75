// The board's pieces that need no server: names, tickets, gzip and the
// verdict drawn from a verifier child's report.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "board/core/Boards.h"
#include "board/core/Codec.h"
#include "board/core/PlayerName.h"
#include "board/core/SubmissionReader.h"
#include "board/core/TicketSigner.h"
#include "board/verify/Judge.h"
#include "tests/board/StoreTargets.h"

namespace {

// Calls the board library directly inside the test process and compares plain values, mostly
// through tables of cases. The fixture prepares libsodium once, before the first test of the
// suite, so that keys, nonces and signatures can be made. The tests share no other state and may
// run in any order. The ticket test also writes a key file to the scratch folder, and the socket
// test forks, because a filter set on the test process itself would stay there.
class BoardCore : public testing::Test {
protected:
    // sodium_init returns 0 the first time, 1 if the library was ready already and -1 on failure,
    // so both 0 and 1 pass.
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

// Each row goes through normalisePlayerName once. The length limits show in the rows: two letters
// and seventeen are refused, sixteen pass. Length counts characters rather than bytes, since the
// three-character name in the third row takes nine bytes.
TEST_F(BoardCore, NamesOfAnyScriptInNfcFoldedForUniqueness) {
    struct Case {
        const char* raw;
        const char* shown;   // nullptr: refused
        const char* folded;  // nullptr: not checked
    } cases[] = {
        {"Ada", "Ada", "ada"},
        {"Jose\xcc\x81", "Jos\xc3\xa9", "jos\xc3\xa9"},  // a decomposed é comes back composed
        {"\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa", "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa", nullptr},  // 山田太
        {"\xd0\x94\xd0\xbc\xd0\xb8\xd1\x82\xd1\x80\xd0\xb8\xd0\xb9",
         "\xd0\x94\xd0\xbc\xd0\xb8\xd1\x82\xd1\x80\xd0\xb8\xd0\xb9",
         "\xd0\xb4\xd0\xbc\xd0\xb8\xd1\x82\xd1\x80\xd0\xb8\xd0\xb9"},  // Дмитрий
        {"STRASSE", "STRASSE", "strasse"},
        {"stra\xc3\x9f"
         "e",
         "stra\xc3\x9f"
         "e",
         "strasse"},                                                        // straße is the same name
        {"\xd9\xa3\xd9\xa4\xd9\xa5", "\xd9\xa3\xd9\xa4\xd9\xa5", nullptr},  // Arabic-Indic digits
        {"a-b_c d", "a-b_c d", nullptr},
        {"Ab", nullptr, nullptr},
        {"Abcdefghijklmnopq", nullptr, nullptr},
        {"Abcdefghijklmnop", "Abcdefghijklmnop", nullptr},
        {"Ada!", nullptr, nullptr},
        {"Ada\xc2\xbd", nullptr, nullptr},  // ½ is a number, not a digit
        {"\xcc\x81"
         "Ada",
         nullptr, nullptr},  // a mark with nothing to sit on
        {"Ada\tB", nullptr, nullptr},
        {"Ad\xe2\x80\x8b"
         "a",
         nullptr, nullptr},                         // a zero-width space hides in a name
        {"Ada\xf0\x9f\x98\x80", nullptr, nullptr},  // an emoji
        {" Ada", nullptr, nullptr},
        {"A  da", nullptr, nullptr},
        {"Ad\xff", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<board::PlayerName> name = board::normalisePlayerName(c.raw, error);
        // A refusal has to come with a text for the player. The continue keeps the checks below
        // from reading an empty optional.
        if (!c.shown) {
            EXPECT_FALSE(name) << c.raw;
            EXPECT_FALSE(error.empty()) << c.raw;
            continue;
        }
        ASSERT_TRUE(name) << c.raw << ": " << error;
        EXPECT_EQ(name->shown, c.shown);
        // Rows without a folded form must skip the comparison, as a std::string cannot be compared
        // with a null pointer.
        if (c.folded) {
            EXPECT_EQ(name->folded, c.folded) << c.raw;
        }
    }
}

// Follows one key file through its life: made by the first open, read again by a second signer,
// then opened with loose permissions and with broken contents. The later steps reuse the same
// path, so their order matters.
TEST_F(BoardCore, TicketsAreSignedAndTheKeyIsKeptPrivately) {
    const std::string path = (boardtest::scratchFolder() / "core-ticket.key").string();
    std::string error;
    std::optional<board::TicketSigner> first = board::TicketSigner::open(path, error);
    ASSERT_TRUE(first) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions, which must be
    // read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The fields are given in order: seed, mode, board, day, time of issue, nonce.
    const board::Ticket t{77, "infinity", "daily", "2027-01-04", 1799000000, first->newNonce()};
    const std::string signedText = first->sign(t);
    std::optional<board::TicketSigner> again = board::TicketSigner::open(path, error);
    ASSERT_TRUE(again) << error;
    std::optional<board::Ticket> read = again->verify(signedText);
    ASSERT_TRUE(read) << "the same key after a restart";
    EXPECT_EQ(read->seed, 77u);
    EXPECT_EQ(read->mode, "infinity");
    EXPECT_EQ(read->day, "2027-01-04");
    EXPECT_EQ(read->nonce, t.nonce);

    // Any change to a signed ticket, or another server's key, is refused.
    std::string flipped = signedText;
    // Swapping in a fixed letter could leave the text as it was. Choosing B when the character is
    // A, and A otherwise, changes it whatever the signer produced.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    // The list holds one changed character, a text cut by two characters, the same ticket signed
    // with a fresh key, a lone separator and nothing at all. The last two check that verify copes
    // with text that has no parts to decode.
    for (const std::string& bad :
         {flipped, signedText.substr(0, signedText.size() - 2), board::TicketSigner::ephemeral().sign(t),
          std::string("."), std::string("")})
        EXPECT_FALSE(first->verify(bad)) << bad;

    // Now group and others can read the key. Opening must fail, and the message must tell the
    // operator which command puts it right.
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(board::TicketSigner::open(path, error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    // Truncating keeps the file's mode at 0644, so the chmod that follows is needed: without it
    // the open would fail on the permissions and never reach the damaged key. The temporary stream
    // closes at the end of the statement, so the text is written out before open reads it.
    std::ofstream(path, std::ios::trunc) << "quillop-board ticket key 1\nshort\n";
    chmod(path.c_str(), 0600);
    EXPECT_FALSE(board::TicketSigner::open(path, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// The cap is inclusive: 100000 bytes unpack under a cap of 100000, and the same data is TooLarge
// under 99999.
TEST_F(BoardCore, GunzipStopsAtItsCap) {
    const std::string text(100000, 'q');
    std::string out;
    EXPECT_EQ(board::gunzip(board::gzip(text), 100000, out), board::GunzipResult::Ok);
    EXPECT_EQ(out, text);
    EXPECT_EQ(board::gunzip(board::gzip(text), 99999, out), board::GunzipResult::TooLarge);
    const std::string packed = board::gzip(text);
    // The cap of 1048576 bytes is far above the text, so only the missing half of the stream can
    // cause this result.
    EXPECT_EQ(board::gunzip(packed.substr(0, packed.size() / 2), 1 << 20, out), board::GunzipResult::Damaged);
    EXPECT_EQ(board::gunzip("not gzip", 1 << 20, out), board::GunzipResult::Damaged);
}

// The game sends a board game's replay from the game's first frame; a
// replay from home plays the same. Any other start could skip the menus'
// checks, so it never ranks.
TEST_F(BoardCore, ARankedReplayStartsAtHomeOrAtItsGame) {
    struct Case {
        const char* lines;
        bool ranked;
    };
    const Case cases[] = {
        {"", true},
        {"# scene home\n", true},
        {"# scene game\n", true},
        {"# scene intro\n", false},
        {"# scene gameover\n", false},
        {"# scene game\n# dev on\n", false},
        {"# scene game\n# demo on\n", false},
    };
    const board::SubmissionReader reader;
    for (const Case& c : cases) {
        // The case's lines go between the fixed header and the first key event, so they are read
        // as part of the header. With no scene line at all the replay still ranks.
        const std::string replay = std::string("# quillop replay 1\n# version 1\n# seed 7\n# frames 600\n") +
                                   c.lines + "0 key down 1\n";
        board::Rejection why;
        EXPECT_EQ(reader.readHeader(replay, why).has_value(), c.ranked) << c.lines << why.error;
    }
}

TEST_F(BoardCore, CalendarAndBoards) {
    // 2027-01-03 is a Sunday: ISO week 53 of 2026.
    EXPECT_EQ(board::utcDay(1798934400), "2027-01-03");
    // An ISO week belongs to the year of its Thursday. Here that is 31 December 2026, so the
    // Sunday still counts to 2026, and the next day, 86400 seconds later, opens week 1 of 2027.
    EXPECT_EQ(board::utcWeek(1798934400), "2026-W53");
    EXPECT_EQ(board::utcWeek(1799020800), "2027-W01");
    EXPECT_EQ(board::boardsFor("story", "all", "", 1799020800),
              (std::vector<std::string>{"story/all", "story/week/2027-W01", "story/day/2027-01-04"}));
    // A daily game goes to the board of the day it is given, 3 January, although the time passed
    // is already 4 January.
    EXPECT_EQ(board::boardsFor("infinity", "daily", "2027-01-03", 1799020800),
              (std::vector<std::string>{"infinity/daily/2027-01-03"}));
    EXPECT_EQ(board::dailySeed("2027-01-03", "s"), board::dailySeed("2027-01-03", "s"));
    EXPECT_NE(board::dailySeed("2027-01-03", "s"), board::dailySeed("2027-01-04", "s"));
    EXPECT_NE(board::dailySeed("2027-01-03", "s"), board::dailySeed("2027-01-03", "t"))
        << "a secret of the server";
}

TEST_F(BoardCore, TheVerdictFollowsTheSimulationNotTheClaim) {
    board::Job job;
    job.kind = {"story", "all"};
    job.claimedScore = 500;
    job.submittedAt = 1799020800;
    const nlohmann::json ended = {{"played", true},     {"ended", true},  {"end", "gameover"},
                                  {"score", 500},       {"level", 3},     {"stage", 2},
                                  {"mode", "story"},    {"frames", 3000}, {"startLevel", 1},
                                  {"developer", false}, {"auto", false}};
    // Copies the good result and replaces one field, so each refusal below has a single cause.
    auto with = [&](const char* field, nlohmann::json value) {
        nlohmann::json r = ended;
        r[field] = std::move(value);
        return r;
    };
    struct Case {
        nlohmann::json result;
        const char* reason;  // "" = accepted
    } cases[] = {
        {ended, ""},
        {with("score", 501), "scores 501, not the 500 claimed"},
        {with("ended", false), "did not end"},
        {with("mode", "infinity"), "infinity mode"},
        {with("startLevel", 12), "level 1"},
        {with("developer", true), "developer"},
        {with("auto", true), "demo"},
        {with("played", false), "no game"},
        {{{"error", "game.replay: line 3: damaged replay"}}, "does not play: line 3"},
    };
    for (const Case& c : cases) {
        board::ChildOutcome outcome;
        outcome.ran = true;
        outcome.result = c.result;
        board::Verdict v = board::judge(job, outcome, 1799020900);
        EXPECT_EQ(v.accepted, !*c.reason) << c.result.dump();
        EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
        if (v.accepted) {
            EXPECT_EQ(v.score, 500);
            EXPECT_EQ(v.level, 3);
            EXPECT_EQ(v.frames, 3000u);
            // The job is for story/all, which means the all-time, week and day boards.
            EXPECT_EQ(v.boards.size(), 3u);
        }
    }
    // A child stopped at its limit leaves no result to read, so judge has to answer from overLimit
    // alone.
    board::ChildOutcome killed;
    killed.overLimit = true;
    EXPECT_NE(board::judge(job, killed, 0).reason.find("longer"), std::string::npos);
}

TEST_F(BoardCore, AVerifierChildCannotOpenASocket) {
    // The filter is set in a child so that the test process keeps its own sockets. The child
    // leaves through _exit, which skips the exit handlers and buffers it inherited from the test
    // runner.
    const pid_t pid = fork();
    if (pid == 0) {
        board::Verifier::forbidSockets();
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Only a refusal with EACCES counts as success; a socket that fails for another reason
        // gives exit code 1.
        _exit(fd < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the filter killed the child instead of refusing";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
