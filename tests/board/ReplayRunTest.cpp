// The verifier plays a replay undrawn and unheard; what it reports must be
// what the full headless run of the same replay comes to, to the frame.
#include <gtest/gtest.h>

#include <string>

#include "board/verify/ReplayRun.h"

namespace {

TEST(VerifierReplay, SimulationOnlyReportsWhatTheFullRunReports) {
    struct Case {
        const char* game;
        const char* why;
    } cases[] = {
        {"game-over", "a story game played to game over"},
        {"after-demo", "the demo first, then the player's game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string replay = std::string(QUILLOP_BOARD_TEST_GAMES) + "/" + c.game + ".replay";
        const nlohmann::json full = board::playReplay(replay, "", false);
        const nlohmann::json cheap = board::playReplay(replay, "", true);
        ASSERT_FALSE(full.contains("error")) << full.dump();
        ASSERT_TRUE(full.value("ended", false)) << "the game must end for the comparison to mean much";
        EXPECT_GT(full.value("score", int64_t{0}), 0);
        EXPECT_EQ(cheap, full);
    }
}

}  // namespace
