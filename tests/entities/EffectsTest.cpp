/*
 * Checks how long the short-lived effects last and what the background shows during stage changes,
 * hero death and flashes. Particles, animations and the death sequence count time in their own
 * update(), and their tests loop until the object reports its end. Flashes, the red blink and the
 * cross-fade of the backdrops run on the engine's clock, so those tests call step() alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/scene/Sprite.h"
#include "entities/bonus/Animations.h"
#include "entities/bonus/Background.h"
#include "entities/bonus/Particles.h"
#include "support/HeadlessFixture.h"

class EffectsTest : public HeadlessFixture {};

TEST_F(EffectsTest, ParticleEffectLivesAsLongAsItsFileSays) {
    // A poff whose particles live exactly half a second.
    const auto dir = std::filesystem::temp_directory_path() / "quillop-effects-test";
    std::filesystem::create_directories(dir / "Particles");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // effect loads it. Its folder and name have to mirror the path the effect asks for.
    std::ofstream(dir / "Particles" / "Poff.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>maxParticles</key><real>10</real><key>duration</key><real>0.1</real>"
           "<key>particleLifespan</key><real>0.5</real><key>emitterType</key><real>0</real>"
           "<key>textureFileName</key><string>Images/square1px.png</string></dict></plist>\n";
    eng::FileUtils::getInstance()->addSearchPath(dir.string(), true);

    Particles poff(layer_, {50, 50}, Particles::Poff);
    // The lifetime is the particle lifespan alone; the 0.1 s of emission is not added.
    EXPECT_FLOAT_EQ(poff.getLifetime(), 0.5f);
    int steps = 0;
    while (!poff.destroy()) {
        poff.update();
        ++steps;
    }
    // 30 steps make 0.4998 s and the 31st passes 0.5. Had the duration counted too, it would take
    // 37.
    EXPECT_EQ(steps, 31);
    std::filesystem::remove_all(dir);
}

TEST_F(EffectsTest, UnknownKindsShowNothingAndTimeOut) {
    // No effect has kind 99. The object still gets a fallback lifetime, so an owner waiting for
    // destroy() is not left with it forever.
    Particles particles(layer_, {50, 50}, 99);
    EXPECT_EQ(particles.getSystem(), nullptr);
    EXPECT_FLOAT_EQ(particles.getLifetime(), 10.f);
    Animations animation(layer_, {50, 50}, 99);
    EXPECT_EQ(animation.getSprite(), nullptr);
    EXPECT_FLOAT_EQ(animation.getLifetime(), 3.f);
}

TEST_F(EffectsTest, FrameAnimationsEndBeforeTheirLastFrames) {
    struct Case {
        unsigned kind;
        int steps;
        // The end is set by time, not by the frame list, so the animation may stop before its last
        // pictures are shown.
        int lastFrameShown;
    } cases[] = {{Animations::EnemySplat, 53, 13}, {Animations::BubbleBurst, 31, 10}};
    for (const auto& c : cases) {
        Animations animation(layer_, {50, 50}, c.kind);
        int steps = 0;
        while (!animation.destroy()) {
            animation.update();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.kind;
        // The frame index already points at the next frame, so the one on screen is one lower.
        EXPECT_EQ(animation.getFrameIndex() - 1, c.lastFrameShown) << c.kind;
    }
}

TEST_F(EffectsTest, HeroDeathHoldsItsFifthFrameOnce) {
    Background background(layer_, 1);
    background.showDeadLayer({80, 60});
    int steps = 0;
    int frame5Steps = 0;
    while (background.isDeathAnimating()) {
        background.update();
        ++steps;
        // The index runs one ahead of the picture, as in the frame animations.
        if (background.getDeathFrameIndex() == 6) ++frame5Steps;  // frame 5 on screen
        ASSERT_LT(steps, 500);
    }
    // Five frames of 6 steps, half a second on frame 5, then three more.
    EXPECT_GE(frame5Steps, 30);
    EXPECT_LE(frame5Steps, 37);
    EXPECT_EQ(background.getDeathFrameIndex(), 9);
}

TEST_F(EffectsTest, StartingAtStageThreeShowsTheThirdBackdrop) {
    // The stage is on backdrop A at full opacity from the start, with no fade from an earlier
    // stage.
    Background background(layer_, 3);
    EXPECT_EQ(background.getBackdropA()->getSpriteFrameName(), "Background3.png");
    EXPECT_EQ(background.getBackdropA()->getOpacity(), 255);
}

TEST_F(EffectsTest, ReducedMotionFlashesAtMostThreeTimesASecondAtHalfStrength) {
    struct Case {
        bool reduced;
        int whitePeak, redPeak;
        // Without reduction each of the 60 requests starts a new flash. With it, requests that
        // come too soon are dropped and three get through.
        int flashesInOneSecond;
    } cases[] = {{false, 100, 255, 60}, {true, 50, 127, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduced ? "reduced" : "as designed");
        Background background(layer_, 1);
        background.setReduceMotion(c.reduced);
        // A big flash asked for on every frame of a second; a frame shows a
        // flash begun in it at (nearly) full strength, since the fade-in
        // takes less than a frame.
        std::vector<int> opacity;
        for (int frame = 0; frame < 60; ++frame) {
            background.flashBig();
            step();
            opacity.push_back(static_cast<int>(std::lround(background.getFlash() * 255)));
        }
        const int peak = *std::max_element(opacity.begin(), opacity.end());
        EXPECT_NEAR(peak, c.whitePeak, 2);
        // Frames that begin a flash share the same rounded peak while fading frames lie below it,
        // so counting the peak counts the flashes.
        EXPECT_EQ(std::count(opacity.begin(), opacity.end(), peak), c.flashesInOneSecond);
        background.blinkRed();
        step();
        EXPECT_NEAR(background.getRedBlink() * 255, c.redPeak, 1);
    }
}

// The flashes and the red blink tint the backdrop: they rise at once, fade
// over their time, and leave the stage
// cross-fade running.
TEST_F(EffectsTest, FlashesTintTheBackdropAndFadeOut) {
    struct Case {
        const char* what;
        // Pointers to members let one loop drive three effects that differ only in which call
        // starts them and which value shows them.
        void (Background::*start)();
        float (Background::*read)() const;
        float peak;
        // Frames until the tint is back at exactly 0, on top of the two steps used to see the
        // peak: 151 frames are about 2.5 s.
        int fadeFrames;
    } cases[] = {
        {"small flash", &Background::flashSmall, &Background::getFlash, 10 / 255.f, 16},
        {"big flash", &Background::flashBig, &Background::getFlash, 100 / 255.f, 31},
        {"red blink", &Background::blinkRed, &Background::getRedBlink, 1.f, 151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Background background(layer_, 2);
        (background.*c.start)();
        step(2);
        EXPECT_NEAR((background.*c.read)(), c.peak, 0.02f);
        step(c.fadeFrames);
        EXPECT_FLOAT_EQ((background.*c.read)(), 0.f);
        // Both backdrops carry the tint; the cross-fade to stage 2 goes on.
        EXPECT_EQ(background.getBackdropA()->getProgramState(), background.getBackdropB()->getProgramState());
        EXPECT_GT(background.getBackdropB()->getOpacity(), 0);
        EXPECT_LT(background.getBackdropA()->getOpacity(), 255);
        EXPECT_TRUE(background.getBackdropA()->isOpaque());
    }
}
