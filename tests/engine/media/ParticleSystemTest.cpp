/*
 * Checks how particle emitters load from plists, emit, age, stop and leave their parent. Fixtures
 * come from emitter(), whose zero variances make counts and paths predictable: a birth about every
 * 3 frames and a life of 30. Most tests step update() directly through run(), so frame counts
 * stand in for time; one goes through the Director's main loop instead. Counts carry some slack
 * where rounding of the summed frame times may move a birth or death by a frame.
 */
#include <gtest/gtest.h>

#include <random>

#include "MediaTestSupport.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Random.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"

namespace {

using eng::ParticleSystem;
using eng::Vec2;

constexpr float kDt = eng::kFrameInterval;

// 10 particles living exactly 0.5 s: one new particle every 0.05 s.
std::string emitter(float duration, const std::string& extra = "") {
    // std::to_string writes six decimals, so 0.2f becomes "0.200000".
    auto real = [](const char* k, float v) {
        return std::string("<key>") + k + "</key><real>" + std::to_string(v) + "</real>";
    };
    // extra goes last because it may repeat a key written above, such as angleVariance or
    // textureFileName; the tests that pass one count on the later value winning.
    return mediatest::plistDict(
        "<key>maxParticles</key><integer>10</integer>" + real("duration", duration) +
        real("particleLifespan", 0.5f) + real("particleLifespanVariance", 0) + real("angle", 90) +
        real("angleVariance", 0) + real("speed", 60) + real("speedVariance", 0) + real("gravityx", 0) +
        real("gravityy", 0) + "<key>emitterType</key><integer>0</integer>" + real("startParticleSize", 4) +
        real("startParticleSizeVariance", 0) + real("finishParticleSize", 0) + real("startColorRed", 1) +
        real("startColorGreen", 1) + real("startColorBlue", 1) + real("startColorAlpha", 1) +
        real("finishColorAlpha", 0) + "<key>blendFuncSource</key><integer>770</integer>" +
        "<key>blendFuncDestination</key><integer>1</integer>" +
        "<key>textureFileName</key><string>dot.png</string>" + extra);
}

class ParticleSystemTest : public mediatest::MediaTest {
protected:
    // The base SetUp() has to run first, as it sets the dir_ that write() and writeImage() build
    // their paths from. The dot is 2 x 2 opaque white, 16 bytes of 255, and sits in the same
    // folder as the plists that name it.
    void SetUp() override {
        MediaTest::SetUp();
        writeImage("Particles/dot.png", 2, 2, std::vector<uint8_t>(16, 255));
        write("Particles/forever.plist", emitter(-1));
        write("Particles/burst.plist", emitter(0.2f));
        ParticleSystem::seedParticleRandom(7);
    }
    // Steps the emitter by hand, so it needs neither a running scene nor a parent.
    static void run(ParticleSystem* ps, int frames) {
        for (int i = 0; i < frames; ++i) ps->update(kDt);
    }
};

TEST_F(ParticleSystemTest, ReadsTheFileAndEmitsAtTotalOverLife) {
    ParticleSystem* ps = ParticleSystem::create("Particles/forever.plist");
    EXPECT_EQ(ps->getTotalParticles(), 10);
    EXPECT_FLOAT_EQ(ps->getLife(), 0.5f);
    EXPECT_FLOAT_EQ(ps->getDuration(), ParticleSystem::kDurationInfinity);
    // The rate is total over life: 10 / 0.5 = 20 a second.
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 20.f);
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Gravity);
    EXPECT_EQ(ps->getBlendFunc(), (eng::BlendFactors{770, 1}));
    ASSERT_NE(ps->getTexture(), nullptr);
    EXPECT_NE(ps->getTexture(), eng::Texture2D::placeholder());
    // 0.25 s: five particles born, none dead yet.
    run(ps, 15);
    EXPECT_NEAR(ps->getParticleCount(), 5, 1);
    // After a life the population holds at the total.
    run(ps, 45);
    EXPECT_NEAR(ps->getParticleCount(), 10, 1);
    // Ten more seconds are twenty lives, enough for a slow drift in the population to show.
    run(ps, 600);
    EXPECT_TRUE(ps->isActive());
    EXPECT_LE(ps->getParticleCount(), 10);
    EXPECT_GE(ps->getParticleCount(), 9);
    // Changing the life or the total changes the rate.
    ps->setTotalParticles(20);
    // 20 particles over 0.5 s make 40 a second; with a life of 2 s the same 20 make 10.
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 40.f);
    ps->setLife(2);
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 10.f);
}

TEST_F(ParticleSystemTest, ParticlesLiveTheirLifeAndMoveFreeOfTheEmitter) {
    ParticleSystem* ps = ParticleSystem::create("Particles/forever.plist");
    ps->setPosition(50, 50);
    // Births are 3 frames apart, so four frames give exactly one particle, and pausing emission
    // below keeps it the only one to follow.
    run(ps, 4);
    ASSERT_EQ(ps->getParticleCount(), 1);
    // This is a copy, so it keeps the early position while the particle itself moves on.
    Vec2 born = ps->getParticles()[0].pos;
    EXPECT_NEAR(born.x, 50, 1e-3);
    ps->pauseEmissions();
    ps->setPosition(100, 0);  // the trail stays behind
    run(ps, 10);
    ASSERT_EQ(ps->getParticleCount(), 1);
    const ParticleSystem::Particle& p = ps->getParticles()[0];
    // The emitter has moved to x = 100 but the particle keeps its own x. At speed 60 it climbs
    // about 10 in these 10 frames, so the check for more than 5 leaves ample room.
    EXPECT_NEAR(p.pos.x, 50, 1e-3);
    EXPECT_GT(p.pos.y, born.y + 5);  // angle 90: up
    EXPECT_LT(p.size, 4.f);          // shrinking to the end size
    EXPECT_LT(p.color.a, 1.f);
    // Born at frame 4 with 0.5 s to live: gone 30 frames later.
    run(ps, 16);
    // 26 frames after the first look the particle is still within its 30; the next 5 take it past
    // them.
    EXPECT_EQ(ps->getParticleCount(), 1);
    run(ps, 5);
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, ShortDurationEmitsOneBurstAndEnds) {
    ParticleSystem* ps = ParticleSystem::create("Particles/burst.plist");
    // The 0.2 s burst lasts 12 frames, and at 20 a second that makes about 4 births; the
    // thirteenth frame carries it over the end.
    run(ps, 13);  // past 0.2 s
    EXPECT_FALSE(ps->isActive());
    int born = ps->getParticleCount();
    EXPECT_GE(born, 3);
    EXPECT_LE(born, 5);
    // Stopped: no new particles, the live ones finish.
    run(ps, 10);
    // At frame 23 even the first particle, born around frame 3, has some 10 frames left. By frame
    // 53 the last one, born around frame 12, is gone too.
    EXPECT_LE(ps->getParticleCount(), born);
    EXPECT_GT(ps->getParticleCount(), 0);
    run(ps, 30);
    EXPECT_EQ(ps->getParticleCount(), 0);
    // Reset: one more burst from time 0.
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    run(ps, 13);
    // An equal count, not merely a close one, shows that the reset carries over neither elapsed
    // time nor a part of a birth from the first burst.
    EXPECT_EQ(ps->getParticleCount(), born);
}

TEST_F(ParticleSystemTest, StopResetAndPausedEmission) {
    ParticleSystem* ps = ParticleSystem::create("Particles/forever.plist");
    // Twenty frames are shorter than a life, so live counts births alone; one frame after
    // stopSystem() still nobody is old enough to die.
    run(ps, 20);
    int live = ps->getParticleCount();
    ASSERT_GT(live, 3);
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    run(ps, 1);
    EXPECT_EQ(ps->getParticleCount(), live);  // nobody new, nobody cut short
    ps->resetSystem();
    EXPECT_EQ(ps->getParticleCount(), 0);
    run(ps, 20);
    EXPECT_EQ(ps->getParticleCount(), live);

    // Paused emission: live particles keep moving, none are born, and no
    // burst waits on resume.
    ps->pauseEmissions();
    EXPECT_TRUE(ps->isEmissionPaused());
    // The oldest particle is about 17 frames old here, so it outlives the next 5 frames and index
    // 0 can be compared before and after.
    float y = ps->getParticles()[0].pos.y;
    run(ps, 5);
    EXPECT_GT(ps->getParticles()[0].pos.y, y);
    run(ps, 60);
    EXPECT_EQ(ps->getParticleCount(), 0);
    // The 65 paused frames would have been worth about 21 births. Were that time saved up, they
    // would all appear in the first frame after resuming.
    ps->resumeEmissions();
    run(ps, 1);
    EXPECT_LE(ps->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, RemoveOnFinishLeavesTheParentOnceAllAreDead) {
    eng::Node* parent = eng::Node::create();
    ParticleSystem* ps = ParticleSystem::create("Particles/burst.plist");
    ps->setAutoRemoveOnFinish(true);
    parent->addChild(ps);
    run(ps, 13);
    EXPECT_EQ(ps->getParent(), parent);  // emission over, particles alive
    // The last particle dies around frame 43, so run() goes on calling update() after the emitter
    // has left its parent. The emitter must therefore outlive its removal here.
    run(ps, 40);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // A stopped forever-emitter finishes the same way.
    ParticleSystem* f = ParticleSystem::create("Particles/forever.plist");
    f->setAutoRemoveOnFinish(true);
    parent->addChild(f);
    run(f, 30);
    EXPECT_EQ(f->getParent(), parent);
    f->stopSystem();
    // A particle born as late as frame 30 needs 30 more frames to die; one extra lets the removal
    // happen.
    run(f, 31);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ParticleSystemTest, RunsInAScenesFramesAndPausesWithItsNode) {
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    // A step of no length gets the scene going before the emitter joins it, so the burst loses
    // none of its time.
    director->mainLoop(0);
    ParticleSystem* ps = ParticleSystem::create("Particles/burst.plist");
    ps->setAutoRemoveOnFinish(true);
    scene->addChild(ps);
    for (int i = 0; i < 10; ++i) director->mainLoop(kDt);
    int live = ps->getParticleCount();
    EXPECT_GT(live, 0);
    ps->pause();
    // 60 frames are a second, longer than the burst and a life together (0.7 s), so an unchanged
    // count means that no time reached the paused emitter.
    for (int i = 0; i < 60; ++i) director->mainLoop(kDt);
    EXPECT_EQ(ps->getParticleCount(), live);
    ps->resume();
    // Taken off the scene from inside its own step once everything is over.
    for (int i = 0; i < 60; ++i) director->mainLoop(kDt);
    // Only the scene is asked, since the emitter has left it and is not touched again.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ParticleSystemTest, RandomnessIsItsOwnAndReproducible) {
    std::string varied = emitter(-1, "<key>angleVariance</key><real>180</real>");
    write("Particles/varied.plist", varied);
    eng::setRandomSeed(99);
    // Copies the whole generator state; comparing it at the end would reveal even a single number
    // drawn by the particles.
    std::mt19937 before = eng::randomEngine();
    // Each call reseeds and builds a new emitter, so equal results depend on the seed alone and
    // not on what ran before.
    auto positions = [&] {
        ParticleSystem::seedParticleRandom(5);
        ParticleSystem* ps = ParticleSystem::create("Particles/varied.plist");
        run(ps, 30);
        std::vector<float> xs;
        for (const auto& p : ps->getParticles()) xs.push_back(p.pos.x);
        return xs;
    };
    std::vector<float> a = positions(), b = positions();
    EXPECT_EQ(a, b);
    // Two different x values show that the angles really vary, without which the equality above
    // would say little.
    EXPECT_NE(a[0], a[1]);
    // The game's generator did not move.
    EXPECT_TRUE(before == eng::randomEngine());
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheBirthPoint) {
    write("Particles/ring.plist",
          mediatest::plistDict(
              "<key>maxParticles</key><integer>4</integer><key>duration</key><real>-1</real>"
              "<key>particleLifespan</key><real>1</real><key>emitterType</key><integer>1</integer>"
              "<key>maxRadius</key><real>20</real><key>minRadius</key><real>20</real>"
              "<key>rotatePerSecond</key><real>90</real><key>angle</key><real>0</real>"
              "<key>textureFileName</key><string>dot.png</string>"));
    // Both radii are 20 and the emitter stays at the origin, so pos.length() is the distance from
    // the centre and must hold while the angle turns 45 degrees in the 30 checked frames.
    ParticleSystem* ps = ParticleSystem::create("Particles/ring.plist");
    EXPECT_EQ(ps->getEmitterMode(), ParticleSystem::Mode::Radius);
    // 4 particles over 1 s make a birth every 15 frames, so after 31 frames there are some to
    // check, and none of them has reached the end of its life.
    run(ps, 31);
    ASSERT_GE(ps->getParticleCount(), 1);
    for (int i = 0; i < 30; ++i) {
        run(ps, 1);
        for (const auto& p : ps->getParticles()) EXPECT_NEAR(p.pos.length(), 20.f, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, MissingOrBrokenFilesGiveAnEmptyEmitterLoggedOnce) {
    const std::string missing = unique("Particles/none.plist");
    eng::Node* parent = eng::Node::create();
    ParticleSystem* ps = ParticleSystem::create(missing);
    ASSERT_NE(ps, nullptr);
    // Loading the same missing file a second time must not add a second log line.
    ParticleSystem::create(missing);
    EXPECT_EQ(logLinesWith(missing), 1);
    ps->setAutoRemoveOnFinish(true);
    parent->addChild(ps);
    // With nothing to emit the emitter counts as finished at once, so two frames are enough for it
    // to leave its parent.
    run(ps, 2);
    EXPECT_EQ(ps->getParticleCount(), 0);
    EXPECT_EQ(parent->getChildrenCount(), 0u);

    // The key has no value after it, so the file exists but yields no usable emitter; the total
    // falls to 0.
    write("Particles/broken.plist", "<plist><dict><key>maxParticles</key></dict></plist>");
    EXPECT_EQ(ParticleSystem::create("Particles/broken.plist")->getTotalParticles(), 0);
    EXPECT_EQ(logLinesWith("Particles/broken.plist"), 1);

    // A texture that is neither a frame nor a file shows the placeholder.
    write("Particles/notex.plist", emitter(-1, "<key>textureFileName</key><string>nothing.png</string>"));
    EXPECT_EQ(ParticleSystem::create("Particles/notex.plist")->getTexture(), eng::Texture2D::placeholder());
}

}  // namespace
