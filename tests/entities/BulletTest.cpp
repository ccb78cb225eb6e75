/*
 * Creates bullets directly and checks their start point, angle, growth, speed and end of flight.
 * Flight is advanced by the bullet's own update(), which moves position and sprite together, while
 * growth is an engine action advanced by step(); each test runs just the one it needs. A bullet
 * past its travel limit only raises its destroy flag, and taking the sprite off the layer is left
 * to the owner through removeFromLayer().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "common/FrameStep.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Bullet.h"
#include "support/HeadlessFixture.h"

namespace {

constexpr float kH = 300.f;

int degreesOf(float radians) {
    return static_cast<int>(std::lround(radians * 180.0 / std::numbers::pi));
}

}  // namespace

class BulletTest : public HeadlessFixture {};

TEST_F(BulletTest, AngleAndStartPointPerHand) {
    const eng::Vec2 p(80.f, 100.f);
    const eng::Size s(20.f, 30.f);
    struct Case {
        const char* name;
        float power;
        unsigned hand;
        bool fromGun;
        // Inclusive range of whole degrees, with 90 straight up and larger angles leaning left.
        // The lean needs a power of 90 or more, or it stays within 2 degrees of straight.
        int minDegrees, maxDegrees;
        // The hands sit a quarter of the width, 20 / 4 = 5, to either side of x = 80. The extra
        // gun starts at 85 although its hand is 1.
        float startX;
    } cases[] = {
        {"single shot", 0.f, 1, false, 88, 92, 75.f},
        {"single shot just under two hands", 89.9f, 1, false, 88, 92, 75.f},
        {"second hand below 90 still shoots straight", 50.f, 2, false, 88, 92, 85.f},
        {"left hand leans left", 90.f, 1, false, 97, 101, 75.f},
        {"right hand leans right", 90.f, 2, false, 79, 83, 85.f},
        {"extra gun at power 100 leans left from the gun's right edge", 100.f, 1, true, 97, 101, 85.f},
        {"extra gun at low power", 10.f, 1, true, 88, 92, 85.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> seen;
        // The angle is random, so sixty bullets are made to let each of the five possible degrees
        // turn up.
        for (int i = 0; i < 60; ++i) {
            Bullet bullet(layer_, p, s, c.power, 1, c.hand, c.fromGun, 10.f);
            // Whole degrees only.
            const double degrees = bullet.getAngle() * 180.0 / std::numbers::pi;
            EXPECT_NEAR(degrees, std::round(degrees), 1e-4);
            seen.insert(degreesOf(bullet.getAngle()));
            EXPECT_FLOAT_EQ(bullet.getPosition().x, c.startX);
            // The flight starts half the player's height above the given point: 100 + 30 / 2 =
            // 115.
            EXPECT_FLOAT_EQ(bullet.getStartY(), 115.f);
            // The sprite waits at the muzzle's own height until the first step.
            EXPECT_FLOAT_EQ(bullet.getSprite()->getPositionX(), c.startX);
            EXPECT_FLOAT_EQ(bullet.getSprite()->getPositionY(), 100.f);
            EXPECT_EQ(bullet.getSprite()->getLocalZOrder(), 13);
            bullet.removeFromLayer();
        }
        EXPECT_EQ(*seen.begin(), c.minDegrees);
        EXPECT_EQ(*seen.rbegin(), c.maxDegrees);
        // The count rules out gaps: 88 to 92 must give 92 - 88 + 1 = 5 different values.
        EXPECT_EQ(static_cast<int>(seen.size()), c.maxDegrees - c.minDegrees + 1);
    }
}

TEST_F(BulletTest, GrowsFromAQuarterToTheShootPowerSize) {
    struct Case {
        float power;
        // The scale is 0.25 + 0.75 * power / 100, so 50 gives 0.625; power above 100 is capped and
        // 130 still gives 1.
        float target;
    } cases[] = {{0.f, 0.25f}, {50.f, 0.625f}, {100.f, 1.f}, {130.f, 1.f}};
    for (const Case& c : cases) {
        Bullet bullet(layer_, {80.f, 50.f}, {20.f, 30.f}, c.power, 0, 1, false, 0.f);
        EXPECT_FLOAT_EQ(bullet.getTargetScale(), c.target);
        EXPECT_FLOAT_EQ(bullet.getSprite()->getScale(), 0.25f);
        step(14);  // 0.2 s
        EXPECT_FLOAT_EQ(bullet.getSprite()->getScale(), c.target) << c.power;
        bullet.removeFromLayer();
    }
}

TEST_F(BulletTest, FliesAbout5PointsPerFrame) {
    Bullet bullet(layer_, {80.f, 50.f}, {20.f, 30.f}, 0.f, 0, 1, false, 0.f);
    const eng::Vec2 start = bullet.getPosition();
    bullet.update();
    const eng::Vec2 p = bullet.getPosition();
    // The distance is measured along the path, so the bullet's small random lean does not matter:
    // 300 * 0.01666 is about 4.998.
    EXPECT_NEAR(p.distance(start), 300.f * kFrameStep, 1e-3f);
    EXPECT_EQ(bullet.getSprite()->getPosition(), p);
}

TEST_F(BulletTest, TravelLimit) {
    // Fired low, a bullet dies after half the visible height; fired high,
    // near the top edge first.
    struct Case {
        const char* name;
        float muzzleY;
        // With a start half of 30 above the muzzle, the low shot begins at 25 and ends past 175.
        // The high one begins at 215, where half the height more would be 365, far above the
        // screen, so the top limit comes first.
        bool halfHeight;
    } cases[] = {{"fired low", 10.f, true}, {"fired high", 200.f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bullet bullet(layer_, {80.f, c.muzzleY}, {20.f, 30.f}, 0.f, 0, 1, false, 0.f);
        const float startY = bullet.getStartY();
        float lastY = startY;
        int steps = 0;
        while (!bullet.getDestroy() && steps < 200) {
            // The position before each update is kept, so that afterwards the last step can be
            // shown to be the one that crossed the limit.
            lastY = bullet.getPosition().y;
            bullet.update();
            ++steps;
        }
        ASSERT_TRUE(bullet.getDestroy());
        const float y = bullet.getPosition().y;
        const float h = bullet.getSprite()->getBoundingBox().size.height;
        // The top limit lies below the edge by 4 percent of the height, 12 points, plus the
        // bullet's own height.
        const float topLimit = kH - (0.04f * kH + h);
        if (c.halfHeight) {
            EXPECT_GT(y, startY + 0.5f * kH);
            EXPECT_LE(lastY, startY + 0.5f * kH);
            EXPECT_LE(y, topLimit);
        } else {
            EXPECT_GT(y, topLimit);
            EXPECT_LE(lastY, topLimit);
            EXPECT_LE(y, startY + 0.5f * kH);
        }
        bullet.removeFromLayer();
    }
}

TEST_F(BulletTest, PauseHoldsTheGrowth) {
    Bullet bullet(layer_, {80.f, 50.f}, {20.f, 30.f}, 100.f, 0, 1, false, 0.f);
    bullet.pause();
    // Thirty steps are more than twice the growth time, so a growth that ignored the pause would
    // be finished by now.
    step(30);
    EXPECT_FLOAT_EQ(bullet.getSprite()->getScale(), 0.25f);
    bullet.resume();
    step(14);
    EXPECT_FLOAT_EQ(bullet.getSprite()->getScale(), 1.f);
}

TEST_F(BulletTest, CopiesShareTheSpriteUntilTheSceneRemovesIt) {
    std::vector<Bullet> bullets;
    // Growing the vector moves or copies earlier bullets to new storage, which must not take their
    // sprites off the layer.
    for (int i = 0; i < 20; ++i)
        bullets.emplace_back(layer_, eng::Vec2(80.f, 50.f), eng::Size(20.f, 30.f), 0.f, 0, 1, false, 0.f);
    const size_t before = layer_->getChildrenCount();
    bullets[3].removeFromLayer();
    // Erasing shifts the later bullets down by one. Exactly one child may be gone afterwards, the
    // one removed explicitly, and the remaining bullets must still reach their own sprites.
    bullets.erase(bullets.begin() + 3);
    EXPECT_EQ(layer_->getChildrenCount(), before - 1);
    for (Bullet& b : bullets) {
        b.update();
        EXPECT_EQ(b.getSprite()->getParent(), layer_);
    }
}
