// Pausing and dying as a player meets them: the game that starts paused
// under its overlay, every way in and out of a pause, three projectiles that
// end a game through the death animation and the fade to the game-over
// scene, the play time that leaves the pauses out, and the demo that any
// touch, key or death sends home.
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FrontFixture.h"
#include "common/HitSource.h"
#include "common/TouchBox.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "menu/MenuButtons.h"

namespace {

int64_t clockAt(uint64_t frame) {
    return static_cast<int64_t>(frame * 1000 / 60);
}

}  // namespace

class PauseAndDeath : public FrontFixture {
protected:
    Hud* hud() const { return game()->getHud(); }
    eng::Vec2 touchButton() const { return middle(hud()->getTouchButton()); }
    void resume() { tap(touchButton()); }

    struct Overlay {
        bool paused, touchButton, menuButtons, dim, hint;
        bool operator==(const Overlay&) const = default;
    };
    Overlay overlay() const {
        const MenuButtons* b = hud()->getMenuButtons();
        const bool buttons = b->isActive() && b->getButton(MenuButtons::ButtonHome)->isVisible() &&
                             b->getButton(MenuButtons::ButtonHelp)->isVisible() &&
                             b->getButton(MenuButtons::ButtonSettings)->isVisible() &&
                             !b->getButton(MenuButtons::ButtonPlay)->isVisible();
        return {hud()->isGamePaused(), hud()->getTouchButton()->isVisible(), buttons,
                hud()->getPauseDimLayer()->isVisible(), labelShown("Move to shoot")};
    }

    // Runs frames until `done`, at most `limit`; the number of frames run.
    int runUntil(const std::function<bool()>& done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }

    int eventCount(const char* path) const {
        const nlohmann::json counts = dump()["audio"]["eventCounts"];
        return counts.contains(path) ? counts[path].get<int>() : 0;
    }

    // The game layer's sprite showing a frame whose name begins with `prefix`.
    eng::Sprite* gameLayerSprite(const std::string& prefix) const {
        for (eng::Node* child : game()->getGameLayer()->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (sprite && sprite->getSpriteFrameName().rfind(prefix, 0) == 0) return sprite;
        }
        return nullptr;
    }
    // The black square that fades in over the HUD when the game ends.
    eng::Node* fadeLayer() const {
        for (eng::Node* child : game()->getHudLayer()->getChildren()) {
            if (child->getLocalZOrder() == 28) return child;
        }
        return nullptr;
    }

    // Flocks that come down near the hero are shot before they reach it, so
    // only the scripted projectiles hit.
    void keepFlocksAway() {
        const float line = game()->getHero()->getSprite()->getPositionY() + 0.35f * 300;
        for (auto& flock : game()->getFlocks()) {
            if (flock.getSprite()->getPositionY() > line) continue;
            while (!flock.getDestroy()) flock.isHit(HitByBullet);
        }
    }

    // The value label written just after the caption `caption`.
    std::string statValue(const std::string& caption) const {
        const nlohmann::json labels = dump()["labels"];
        for (size_t i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i]["text"] == caption) return labels[i + 1]["text"];
        }
        return "(no " + caption + ")";
    }
};

TEST_F(PauseAndDeath, EveryWayIntoAndOutOfAPause) {
    start("game");
    ASSERT_NE(game(), nullptr);
    auto* director = eng::Director::getInstance();

    enum class Do {
        Nothing,
        TapElsewhere,
        TapTouchButton,
        TapPauseButton,
        Escape,
        P,
        Background,
        Foreground
    };
    const Overlay full{true, true, true, true, false};
    const Overlay none{false, false, false, false, false};
    const Overlay quiet{true, false, false, false, false};
    struct Step {
        const char* what;
        Do action;
        Overlay expected;
    } steps[] = {
        {"a game starts paused, with the hint", Do::Nothing, {true, true, true, true, true}},
        {"a touch elsewhere does nothing", Do::TapElsewhere, {true, true, true, true, true}},
        {"the touch button resumes", Do::TapTouchButton, none},
        {"the pause button pauses, without the hint", Do::TapPauseButton, full},
        {"the pause button does not resume", Do::TapPauseButton, full},
        {"the touch button resumes again", Do::TapTouchButton, none},
        {"Escape pauses", Do::Escape, full},
        {"Escape does not resume", Do::Escape, full},
        {"and the touch button resumes", Do::TapTouchButton, none},
        {"P pauses quietly", Do::P, quiet},
        {"P resumes", Do::P, none},
        {"going to the background pauses with the overlay", Do::Background, full},
        {"coming back does not resume", Do::Foreground, full},
        {"the touch button resumes after the background", Do::TapTouchButton, none},
        {"P pauses quietly again", Do::P, quiet},
        {"the background over a quiet pause shows the overlay", Do::Background, full},
        {"and coming back leaves it", Do::Foreground, full},
    };
    const eng::Vec2 elsewhere{0.15f * 169, 0.5f * 300};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const eng::Vec2 heroBefore = game()->getHero()->getSprite()->getPosition();
        switch (step.action) {
            case Do::Nothing:
                break;
            case Do::TapElsewhere:
                ASSERT_FALSE(hud()->getTouchButton()->getBoundingBox().containsPoint(elsewhere));
                ASSERT_FALSE(hud()->getPauseButton()->getBoundingBox().containsPoint(elsewhere));
                tap(elsewhere);
                break;
            case Do::TapTouchButton:
                resume();
                break;
            case Do::TapPauseButton:
                tap(hud()->getPauseButton());
                break;
            case Do::Escape:
                act("key-pressed ESCAPE");
                break;
            case Do::P:
                act("key-pressed P");
                break;
            case Do::Background:
                act("background");
                EXPECT_FALSE(director->isAnimating()) << "the frame loop stops";
                break;
            case Do::Foreground:
                act("foreground");
                EXPECT_TRUE(director->isAnimating());
                break;
        }
        std::vector<eng::Vec2> flocksBefore;
        for (auto& flock : game()->getFlocks()) flocksBefore.push_back(flock.getSprite()->getPosition());
        frame(30);
        EXPECT_EQ(overlay(), step.expected);
        if (step.expected.paused) {
            EXPECT_EQ(game()->getHero()->getSprite()->getPosition(), heroBefore) << "the hero stays put";
            std::vector<eng::Vec2> flocksAfter;
            for (auto& flock : game()->getFlocks()) flocksAfter.push_back(flock.getSprite()->getPosition());
            EXPECT_EQ(flocksAfter, flocksBefore) << "play is frozen";
        }
        const nlohmann::json state = dump()["game"];
        EXPECT_EQ(state["paused"], step.expected.paused);
    }
}

// The pause button is drawn smaller than a fingertip: it answers a touch in
// the box grown inward from its corner, and a touch past that box steers.
TEST_F(PauseAndDeath, ThePauseButtonAnswersAFingertipBesideIt) {
    start("game");
    ASSERT_NE(game(), nullptr);
    resume();
    frame(10);
    ASSERT_FALSE(hud()->isGamePaused());
    const eng::Rect drawn = hud()->getPauseButton()->getBoundingBox();
    ASSERT_LT(drawn.size.width, kMinTouchPoints) << "a button a finger could miss";
    // Just left of and below the drawn button, still inside the grown box.
    tap({drawn.getMaxX() - kMinTouchPoints + 1, drawn.getMaxY() - kMinTouchPoints + 1});
    frame(5);
    EXPECT_TRUE(hud()->isGamePaused());
    resume();
    frame(5);
    tap({drawn.getMaxX() - kMinTouchPoints - 2, drawn.getMidY()});
    frame(5);
    EXPECT_FALSE(hud()->isGamePaused()) << "past the grown box the touch is the game's";
}

// Everything the game layer shows, node by node: where it is, how it is
// turned, scaled and faded, and which frame it shows.
std::vector<std::string> fieldPicture(eng::Node* node, const std::string& path = "") {
    std::vector<std::string> out;
    int index = 0;
    for (eng::Node* child : node->getChildren()) {
        const std::string at = path + "/" + std::to_string(index++) + child->getTypeName();
        std::ostringstream line;
        line << at << " " << child->getPositionX() << "," << child->getPositionY() << " s"
             << child->getScaleX() << "," << child->getScaleY() << " r" << child->getRotation() << " o"
             << int(child->getOpacity()) << (child->isVisible() ? " shown" : " hidden");
        if (auto* sprite = dynamic_cast<eng::Sprite*>(child)) line << " " << sprite->getSpriteFrameName();
        out.push_back(line.str());
        for (auto& below : fieldPicture(child, at)) out.push_back(below);
    }
    return out;
}

TEST_F(PauseAndDeath, NothingMovesUnderTheOpeningOverlay) {
    start("game");
    ASSERT_NE(game(), nullptr);
    ASSERT_TRUE(hud()->isGamePaused());
    ASSERT_GT(game()->getCounts().bonusItems, 0u) << "the start pick-ups are there";
    const std::vector<std::string> before = fieldPicture(game()->getGameLayer());
    for (int f = 1; f <= 90; ++f) {
        frame();
        const std::vector<std::string> now = fieldPicture(game()->getGameLayer());
        ASSERT_EQ(now.size(), before.size()) << "nodes came or went on frame " << f;
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], before[i]) << "the field moved on frame " << f << " of the opening pause";
    }
    // Until the touch button is pressed.
    resume();
    frame(30);
    EXPECT_NE(fieldPicture(game()->getGameLayer()), before);
}

TEST_F(PauseAndDeath, ThreeProjectilesEndTheGameThroughTheFade) {
    start("game", infinityAt(3), Dev);
    ASSERT_NE(game(), nullptr);
    ASSERT_EQ(dump()["game"]["level"], 3);
    ASSERT_NE(game(), nullptr);
    resume();
    ASSERT_FALSE(hud()->isGamePaused());
    Hero* hero = game()->getHero();
    eng::Sprite* redBorder = gameLayerSprite("RedBorder");
    ASSERT_NE(redBorder, nullptr);

    struct Hit {
        int lives;
        bool border;
    } hits[] = {
        {1, false}, {0, true}, {-1, false}};  // the third hit takes the border down for the dead layer
    for (int h = 0; h < 3; ++h) {
        SCOPED_TRACE("hit " + std::to_string(h + 1));
        ASSERT_LT(runUntil(
                      [&] {
                          keepFlocksAway();
                          return !hero->isInvulnerable();
                      },
                      300),
                  300)
            << "the hero stays invulnerable";
        const int livesBefore = hud()->getHeroLives();
        act("key-pressed G");
        act("key-released G");
        const int waited = runUntil(
            [&] {
                keepFlocksAway();
                return hud()->getHeroLives() != livesBefore;
            },
            600);
        ASSERT_LT(waited, 600) << "the projectile never reached the hero";
        EXPECT_EQ(hud()->getHeroLives(), hits[h].lives);
        EXPECT_EQ(redBorder->isVisible(), hits[h].border);
        EXPECT_EQ(eventCount("event:/Hits/HeroHit"), h + 1);
        EXPECT_EQ(dump()["game"]["lives"], hits[h].lives);
    }
    // The hit and the death are noticed in the same frame.
    EXPECT_TRUE(hud()->heroIsDead());
    EXPECT_TRUE(dump()["game"]["heroDead"].get<bool>());
    EXPECT_EQ(eventCount("event:/Misc/HeroDead"), 1);
    eng::Sprite* death = gameLayerSprite("Hero_Death");
    ASSERT_NE(death, nullptr);
    EXPECT_TRUE(death->isVisible());

    // The death animation plays its eight frames while the screen fades to
    // black for three seconds; then the game-over scene shows what was saved.
    std::vector<std::string> deathFrames;
    int fadeFrames = 0;
    int32_t score = 0, diamonds = 0, killed = 0;
    unsigned bestCombo = 0, highest = 0, level = 0;
    uint8_t halfWay = 0;
    while (sceneName() == "GameScene" && fadeFrames < 400) {
        Hud* h = hud();
        score = h->getScore();
        diamonds = h->getDiamonds();
        killed = h->getEnemiesKilled();
        bestCombo = h->getBestCombo();
        highest = h->getHighestMultiplier();
        level = h->getLevel();
        const std::string shown = gameLayerSprite("Hero_Death")->getSpriteFrameName();
        if (deathFrames.empty() || deathFrames.back() != shown) deathFrames.push_back(shown);
        if (fadeFrames == 90) halfWay = fadeLayer()->getOpacity();
        frame();
        ++fadeFrames;
    }
    EXPECT_EQ(deathFrames, (std::vector<std::string>{"Hero_Death1.png", "Hero_Death2.png", "Hero_Death3.png",
                                                     "Hero_Death4.png", "Hero_Death5.png", "Hero_Death6.png",
                                                     "Hero_Death7.png", "Hero_Death8.png"}));
    EXPECT_NEAR(halfWay, 127, 3) << "the fade is half done after 1.5 s";
    EXPECT_EQ(fadeFrames, 180) << "3 s of fade, then the scene changes";
    ASSERT_EQ(sceneName(), "GameOverScene");

    const nlohmann::json store = dump()["store"];
    EXPECT_EQ(store["score"], score);
    EXPECT_EQ(store["diamonds"], diamonds);
    EXPECT_EQ(store["enemiesKilled"], killed);
    EXPECT_EQ(store["bestCombo"], bestCombo);
    EXPECT_EQ(store["highestMultiplier"], highest);
    EXPECT_GT(store["gameDurationTime"].get<int>(), 0);
    EXPECT_EQ(store["whatLevel"], 1) << "the game-over scene sets the level back";
    EXPECT_GE(level, 3u);
    EXPECT_EQ(statValue("Level: "), std::to_string(level));
    EXPECT_EQ(statValue("Enemies killed: "), std::to_string(killed));
    EXPECT_EQ(statValue("Diamonds: "), std::to_string(diamonds));
}

// The hero dies with points still on their way to the score (shown in the
// points label, counted in at its next reset); the app goes to the
// background during the fade and comes back. The score saved for the
// game-over scene is the one the same game saves without the background.
TEST_F(PauseAndDeath, TheBackgroundDuringTheFadeKeepsTheFinalScore) {
    auto finalScore = [&](bool background) -> int {
        start("game");
        EXPECT_NE(game(), nullptr);
        if (!game()) return -1;
        resume();
        // Sweep to and fro, firing, until the first kill's points are on
        // their way.
        std::ostringstream sweep;
        const uint64_t from = frameIndex();
        sweep << from << " touch-began 84.5 65\n";
        for (uint64_t f = from + 1; f < from + 3000; ++f)
            sweep << f << " touch-moved " << 84.5 + 50 * std::sin(static_cast<double>(f) / 40.0) << " 65\n";
        script(sweep.str());
        runUntil([&] { return game()->getPointsToAdd()->getPoints() > 0; }, 3000);
        EXPECT_GT(game()->getPointsToAdd()->getPoints(), 0u) << "nothing was shot";
        const int before = hud()->getScore();
        for (int i = 0; i < 3; ++i) game()->heroHit();
        frame();
        EXPECT_TRUE(hud()->heroIsDead());
        if (background) {
            const uint64_t now = frameIndex();
            script(std::to_string(now + 10) + " background\n" + std::to_string(now + 40) + " foreground\n");
        }
        runUntil([&] { return sceneName() != "GameScene"; }, 600);
        EXPECT_EQ(sceneName(), "GameOverScene");
        const int score = dump()["store"]["score"].get<int>();
        EXPECT_GT(score, before) << "the points in flight did not arrive";
        TearDown();
        return score;
    };
    const int plain = finalScore(false);
    EXPECT_EQ(finalScore(true), plain);
}

// Paused and resumed while the finger keeps dragging: the hero comes back
// firing, and its firing loop with it.
TEST_F(PauseAndDeath, TheFiringLoopPlaysAgainAfterAPauseWhileDragging) {
    start("game");
    ASSERT_NE(game(), nullptr);
    resume();
    auto heroShootPlays = [&] { return dump()["audio"]["heroShoot"].get<bool>(); };
    // The finger moves to and fro all along; the keyboard pauses and resumes
    // (P, P), then pauses with the menu (Escape).
    std::ostringstream drag;
    const uint64_t from = frameIndex();
    drag << from << " touch-began 84.5 65\n";
    for (uint64_t f = from + 1; f < from + 200; ++f)
        drag << f << " touch-moved " << 84.5 + 40 * std::sin(static_cast<double>(f) / 20.0) << " 65\n";
    drag << from + 60 << " key-pressed P\n"
         << from + 90 << " key-pressed P\n"
         << from + 120 << " key-pressed ESCAPE\n";
    script(drag.str());
    frame(40);
    ASSERT_TRUE(game()->getHero()->isShooting());
    EXPECT_TRUE(heroShootPlays());
    frame(30);
    EXPECT_TRUE(hud()->isGamePaused());
    EXPECT_FALSE(heroShootPlays()) << "the pause stops the loop";
    frame(30);
    ASSERT_FALSE(hud()->isGamePaused());
    ASSERT_TRUE(game()->getHero()->isShooting());
    EXPECT_TRUE(heroShootPlays()) << "the hero fires in silence after P";

    frame(30);
    ASSERT_TRUE(hud()->isGamePaused());
    // A second finger taps the touch button while the first keeps dragging.
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchTouchBegan(1, touchButton());
    dispatcher->dispatchTouchEnded(1, touchButton());
    frame(30);
    ASSERT_FALSE(hud()->isGamePaused());
    ASSERT_TRUE(game()->getHero()->isShooting());
    EXPECT_TRUE(heroShootPlays()) << "the hero fires in silence after the touch button";
}

TEST_F(PauseAndDeath, PlayTimeLeavesThePausesOut) {
    start("game");
    ASSERT_NE(game(), nullptr);
    // Frames at multiples of three fall on whole milliseconds (50 ms each).
    auto runTo = [&](uint64_t f) { frame(static_cast<int>(f - frameIndex())); };
    runTo(3);
    resume();  // paused since set-up: 0 .. 50 ms
    runTo(300);
    act("key-pressed P");  // a pause from 5000 ms ...
    runTo(600);
    // ... goes on through the app leaving the foreground: a pause during a
    // pause is still the first one.
    act("background");
    runTo(603);
    act("foreground");
    runTo(900);
    EXPECT_TRUE(hud()->isGamePaused());
    resume();
    const int64_t paused = clockAt(3) + (clockAt(900) - clockAt(300));
    EXPECT_EQ(hud()->getTotalPaused(), paused);

    frame(60);
    for (int i = 0; i < 3; ++i) game()->heroHit();
    uint64_t switched = 0;
    while (sceneName() == "GameScene" && frameIndex() < 2000) {
        switched = frameIndex();
        frame();
    }
    ASSERT_EQ(sceneName(), "GameOverScene");
    // The fade's last step runs before the game's step of the frame that
    // changes the scene, so the time saved is that of the frame before.
    EXPECT_EQ(dump()["store"]["gameDurationTime"], clockAt(switched - 1) - paused);
}

TEST_F(PauseAndDeath, TheDemoGoesHomeOnAnyTouchKeyOrDeath) {
    enum class Exit { Touch, Key, Death };
    struct Case {
        const char* what;
        bool byOption;
        Exit exit;
    } cases[] = {
        {"idle home, touch", false, Exit::Touch}, {"--demo, touch", true, Exit::Touch},
        {"idle home, key", false, Exit::Key},     {"--demo, death", true, Exit::Death},
        {"idle home, death", false, Exit::Death},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.byOption) {
            start("game", {}, Demo);
        } else {
            start("home");
            frame(1200);  // 20 idle seconds start the demo, which stores its flag first
            ASSERT_EQ(sceneName(), "GameScene");
        }
        ASSERT_NE(game(), nullptr);
        EXPECT_TRUE(game()->isAutoMode());
        EXPECT_FALSE(hud()->isGamePaused()) << "the demo plays at once";
        frame(120);
        switch (c.exit) {
            case Exit::Touch:
                tap({0.5f * 169, 0.5f * 300});
                break;
            case Exit::Key:
                act("key-pressed A");
                break;
            case Exit::Death:
                for (int i = 0; i < 3; ++i) game()->heroHit();
                frame();
                break;
        }
        EXPECT_EQ(sceneName(), "HomeScene") << "home at once, without a fade";
        EXPECT_FALSE(dump()["store"]["isItAutoMode"].get<bool>());
        EXPECT_EQ(dump()["store"]["score"], 0) << "a demo saves no statistics";
        TearDown();
    }
}
