// The self-playing demo through the real binary: two minutes of game time,
// the same under the same seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// A seed of 0 leaves the binary's own default.
nlohmann::json runDemo(const std::string& name, unsigned seed, int frames) {
    const std::string dir = ::testing::TempDir();
    // The process id keeps runs from other build trees off these files.
    const std::string stem = dir + "quillop-demo-" + name + "-" + std::to_string(getpid());
    const std::string dumpPath = stem + ".json";
    const std::string storePath = stem + ".sqlite";
    // Records left in an old store could change the game, so each run begins without one.
    std::filesystem::remove(storePath);
    const std::string command = std::string(QUILLOP_BINARY) + " --headless --demo --frames " +
                                std::to_string(frames) + " --seed " + std::to_string(seed) + " --store " +
                                storePath + " --dump " + dumpPath + " > /dev/null 2>&1";
    // Not an ASSERT, which can only be used in functions that return void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dumpPath);
    // With exceptions off, a missing or damaged dump gives a discarded value, which the caller can
    // test for.
    nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    std::filesystem::remove(storePath);
    std::filesystem::remove(storePath + ".lock");
    std::filesystem::remove(dumpPath);
    return dump;
}

}  // namespace

// At 60 frames a second, 7200 frames are two minutes. The names "a" and "b" keep the files of the
// two runs apart.
TEST(Demo, PlaysItselfForTwoMinutesTheSameWayEveryTime) {
    const nlohmann::json first = runDemo("a", 0, 7200);
    const nlohmann::json second = runDemo("b", 0, 7200);
    ASSERT_FALSE(first.is_discarded());
    ASSERT_EQ(first["scene"], "GameScene");
    const auto& game = first["game"];
    EXPECT_TRUE(game["auto"].get<bool>());
    EXPECT_FALSE(game["paused"].get<bool>());
    EXPECT_GT(game["enemiesKilled"].get<int>(), 0);
    EXPECT_GT(game["score"].get<int>(), 0);
    // Compares the whole game objects, so a difference in any dumped field fails the test.
    EXPECT_EQ(first["game"], second["game"]);
    EXPECT_EQ(first["labels"], second["labels"]);
}

// Half a minute of play, 1800 frames, has to be enough for seeds 7 and 11 to drift apart.
TEST(Demo, SameSeedSameGameOtherSeedOtherGame) {
    const nlohmann::json a = runDemo("seed7a", 7, 1800);
    const nlohmann::json b = runDemo("seed7b", 7, 1800);
    const nlohmann::json c = runDemo("seed11", 11, 1800);
    // Also false for a discarded dump, so a failed first run stops here.
    ASSERT_TRUE(a.contains("game"));
    EXPECT_EQ(a["game"], b["game"]);
    EXPECT_NE(a["game"], c["game"]);
}
