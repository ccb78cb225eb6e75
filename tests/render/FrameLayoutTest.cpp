// Where the design area lands in the frame (show-all letterbox), clipping,
// the fade colour and how submissions batch into draw calls, on both
// backends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "RenderFixture.h"
#include "engine/render/null/NullRenderer.h"

namespace rendertest {
namespace {

using eng::Color4F;
using eng::Rect;
using eng::Vec2;

// Tests here fill rectangles in design points and read frame pixels back. Because SetUp opens
// nothing, a test that needs just the null renderer can run without opening a frame at all.
class FrameLayout : public RenderFixture {
protected:
    void SetUp() override {}  // each test opens the frame size it needs
    // Corners go in the order bottom left, bottom right, top left, top right, the same order as
    // the quads in quadOf.
    void fill(eng::Renderer& r, const Rect& rect, const Color4F& c) {
        Vec2 corners[4] = {{rect.getMinX(), rect.getMinY()},
                           {rect.getMaxX(), rect.getMinY()},
                           {rect.getMinX(), rect.getMaxY()},
                           {rect.getMaxX(), rect.getMaxY()}};
        r.drawSolidRect(corners, c);
    }
    // Bounding box of the non-black pixels.
    Rect litBox() {
        // The pixels are four bytes each, row after row. The minimums start past the far edge and
        // the maximums at -1, so the first lit pixel sets all four, and a maxX still at -1 means a
        // black frame, which gives an empty rectangle. Both ends are inclusive, hence the + 1: lit
        // columns 175 to 624 make a width of 450.
        std::vector<uint8_t> px = gl_->pixels();
        int minX = gl_->width(), minY = gl_->height(), maxX = -1, maxY = -1;
        for (int y = 0; y < gl_->height(); ++y)
            for (int x = 0; x < gl_->width(); ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * gl_->width() + x) * 4];
                if (p[0] + p[1] + p[2] == 0) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        if (maxX < 0) return {};
        return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
                    static_cast<float>(maxY - minY + 1));
    }
};

TEST_F(FrameLayout, ShowAllKeepsTheDesignShapeWithBlackBars) {
    struct Case {
        int w, h;
    };
    // The sizes cover both limits. At 1000 x 500 the height decides: the scale is 500 / 300 = 1.67
    // and the picture is about 282 wide, with bars at the sides. At 300 x 900 the width decides:
    // the scale is 300 / 169 = 1.78 and the picture is about 533 high, with bars above and below.
    // 450 x 800 and 750 x 1334 are close to the design shape, so their bars are a pixel or two at
    // most.
    for (Case c : {Case{800, 800}, Case{450, 800}, Case{1000, 500}, Case{300, 900}, Case{750, 1334}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        open(c.w, c.h);
        // A skip raised inside open() ends just that helper, so the test has to return by itself
        // before it draws.
        if (IsSkipped()) return;
        begin();
        fill(renderer(), Rect(0, 0, 169, 300), Color4F(1, 1, 1, 1));
        end();
        Rect lit = litBox();
        // The whole design area, as large as fits, centred.
        float scale = std::min(c.w / 169.f, c.h / 300.f);
        EXPECT_NEAR(lit.size.width, 169 * scale, 1.0);
        EXPECT_NEAR(lit.size.height, 300 * scale, 1.0);
        EXPECT_NEAR(lit.size.width / lit.size.height, 169.f / 300.f, 0.01);
        EXPECT_NEAR(lit.getMidX(), c.w / 2.f, 1.0);
        EXPECT_NEAR(lit.getMidY(), c.h / 2.f, 1.0);
        if (c.w == 800 && c.h == 800) {
            // Side bars, the picture in the middle.
            auto left = gl_->pixel(10, 400), right = gl_->pixel(790, 400), mid = gl_->pixel(400, 400);
            EXPECT_EQ(left.r + left.g + left.b, 0);
            EXPECT_EQ(right.r + right.g + right.b, 0);
            EXPECT_EQ(mid.r, 255);
        }
    }
}

// Half-opaque blue over white leaves red at 1 - 0.5, about 128, and blue at 0.5 + 0.5, which is
// 255. Both points read in the picture lie outside the 20 x 20 clip, so they would stay white if
// the clip held the fade back. The bar has to stay black, blue included.
TEST_F(FrameLayout, TheFadeCoversTheDesignAreaButNotTheBars) {
    open(800, 800);
    if (IsSkipped()) return;
    begin();
    fill(renderer(), Rect(0, 0, 169, 300), Color4F(1, 1, 1, 1));
    renderer().pushClip(Rect(0, 0, 20, 20));  // a fade is never clipped
    renderer().drawFullScreenColor(Color4F(0, 0, 1, 0.5f));
    renderer().popClip();
    end();
    auto mid = gl_->pixel(400, 400), top = gl_->pixel(400, 5), bar = gl_->pixel(10, 400);
    EXPECT_NEAR(mid.r, 128, 2);
    EXPECT_EQ(mid.b, 255);
    EXPECT_NEAR(top.r, 128, 2);
    EXPECT_EQ(bar.r + bar.g + bar.b, 0);
}

// The clips span 10 to 110 and 50 to 150 on both axes, so the red fill may land from 50 to 110
// only. The first pop must bring back the outer clip rather than none: the green fill starts at y
// 200, beyond 110, and stays invisible, while the blue one at 10 to 30 shows.
TEST_F(FrameLayout, ClipsNestByIntersection) {
    open();
    if (IsSkipped()) return;
    begin();
    renderer().pushClip(Rect(10, 10, 100, 100));
    renderer().pushClip(Rect(50, 50, 100, 100));
    fill(renderer(), Rect(0, 0, 169, 300), Color4F(1, 0, 0, 1));
    renderer().popClip();
    fill(renderer(), Rect(0, 200, 169, 100), Color4F(0, 1, 0, 1));  // outside the outer clip
    fill(renderer(), Rect(10, 10, 20, 20), Color4F(0, 0, 1, 1));    // inside it
    renderer().popClip();
    fill(renderer(), Rect(150, 0, 19, 20), Color4F(1, 1, 0, 1));  // unclipped again
    end();
    EXPECT_EQ(gl_->at(80, 80).r, 255);  // inside both
    EXPECT_EQ(gl_->at(40, 80).r, 0);    // inside the outer only
    EXPECT_EQ(gl_->at(130, 130).r, 0);  // inside the inner only
    EXPECT_EQ(gl_->at(80, 250).g, 0);
    EXPECT_EQ(gl_->at(15, 15).b, 255);
    EXPECT_EQ(gl_->at(160, 10).g, 255);
}

// One sequence of submissions, replayed on both backends: the null renderer
// of headless runs must count what the GL backend draws.
struct BatchCase {
    const char* name;
    // Takes the renderer, two different textures and a program state. It runs between beginFrame
    // and endFrame, so it must leave its clips popped.
    std::function<void(eng::Renderer&, eng::Texture2D*, eng::Texture2D*, eng::ProgramState*)> submit;
    // Expected figures for the one frame that submit fills, the same for both backends.
    unsigned drawCalls;
    unsigned quads;
};

// Each vertex is x, y, four colour bytes and the texture coordinates, with v = 1 at the bottom
// edge. Position and colour never vary, so two calls can differ in nothing but texture, state and
// blend, the things a batch may break on.
void quadOf(eng::Renderer& r, eng::Texture2D* t, eng::ProgramState* s, eng::BlendFactors b = {}) {
    eng::Vertex v[4] = {{0, 0, 255, 255, 255, 255, 0, 1},
                        {10, 0, 255, 255, 255, 255, 1, 1},
                        {0, 10, 255, 255, 255, 255, 0, 0},
                        {10, 10, 255, 255, 255, 255, 1, 0}};
    r.drawQuads(t, s, b, v, 1);
}

void solid(eng::Renderer& r) {
    Vec2 c[4] = {{0, 0}, {5, 0}, {0, 5}, {5, 5}};
    r.drawSolidRect(c, Color4F(1, 0, 0, 1));
}

// A draw call lasts as long as consecutive quads share texture, program state, blend and clip.
// Order matters: b, a, b, a needs four calls although there are two textures, and going back to an
// earlier state opens a new call instead of rejoining the old one.
const BatchCase kBatchCases[] = {
    {"same texture batches",
     [](auto& r, auto* a, auto*, auto*) {
         for (int i = 0; i < 5; ++i) quadOf(r, a, nullptr);
     },
     1, 5},
    {"alternating textures",
     [](auto& r, auto* a, auto* b, auto*) {
         for (int i = 0; i < 4; ++i) quadOf(r, i % 2 ? a : b, nullptr);
     },
     4, 4},
    {"a program state breaks the run",
     [](auto& r, auto* a, auto*, auto* s) {
         quadOf(r, a, nullptr);
         quadOf(r, a, s);
         quadOf(r, a, s);
         quadOf(r, a, nullptr);
     },
     3, 4},
    {"a blend change breaks the run",
     [](auto& r, auto* a, auto*, auto*) {
         quadOf(r, a, nullptr);
         quadOf(r, a, nullptr, {1, 1});
         quadOf(r, a, nullptr);
     },
     3, 3},
    {"solid rectangles batch together",
     [](auto& r, auto*, auto*, auto*) {
         for (int i = 0; i < 6; ++i) solid(r);
     },
     1, 6},
    {"a clip splits the run",
     [](auto& r, auto* a, auto*, auto*) {
         // The three quads are identical, so the clip being set and then removed is the sole
         // reason for three calls.
         quadOf(r, a, nullptr);
         r.pushClip(Rect(0, 0, 50, 50));
         quadOf(r, a, nullptr);
         r.popClip();
         quadOf(r, a, nullptr);
     },
     3, 3},
    {"nothing submitted", [](auto&, auto*, auto*, auto*) {}, 0, 0},
};

TEST_F(FrameLayout, BothBackendsCountTheSameDrawCalls) {
    open();
    if (IsSkipped()) return;
    eng::Texture2D* a = solidTexture(2, 2, 255, 0, 0, 255);
    eng::Texture2D* b = solidTexture(2, 2, 0, 255, 0, 255);
    eng::ProgramState* s = stateFor("hueAndWhite.fsh");
    // One null renderer serves all the cases, as the GL one does, so the figures must start from
    // zero at each beginFrame. The empty last case would show anything carried over.
    eng::NullRenderer null;
    for (const BatchCase& c : kBatchCases) {
        SCOPED_TRACE(c.name);
        for (eng::Renderer* r :
             {static_cast<eng::Renderer*>(&renderer()), static_cast<eng::Renderer*>(&null)}) {
            r->beginFrame(gl_->view());
            c.submit(*r, a, b, s);
            r->endFrame();
            EXPECT_EQ(r->getLastFrameStats().drawCalls, c.drawCalls);
            EXPECT_EQ(r->getLastFrameStats().sprites, c.quads);
        }
    }
}

// Ten quads more than a batch holds, all with the same state, so capacity alone forces the second
// call. The sprite count must still include both parts.
TEST_F(FrameLayout, HugeRunsSplitIntoSeveralDrawCalls) {
    eng::NullRenderer null;
    eng::View view;
    view.setFrameSize(169, 300);
    view.setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
    std::vector<eng::Vertex> v((eng::BatchingRenderer::kMaxQuadsPerBatch + 10) * 4);
    null.beginFrame(view);
    null.drawQuads(nullptr, nullptr, {}, v.data(), v.size() / 4);
    null.endFrame();
    EXPECT_EQ(null.getLastFrameStats().drawCalls, 2u);
    EXPECT_EQ(null.getLastFrameStats().sprites, eng::BatchingRenderer::kMaxQuadsPerBatch + 10);
}

// The overlay is drawn after the frame has ended. Each of its quads has a new texture and would
// add a draw call if it were counted, so one call and one sprite prove the figures are still those
// of the red rectangle. The overlay quads cover 0 to 10, clear of the rectangle at 50 to 70.
TEST_F(FrameLayout, TheOverlayLeavesTheFramesFiguresAlone) {
    open();
    if (IsSkipped()) return;
    begin();
    fill(renderer(), Rect(50, 50, 20, 20), Color4F(1, 0, 0, 1));
    end();
    renderer().beginOverlay();
    for (int i = 0; i < 3; ++i) quadOf(renderer(), solidTexture(1, 1, 9, 9, 9, 255), nullptr);
    renderer().endOverlay();
    EXPECT_EQ(renderer().getLastFrameStats().drawCalls, 1u);
    EXPECT_EQ(renderer().getLastFrameStats().sprites, 1u);
    EXPECT_EQ(gl_->at(2, 2).r, 9);
    EXPECT_EQ(gl_->at(60, 60).r, 255);  // the frame underneath is still there
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// Keeps the SetUp of RenderFixture, so these tests draw without calling open() first.
class TextureUpload : public RenderFixture {};

TEST_F(TextureUpload, ChangedPixelsAreUploadedAgain) {
    // Glyph atlases grow and change under the labels that use them.
    eng::Texture2D* t = solidTexture(2, 2, 255, 0, 0, 255);
    // This first draw puts the red pixels on the GPU. Without it the later draw would be a first
    // upload and prove nothing about changes.
    begin();
    quad(t, nullptr, eng::Rect(0, 0, 169, 300));
    end();
    EXPECT_EQ(gl_->at(80, 80).r, 255);
    t->resize(4, 4);  // a new size, then new pixels: green
    // Fetched after resize, so the loop covers the new size: 4 x 4 pixels of four bytes, 64 in
    // all.
    std::vector<uint8_t>& px = t->mutablePixels();
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 0;
        px[i + 1] = 255;
        px[i + 2] = 0;
        px[i + 3] = 255;
    }
    begin();
    quad(t, nullptr, eng::Rect(0, 0, 169, 300));
    end();
    auto p = gl_->at(80, 80);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
}

// Both textures are drawn once, then neither is during the empty frames. What separates them is
// the reference the test holds on one, so the renderer must go by who else holds a texture, not by
// how recently it was drawn.
TEST_F(TextureUpload, TexturesNobodyHoldsAreLetGo) {
    eng::Texture2D* kept = solidTexture(2, 2, 1, 2, 3, 255);
    kept->retain();
    {
        eng::Texture2D* dropped = solidTexture(2, 2, 3, 2, 1, 255);
        begin();
        quad(kept, nullptr, eng::Rect(0, 0, 10, 10));
        quad(dropped, nullptr, eng::Rect(20, 0, 10, 10));
        end();
    }
    EXPECT_EQ(renderer().textureCount(), 2u);
    eng::AutoreleasePool::instance().clear();  // only the renderer holds `dropped` now
    // Letting go happens while frames pass, not when the pool is cleared, so the test gives the
    // renderer 60 empty frames to do it.
    for (int i = 0; i < 60; ++i) {
        begin();
        end();
    }
    EXPECT_EQ(renderer().textureCount(), 1u);
    begin();
    quad(kept, nullptr, eng::Rect(0, 0, 10, 10));  // still drawable
    end();
    EXPECT_EQ(gl_->at(5, 5).b, 3);
    kept->release();
}

TEST_F(TextureUpload, FileTexturesGiveUpTheirPixelsAndReadThemAgainForANewContext) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("quillop-upload-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "blue.pma").string();
    {
        std::ofstream out(file, std::ios::binary);
        const char header[16] = {'Q', 'P', 'M', 'A', 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
        out.write(header, sizeof header);
        // The length is given because the pixel starts with zero bytes, which would end a plain
        // string at once. The block around the stream closes the file before it is loaded.
        for (int i = 0; i < 4; ++i) out.write("\x00\x00\xff\xff", 4);
    }
    eng::Texture2D* t = eng::Texture2D::createFromFile(file);
    ASSERT_NE(t, nullptr);
    // The test's own reference carries the texture over from the first context to the second.
    t->retain();
    for (int context = 0; context < 2; ++context) {
        SCOPED_TRACE(context == 0 ? "first context" : "after the context was lost");
        // Opening again replaces the context while the texture no longer holds pixels, so the
        // second draw can come out blue only if the file is read again. The directory therefore
        // has to stay until the loop is done.
        if (context == 1) open();
        begin();
        quad(t, nullptr, eng::Rect(0, 0, 169, 300));
        end();
        EXPECT_EQ(gl_->at(80, 80).b, 255);
        EXPECT_FALSE(t->holdsPixels()) << "the GPU holds the only copy";
    }
    gl_.reset();
    t->release();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rendertest
