/*
 * Tests the projectiles, the snake and its volleys, the boss, and the gum bomb with its blast,
 * mostly by counting update() calls until a state changes. Requests to the scene, such as a shot,
 * a diamond, a shake or an explosion, are flags: the object raises one, and the reader acts on it
 * and clears it through the matching setter. Timers add about 0.01666 s per update and fire once
 * the sum has passed their limit, which is why many expected counts are one above the round
 * number. Hits are passed in with their source, because a bullet and a blast have different
 * effects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/FrameStep.h"
#include "common/HitSource.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "entities/bonus/BlowExplosion.h"
#include "entities/enemies/Boss.h"
#include "entities/enemies/Projectile.h"
#include "entities/enemies/Snake.h"
#include "entities/enemies/SnakeProjectiles.h"
#include "entities/player/GumBomb.h"
#include "support/HeadlessFixture.h"

namespace {
// Recomputes the snake's shoot interval independently of the game code: linear from 3 s at level 1
// to 1.8 s at level 20. Level 10 gives 3 - 9 / 19 * 1.2, about 2.43 s.
float scaleValueForTest(float level) {
    return 3.f + (level - 1.f) / 19.f * (1.8f - 3.f);
}
}  // namespace

class EnemiesTest : public HeadlessFixture {
protected:
    // Start and target share x = 80, so the shot goes straight down and the tests can tell
    // movement and angle without trigonometry.
    Projectile shot(unsigned kind, unsigned part = 0, bool slowMotion = false) {
        return Projectile(layer_, {80, 250}, {80, 50}, 3, kind, {10, 10}, 0, part, slowMotion);
    }
};

TEST_F(EnemiesTest, ProjectilesTakeTheirKindsHitPoints) {
    struct Case {
        unsigned kind;
        int hits;
    } cases[] = {{Projectile::ProjectileSlow, 3}, {Projectile::ProjectileFast, 2}};
    for (const auto& c : cases) {
        Projectile p = shot(c.kind);
        // All hits but the last must leave the projectile whole, so the loop stops one short and
        // the deciding hit comes after it.
        for (int i = 1; i < c.hits; ++i) {
            p.isHit(HitByBullet);
            EXPECT_FALSE(p.explode()) << c.kind << " after " << i;
        }
        p.isHit(HitByBullet);
        EXPECT_TRUE(p.explode()) << c.kind;
        // The white flash is switched on by the final hit as well.
        EXPECT_EQ(p.getShaderState()->getUniformInt("isWhite"), 1);
    }
}

TEST_F(EnemiesTest, FrozenProjectileBurstsWithinAThirdOfASecond) {
    Projectile p = shot(Projectile::ProjectileSlow);
    p.isHit(HitByBlast);
    EXPECT_TRUE(p.isFreezed());
    const eng::Vec2 at = p.getSprite()->getPosition();
    int steps = 0;
    while (!p.explode() && steps < 100) {
        p.update();
        ++steps;
    }
    // The delay is checked as a range: 7 to 19 steps are about 0.12 to 0.32 s.
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 19);
    EXPECT_EQ(p.getSprite()->getPosition(), at) << "frozen projectiles stay put";
}

TEST_F(EnemiesTest, FastProjectilesOfAVolleyWaitLessTheLaterTheyAreFired) {
    struct Case {
        unsigned part;
        // The wait shrinks from 0.6 s for the first part to 0.3 s for the last.
        float wait;
    } cases[] = {{0, 0.6f}, {11, 0.3f}};
    for (const auto& c : cases) {
        Projectile p = shot(Projectile::ProjectileFast, c.part);
        EXPECT_NEAR(p.getWaitTime(), c.wait, 1e-5f);
    }
    // Part 0 is fired 22 frames before part 11 and waits 18 frames longer, so
    // the twelve start moving within a few frames of each other.
    Projectile first = shot(Projectile::ProjectileFast, 0);
    int firstSteps = 0;
    while (!first.isReadyToMove()) {
        first.update();
        ++firstSteps;
    }
    // 36 steps make 0.59976 s, just short of 0.6, so the projectile is ready on the 37th.
    EXPECT_EQ(firstSteps, 37);
}

TEST_F(EnemiesTest, FastProjectileShotDuringItsWaitShowsItsRedCoreAfterTheFlash) {
    Projectile p = shot(Projectile::ProjectileFast, 0);
    p.isHit(HitByBullet);
    ASSERT_TRUE(p.isWhite());
    // Six updates would be 0.09996 s, just short of the flash time. Seven end it and are still far
    // inside the 0.6 s wait of part 0.
    for (int i = 0; i < 7; ++i) p.update();  // the 0.1 s flash
    EXPECT_FALSE(p.isWhite());
    EXPECT_FALSE(p.isReadyToMove());
    EXPECT_TRUE(p.getRedCore()->isVisible());
    EXPECT_FALSE(p.getWhiteCore()->isVisible()) << "the white core waits for the wait to end";
    while (!p.isReadyToMove()) p.update();
    EXPECT_TRUE(p.getWhiteCore()->isVisible());
}

TEST_F(EnemiesTest, StraightDownShotAimsAtMinusHalfPi) {
    Projectile p = shot(Projectile::ProjectileSlow);
    EXPECT_NEAR(p.getAngle(), -M_PI / 2, 1e-6);
    // The line's rotation is 0 for a shot straight down, although the angle itself is measured
    // from the x axis.
    EXPECT_NEAR(p.getAimingLine()->getRotation(), 0.f, 1e-4f);
}

TEST_F(EnemiesTest, SlowMotionResetsSpeedsAndEndsByKind) {
    Projectile slow = shot(Projectile::ProjectileSlow);
    slow.startSlowMotion();
    EXPECT_FLOAT_EQ(slow.getSpeed(), 10.f);
    slow.resumeAfterSlowMotion(3);
    EXPECT_FLOAT_EQ(slow.getSpeed(), 30.f);

    Projectile fast = shot(Projectile::ProjectileFast, 11);
    // Part 11 has the shortest wait, 0.3 s, so after about a second it is moving and has gained
    // speed that slow motion can reset.
    for (int i = 0; i < 60; ++i) fast.update();
    EXPECT_GT(fast.getSpeed(), 10.f);
    fast.startSlowMotion();
    EXPECT_FLOAT_EQ(fast.getSpeed(), 10.f);
    fast.resumeAfterSlowMotion(3);
    // The fast kind does not jump back to its old speed as the slow one does: it goes on from 10
    // and gets its acceleration back to build up again.
    EXPECT_FLOAT_EQ(fast.getSpeed(), 10.f);
    EXPECT_FLOAT_EQ(fast.getAcceleration(), 1.5f);
}

TEST(SnakeWaves, ElevenKillsAndAMissEndWithoutDiamonds) {
    // These waves run without a layer, so they need no scene and use plain tests.
    SnakeProjectiles wave(nullptr, 1);
    // A wave counts twelve projectiles, killed or missed. Eleven kills leave it open, the twelfth
    // result closes it, and a single miss rules out the reward.
    for (int i = 0; i < 11; ++i) wave.increaseNumKilled({1, 1});
    EXPECT_FALSE(wave.destroy());
    wave.increaseNumMissed();
    EXPECT_TRUE(wave.destroy());
    EXPECT_FALSE(wave.isAllKilled());
}

TEST(SnakeWaves, AFullVolleyShotDownReleasesTenDiamondsFourFramesApart) {
    SnakeProjectiles wave(nullptr, 1);
    // Each kill has its own x, so the diamonds' position shows which kill was kept: the last one,
    // at x = 11.
    for (int i = 0; i < 12; ++i) wave.increaseNumKilled({float(i), 5});
    ASSERT_TRUE(wave.isAllKilled());
    int frame = 0, diamonds = 0, lastFrame = 0;
    while (!wave.destroy() && frame < 100) {
        wave.update();
        ++frame;
        if (wave.spawnDiamond()) {
            if (diamonds > 0) {
                // The gap is measured between diamonds, so the delay before the first one is left
                // open.
                EXPECT_EQ(frame - lastFrame, 4);
            }
            lastFrame = frame;
            ++diamonds;
            EXPECT_EQ(wave.getProjectilePos(), (eng::Vec2{11, 5}));
            // The wave raises the flag and the reader lowers it; left up, one diamond would be
            // counted again on the following frames.
            wave.setSpawnDiamond(false);
        }
    }
    EXPECT_EQ(diamonds, 10);
}

TEST_F(EnemiesTest, SnakePartsAppearEveryFourthFrameBeforeAnythingElse) {
    Snake snake(layer_, 4, 1);
    int frames = 0;
    while (!snake.everyoneHasSpawned()) {
        snake.update(layer_, 1);
        ++frames;
        ASSERT_LT(frames, 100);
    }
    // Twelve parts have eleven gaps between them, and 11 * 4 = 44.
    EXPECT_EQ(frames, 44);
    for (unsigned i = 0; i < Snake::kParts; ++i) EXPECT_NE(snake.getPart(i), nullptr) << i;
    // The head is parked its own height above the 300 point screen, out of sight until the chain
    // is complete.
    EXPECT_EQ(snake.getHead()->getPosition().y, 300 + snake.getHead()->getBoundingBox().size.height)
        << "the head waits while the parts appear";
}

TEST_F(EnemiesTest, KilledPartsStayInTheChainAndLowerThePitch) {
    Snake snake(layer_, 4, 1);
    while (!snake.everyoneHasSpawned()) snake.update(layer_, 1);
    EXPECT_EQ(snake.getPitchParameter(), 12u);
    // Three bullets kill a part. It turns transparent instead of being removed, because the parts
    // behind it follow the chain through it.
    for (int hit = 0; hit < 3; ++hit) snake.isHit(0, HitByBullet);
    EXPECT_TRUE(snake.isThisPartDead(0));
    EXPECT_EQ(snake.getShaderState(0)->getUniformInt("isTransparent"), 1);
    EXPECT_EQ(snake.getPitchParameter(), 11u);
    const eng::Vec2 before = snake.getPart(0)->getPosition();
    for (int i = 0; i < 30; ++i) snake.update(layer_, 1);
    EXPECT_NE(snake.getPart(0)->getPosition(), before) << "a dead part still follows";
    for (unsigned part = 1; part < Snake::kParts; ++part) {
        for (int hit = 0; hit < 3; ++hit) snake.isHit(part, HitByBullet);
    }
    EXPECT_TRUE(snake.allPartsKilled());
    // The parameter drops by one per dead part but stops at 1, so twelve deaths do not bring it to
    // 0.
    EXPECT_EQ(snake.getPitchParameter(), 1u);
}

TEST_F(EnemiesTest, AChargeRunsFromTheTailAndEveryPartFiresOnceDeadOrAlive) {
    // The same run is made with a whole snake and with both ends and a middle part dead; the
    // number of shots must not change.
    const std::vector<std::vector<unsigned>> killedParts = {{}, {0, 5, 11}};
    for (const auto& killed : killedParts) {
        Snake snake(layer_, 1, 1);
        while (!snake.everyoneHasSpawned()) snake.update(layer_, 1);
        for (unsigned part : killed) {
            for (int hit = 0; hit < 3; ++hit) snake.isHit(part, HitByBullet);
            ASSERT_TRUE(snake.isThisPartDead(part));
        }
        int shots = 0, firstShotFrame = -1, frame = 0;
        // Interval 3 s at level 1: the charge starts on frame 181 of the active phase.
        for (; frame < 181 + 24 + 21 * 6 + 10; ++frame) {
            snake.update(layer_, 1);
            for (unsigned part = 0; part < Snake::kParts; ++part) {
                if (snake.shoot(part)) {
                    if (shots == 0) {
                        firstShotFrame = frame;
                        EXPECT_EQ(part, 0u) << "part 0 fires first";
                    }
                    ++shots;
                    // The shot is cleared once read, as the scene would do, so each one is counted
                    // a single time.
                    snake.setShoot(part, false);
                }
            }
        }
        EXPECT_EQ(shots, 12) << killed.size() << " parts dead";
        // A shot needs its build-up first, so none may come as soon as the charge starts.
        EXPECT_GT(firstShotFrame, 181);
    }
}

TEST_F(EnemiesTest, ANewChargeDoesNotRestartABuildUpStillRunning) {
    // At level 20 the shoot interval (1.8 s) is shorter than a build-up plus
    // the charge's run along the chain, so the second charge reaches part 0
    // while its first build-up still runs; the shot must not be put off.
    for (unsigned level : {1u, 20u}) {
        Snake snake(layer_, level, 1);
        while (!snake.everyoneHasSpawned()) snake.update(layer_, 1);
        int chargeStart = -1, firstShot = -1;
        for (int frame = 0; frame < 600 && firstShot < 0; ++frame) {
            snake.update(layer_, 1);
            // Only the first frame of the charge is kept, so the later charge cannot move the
            // starting point of the measurement.
            if (chargeStart < 0 && snake.isCharging(0)) chargeStart = frame;
            if (snake.shoot(0)) firstShot = frame;
        }
        ASSERT_GE(chargeStart, 0) << level;
        // At level 20 the next charge comes after about 109 frames, before the build-up of 126 is
        // over. Restarting it would put the shot near frame 235.
        EXPECT_EQ(firstShot - chargeStart, 21 * 6) << "level " << level;
    }
}

TEST_F(EnemiesTest, SnakeSlowMotionLoosensTheChainAndRestartsTheShootTimer) {
    Snake snake(layer_, 10, 1);
    snake.startSlowMotion();
    // Slow motion replaces the level's interval with a fixed 5 s; resuming computes it from the
    // level again.
    EXPECT_FLOAT_EQ(snake.getShootInterval(), 5.f);
    EXPECT_FLOAT_EQ(snake.getFollowFactor(), 1.f);
    snake.resumeAfterSlowMotion();
    EXPECT_FLOAT_EQ(snake.getFollowFactor(), 5.f);
    EXPECT_NEAR(snake.getShootInterval(), scaleValueForTest(10), 1e-5f);
}

TEST_F(EnemiesTest, GumBombLaunchesOnTheFortySixthStep) {
    GumBomb bomb(layer_, {80, 60});
    int steps = 0;
    while (bomb.getState() == GumBomb::GumBombHeld) {
        // The hero's position is passed in on each update, which lets the held bomb stay with the
        // hero until launch.
        bomb.update({80, 60}, {20, 20});
        ++steps;
    }
    EXPECT_EQ(steps, 46);
    EXPECT_FALSE(bomb.getAim()->isVisible());
    // The x is taken at launch because the bomb must rise straight from here, whatever hero
    // position later updates pass in.
    const float launchX = bomb.getSprite()->getPositionX();
    while (!bomb.destroy()) {
        bomb.update({10, 60}, {20, 20});  // the hero moves away; the bubble does not follow
        // The counter carries on from the launch steps and only guards against a bomb that never
        // ends.
        ASSERT_LT(++steps, 400);
    }
    EXPECT_FLOAT_EQ(bomb.getSprite()->getPositionX(), launchX);
    EXPECT_GT(bomb.getSprite()->getPositionY(), bomb.getAim()->getPositionY());
}

TEST_F(EnemiesTest, AimSticksBelowTheTopWhileTheHeroIsHigh) {
    GumBomb bomb(layer_, {80, 250});
    // 40 updates are fewer than the 46 to launch, so the bomb is still held and the aim still
    // follows the hero.
    for (int i = 0; i < 40; ++i) bomb.update({80, 250}, {20, 20});
    EXPECT_TRUE(bomb.isAimAtTop());
    EXPECT_LT(bomb.getAim()->getPositionY(), 300.f);
}

TEST_F(EnemiesTest, PausingARisingBombAfterItsPuffHasGoneIsSafe) {
    std::vector<GumBomb> bombs;
    bombs.emplace_back(layer_, eng::Vec2{80, 60});
    while (bombs[0].getState() == GumBomb::GumBombHeld) bombs[0].update({80, 60}, {20, 20});
    // The bomb keeps using this pointer when paused or resumed, so it must hold its own reference
    // to the puff and not rely on the layer's.
    eng::ParticleSystem* puff = bombs[0].getLaunchPuff();
    // Only the engine is stepped, so the puff plays out while the bomb stays in its rising state.
    // The parent can still be read after the puff has left the layer because the bomb's reference
    // keeps it alive.
    for (int i = 0; i < 120 && puff->getParent(); ++i) step();
    ASSERT_EQ(puff->getParent(), nullptr) << "the puff leaves the layer once its burst is over";
    bombs.push_back(std::move(bombs[0]));  // the scene's container may move it
    bombs.erase(bombs.begin());
    // The reference has to survive the move and the destruction of the moved-from bomb.
    EXPECT_GE(puff->getReferenceCount(), 1u);
    bombs[0].pause();
    bombs[0].resume();
    bombs[0].update({80, 60}, {20, 20});
    EXPECT_EQ(bombs[0].getState(), GumBomb::GumBombRising);
}

TEST_F(EnemiesTest, BlastAsksForTheShakeOnceAfterThreeBubbleFrames) {
    BlowExplosion blast(layer_, {80, 150}, BlowExplosion::GumBombBlast);
    int shakes = 0, firstShake = 0;
    for (int step = 1; step <= 120 && !blast.destroy(); ++step) {
        blast.update();
        if (blast.shakeScreen()) {
            ++shakes;
            if (firstShake == 0) firstShake = step;
            blast.setShakeScreen(false);
        }
    }
    EXPECT_EQ(shakes, 1);
    // A bubble frame takes three steps: two make about 0.033 s, short of 1 / 24 s. Three frames
    // therefore end on step 9.
    EXPECT_EQ(firstShake, 9);
}

TEST_F(EnemiesTest, BlastEndsWhenItsAgePassesThePoffLifespanPlusEightFrames) {
    // The lifespan is read from the same file the blast uses, so changing the effect's timing does
    // not break the test.
    const float poffLife = eng::ParticleSystem::create("Particles/BlowExplosion_Poff.plist")->getLife();
    const float lifetime = poffLife + 8.f / 24.f;
    BlowExplosion blast(layer_, {80, 150}, BlowExplosion::GumBombBlast);
    int steps = 0;
    float age = 0.f;
    while (!blast.destroy()) {
        blast.update();
        age += kFrameStep;
        ++steps;
        ASSERT_LT(steps, 200);
    }
    EXPECT_GT(age, lifetime);
    // Together with the check above, this pins the end to one step: the age has passed the
    // lifetime now and had not one step earlier.
    EXPECT_LE(age - kFrameStep, lifetime) << "destroyed " << steps << " steps in";
}

TEST_F(EnemiesTest, BarrelBlastHitAreaIsSevenTenths) {
    BlowExplosion gum(layer_, {80, 150}, BlowExplosion::GumBombBlast);
    BlowExplosion barrel(layer_, {80, 150}, BlowExplosion::BarrelBomb);
    EXPECT_FLOAT_EQ(gum.getCollisionSprite()->getScale(), 0.f) << "no hit area before the fifth frame";
    // Four bubble frames take 12 steps, so 13 are enough to reach the fifth, where the hit area
    // appears.
    for (int i = 0; i < 13; ++i) {
        gum.update();
        barrel.update();
    }
    EXPECT_FLOAT_EQ(gum.getCollisionSprite()->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(barrel.getCollisionSprite()->getScale(), 0.7f);
    EXPECT_FLOAT_EQ(barrel.getShaderState()->getUniformFloat("hue"), 0.15f);
}

// Adds the opening of the shell, which several boss tests need before they can harm the core.
class BossTest : public EnemiesTest {
protected:
    // Two blasts 2.5 s apart open the shell.
    void open(Boss& boss) {
        boss.isHit(HitByBlast);
        // 150 updates are about 2.5 s, past the 2 s cooldown in which a second blast would have no
        // effect.
        for (int i = 0; i < 150; ++i) boss.update();
        boss.isHit(HitByBlast);
        // Stops on the very update that opens the core, so tests that time the open phase start
        // counting from zero.
        for (int i = 0; i < 20 && boss.getModus() != Boss::BossOpen; ++i) boss.update();
        // A fatal check needs a function returning void, and on failure it leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(boss.getModus(), Boss::BossOpen);
    }
};

TEST_F(BossTest, BulletsNeverHarmTheClosedShell) {
    Boss boss(layer_);
    // None of the 50 bullets counts: the core keeps its full 200 points while the shell is closed.
    for (int i = 0; i < 50; ++i) boss.isHit(HitByBullet);
    EXPECT_EQ(boss.getHitPoints(), 200);
}

TEST_F(BossTest, ABlastDuringTheCooldownDoesNotCrackAgain) {
    Boss boss(layer_);
    boss.isHit(HitByBlast);
    for (int i = 0; i < 30; ++i) boss.update();
    EXPECT_EQ(boss.getShellLayers(), 1);
    boss.isHit(HitByBlast);
    // In all only about a second has passed since the first crack, so the second blast falls well
    // inside the cooldown.
    for (int i = 0; i < 30; ++i) boss.update();
    EXPECT_EQ(boss.getShellLayers(), 1) << "used up inside the 2 s cooldown";
    EXPECT_EQ(boss.getModus(), Boss::BossClosed);
}

TEST_F(BossTest, OpenCoreTakesBulletsAndABlastAtMostOncePerTwoSeconds) {
    Boss boss(layer_);
    open(boss);
    for (int i = 0; i < 130; ++i) boss.update();  // let the opening cooldown pass
    boss.isHit(HitByBullet);
    EXPECT_EQ(boss.getHitPoints(), 199);
    boss.isHit(HitByBlast);
    // A blast takes 30 points where a bullet takes 1. The next blast comes with no update between,
    // inside the cooldown, and takes nothing.
    EXPECT_EQ(boss.getHitPoints(), 169);
    boss.isHit(HitByBlast);
    EXPECT_EQ(boss.getHitPoints(), 169);
}

TEST_F(BossTest, CoreClosesExactlyTenSecondsAfterOpening) {
    Boss boss(layer_);
    open(boss);
    int steps = 0;
    while (boss.getModus() == Boss::BossOpen) {
        boss.update();
        ++steps;
        // A bullet partway through shows that hits neither put off nor restart the closing.
        if (steps == 100) boss.isHit(HitByBullet);
    }
    EXPECT_EQ(steps, 601);  // 10 s of frame steps: the 601st sum reaches 10
    EXPECT_EQ(boss.getShellLayers(), 2) << "two new cracks are needed";
}

TEST_F(BossTest, AHitInSlowMotionRaisesTheSpeedUntilAWhiteFlashEnds) {
    struct Case {
        bool open;
        HitSource source;
        // A blast that cracks the closed shell leaves the boss at 0.1. A bullet on the open core
        // raises the speed only during the white flash, and it falls back to 0.05 within the
        // second.
        float speedAfter;  // a second later
    } cases[] = {{false, HitByBlast, 0.1f}, {true, HitByBullet, 0.05f}};
    for (const auto& c : cases) {
        Boss boss(layer_);
        if (c.open) open(boss);
        boss.startSlowMotion();
        EXPECT_FLOAT_EQ(boss.getSpeed(), 0.05f);
        boss.isHit(c.source);
        EXPECT_FLOAT_EQ(boss.getSpeed(), 0.1f);
        for (int i = 0; i < 60; ++i) boss.update();
        EXPECT_FLOAT_EQ(boss.getSpeed(), c.speedAfter) << (c.open ? "open" : "closed");
        boss.resumeAfterSlowMotion();
        // Leaving slow motion gives 0.1 in both cases, whatever speed the hit had left.
        EXPECT_FLOAT_EQ(boss.getSpeed(), 0.1f);
    }
}

TEST_F(BossTest, DeathExplodesEveryFifthOfASecondForTenSecondsThenEnds) {
    Boss boss(layer_);
    open(boss);
    // At one point per bullet, 200 hits are just enough. They need no updates between them, as
    // bullets have no cooldown.
    for (int i = 0; i < 200 && !boss.isDead(); ++i) boss.isHit(HitByBullet);
    ASSERT_TRUE(boss.isDead());
    int explosions = 0, steps = 0;
    while (!boss.destroy()) {
        boss.update();
        ++steps;
        if (boss.spawnDeadExplosion()) {
            ++explosions;
            boss.setSpawnDeadExplosion(false);
        }
        ASSERT_LT(steps, 1000);
    }
    // 12 steps make 0.19992 s, just short of a fifth of a second, so the interval is 13 steps, and
    // 601 / 13 gives 46 whole intervals.
    EXPECT_EQ(explosions, 46);  // one every 13 steps over 601 steps
    // After the 601 steps of explosions the boss stays for 180 more, about 3 s, before it may be
    // destroyed.
    EXPECT_EQ(steps, 781);
    EXPECT_FALSE(boss.getBodySprite()->isVisible());
}
