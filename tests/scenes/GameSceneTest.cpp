/*
 * Tests the game scene's contact shapes as plain static functions, then the scene itself as it
 * runs. For the scene, a shared fixture writes the stored mode, level and demo flag, creates the
 * scene and steps it once. A player's game starts paused, so tests that need movement resume it
 * first. They then send touches, keys or mouse moves through the director's dispatcher, or call
 * the scene directly, and step frames so that the scene can answer. Results are read back from the
 * scene, its HUD, its spawner, the store or the running scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/FMODAudioEngine.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "menu/MenuBox.h"
#include "menu/MenuButtons.h"
#include "scenes/game/DevKeys.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"
#include "support/HeadlessFixture.h"

// Edges count as part of a rectangle: r ends at x = 10, so a rectangle starting at 10 meets it and
// one starting at 10.001 does not.
TEST(ContactShapes, RectanglesTouchingAtAnEdgeMeet) {
    const eng::Rect r{0, 0, 10, 10};
    struct Case {
        eng::Rect other;
        bool meets;
    } cases[] = {
        {{10, 0, 5, 5}, true},        // right edge on right edge
        {{10.001f, 0, 5, 5}, false},  // just beyond
        {{-5, 10, 5, 5}, true},       // corner on corner
        {{0, -5.001f, 5, 5}, false},  // just below
        {{2, 2, 1, 1}, true},         // inside
        {{-20, -20, 50, 50}, true},   // around
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameScene::CheckRectCollision(r, c.other), c.meets)
            << c.other.origin.x << "," << c.other.origin.y;
        // The answer must not depend on which rectangle comes first, so each case is asked both
        // ways round.
        EXPECT_EQ(GameScene::CheckRectCollision(c.other, r), c.meets);
    }
}

TEST(ContactShapes, CircleAgainstRectangle) {
    // Rectangle centred on (0, 0) with half-size 2 x 2; circles of radius 5.
    const eng::Rect rect{-2, -2, 4, 4};
    // What counts is the distance from the centre to the nearest point of the rectangle. For (5,
    // 6) that point is the corner (2, 2), 3 across and 4 up, so exactly 5 away and still a
    // contact. For (6, 2) it is (2, 2) as well, only 4 away.
    struct Case {
        eng::Vec2 centre;
        bool meets;
    } cases[] = {
        {{7, 0}, true},           // touching the side
        {{7.001f, 0}, false},     // just off the side
        {{0, -7}, true},          // touching the bottom
        {{5, 6}, true},           // corner distance exactly 5 (3-4-5)
        {{5.01f, 6.01f}, false},  // corner just out of reach
        {{6, 2}, true},           // beside the side, within its height
        {{0, 0}, true},           // centred
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameScene::circleMeetsRect(c.centre, 5.f, rect), c.meets)
            << c.centre.x << "," << c.centre.y;
        // The same circle given as the box it is inscribed in.
        const eng::Rect box{c.centre.x - 5, c.centre.y - 5, 10, 10};
        // The rectangle goes first and the circle's box second. The case (5.01, 6.01) tells this
        // from a plain box test: its box starts at (0.01, 1.01) and overlaps the rectangle, which
        // reaches to 2, yet the circle misses the corner.
        EXPECT_EQ(GameScene::CheckRectWithCircle(rect, box), c.meets);
    }
}

TEST(ContactShapes, NodeTestsUseBoundingBoxesAndHalfTheWidth) {
    auto* a = eng::Node::create();
    auto* b = eng::Node::create();
    // With centred anchors a spans x from -5 to 5 and y from -2 to 2, and b at x = 7 spans 5 to 9.
    a->setContentSize({10, 4});
    b->setContentSize({4, 4});
    a->setAnchorPoint({0.5f, 0.5f});
    b->setAnchorPoint({0.5f, 0.5f});
    a->setPosition(0, 0);
    b->setPosition(7, 0);  // boxes touch at x = 5
    EXPECT_TRUE(GameScene::CheckBoxCollision(a, b));
    // Circle of radius 5 on a's position reaches b's box edge at x = 5.
    EXPECT_TRUE(GameScene::CheckCircleCollision(a, b));
    // Moving b by 0.01 puts its left edge at 5.01, out of reach of both a's box and a's circle.
    b->setPosition(7.01f, 0);
    EXPECT_FALSE(GameScene::CheckBoxCollision(a, b));
    EXPECT_FALSE(GameScene::CheckCircleCollision(a, b));
    // b's circle (radius 2) is smaller than a's.
    b->setPosition(0, 4.01f);
    // The first node is the circle and the second the box, so the order of arguments matters. b's
    // circle reaches down to 4.01 - 2 = 2.01 and misses a's top edge at 2, while a's circle
    // reaches up to 5, past b's bottom edge at 2.01.
    EXPECT_FALSE(GameScene::CheckCircleCollision(b, a));
    EXPECT_TRUE(GameScene::CheckCircleCollision(a, b));
}

class GameSceneTest : public HeadlessFixture {
protected:
    // The keys are stored before the scene is created, so that it can start from them. The demo
    // flag is written even when false, because a test may start several games on the same store
    // and must not inherit the flag from an earlier one. The single step runs the first frame
    // before the scene is handed back.
    GameScene* startGame(bool autoMode = false) {
        store()->setIntegerForKey("whatMode", 1);
        store()->setIntegerForKey("startLevel", 1);
        store()->setBoolForKey("isItAutoMode", autoMode);
        auto* scene = GameScene::create();
        eng::Director::getInstance()->replaceScene(scene);
        step();
        return scene;
    }
    // The HUD and the scene each have their own resume, and both are called here. This gets a test
    // past the starting pause without a tap on the touch button.
    void resume(GameScene* game) {
        game->getHud()->resumeGame();
        game->resumeGame();
    }
};

TEST_F(GameSceneTest, PlayerGameStartsPausedWithLabelsSet) {
    GameScene* game = startGame();
    ASSERT_EQ(eng::Director::getInstance()->getRunningScene(), game);
    EXPECT_TRUE(game->getHud()->isGamePaused());
    EXPECT_TRUE(game->getHud()->getTouchButton()->isVisible());
    // Paused frames move nothing: no flock arrives.
    step(120);
    // The demo has its first flock within ten steps, so 120 steps without one show that the pause
    // holds the spawner back too.
    EXPECT_EQ(game->getCounts().flocks, 0u);
    EXPECT_EQ(game->getSpawner()->getLevel(), 1u);
}

TEST_F(GameSceneTest, DemoRunsAtOnceAndInvitesATouch) {
    GameScene* game = startGame(true);
    EXPECT_TRUE(game->isAutoMode());
    EXPECT_FALSE(game->getHud()->isGamePaused());
    bool invitation = false;
    // The invitation is looked up by its text among the game layer's direct children, so both the
    // wording and the parent matter.
    for (auto* child : game->getGameLayer()->getChildren()) {
        if (auto* label = dynamic_cast<eng::Label*>(child))
            invitation |= label->getString() == "Touch screen";
    }
    EXPECT_TRUE(invitation);
    step(10);
    EXPECT_GT(game->getCounts().flocks, 0u);
    // Any touch leaves the demo for the home scene and clears the stored flag.
    eng::Director::getInstance()->getEventDispatcher()->dispatchTouchBegan(0, {10, 10});
    eng::Director::getInstance()->getEventDispatcher()->dispatchTouchEnded(0, {10, 10});
    step();
    // The demo's scene has been replaced by now, so the director is asked for the running scene
    // and the old pointer is left alone.
    EXPECT_STRNE(eng::Director::getInstance()->getRunningScene()->getSceneName(), "GameScene");
    EXPECT_FALSE(store()->getBoolForKey("isItAutoMode"));
}

TEST_F(GameSceneTest, ShakesShowTheirFramesThenReturnTheLayerToRest) {
    GameScene* game = startGame();
    // Each call of a shake shows one frame. The small one displaces the layer for 3 calls by at
    // most 0.0025 x 169 = 0.42 points, the big one for 30 calls by at most 4.2 points, and the
    // call after those brings the layer back to zero.
    struct Case {
        const char* name;
        void (GameScene::*shake)();
        int displacedFrames;
        float amplitude;
    } cases[] = {{"small", &GameScene::screenShake_SMALL, 3, 0.0025f * 169},
                 {"big", &GameScene::screenShake_BIG, 30, 0.025f * 169}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.displacedFrames; ++i) {
            (game->*c.shake)();
            const eng::Vec2 at = game->getGameLayer()->getPosition();
            EXPECT_NE(at, eng::Vec2::zero()) << c.name << " frame " << i;
            EXPECT_LE(std::abs(at.x), c.amplitude);
            EXPECT_LE(std::abs(at.y), c.amplitude);
        }
        (game->*c.shake)();
        EXPECT_EQ(game->getGameLayer()->getPosition(), eng::Vec2::zero()) << c.name;
    }
    EXPECT_FALSE(game->isSmallShakeOn());
    EXPECT_FALSE(game->isBigShakeOn());
}

TEST_F(GameSceneTest, WithReducedMotionTheLayerNeverShakesAndTheGameDrawsTheSameNumbers) {
    int32_t next[2] = {};
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "as designed");
        store()->setBoolForKey("reduceMotion", reduced);
        // Both passes start from the same seed, set before the game is created, so whatever the
        // scene draws while starting is the same in both.
        eng::setRandomSeed(5);
        GameScene* game = startGame();
        bool moved = false;
        // Thirty-one calls take the big shake through its 30 displaced frames and the one that
        // restores the layer. It comes second in each pass, so the position left after the loop is
        // its own.
        for (int i = 0; i < 31; ++i) {
            game->screenShake_SMALL();
            game->screenShake_BIG();
            moved = moved || game->getGameLayer()->getPosition() != eng::Vec2::zero();
        }
        EXPECT_EQ(moved, !reduced);
        EXPECT_EQ(game->getGameLayer()->getPosition(), eng::Vec2::zero());
        // One more draw shows how far the generator has got. The two numbers agree only if the
        // shakes use up as many random numbers with reduced motion as without, which keeps a
        // seeded game the same under either setting. The bool picks the slot: 0 as designed, 1
        // reduced.
        next[reduced] = eng::randomInt(0, 1 << 30);
    }
    EXPECT_EQ(next[0], next[1]);
}

// Zero lives is still alive: the count goes 1, 0, -1 and the hero is dead only at -1. Each hit
// also costs one multiplier point, so starting from 4 leaves 3, 2 and 1.
TEST_F(GameSceneTest, ThirdHitKillsTheHero) {
    GameScene* game = startGame();
    resume(game);
    Hud* hud = game->getHud();
    while (hud->getScoreMultiplier() < 4) hud->increaseScoreMultiplier();
    struct Hit {
        int lives;
        unsigned multiplier;
        bool dead;
    } hits[] = {{1, 3, false}, {0, 2, false}, {-1, 1, true}};
    for (const auto& h : hits) {
        // A hit leaves the hero invulnerable. Clearing the flag before the next one makes the
        // check below prove that this hit set it again.
        game->getHero()->setInvulnerable(false);
        game->heroHit();
        EXPECT_TRUE(game->getHero()->isInvulnerable());
        EXPECT_EQ(hud->getHeroLives(), h.lives);
        EXPECT_EQ(hud->getScoreMultiplier(), h.multiplier);
        EXPECT_EQ(hud->heroIsDead(), h.dead);
    }
    // The death is noticed once, by the next step.
    step();
    EXPECT_TRUE(game->getHero()->hasShownDeadLayer());
}

TEST_F(GameSceneTest, RemovedFlockHandsItsPlaceToTheNextOneInTheSameWalk) {
    GameScene* game = startGame();
    resume(game);
    // With the spawner stopped, the three flocks added below are the only ones, so the count after
    // the step is exact.
    game->getSpawner()->stopSpawning();
    for (unsigned seed : {11u, 22u, 33u}) game->addFlock(seed, 1);
    auto& flocks = game->getFlocks();
    // The height is copied before the step, because the third flock will have moved down to index
    // 1 afterwards.
    const float lastY = flocks[2].getSprite()->getPositionY();
    flocks[1].setDestroy(true);
    step();
    ASSERT_EQ(game->getFlocks().size(), 2u);
    // Erasing the middle flock shifts the last one into its place. A walk that went on to the next
    // index would skip it for this frame and leave its height unchanged.
    EXPECT_NE(game->getFlocks()[1].getSprite()->getPositionY(), lastY);
    EXPECT_EQ(game->getHud()->getEnemiesKilled(), 1);
    // Level 1 asks for 100 flocks, so one kill leaves 99.
    EXPECT_EQ(game->getSpawner()->getFlockLeftToKill(), 99u);
}

TEST_F(GameSceneTest, VolleySizeFollowsTheShootPower) {
    // Seventeen gums add 17 x 5 = 85 shoot power and still give one bullet; the eighteenth makes
    // it 90 and gives two. The cases sit on either side of that step.
    struct Case {
        int gums;  // full gums picked up (5 shoot power each)
        size_t bullets;
    } cases[] = {{0, 1}, {17, 1}, {18, 2}};
    for (const auto& c : cases) {
        GameScene* game = startGame();
        resume(game);
        game->getSpawner()->stopSpawning();
        Hero* hero = game->getHero();
        for (int i = 0; i < c.gums; ++i) hero->increaseShootPower(BonusItem::ItemGum);
        // Drag the hero sideways until the first volley leaves.
        auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
        dispatcher->dispatchTouchBegan(0, {40, 40});
        size_t before = game->getCounts().bullets;
        // The loop stops in the first frame that changes the count, so the difference taken below
        // is a single volley. The finger moves two points a frame from 40 to at most 158, inside
        // the 169-point width.
        for (int frame = 0; frame < 60 && game->getCounts().bullets == before; ++frame) {
            dispatcher->dispatchTouchMoved(0, {40.f + 2.f * static_cast<float>(frame), 40});
            step();
        }
        dispatcher->dispatchTouchEnded(0, {40, 40});
        EXPECT_EQ(game->getCounts().bullets - before, c.bullets) << c.gums << " gums";
    }
}

TEST_F(GameSceneTest, PauseButtonFreezesAndTouchButtonResumes) {
    GameScene* game = startGame();
    Hud* hud = game->getHud();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // Press and release both arrive before the step, so a tap is over within one frame.
    auto tap = [&](eng::Vec2 p) {
        dispatcher->dispatchTouchBegan(0, p);
        dispatcher->dispatchTouchEnded(0, p);
        step();
    };
    // A touch away from the touch button neither moves the hero nor resumes.
    const eng::Vec2 heroAt = game->getHero()->getSprite()->getPosition();
    tap({20, 250});
    EXPECT_TRUE(hud->isGamePaused());
    EXPECT_EQ(game->getHero()->getSprite()->getPosition(), heroAt);
    tap(hud->getTouchButton()->getPosition());
    EXPECT_FALSE(hud->isGamePaused());
    // The middle of the bounding box lies on the button whatever its anchor point, which its
    // position need not do.
    const eng::Rect pause = hud->getPauseButton()->getBoundingBox();
    tap({pause.getMidX(), pause.getMidY()});
    EXPECT_TRUE(hud->isGamePaused());
    // The pause button does not resume.
    tap({pause.getMidX(), pause.getMidY()});
    EXPECT_TRUE(hud->isGamePaused());
}

TEST_F(GameSceneTest, HoldingSpaceAddsThreeFlocksEveryFrameEvenWhilePaused) {
    GameScene* game = startGame();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    ASSERT_TRUE(game->getHud()->isGamePaused());
    // Without the developer switch the key does nothing.
    dispatcher->dispatchKey(eng::KeyCode::Space, true);
    step();
    EXPECT_EQ(game->getCounts().flocks, 0u);
    // The key is let go before the switch is turned on, so that the press below is a new one.
    dispatcher->dispatchKey(eng::KeyCode::Space, false);

    setDevKeysEnabled(true);
    dispatcher->dispatchKey(eng::KeyCode::Space, true);
    step(2);
    ASSERT_EQ(game->getCounts().flocks, 6u);
    // Each frame adds one flock of type 2, one of 3 and one of 1, in that order, so two frames
    // give the row twice.
    const unsigned kinds[] = {2, 3, 1, 2, 3, 1};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(game->getFlocks()[i].getType(), kinds[i]) << i;
    dispatcher->dispatchKey(eng::KeyCode::Space, false);
    step();
    EXPECT_EQ(game->getCounts().flocks, 6u);
    // The switch is set by a free function and does not belong to the scene, so it is turned off
    // again for tests that run later in the same process.
    setDevKeysEnabled(false);
}

TEST_F(GameSceneTest, PFreezesQuietlyAndEscapeShowsTheOverlay) {
    GameScene* game = startGame();
    resume(game);
    Hud* hud = game->getHud();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto press = [&](eng::KeyCode key) {
        dispatcher->dispatchKey(key, true);
        dispatcher->dispatchKey(key, false);
        step();
    };
    press(eng::KeyCode::P);
    EXPECT_TRUE(hud->isGamePaused());
    EXPECT_FALSE(hud->getTouchButton()->isVisible());
    // P works both ways, pausing and resuming, while Escape only pauses: the second Escape below
    // leaves the game paused with its overlay.
    press(eng::KeyCode::P);
    EXPECT_FALSE(hud->isGamePaused());
    press(eng::KeyCode::Escape);
    EXPECT_TRUE(hud->isGamePaused());
    EXPECT_TRUE(hud->getTouchButton()->isVisible());
    press(eng::KeyCode::Escape);
    EXPECT_TRUE(hud->isGamePaused());
}

TEST_F(GameSceneTest, SpaceAndEnterAreTheTouchButtonButNotWhileTheMenuBoxIsOpen) {
    GameScene* game = startGame();
    Hud* hud = game->getHud();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    for (eng::KeyCode key : {eng::KeyCode::Enter, eng::KeyCode::Space}) {
        ASSERT_TRUE(hud->isGamePaused());
        dispatcher->dispatchKey(key, true);
        dispatcher->dispatchKey(key, false);
        step();
        EXPECT_FALSE(hud->isGamePaused()) << eng::keyCodeName(key);
        // Escape pauses the game again, so the next key of the loop, and the menu box check after
        // it, start from a paused game.
        dispatcher->dispatchKey(eng::KeyCode::Escape, true);
        step();
    }
    hud->getMenuBox()->show();
    dispatcher->dispatchKey(eng::KeyCode::Enter, true);
    step();
    EXPECT_TRUE(hud->isGamePaused());
}

TEST_F(GameSceneTest, ArrowKeysAndWasdSteerTheHeroAtASteadySpeedAndItFiresAsItMoves) {
    GameScene* game = startGame();
    resume(game);
    step();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    eng::Sprite* hero = game->getHero()->getSprite();
    // The distance covered in one step is the keyboard speed times the frame's length in seconds.
    // Ten steps are measured below, so the expected shift is ten times this, along the direction
    // of the case.
    const float perStep = KeyboardFinger::kSpeed * 0.01666f;
    struct Case {
        std::vector<eng::KeyCode> keys;
        float dx, dy;
    } cases[] = {
        {{eng::KeyCode::Left}, -1, 0},
        {{eng::KeyCode::D}, 1, 0},
        {{eng::KeyCode::Up}, 0, 1},
        {{eng::KeyCode::S}, 0, -1},
        {{eng::KeyCode::Up, eng::KeyCode::Right}, 0.70710678f, 0.70710678f},
        {{eng::KeyCode::Left, eng::KeyCode::Right}, 0, 0},  // both ways at once: standing still
    };
    for (const auto& c : cases) {
        // The trace number tells the cases apart: Left gives -10, D gives 10, Up gives 1 and S
        // gives -1.
        SCOPED_TRACE(c.dx * 10 + c.dy);
        // Each case starts from the middle of the width, and the step after it lets the scene run
        // once with the hero there before the starting point is read.
        hero->setPosition({84.5f, 120.f});
        step();
        const eng::Vec2 from = hero->getPosition();
        for (auto k : c.keys) dispatcher->dispatchKey(k, true);
        step(10);
        const eng::Vec2 to = hero->getPosition();
        EXPECT_NEAR(to.x - from.x, 10 * perStep * c.dx, 0.01f);
        EXPECT_NEAR(to.y - from.y, 10 * perStep * c.dy, 0.01f);
        for (auto k : c.keys) dispatcher->dispatchKey(k, false);
        step();
        EXPECT_EQ(hero->getPosition(), to);  // let go, it stays
    }
    // Held long enough the hero fires, as a moving finger makes it.
    dispatcher->dispatchKey(eng::KeyCode::Right, true);
    step(30);
    EXPECT_GT(game->getCounts().bullets, 0u);
    // The mouse used while the key is still down takes over; the next press hands back.
    dispatcher->dispatchMouseMove({40.f, 60.f});
    step();
    const eng::Vec2 mouseAt = hero->getPosition();
    step(5);
    // Right is still held here, so the hero would drift if the keys kept control after the mouse
    // moved.
    EXPECT_EQ(hero->getPosition(), mouseAt);
    dispatcher->dispatchKey(eng::KeyCode::Up, true);
    step(5);
    // Only Up was pressed anew, yet the hero also moves right, because the held Right counts again
    // once the keys are back in charge.
    EXPECT_GT(hero->getPosition().x, mouseAt.x);
    EXPECT_GT(hero->getPosition().y, mouseAt.y);
}

TEST_F(GameSceneTest, PauseMenuButtonsFireOnlyWhenTheTouchBeginsAndEndsOnThem) {
    struct Case {
        const char* name;
        bool endOnHome;
        const char* scene;
    } cases[] = {{"ends elsewhere", false, "GameScene"}, {"ends on home", true, "HomeScene"}};
    for (const auto& c : cases) {
        GameScene* game = startGame();
        MenuButtons* buttons = game->getHud()->getMenuButtons();
        ASSERT_TRUE(buttons->isActive());
        const eng::Vec2 home = buttons->getButton(MenuButtons::ButtonHome)->getPosition();
        auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
        dispatcher->dispatchTouchBegan(0, home);
        dispatcher->dispatchTouchEnded(0, c.endOnHome ? home : eng::Vec2{2, 2});
        step();
        EXPECT_STREQ(eng::Director::getInstance()->getRunningScene()->getSceneName(), c.scene) << c.name;
    }
    // This relies on the order of the cases: the last one is the one that leaves for the home
    // scene.
    EXPECT_EQ(FMODAudioEngine::backgroundMusic(), nullptr) << "home stops the music";
}

TEST_F(GameSceneTest, OpenMenuBoxTakesTheTouchesAndStopsThePulse) {
    GameScene* game = startGame();
    Hud* hud = game->getHud();
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto tap = [&](eng::Vec2 p) {
        dispatcher->dispatchTouchBegan(0, p);
        dispatcher->dispatchTouchEnded(0, p);
        step();
    };
    tap(hud->getMenuButtons()->getButton(MenuButtons::ButtonSettings)->getPosition());
    ASSERT_TRUE(hud->getMenuBox()->isOpen());
    // The pulse action is still there and only held, so the unchanged scale over the next 120
    // steps comes from the suspension, not from the action having been removed.
    EXPECT_EQ(hud->getTouchButton()->getNumberOfRunningActions(), 1u);
    // Its pulse is suspended, and touching it does not resume the game.
    const float scale = hud->getTouchButton()->getScale();
    step(120);
    EXPECT_EQ(hud->getTouchButton()->getScale(), scale);
    dispatcher->dispatchTouchBegan(0, hud->getTouchButton()->getPosition());
    EXPECT_TRUE(hud->isGamePaused());
    dispatcher->dispatchTouchEnded(0, hud->getTouchButton()->getPosition());
}

TEST_F(GameSceneTest, SlowMotionTakesEveryBulletAndSlowsTheFlocks) {
    GameScene* game = startGame();
    resume(game);
    game->getSpawner()->stopSpawning();
    game->addFlock(42, Flock::FlockHealthy);
    const eng::Size size = game->getHero()->getSprite()->getBoundingBox().size;
    for (float x : {40.f, 80.f, 120.f}) {
        game->getBullets().emplace_back(game->getGameLayer(), eng::Vec2{x, 100}, size, 0.f, 0ul, 1u, false,
                                        0.f);
    }
    game->startGlobalSlowMotion();
    // Starting slow motion only marks the bullets. They leave the container in the next step,
    // which is why the count is checked after it.
    for (const auto& bullet : game->getBullets()) EXPECT_TRUE(bullet.getDestroy());
    // A flock's noise starts at zero, so its first step is the sink alone,
    // five times its speed: the slow motion's 0.05, not level 1's 0.2.
    const eng::Sprite* flock = game->getFlocks()[0].getSprite();
    const float startY = flock->getPositionY();
    step();
    // The expected sink is 5 x 0.05 = 0.25 points; at level 1's own speed it would be 1 point, far
    // outside the tolerance.
    EXPECT_NEAR(startY - flock->getPositionY(), 5.f * 0.05f, 1e-4f);
    EXPECT_EQ(game->getCounts().bullets, 0u);
    // Out of it, the flock's frames change every sixth step again, not every
    // sixteenth.
    game->resumeAfterGlobalSlowMotion();
    int frameChanges = 0;
    std::string frame = flock->getSpriteFrameName();
    for (int s = 0; s < 60; ++s) {
        step();
        if (flock->getSpriteFrameName() != frame) ++frameChanges;
        frame = flock->getSpriteFrameName();
    }
    // A change every sixth step gives about 10 in 60 steps, and one every sixteenth at most 4, so
    // a bound of 8 separates the two and leaves room for where the count starts.
    EXPECT_GE(frameChanges, 8);
}
