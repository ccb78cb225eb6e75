// The four fragment files of the sprite effects, drawn for real and read
// back: the white flash, grey, hue shift and transparency, and the promise
// that hue 0 with every flag off draws exactly like the plain sprite.
#include <cmath>

#include "RenderFixture.h"
#include "engine/base/Log.h"

namespace rendertest {
namespace {

using eng::ProgramState;
using eng::Rect;

// Adds nothing to RenderFixture but the suite's name, and serves as the base of HueShift. Its
// tests share one order of calls: set the uniforms on a program state, submit quads between begin
// and end, and only then read pixels through gl_.
class ShaderEffects : public RenderFixture {};

// The neutral test walks the whole list. The other tests name only the files whose uniform they
// exercise.
const char* const kShaderFiles[] = {"changeColor.fsh", "hueAndWhite.fsh", "blinkHue.fsh", "whiteTexture.fsh"};

// Left half opaque, right half at alpha 128, over black.
eng::Texture2D* halfAlphaRed() {
    std::vector<uint8_t> px(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &px[(y * 8 + x) * 4];
            // Columns 0 to 3 are opaque, 4 to 7 carry alpha 128. Red gets the same number as
            // alpha, because full red times 128/255 is 128.
            uint8_t a = x < 4 ? 255 : 128;
            p[0] = a;  // premultiplied red
            p[1] = 0;
            p[2] = 0;
            p[3] = a;
        }
    return eng::Texture2D::createFromPixels(8, 8, std::move(px), true);
}

// Colours and alphas that vary over the texture, for exact comparisons.
eng::Texture2D* gradient() {
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(y * n + x) * 4];
            // Runs from 40 in column 0 to exactly 255 in column 31, which is why the divisor is n
            // - 1. Column 15 gets 40 + 3225 / 31 = 144.
            int a = 40 + (x * 215) / (n - 1);
            // Multiplying by a / 255 premultiplies the colour, so no channel exceeds its alpha:
            // column 15 gives 120 * 144 / 255 = 67.
            p[0] = static_cast<uint8_t>((x * 8 % 256) * a / 255);
            p[1] = static_cast<uint8_t>((y * 8 % 256) * a / 255);
            // The factor is 4 here because x + y reaches 62: 62 * 4 = 248 still fits below 256
            // without wrapping.
            p[2] = static_cast<uint8_t>(((x + y) * 4 % 256) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return eng::Texture2D::createFromPixels(n, n, std::move(px), true);
}

// Covers 20 to 140 on both axes, so (80, 80) is its centre and (10, 10) lies outside. The sample
// points in the tests depend on these numbers.
const Rect kArea{20, 20, 120, 120};

TEST_F(ShaderEffects, WhiteFlashIsASilhouetteWithTheSpritesOwnAlpha) {
    for (const char* file : {"changeColor.fsh", "hueAndWhite.fsh", "whiteTexture.fsh"}) {
        SCOPED_TRACE(file);
        ProgramState* s = stateFor(file);
        s->setUniformInt("isWhite", 1);
        begin();
        quad(halfAlphaRed(), s, kArea);
        end();
        // The eight columns stretch over 120 pixels, 15 each: x = 40 falls in column 1, the opaque
        // half, and x = 120 in column 6, the half at alpha 128.
        auto opaque = gl_->at(40, 80), half = gl_->at(120, 80);
        EXPECT_EQ(opaque.r, 255);
        EXPECT_EQ(opaque.g, 255);
        EXPECT_EQ(opaque.b, 255);
        // White at alpha 128 over black.
        EXPECT_NEAR(half.r, 128, 2);
        EXPECT_NEAR(half.g, 128, 2);
        EXPECT_NEAR(half.b, 128, 2);
        // A flash that ignored the quad's edges would show up here, where the background must stay
        // black.
        auto outside = gl_->at(10, 10);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    }
}

// Grey has to lie between the sprite's green (60) and red (200). A plain average gives 93 and the
// usual luma weights about 97, so either formula passes, while a copy of one channel does not.
TEST_F(ShaderEffects, GrayGivesEqualChannels) {
    ProgramState* s = stateFor("whiteTexture.fsh");
    s->setUniformInt("isGray", 1);
    begin();
    quad(solidTexture(4, 4, 200, 60, 20, 255), s, kArea);
    end();
    auto p = gl_->at(80, 80);
    EXPECT_NEAR(p.r, p.g, 1);
    EXPECT_NEAR(p.g, p.b, 1);
    EXPECT_GT(p.r, 60);
    EXPECT_LT(p.r, 200);
}

class HueShift : public ShaderEffects {
protected:
    // Pure red through the hue uniform of `state`, read back.
    OffscreenGl::Rgba redAt(ProgramState* state, float hue) {
        state->setUniformFloat("hue", hue);
        begin();
        quad(solidTexture(4, 4, 255, 0, 0, 255), state, kArea);
        end();
        return gl_->at(80, 80);
    }
};

TEST_F(HueShift, HalfTurnsRedCyanAndAFullTurnComesBack) {
    for (const char* file : {"hueAndWhite.fsh", "blinkHue.fsh"}) {
        SCOPED_TRACE(file);
        ProgramState* s = stateFor(file);
        // Half a turn of the hue circle takes red to its opposite, cyan. The wide bounds leave
        // room for shaders that approximate the rotation.
        auto cyan = redAt(s, 0.5f);
        EXPECT_LT(cyan.r, 40);
        EXPECT_GT(cyan.g, 200);
        EXPECT_GT(cyan.b, 200);
        auto red = redAt(s, 1.0f);
        EXPECT_GT(red.r, 240);
        EXPECT_LT(red.g, 15);
        EXPECT_LT(red.b, 15);
    }
}

TEST_F(HueShift, ADrawWithSomeSpritesAtHueZeroShiftsTheOthersStill) {
    // Quads that use different effects are drawn apart a few times a frame;
    // past that they share a draw call, which takes the program's form
    // without the hue only when no vertex in it has one: a hue anywhere, in
    // either order, keeps it whole.
    for (const char* file : {"hueAndWhite.fsh", "blinkHue.fsh"}) {
        for (bool shiftedFirst : {false, true}) {
            SCOPED_TRACE(std::string(file) + (shiftedFirst ? ", shifted first" : ", plain first"));
            ProgramState* shifted = stateFor(file);
            ProgramState* plain = stateFor(file);
            shifted->setUniformFloat("hue", 0.5f);
            eng::Texture2D* red = solidTexture(4, 4, 255, 0, 0, 255);
            eng::Texture2D* green = solidTexture(4, 4, 0, 255, 0, 255);
            const Rect left(10, 10, 40, 40), right(100, 10, 40, 40);
            begin();
            // Every split the frame allows, spent on alternating quads off to the side.
            for (unsigned i = 0; i <= eng::BatchingRenderer::kMostFormSplits; ++i)
                quad(green, i % 2 ? shifted : plain, Rect(10.f + 10.f * static_cast<float>(i), 200, 8, 8));
            quad(red, shiftedFirst ? shifted : plain, left);
            quad(red, shiftedFirst ? plain : shifted, right);
            end();
            ASSERT_EQ(renderer().getLastFrameStats().drawCalls, 2u + eng::BatchingRenderer::kMostFormSplits);
            auto cyan = gl_->at(shiftedFirst ? 30 : 120, 30), kept = gl_->at(shiftedFirst ? 120 : 30, 30);
            EXPECT_LT(cyan.r, 40);
            EXPECT_GT(cyan.g, 200);
            EXPECT_EQ(kept.r, 255);
            EXPECT_EQ(kept.g, 0);
            // The split ones drew as their own effects say: green shifted half
            // a turn is magenta.
            auto splitPlain = gl_->at(14, 204), splitShifted = gl_->at(24, 204);
            EXPECT_EQ(splitPlain.r, 0);
            EXPECT_EQ(splitPlain.g, 255);
            EXPECT_GT(splitShifted.r, 200);
            EXPECT_LT(splitShifted.g, 40);
        }
    }
}

TEST_F(HueShift, StepsGiveASmoothCycle) {
    // The pick-ups step the hue by 0.05 a frame: neighbouring steps stay close.
    ProgramState* s = stateFor("blinkHue.fsh");
    // Pure red is the colour at hue 0, so the first step is checked against a real neighbour too.
    OffscreenGl::Rgba prev{255, 0, 0, 255};
    for (int step = 1; step <= 20; ++step) {
        auto p = redAt(s, step * 0.05f);
        // A step of 0.05 is 18 degrees. On the usual hue wheel one channel crosses its full range
        // in 60 degrees, so it moves 255 * 18 / 60 = 76.5, just inside the limit of 80.
        int jump = std::abs(p.r - prev.r) + std::abs(p.g - prev.g) + std::abs(p.b - prev.b);
        EXPECT_LE(jump, 80) << "at hue " << step * 0.05f;
        prev = p;
    }
    // Step 20 is hue 1.0, so the last colour must be red again.
    EXPECT_GT(prev.r, 240);
}

TEST_F(ShaderEffects, TransparentLowersAlpha) {
    ProgramState* s = stateFor("whiteTexture.fsh");
    s->setUniformInt("isTransparent", 1);
    begin();
    quad(solidTexture(4, 4, 255, 0, 0, 255), s, kArea);
    end();
    auto p = gl_->at(80, 80);
    EXPECT_GT(p.r, 0);
    // Over black, the red that remains shows how opaque the sprite is: below 128 means less than
    // half.
    EXPECT_LT(p.r, 128);
}

TEST_F(ShaderEffects, NeutralUniformsDrawExactlyLikeThePlainSprite) {
    eng::Texture2D* tex = gradient();
    // Holds the texture through nine frames, one plain and two for each of the four files. The
    // release at the end balances it.
    tex->retain();
    begin();
    quad(tex, nullptr, kArea, 200);
    end();
    // Kept as a vector of its own, because the later frames are compared with this first one.
    std::vector<uint8_t> plain = gl_->pixels();
    for (const char* file : kShaderFiles) {
        // The unset run tests the defaults a uniform has before anyone writes it, the other run
        // tests zeros written by hand.
        for (bool explicitZero : {false, true}) {
            SCOPED_TRACE(std::string(file) + (explicitZero ? " set to 0" : " unset"));
            ProgramState* s = stateFor(file);
            if (explicitZero) {
                s->setUniformFloat("hue", 0.f);
                s->setUniformInt("isWhite", 0);
                s->setUniformInt("isTransparent", 0);
                s->setUniformInt("isGray", 0);
            }
            begin();
            quad(tex, s, kArea, 200);
            end();
            EXPECT_TRUE(gl_->pixels() == plain);
        }
    }
    tex->release();
}

TEST_F(ShaderEffects, EachObjectKeepsItsOwnUniforms) {
    // Two flocks from the same file: flashing one leaves the other alone,
    // though both share one compiled program. Each run of quads using the
    // same effects is drawn through that program's form without the others.
    const size_t programsBefore = renderer().programCount();
    ProgramState* flashed = stateFor("hueAndWhite.fsh");
    ProgramState* normal = stateFor("hueAndWhite.fsh");
    flashed->setUniformInt("isWhite", 1);
    eng::Texture2D* red = solidTexture(4, 4, 255, 0, 0, 255);
    begin();
    quad(red, flashed, Rect(10, 10, 40, 40));
    quad(red, normal, Rect(100, 10, 40, 40));
    quad(red, flashed, Rect(10, 100, 40, 40));
    end();
    auto a = gl_->at(30, 30), b = gl_->at(120, 30), c = gl_->at(30, 120);
    EXPECT_EQ(a.g, 255);
    EXPECT_EQ(b.r, 255);
    EXPECT_EQ(b.g, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(renderer().getLastFrameStats().drawCalls, 3u);
    // The shared one, its form for hue 0 (flashed) and for hue 0 and no
    // flash (normal).
    EXPECT_EQ(renderer().programCount(), programsBefore + 3);
}

TEST_F(ShaderEffects, ABrokenShaderLogsOnceAndDrawsPlainly) {
    std::vector<std::string> lines;
    eng::setLogSink(
        [&](eng::LogLevel, const std::string&, const std::string& line) { lines.push_back(line); });
    eng::Texture2D* red = solidTexture(4, 4, 255, 0, 0, 255);
    for (int i = 0; i < 3; ++i) {
        // Each round builds its program again from the same source and name, so the single log
        // line must hold across programs and not just across frames.
        ProgramState* s = ProgramState::create(
            eng::ShaderProgram::createWithFragmentSource("void main() { this is not glsl }", "broken.fsh"));
        begin();
        quad(red, s, kArea);
        end();
        auto p = gl_->at(80, 80);
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 0);
        EXPECT_TRUE(s->getProgram()->backendFailed);
    }
    // The sink refers to `lines`, so it has to go before the vector does. The checks above are
    // EXPECTs, which never leave the test early and skip this.
    eng::setLogSink(nullptr);
    int mentions = 0;
    // Each line adds 0 or 1, and unrelated log lines do not count.
    for (const auto& l : lines) mentions += l.find("broken.fsh") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

}  // namespace
}  // namespace rendertest
