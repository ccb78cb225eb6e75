// A whole story to its end: the boss arrives at the boss stage, gum-bomb
// blasts crack it open and wear it down, and its death leads to the end-game
// scene in story mode, or on to stage 5 one level higher in infinity mode.
#include <cmath>
#include <sstream>

#include "ScenarioFixture.h"
#include "audio/AudioPlatform.h"
#include "common/HitSource.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/Spawner.h"

namespace {

// Resume through the touch button, keep the hero sweeping (it fires while it
// moves) and set off a gum-bomb blast every 2.1 s, just over the boss's
// cooldown.
std::string sweepAndBlast(eng::Vec2 touchButton, int frames) {
    std::ostringstream s;
    s << "1 tap " << touchButton.x << ' ' << touchButton.y << '\n';
    s << "2 touch-began 84.5 65\n";
    for (int f = 3; f < frames; ++f) {
        s << f << " touch-moved " << 84.5 + 50 * std::sin(f / 50.0) << " 65\n";
        if (f >= 60 && f % 126 == 0) s << f << " key-pressed N\n";
        if (f >= 60 && f % 126 == 1) s << f << " key-released N\n";
    }
    return s.str();
}

}  // namespace

class StoryEnd : public ScenarioFixture {
protected:
    void startGame(int mode) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        storePath_ =
            ::testing::TempDir() + "quillop-" + info->name() + "-" + std::to_string(getpid()) + ".sqlite";
        std::filesystem::remove(storePath_);
        eng::KeyValueStore::openFile(storePath_);
        eng::KeyValueStore::getInstance()->setIntegerForKey("whatMode", mode);
        eng::KeyValueStore::getInstance()->flush();
        eng::KeyValueStore::destroyInstance();

        platform::Options options;
        options.headless = true;
        options.dev = true;
        options.scene = "game";
        options.storePath = storePath_;
        options.seed = 3;
        driver_ = std::make_unique<platform::FrameDriver>(options);
        std::string error;
        ASSERT_TRUE(driver_->start(error)) << error;
        frame();
        ASSERT_NE(game(), nullptr);
        script(sweepAndBlast(game()->getHud()->getTouchButton()->getPosition(), 6000));
    }

    // Counts the stage kills of three stages so the boss stage begins, the
    // way 3 900 kills would.
    void clearThreeStages() {
        for (int i = 0; i < 3 * 1300; ++i) game()->getSpawner()->increaseStageChangeEnemiesKilledCounter();
    }

    // Runs until the boss has come and gone; false if it never does.
    bool fightTheBoss(int maxFrames) {
        bool seen = false;
        for (int i = 0; i < maxFrames; ++i) {
            frame();
            GameScene* g = game();
            if (!g) return seen;
            const unsigned bosses = g->getCounts().bosses;
            EXPECT_LE(bosses, 1u);
            if (bosses == 1 && !seen) {
                seen = true;
                EXPECT_EQ(audioDumpState()["music"], "event:/Music/BossMusic");
            }
            if (seen && bosses == 0) return true;
        }
        return false;
    }
};

TEST_F(StoryEnd, BeatingTheBossEndsTheStory) {
    startGame(0);
    clearThreeStages();
    EXPECT_EQ(game()->getSpawner()->getStage(), 4);
    ASSERT_TRUE(fightTheBoss(5000)) << "the boss was not beaten";
    EXPECT_TRUE(eng::KeyValueStore::getInstance()->getBoolForKey("hasBeatGame"));
    EXPECT_EQ(audioDumpState()["music"], "event:/Music/BackgroundMusic");
    frame(200);  // the 3 s fade through black
    ASSERT_NE(eng::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_STREQ(eng::Director::getInstance()->getRunningScene()->getSceneName(), "EndGameScene");
    EXPECT_EQ(eng::KeyValueStore::getInstance()->getIntegerForKey("whatMode"), 1) << "infinity is next";

    // A kill on the end-game pages keeps what the boss fight won: the file,
    // read as the next run reads it, has the goal, the unlock and the mode.
    auto onDisk = eng::makeSqliteStoreBackend(storePath_);
    ASSERT_NE(onDisk, nullptr);
    const auto kept = onDisk->load();
    for (const char* key : {"Beat boss", "hasBeatGame"}) {
        ASSERT_TRUE(kept.count(key)) << key << " is not on disk";
        EXPECT_EQ(kept.at(key), eng::StoreValue{true}) << key;
    }
    ASSERT_TRUE(kept.count("whatMode"));
    EXPECT_EQ(kept.at("whatMode"), eng::StoreValue{int32_t{1}});
}

TEST_F(StoryEnd, InfinityGoesOnAtStageFiveOneLevelHigher) {
    startGame(1);
    clearThreeStages();
    const unsigned level = game()->getSpawner()->getLevel();
    ASSERT_TRUE(fightTheBoss(5000)) << "the boss was not beaten";
    frame(200);
    ASSERT_NE(game(), nullptr) << "infinity mode stays in the game";
    EXPECT_EQ(game()->getSpawner()->getStage(), 5);
    EXPECT_EQ(game()->getSpawner()->getLevel(), level + 1);
}

TEST_F(StoryEnd, TheDemoBeatingTheBossGoesHomeAndLeavesTheStoryAlone) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    storePath_ =
        ::testing::TempDir() + "quillop-" + info->name() + "-" + std::to_string(getpid()) + ".sqlite";
    std::filesystem::remove(storePath_);
    platform::Options options;
    options.headless = true;
    options.demo = true;
    options.storePath = storePath_;
    options.seed = 3;
    driver_ = std::make_unique<platform::FrameDriver>(options);
    std::string error;
    ASSERT_TRUE(driver_->start(error)) << error;
    frame();
    ASSERT_NE(game(), nullptr);
    clearThreeStages();
    // Wear the boss down directly: two blasts 2.2 s apart open it, then the
    // core takes its 200 hit points.
    bool fought = false;
    for (int f = 0; f < 4000 && game(); ++f) {
        auto& bosses = game()->getBosses();
        if (!bosses.empty()) {
            fought = true;
            Boss& boss = bosses.front();
            if (boss.getModus() == Boss::BossClosed && f % 132 == 0) boss.isHit(HitByBlast);
            if (boss.getModus() == Boss::BossOpen && !boss.isDead()) {
                for (int i = 0; i < 200; ++i) boss.isHit(HitByBullet);
            }
        }
        frame();
    }
    ASSERT_TRUE(fought);
    ASSERT_NE(eng::Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_STREQ(eng::Director::getInstance()->getRunningScene()->getSceneName(), "HomeScene");
    EXPECT_EQ(eng::KeyValueStore::getInstance()->getIntegerForKey("whatMode"), 0);
    EXPECT_FALSE(eng::KeyValueStore::getInstance()->getBoolForKey("hasBeatGame"));
    EXPECT_FALSE(eng::KeyValueStore::getInstance()->getBoolForKey("isItAutoMode"));
}
