// A snake brought by the developer key F: its twelve parts appear before it
// can be hit, its volley of twelve fast projectiles starts moving within a
// few frames, and shooting all twelve down pays "Got them all!", a
// multiplier point and ten diamonds where the last one fell.
#include <algorithm>

#include "ScenarioFixture.h"
#include "common/HitSource.h"
#include "engine/scene/Sprite.h"
#include "hud/Hud.h"
#include "scenes/game/Spawner.h"

class SnakeVolley : public ScenarioFixture {
protected:
    void startWithDevKeys() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        storePath_ =
            ::testing::TempDir() + "quillop-" + info->name() + "-" + std::to_string(getpid()) + ".sqlite";
        std::filesystem::remove(storePath_);
        platform::Options options;
        options.headless = true;
        options.dev = true;
        options.scene = "game";
        options.storePath = storePath_;
        options.seed = 11;
        driver_ = std::make_unique<platform::FrameDriver>(options);
        std::string error;
        ASSERT_TRUE(driver_->start(error)) << error;
        frame();
        ASSERT_NE(game(), nullptr);
    }
    bool labelShown(const std::string& text) {
        const nlohmann::json state = dump();
        for (const auto& label : state["labels"]) {
            if (label["text"].get<std::string>() == text && label["visible"].get<bool>()) return true;
        }
        return false;
    }
};

TEST_F(SnakeVolley, ShootingAWholeVolleyDownPaysTheWaveBonus) {
    startWithDevKeys();
    game()->getSpawner()->stopSpawning();
    const eng::Vec2 button = game()->getHud()->getTouchButton()->getPosition();
    script("1 tap " + std::to_string(button.x) + " " + std::to_string(button.y) +
           "\n3 key-pressed F\n4 key-released F\n");
    frame(5);
    ASSERT_EQ(game()->getCounts().snakes, 1u);

    // Wait for the volley: twelve shots carrying one wave's id.
    int frames = 0;
    while (game()->getCounts().projectiles < 12 && frames < 1200) {
        frame();
        ++frames;
    }
    ASSERT_EQ(game()->getCounts().projectiles, 12u) << "no volley after " << frames << " frames";
    ASSERT_EQ(game()->getCounts().snakeProjectileWaves, 1u);

    // They hang where they were fired, then all set off within a few frames.
    int firstMove = -1, lastMove = -1;
    for (int f = 0; f < 60 && lastMove < 0; ++f) {
        frame();
        const auto& shots = game()->getProjectiles();
        const auto ready =
            std::count_if(shots.begin(), shots.end(), [](const Projectile& p) { return p.isReadyToMove(); });
        if (ready > 0 && firstMove < 0) firstMove = f;
        if (ready == 12) lastMove = f;
    }
    ASSERT_GE(lastMove, 0);
    EXPECT_LE(lastMove - firstMove, 6) << "the volley leaves together";

    // Two bullet hits each bring the fast shots down.
    const unsigned multiplier = game()->getHud()->getScoreMultiplier();
    for (auto& p : game()->getProjectiles()) {
        p.isHit(HitByBullet);
        p.isHit(HitByBullet);
    }
    frame();
    EXPECT_EQ(game()->getCounts().projectiles, 0u);
    EXPECT_TRUE(labelShown("Got them all!"));
    EXPECT_EQ(game()->getHud()->getScoreMultiplier(), multiplier + 1);
    EXPECT_EQ(dump()["audio"]["eventCounts"]["event:/Misc/GotThemAll"], 1);

    // Ten diamonds, one every fourth frame.
    const unsigned itemsBefore = game()->getCounts().bonusItems;
    frame(45);
    EXPECT_EQ(game()->getCounts().bonusItems, itemsBefore + 10);
    EXPECT_EQ(game()->getCounts().snakeProjectileWaves, 0u);
}
