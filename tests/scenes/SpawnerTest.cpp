/*
 * Checks when and what a Spawner spawns, and how kills carry it through levels, stages and the
 * boss. The first three tests call static rule functions and need no engine. The others build a
 * Spawner on the headless fixture, whose store holds the mode and start level it takes up at
 * construction, so the store has to be filled first. They then call its timer and kill methods by
 * hand and read the resulting flags. No engine frame runs between those calls, so the timers
 * advance by calls alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scenes/game/Spawner.h"
#include "support/HeadlessFixture.h"

TEST(SpawnerRules, FlocksPerLevel) {
    struct Case {
        // The growth is not a plain ten per level: that would give 290 at level 20 and 490 at
        // level 40, where 300 and 510 are expected.
        unsigned level, flocks;
    } cases[] = {{1, 100}, {2, 110}, {20, 300}, {21, 310}, {40, 510}};
    for (const auto& c : cases) EXPECT_EQ(Spawner::flocksForLevel(c.level), c.flocks) << "level " << c.level;
}

TEST(SpawnerRules, FlockKindByLevelAndCounter) {
    // Band edges of the mix: 2 healthy, 3 shooter, 1 small.
    struct Case {
        // Neighbouring counters pin each edge: at level 1, counters 7, 8, 9 and 10 give 2, 3, 3
        // and 1, so the shooter band is exactly 8 to 9.
        unsigned level, counter, kind;
    } cases[] = {
        {1, 1, 2},   {1, 7, 2},   {1, 8, 3},   {1, 9, 3},   {1, 10, 1},  {5, 40, 1},  {5, 9, 3},
        {6, 8, 2},   {6, 9, 3},   {10, 11, 3}, {10, 12, 1}, {11, 9, 2},  {11, 10, 3}, {15, 13, 3},
        {15, 14, 1}, {16, 10, 2}, {16, 11, 3}, {19, 13, 3}, {19, 14, 1}, {20, 12, 2}, {20, 13, 3},
        {20, 16, 3}, {20, 17, 1}, {40, 1, 2},  {40, 40, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Spawner::flockTypeFor(c.level, c.counter), c.kind)
            << "level " << c.level << " counter " << c.counter;
    }
}

TEST(SpawnerRules, NoiseSlotsComeInBandsOfFive) {
    struct Case {
        // From counter 1 up the slot is (counter - 1) / 5, so 35 gives 6 and 36 gives 7. Counter 0
        // has to land in slot 0 as well, though the unsigned subtraction would wrap there.
        unsigned counter, slot;
    } cases[] = {{0, 0},  {5, 0},  {6, 1},  {10, 1}, {11, 2}, {15, 2},
                 {16, 3}, {30, 5}, {31, 6}, {35, 6}, {36, 7}, {40, 7}};
    for (const auto& c : cases) EXPECT_EQ(Spawner::noiseSlotFor(c.counter), c.slot) << c.counter;
}

class SpawnerTest : public HeadlessFixture {
protected:
    // Selects infinity mode, the one in which the stored start level counts. Call it before
    // constructing the Spawner under test.
    void infinityFrom(int startLevel) {
        store()->setIntegerForKey("whatMode", 1);
        store()->setIntegerForKey("startLevel", startLevel);
    }
};

TEST_F(SpawnerTest, StartLevelByMode) {
    // Mode 0 ignores the stored level, so 7 still starts at 1. Mode 1 uses it, but raises 0 and -3
    // to level 1.
    struct Case {
        int mode, stored;
        unsigned level;
    } cases[] = {{0, 7, 1}, {1, 0, 1}, {1, 7, 7}, {1, 20, 20}, {1, -3, 1}};
    for (const auto& c : cases) {
        store()->setIntegerForKey("whatMode", c.mode);
        store()->setIntegerForKey("startLevel", c.stored);
        Spawner spawner;
        EXPECT_EQ(spawner.getLevel(), c.level) << "mode " << c.mode << " stored " << c.stored;
        EXPECT_EQ(spawner.getStage(), 1);
        EXPECT_TRUE(spawner.isSpawning());
        EXPECT_EQ(spawner.getFlockLeftToKill(), Spawner::flocksForLevel(c.level));
        for (unsigned slot = 0; slot < Spawner::kFlockNoiseSlots; ++slot) {
            EXPECT_GE(spawner.getFlockRandomPerlinNum(slot), 1u);
            EXPECT_LE(spawner.getFlockRandomPerlinNum(slot), 10000u);
        }
    }
}

// An interval of n seconds fires on the (60 n + 1)-th step after a reset.
TEST_F(SpawnerTest, TimersFireOnTheStepAfterTheirInterval) {
    struct Case {
        const char* name;
        // The first step on which the flag may be up. 600 steps make exactly 10 s and are not yet
        // enough, so the bonus box comes on step 601; 0.075 s is 4.5 steps, which the fifth
        // passes.
        int firstStep;
        std::function<void(Spawner&)> step;
        std::function<bool(const Spawner&)> due;
    } cases[] = {
        {"flock every 0.075 s", 5, [](Spawner& s) { s.flock(0); },
         [](const Spawner& s) { return s.flock_spawn(); }},
        {"bonus box every 10 s", 601, [](Spawner& s) { s.bonusBox(); },
         [](const Spawner& s) { return s.bonusBox_spawn(); }},
        {"first snake after 15 s", 901, [](Spawner& s) { s.snake(0); },
         [](const Spawner& s) { return s.snake_spawn(); }},
    };
    // Level 4 is the lowest at which snakes appear, so the snake case needs it.
    infinityFrom(4);
    for (const auto& c : cases) {
        Spawner spawner;
        for (int i = 1; i < c.firstStep; ++i) {
            c.step(spawner);
            ASSERT_FALSE(c.due(spawner)) << c.name << " early at step " << i;
        }
        c.step(spawner);
        EXPECT_TRUE(c.due(spawner)) << c.name;
    }
}

TEST_F(SpawnerTest, NextSnakeIntervalIsWholeSecondsFromFiveToFifteen) {
    infinityFrom(4);
    Spawner spawner;
    // Runs out the first 15 s wait; the spawn on step 901 also draws the interval read below.
    for (int i = 0; i < 901; ++i) spawner.snake(0);
    ASSERT_TRUE(spawner.snake_spawn());
    const float next = spawner.getSnakeFreq();
    EXPECT_GE(next, 5.f);
    EXPECT_LE(next, 15.f);
    EXPECT_EQ(next, static_cast<float>(static_cast<int>(next)));
    // Lowers the flag so that the loop below can only see one raised by the new interval.
    spawner.setSnakeSpawn(false);
    // The count starts again from the spawn: an interval of 5 s is due on step 301, one of 15 s on
    // step 901.
    const int firstStep = 60 * static_cast<int>(next) + 1;
    for (int i = 1; i < firstStep; ++i) {
        spawner.snake(0);
        ASSERT_FALSE(spawner.snake_spawn()) << i;
    }
    spawner.snake(0);
    EXPECT_TRUE(spawner.snake_spawn());
}

TEST_F(SpawnerTest, SnakesNeedLevelFourAndAnEmptyField) {
    struct Case {
        int level;
        unsigned long snakesAlive;
    } cases[] = {{1, 0}, {3, 0}, {4, 1}};
    for (const auto& c : cases) {
        infinityFrom(c.level);
        Spawner spawner;
        // 2000 steps are over 33 s, more than twice the first wait, so a missing snake is not just
        // a timer still running.
        for (int i = 0; i < 2000; ++i) spawner.snake(c.snakesAlive);
        EXPECT_FALSE(spawner.snake_spawn()) << "level " << c.level << " snakes " << c.snakesAlive;
    }
}

TEST_F(SpawnerTest, FlockTimerStandsStillAtFiftyFlocks) {
    Spawner spawner;
    for (int i = 0; i < 3; ++i) spawner.flock(49);
    // These steps must neither count nor reset the timer: the three before them and the two after
    // make the five that a flock needs.
    for (int i = 0; i < 100; ++i) spawner.flock(50);
    EXPECT_FALSE(spawner.flock_spawn());
    spawner.flock(49);
    EXPECT_FALSE(spawner.flock_spawn());
    spawner.flock(49);
    EXPECT_TRUE(spawner.flock_spawn());
}

TEST_F(SpawnerTest, FirstThirtyFlocksAreSmallThenTheMixBegins) {
    Spawner spawner;
    std::string kinds;
    while (kinds.size() < 33) {
        spawner.flock(0);
        if (!spawner.flock_spawn()) continue;
        kinds += std::to_string(spawner.getFlockType());
        // Takes the spawn as handled, so that each flock adds one digit to the string.
        spawner.setFlockSpawn(false);
    }
    EXPECT_EQ(kinds, std::string(30, '1') + "222");
}

TEST_F(SpawnerTest, LevelEndsAtItsLastFlockKill) {
    Spawner spawner;
    // Stops one short of level 1's 100 flocks. Each kill is counted before the check, which goes
    // by what is left.
    for (int kill = 1; kill < 100; ++kill) {
        spawner.decreaseFlockLeftToKill();
        spawner.checkIfAllAreDead();
    }
    EXPECT_EQ(spawner.getLevel(), 1u);
    EXPECT_EQ(spawner.getFlockLeftToKill(), 1u);
    EXPECT_FALSE(spawner.updateWhatLevelLabel());
    spawner.decreaseFlockLeftToKill();
    spawner.checkIfAllAreDead();
    EXPECT_EQ(spawner.getLevel(), 2u);
    EXPECT_TRUE(spawner.updateWhatLevelLabel());
    EXPECT_EQ(spawner.getFlockSpawnsPrLevel(), 110u);
    EXPECT_EQ(spawner.getFlockLeftToKill(), 110u);
}

TEST_F(SpawnerTest, StagesEndEveryThirteenHundredKillsUpToTheBoss) {
    infinityFrom(1);
    Spawner spawner;
    for (int stage = 2; stage <= 4; ++stage) {
        // One kill short of the stage's end, so the single call after the loop must be the one
        // that changes the stage.
        for (unsigned kill = 1; kill < Spawner::kStageKills; ++kill)
            spawner.increaseStageChangeEnemiesKilledCounter();
        EXPECT_EQ(spawner.getStage(), stage - 1);
        spawner.increaseStageChangeEnemiesKilledCounter();
        EXPECT_EQ(spawner.getStage(), stage);
        EXPECT_TRUE(spawner.updateStageLabel());
        // Cleared so that the next round, and the check after the boss, see a newly raised flag.
        spawner.setUpdateStageLabel(false);
    }
    // Stage 4: no spawning, kills count for nothing, the boss waits for an empty field.
    EXPECT_TRUE(spawner.thisIsBossStage());
    EXPECT_FALSE(spawner.isSpawning());
    const unsigned left = spawner.getFlockLeftToKill();
    spawner.decreaseFlockLeftToKill();
    spawner.increaseStageChangeEnemiesKilledCounter();
    EXPECT_EQ(spawner.getFlockLeftToKill(), left);
    EXPECT_EQ(spawner.getStageChangeEnemiesKilledCounter(), 0u);

    // With one enemy left the wait must not start, however long it lasts; the full 181 steps are
    // still needed afterwards.
    for (int i = 0; i < 500; ++i) spawner.bossWaitTiming(1, 0);
    EXPECT_FALSE(spawner.spawnBoss());
    // The wait is 3 s on an empty field: 180 steps are not enough, the 181st brings the boss.
    for (int i = 1; i < 181; ++i) {
        spawner.bossWaitTiming(0, 0);
        ASSERT_FALSE(spawner.spawnBoss()) << i;
    }
    spawner.bossWaitTiming(0, 0);
    EXPECT_TRUE(spawner.spawnBoss());
    EXPECT_FALSE(spawner.isWaitingForBoss());

    // After the boss, infinity mode goes on at stage 5 one level higher.
    const unsigned level = spawner.getLevel();
    // Zero bosses alive is what ends the boss stage.
    spawner.checkIfBossIsDead(0);
    EXPECT_EQ(spawner.getStage(), 5);
    EXPECT_EQ(spawner.getLevel(), level + 1);
    EXPECT_TRUE(spawner.isSpawning());
    EXPECT_FALSE(spawner.thisIsBossStage());
    EXPECT_TRUE(spawner.updateStageLabel());

    // Stage 5 is the last: further stage ends change nothing.
    for (unsigned kill = 0; kill < Spawner::kStageKills; ++kill)
        spawner.increaseStageChangeEnemiesKilledCounter();
    EXPECT_EQ(spawner.getStage(), 5);
    EXPECT_TRUE(spawner.isSpawning());
}
