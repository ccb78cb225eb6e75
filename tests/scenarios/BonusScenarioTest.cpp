// Pick-ups in whole games: the opening gum under the pause overlay, the
// hero's fire power rising as it walks into them, a heart at full lives
// turning into diamonds, and an extra gun adding a bullet to each volley.
#include <cmath>
#include <sstream>

#include "ScenarioFixture.h"
#include "audio/AudioPlatform.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/Spawner.h"

namespace {

// Resume, then hold the finger 25 points below `target` (the hero stands at
// the finger plus the finger distance), wiggling a little so the hero keeps
// moving and firing.
std::string resumeAndHold(eng::Vec2 touchButton, eng::Vec2 target, int frames) {
    std::ostringstream s;
    s << "1 tap " << touchButton.x << ' ' << touchButton.y << '\n';
    s << "2 touch-began " << target.x << ' ' << target.y - 25 << '\n';
    for (int f = 3; f < frames; ++f) {
        s << f << " touch-moved " << target.x + 3 * std::sin(f / 3.0) << ' ' << target.y - 25 << '\n';
    }
    return s.str();
}

}  // namespace

class BonusScenario : public ScenarioFixture {
protected:
    nlohmann::json counts() { return dump()["game"]["counts"]; }
};

TEST_F(BonusScenario, TheOpeningGumWaitsUnderThePauseOverlay) {
    startInfinityGame(1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(counts()["bonusItems"], 20);
        EXPECT_EQ(counts()["bonusBoxes"], 1);
        EXPECT_TRUE(dump()["game"]["paused"]);
        frame(300);  // five seconds later nothing has moved on
    }
}

TEST_F(BonusScenario, WalkingIntoTheGumRaisesTheFirePowerInSteps) {
    startInfinityGame(1);
    // The opening gum lies around (0.65 W, 0.45 H).
    script(resumeAndHold(game()->getHud()->getTouchButton()->getPosition(), {110, 135}, 900));
    float previous = 0.f;
    int rises = 0;
    for (int i = 0; i < 900; ++i) {
        frame();
        const float power = dump()["game"]["shootPower"];
        if (power != previous) {
            EXPECT_FLOAT_EQ(std::fmod(power, 2.5f), 0.f) << "gum raises the fire power by 2.5";
            EXPECT_GT(power, previous);
            ++rises;
            previous = power;
        }
    }
    EXPECT_GE(rises, 15) << "most of the twenty pick-ups are collected";
}

class BonusScenarioDev : public ScenarioFixture {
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
        options.seed = 5;
        driver_ = std::make_unique<platform::FrameDriver>(options);
        std::string error;
        ASSERT_TRUE(driver_->start(error)) << error;
        frame();
    }
};

TEST_F(BonusScenarioDev, AHeartAtFullLivesScattersTenDiamonds) {
    startWithDevKeys();
    // No flocks: nothing may hit the hero before it reaches the heart. It
    // stands within pulling range of the upper centre, where O drops one.
    game()->getSpawner()->stopSpawning();
    std::string s = resumeAndHold(game()->getHud()->getTouchButton()->getPosition(), {84.5f, 200}, 700);
    s += "200 key-pressed O\n201 key-released O\n";
    script(s);
    frame(199);
    ASSERT_FALSE(game()->getHud()->isGamePaused());
    ASSERT_EQ(game()->getHud()->getHeroLives(), 2);
    // The pick-up swaps the heart for ten diamonds within one frame.
    int previous = static_cast<int>(game()->getCounts().bonusItems);
    int biggestRise = 0;
    for (int i = 0; i < 400; ++i) {
        frame();
        const int now = static_cast<int>(game()->getCounts().bonusItems);
        biggestRise = std::max(biggestRise, now - previous);
        previous = now;
    }
    EXPECT_EQ(biggestRise, 9);
    EXPECT_EQ(game()->getHud()->getHeroLives(), 2);
    EXPECT_GT(game()->getHud()->getDiamonds(), 0) << "the hero gathers some of them";
}

TEST_F(BonusScenarioDev, AnExtraGunFollowsTheHeroAndAddsABulletToEachVolley) {
    startWithDevKeys();
    game()->getSpawner()->stopSpawning();
    const eng::Vec2 button = game()->getHud()->getTouchButton()->getPosition();
    // Walk about to collect the gun U drops, stand still until every bullet
    // has gone, then move again: the first volley after the pause is whole.
    std::ostringstream s;
    s << "1 tap " << button.x << ' ' << button.y << "\n2 touch-began 84.5 175\n";
    for (int f = 3; f < 300; ++f) s << f << " touch-moved " << 84.5 + 3 * std::sin(f / 3.0) << " 175\n";
    for (int f = 500; f < 560; ++f) s << f << " touch-moved " << 84.5 + 2.0 * (f - 499) << " 175\n";
    s << "100 key-pressed U\n101 key-released U\n";
    script(s.str());
    frame(299);
    ASSERT_EQ(game()->getCounts().extraGuns, 1u);
    EXPECT_EQ(audioDumpState()["musicParams"]["ExtraGunIsOn"], 1);
    const int hands = game()->getHero()->getShootPower() >= 90.f ? 2 : 1;
    frame(200);
    ASSERT_EQ(game()->getCounts().bullets, 0u) << "the field is clear before the volley";
    int volley = 0;
    for (int i = 0; i < 60 && volley == 0; ++i) {
        frame();
        volley = static_cast<int>(game()->getCounts().bullets);
    }
    EXPECT_EQ(volley, hands + 1) << "the hero's bullets and the gun's";
}
