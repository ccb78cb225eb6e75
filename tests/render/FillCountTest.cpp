// The fill and run counters both backends share: fragments drawn as the
// part of each quad inside the screen and the scissor, in screens, and the
// runs of (texture, program, blend) a frame could at best be drawn in.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/Director.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Texture2D.h"
#include "engine/render/null/NullRenderer.h"

namespace {

using eng::Vec2;

eng::View designView() {
    eng::View view;
    view.setFrameSize(169, 300);
    view.setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
    return view;
}

// A quad (bl, br, tl, tr) of a w x h rectangle centred at c, turned by deg.
std::array<eng::Vertex, 4> quadAt(Vec2 c, float w, float h, float deg = 0.f) {
    float rad = deg * 3.14159265f / 180.f, cs = std::cos(rad), sn = std::sin(rad);
    auto at = [&](float dx, float dy) {
        eng::Vertex v{};
        v.x = c.x + dx * cs - dy * sn;
        v.y = c.y + dx * sn + dy * cs;
        return v;
    };
    return {at(-w / 2, -h / 2), at(w / 2, -h / 2), at(-w / 2, h / 2), at(w / 2, h / 2)};
}

constexpr double kScreen = 169.0 * 300.0;

TEST(FillCount, QuadsCountTheirPartOnScreen) {
    struct Case {
        const char* what;
        Vec2 centre;
        float w, h, deg;
        double area;  // design points inside the screen
    } cases[] = {
        {"inside", {50, 50}, 20, 10, 0, 200},
        {"turned inside", {80, 150}, 20, 20, 45, 400},
        {"the whole screen", {84.5f, 150}, 169, 300, 0, kScreen},
        {"half above the top", {50, 300}, 20, 10, 0, 100},
        {"a quarter out at a corner", {0, 0}, 20, 20, 0, 100},
        {"above the screen", {50, 320}, 20, 10, 0, 0},
        {"larger than the screen", {84.5f, 150}, 400, 400, 0, kScreen},
        // A diamond centred on the left edge: half of it is on screen.
        {"turned across an edge", {0, 100}, 20, 20, 45, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::NullRenderer null;
        null.setCountFill(true);
        null.beginFrame(designView());
        auto q = quadAt(c.centre, c.w, c.h, c.deg);
        null.drawQuads(nullptr, nullptr, {}, q.data(), 1);
        null.endFrame();
        EXPECT_NEAR(null.getLastFrameStats().fill, c.area / kScreen, 1e-4);
    }
}

TEST(FillCount, TheScissorBoundsTheFillAndTheRunFiguresAddUp) {
    eng::NullRenderer null;
    null.setCountFill(true);
    for (int frame = 0; frame < 2; ++frame) {
        null.beginFrame(designView());
        auto q = quadAt({50, 50}, 40, 40);
        null.pushClip(eng::Rect(40, 40, 100, 100));
        null.drawQuads(nullptr, nullptr, {}, q.data(), 1);
        null.popClip();
        null.drawQuads(nullptr, nullptr, {}, q.data(), 1);
        null.endFrame();
    }
    const eng::FrameStats& last = null.getLastFrameStats();
    EXPECT_NEAR(last.fill, (30.0 * 30.0 + 1600.0) / kScreen, 1e-6);
    // The clip change splits one run into two draw calls.
    EXPECT_EQ(last.runs, 1u);
    EXPECT_EQ(last.drawCalls, 2u);
    const eng::RunStats& run = null.getRunStats();
    EXPECT_EQ(run.frames, 2u);
    EXPECT_NEAR(run.fillSum, 2 * last.fill, 1e-9);
    EXPECT_EQ(run.excessMax, 1u);
}

// States that differ only in per-vertex parameters batch; a program with a
// uniform of its own keeps each state in a draw call of its own.
TEST(FillCount, StatesBatchUnlessTheirProgramHasUniformsOfItsOwn) {
    const std::string perVertex =
        "#define isWhite v_effect.x\nvarying vec4 v_effect;\nuniform sampler2D u_texture;\nvoid main() {}\n";
    const std::string ownUniform = "uniform float glow;\nuniform sampler2D u_texture;\nvoid main() {}\n";
    struct Case {
        const char* what;
        const std::string& source;
        unsigned drawCalls, runs;
    } cases[] = {{"per-vertex parameters", perVertex, 1, 1}, {"a uniform of its own", ownUniform, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::NullRenderer null;
        null.beginFrame(designView());
        auto q = quadAt({50, 50}, 10, 10);
        for (int i = 0; i < 3; ++i) {
            // One program per object, as the game builds them.
            eng::ProgramState* s =
                eng::ProgramState::create(eng::ShaderProgram::createWithFragmentSource(c.source, c.what));
            s->setUniformInt("isWhite", i == 1);
            null.drawQuads(nullptr, s, {}, q.data(), 1);
        }
        null.endFrame();
        EXPECT_EQ(null.getLastFrameStats().drawCalls, c.drawCalls);
        EXPECT_EQ(null.getLastFrameStats().runs, c.runs);
    }
    eng::ProgramState::purgeUnused();
}

TEST(FillCount, PerVertexParametersFollowTheUniformsSetOnTheState) {
    eng::ProgramState* s = eng::ProgramState::create(eng::ShaderProgram::createWithFragmentSource(
        "#define hue v_effect.x\n#define isWhite v_effect.w\nvarying vec4 v_effect;\n", "fx"));
    s->setUniformFloat("hue", 0.5f);
    s->setUniformInt("isWhite", 1);
    s->setUniformInt("unrelated", 1);
    EXPECT_EQ(s->getVertexEffect()[0], 128);
    EXPECT_EQ(s->getVertexEffect()[1], 0);
    EXPECT_EQ(s->getVertexEffect()[3], 255);
    // The game still reads back what it set.
    EXPECT_FLOAT_EQ(s->getUniformFloat("hue"), 0.5f);
    s->setUniformFloat("hue", 1.7f);  // out of range: clamped, not wrapped
    EXPECT_EQ(s->getVertexEffect()[0], 255);
    eng::ProgramState::purgeUnused();
}

// The corners of an upright rectangle.
std::array<eng::Vertex, 4> corners(const eng::Rect& r) {
    return quadAt({r.getMidX(), r.getMidY()}, r.size.width, r.size.height);
}

// What lies wholly under the opaque interiors of later quads is left out of
// the drawing, so out of the fill.
TEST(FillCount, WhatLaterOpaqueInteriorsHideIsNotCounted) {
    using eng::Rect;
    const Rect small(40, 40, 20, 20), big(30, 30, 60, 60);
    struct Step {
        Rect quad;
        bool covers;  // its whole rectangle is opaque
    };
    // Only grid cells wholly inside a cover hide: a quad partly under one
    // keeps its part beyond them, at least what the cover leaves free.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool clip;  // the last step under a scissor of x < 50
        double fillMin, fillMax;
        unsigned drawCalls;
    } cases[] = {
        {"wholly under a later interior", {{small, false}, {big, true}}, false, 3600, 3600, 1},
        {"under it only in part",
         {{Rect(80, 40, 20, 20), false}, {big, true}},
         false,
         3600 + 200,
         3600 + 300,
         1},
        {"an earlier interior hides nothing",
         {{big, true}, {small, false}},
         false,
         3600 + 400,
         3600 + 400,
         1},
        {"a later quad that is not opaque", {{small, false}, {big, false}}, false, 3600 + 400, 3600 + 400, 1},
        {"a cover under a scissor hides only inside it",
         {{small, false}, {big, true}},
         true,
         1200 + 200,
         1200 + 300,
         2},
        {"a quad never hides itself", {{big, true}}, false, 3600, 3600, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::NullRenderer null;
        null.setCountFill(true);
        null.beginFrame(designView());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const bool clipped = c.clip && i + 1 == c.steps.size();
            if (clipped) null.pushClip(Rect(0, 0, 50, 300));
            auto v = corners(c.steps[i].quad);
            null.drawQuads(nullptr, nullptr, {}, v.data(), 1);
            if (c.steps[i].covers) null.markCovered(c.steps[i].quad);
            if (clipped) null.popClip();
        }
        null.endFrame();
        EXPECT_GE(null.getLastFrameStats().fill * kScreen, c.fillMin - 1e-3);
        EXPECT_LE(null.getLastFrameStats().fill * kScreen, c.fillMax + 1e-3);
        EXPECT_EQ(null.getLastFrameStats().drawCalls, c.drawCalls);
        EXPECT_EQ(null.getLastFrameStats().sprites, c.steps.size());
    }
}

// A box from a position gone bad (NaN, or a float overflowed to infinity)
// must neither be made into grid rows nor hide what is on screen.
TEST(FillCount, ACoverThatIsNotANumberOrFarOffScreenHidesNothing) {
    using eng::Rect;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Rect cover;
    } cases[] = {
        {"not a number", Rect(nan, nan, 20, 20)},
        {"a NaN height", Rect(10, 10, 20, nan)},
        {"from infinity", Rect(inf, inf, 20, 20)},
        {"far right, to infinity", Rect(1e30f, 0, inf, 300)},
        {"far right", Rect(1e30f, 0, 1e30f, 300)},
        {"far above", Rect(0, 1e30f, 169, 1e30f)},
        {"far left and below", Rect(-1e30f, -1e30f, 1e10f, 1e10f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eng::NullRenderer null;
        null.setCountFill(true);
        null.beginFrame(designView());
        auto q = quadAt({50, 50}, 20, 10);
        null.drawQuads(nullptr, nullptr, {}, q.data(), 1);
        null.markCovered(c.cover);
        auto v = corners(c.cover);
        null.drawQuads(nullptr, nullptr, {}, v.data(), 1);
        null.endFrame();
        EXPECT_GE(null.getLastFrameStats().fill * kScreen, 200.0 - 1e-3);
    }
}

TEST(FillCount, AnOpaquePictureIsCountedWhereNothingCoversIt) {
    using eng::Rect;
    // A bar right across the top, on cell edges, and a box off them. The
    // picture is cut around both only when a quarter of it or more is
    // hidden; otherwise it is drawn whole but for the rows the bar hides
    // right across, which cost no extra triangle to leave out.
    const struct {
        const char* name;
        float barHeight;
        bool cut;
    } cases[] = {{"a third hidden", 100, true}, {"a twentieth hidden", 15, false}};
    const double row = 300.0 / 256.0;  // the height of a row of cells
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::NullRenderer null;
        null.setCountFill(true);
        null.beginFrame(designView());
        auto backdrop = corners(Rect(0, 0, 169, 300));
        null.drawOpaqueQuad(nullptr, nullptr, backdrop.data());
        const Rect bar(0, 300 - c.barHeight, 169, c.barHeight), box(50.3f, 100.1f, 30, 30);
        for (const Rect& r : {bar, box}) {
            auto v = corners(r);
            null.drawQuads(nullptr, nullptr, {}, v.data(), 1);
            null.markCovered(r);
        }
        null.endFrame();
        const double drawn = null.getLastFrameStats().fill * kScreen;
        const double bars = 169.0 * c.barHeight + 30.0 * 30;
        const double underBar = kScreen - 169.0 * c.barHeight + bars;
        if (c.cut) {
            // Under the box, only the whole grid cells inside it are left out.
            EXPECT_LT(drawn, underBar + 1e-3);
            EXPECT_GT(drawn, underBar - 30.0 * 30);
        } else {
            // The bar's rows go (up to the row it starts in), the box's cells stay.
            EXPECT_GT(drawn, underBar - 1e-3);
            EXPECT_LT(drawn, underBar + 169.0 * row + 1e-3);
        }
        EXPECT_EQ(null.getLastFrameStats().drawCalls, 2u);
    }
}

}  // namespace
