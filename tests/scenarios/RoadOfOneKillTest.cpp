// The road of one kill: an infinity game at level 1, resumed through the touch
// button, the hero dragged left and right; its bullets, the first kill, the
// popup's flight, the points reaching the score, and the end of the level.
#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "ScenarioFixture.h"
#include "common/DottedNumber.h"
#include "common/HitSource.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "scenes/game/Spawner.h"

namespace {

// Tap the touch button, put the finger down under the hero, then sweep it
// across the screen and back, two points a frame.
std::string resumeAndSweep(eng::Vec2 touchButton, eng::Vec2 hero, float fingerDistance, int frames) {
    std::ostringstream s;
    s << "1 tap " << touchButton.x << ' ' << touchButton.y << '\n';
    const float y = hero.y - fingerDistance;
    s << "2 touch-began " << hero.x << ' ' << y << '\n';
    float x = hero.x;
    float dx = -2.f;
    for (int f = 10; f < 10 + frames; ++f) {
        x += dx;
        if (x < 20.f || x > 149.f) dx = -dx;
        s << f << " touch-moved " << x << ' ' << y << '\n';
    }
    return s.str();
}

}  // namespace

class RoadOfOneKill : public ScenarioFixture {};

TEST_F(RoadOfOneKill, FromTheFirstShotToTheScore) {
    startInfinityGame(1);
    GameScene* g = game();
    Hud* hud = g->getHud();
    ASSERT_TRUE(hud->isGamePaused());
    EXPECT_EQ(hud->getScoreLabel()->getString(), "000.000.000");
    script(resumeAndSweep(hud->getTouchButton()->getPosition(), g->getHero()->getSprite()->getPosition(),
                          25.f, 3000));
    frame(2);
    ASSERT_FALSE(hud->isGamePaused()) << "the touch button resumes the game";

    // Bullets leave on the fifth frame of movement and not before.
    int movingFrames = 0;
    while (movingFrames < 5 && frameIndex() < 100) {
        frame();
        if (g->getHero()->isMoving()) ++movingFrames;
        if (movingFrames > 0 && movingFrames < 5) {
            EXPECT_EQ(g->getCounts().bullets, 0u) << movingFrames;
        }
    }
    ASSERT_EQ(movingFrames, 5);
    EXPECT_GE(g->getCounts().bullets, 1u);

    // The first kill: a small flock, worth level x multiplier = 1 point.
    std::set<const eng::Sprite*> smallFlocks;
    const eng::Label* popupLabel = nullptr;
    while (hud->getEnemiesKilled() == 0 && frameIndex() < 3000) {
        smallFlocks.clear();
        for (auto& f : g->getFlocks()) {
            if (f.getType() == Flock::FlockSmall) smallFlocks.insert(f.getSprite());
        }
        frame();
    }
    ASSERT_EQ(hud->getEnemiesKilled(), 1) << "no kill in " << frameIndex() << " frames";
    for (auto& f : g->getFlocks()) smallFlocks.erase(f.getSprite());
    EXPECT_EQ(smallFlocks.size(), 1u) << "the one flock that went was a small one";
    ASSERT_FALSE(g->getPopups().empty());
    const Popup& popup = g->getPopups().back();
    EXPECT_EQ(popup.getKind(), Popup::PopupFlockSmall);
    EXPECT_EQ(popup.getPoints(), 1u);
    popupLabel = popup.getLabel();

    // It flies to the points label (0.3 W, 0.93 H) and hands its points over
    // when its second is up.
    const eng::Vec2 pointsLabel{0.3f * 169, 0.93f * 300};
    int flightFrames = 0;
    auto popupAlive = [&] {
        return std::any_of(g->getPopups().begin(), g->getPopups().end(),
                           [&](const Popup& p) { return p.getLabel() == popupLabel; });
    };
    eng::Vec2 lastSeen;
    while (popupAlive() && flightFrames < 200) {
        lastSeen = popupLabel->getPosition();
        frame();
        ++flightFrames;
    }
    EXPECT_EQ(flightFrames, 60);
    EXPECT_NEAR(lastSeen.x, pointsLabel.x, 1.f);
    EXPECT_NEAR(lastSeen.y, pointsLabel.y, 1.f);
    ASSERT_GE(g->getPointsToAdd()->getPoints(), 1u);

    // 2.25 s after the first points the score label shows them.
    frame(134);
    EXPECT_EQ(hud->getScore(), 0);
    const unsigned handed = g->getPointsToAdd()->getPoints();
    frame();
    EXPECT_EQ(hud->getScore(), static_cast<int32_t>(handed));
    const std::string text = hud->getScoreLabel()->getString();
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{3}\.\d{3}\.\d{3})"))) << text;
    EXPECT_EQ(text, dottedNumberFixedNine(static_cast<uint64_t>(hud->getScore())));
    EXPECT_EQ(dump()["game"]["score"], hud->getScore());
}

TEST_F(RoadOfOneKill, HundredFlocksEndLevelOne) {
    startInfinityGame(1);
    GameScene* g = game();
    Hud* hud = g->getHud();
    script("1 tap " + std::to_string(hud->getTouchButton()->getPositionX()) + " " +
           std::to_string(hud->getTouchButton()->getPositionY()) + "\n");
    frame(2);
    ASSERT_FALSE(hud->isGamePaused());

    // Every flock that enters the play band is shot down at once (as many hits
    // as it takes); the hero never meets one.
    // Flocks are appended as they come: every flock more than killed plus
    // present is the newest one.
    size_t spawned = 0;
    std::string firstKinds;
    auto eventCount = [&](const char* path) {
        const nlohmann::json counts = dump()["audio"]["eventCounts"];
        return counts.contains(path) ? counts[path].get<int>() : 0;
    };
    while (hud->getEnemiesKilled() < 99 && frameIndex() < 20000) {
        int marked = 0;
        const size_t total = static_cast<size_t>(hud->getEnemiesKilled()) + g->getFlocks().size();
        if (total > spawned && firstKinds.size() < 30)
            firstKinds += std::to_string(g->getFlocks().back().getType());
        spawned = total;
        for (auto& f : g->getFlocks()) {
            // Keep the hundredth kill for below.
            if (f.getSprite()->getPositionY() >= 0.96f * 300 || hud->getEnemiesKilled() + marked >= 99)
                continue;
            while (!f.getDestroy()) f.isHit(HitByBullet);
            ++marked;
        }
        frame();
    }
    EXPECT_EQ(firstKinds, std::string(30, '1')) << "the first flocks of a game are small";
    ASSERT_EQ(hud->getEnemiesKilled(), 99);
    EXPECT_EQ(g->getSpawner()->getLevel(), 1u);
    EXPECT_EQ(g->getSpawner()->getFlockLeftToKill(), 1u);
    EXPECT_EQ(eventCount("event:/Misc/LevelUp"), 0);

    // The hundredth kill.
    bool shot = false;
    while (!shot && frameIndex() < 25000) {
        for (auto& f : g->getFlocks()) {
            if (f.getSprite()->getPositionY() >= 0.96f * 300) continue;
            while (!f.getDestroy()) f.isHit(HitByBullet);
            shot = true;
            break;
        }
        frame();
    }
    ASSERT_EQ(hud->getEnemiesKilled(), 100);
    EXPECT_EQ(g->getSpawner()->getLevel(), 2u);
    EXPECT_EQ(g->getSpawner()->getFlockLeftToKill(), 110u);
    EXPECT_EQ(eventCount("event:/Misc/LevelUp"), 1);
    // The scene shows the new level in the next frame.
    frame();
    EXPECT_EQ(hud->getLevel(), 2u);
    const auto levelPopup = std::find_if(g->getPopups().begin(), g->getPopups().end(),
                                         [](const Popup& p) { return p.getKind() == Popup::PopupLevel; });
    ASSERT_NE(levelPopup, g->getPopups().end());
    EXPECT_EQ(levelPopup->getLabel()->getString(), "Level: 2");
    EXPECT_EQ(levelPopup->getLabel()->getPosition(), (eng::Vec2{0.5f * 169, 0.9f * 300}));
    EXPECT_EQ(dump()["game"]["level"], 2);
}
