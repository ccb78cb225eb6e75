/*
 * Drives a gun that trails the hero through single update calls and checks where it lands, how it
 * leans and which frame it shows. Each test builds its own gun on the fixture's layer and compares
 * its state after updates with values worked out from the inputs. The lean changes the drawn
 * width, and that width feeds back into the follow target, so the order of reading and updating
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/FrameStep.h"
#include "engine/scene/Sprite.h"
#include "entities/player/ExtraGun.h"
#include "support/HeadlessFixture.h"

class ExtraGunTest : public HeadlessFixture {};

TEST_F(ExtraGunTest, ClosesFivePercentOfTheGapEachFrameWithoutOvershooting) {
    ExtraGun gun(layer_, {40.f, 60.f});
    EXPECT_EQ(gun.getSprite()->getAnchorPoint(), eng::Vec2(0.5f, 1.f));
    EXPECT_EQ(gun.getSprite()->getLocalZOrder(), 6);
    const eng::Vec2 hero(120.f, 150.f);
    const eng::Size heroSize(20.f, 30.f);
    const float keep = 1.f - 3.f * kFrameStep;  // about 95 % of the gap stays
    // The point beside the hero is measured with the gun's width as it is
    // drawn, leaning included.
    float gapX = 0.f;
    for (int i = 0; i < 120; ++i) {
        // Read before the update, which can change the lean and with it this width; a later
        // reading would belong to a different target.
        const float w = gun.getSprite()->getBoundingBox().size.width;
        const eng::Vec2 target(hero.x + w, hero.y + heroSize.height / 3.f);
        const eng::Vec2 before = gun.getPosition();
        gun.update(hero, heroSize, false);
        const eng::Vec2 after = gun.getPosition();
        ASSERT_NEAR(target.x - after.x, keep * (target.x - before.x), 1e-3f) << i;
        ASSERT_NEAR(target.y - after.y, keep * (target.y - before.y), 1e-3f) << i;
        ASSERT_LE(after.x, target.x);
        ASSERT_LE(after.y, target.y);
        // About 0.2 % of the gap survives 120 frames, so a start gap of at least 80 points still
        // leaves roughly 0.17.
        gapX = target.x - after.x;
    }
    // Still a little behind after two seconds.
    EXPECT_GT(gapX, 0.1f);
    const eng::Vec2 p = gun.getSprite()->getPosition();
    EXPECT_EQ(p, gun.getPosition());
    EXPECT_FLOAT_EQ(gun.getShadow()->getPositionY(),
                    p.y - 3.5f * gun.getSprite()->getBoundingBox().size.height);
    EXPECT_FLOAT_EQ(gun.getShadow()->getScale(), 0.3f);
}

TEST_F(ExtraGunTest, LeansAgainstItsMotion) {
    ExtraGun gun(layer_, {20.f, 60.f});
    gun.update({160.f, 60.f}, {20.f, 30.f}, false);  // dx of several points
    ASSERT_GT(gun.getStepDx(), 5.f);
    EXPECT_FLOAT_EQ(gun.getSprite()->getSkewX(), -17.f);
    // The float comparison with zero has practically no tolerance, so the lean must end at exactly
    // zero, not merely fade towards it.
    for (int i = 0; i < 200; ++i) gun.update({20.f, 60.f}, {20.f, 30.f}, false);
    EXPECT_FLOAT_EQ(gun.getSprite()->getSkewX(), 0.f);
}

TEST_F(ExtraGunTest, ShowsTheShootingFrameExactlyWhileTheHeroShoots) {
    ExtraGun gun(layer_, {40.f, 60.f});
    const bool shooting[] = {false, true, true, false, true, false, false};
    for (bool s : shooting) {
        gun.update({60.f, 80.f}, {20.f, 30.f}, s);
        EXPECT_EQ(gun.isShootingFrameShown(), s);
        EXPECT_EQ(gun.getSprite()->getSpriteFrameName(), s ? "Helper_Shoot.png" : "Helper_Idle.png");
    }
}
