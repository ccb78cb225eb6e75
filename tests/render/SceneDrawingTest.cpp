// The scene graph drawn through the GL backend: z-order and its ties,
// colour and opacity, labels with outline, letter colours and
// strikethrough, clipping of scroll views.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "RenderFixture.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/FileUtils.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace rendertest {
namespace {

using eng::Color3B;
using eng::Node;
using eng::Sprite;

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

class SceneDrawing : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
        scene_ = eng::Scene::create();
        scene_->retain();
    }
    void TearDown() override {
        if (scene_) scene_->release();
        scene_ = nullptr;
        eng::AutoreleasePool::instance().clear();
        eng::Director::destroyInstance();
        RenderFixture::TearDown();
    }
    void draw() {
        begin();
        scene_->visit(renderer(), eng::AffineTransform::identity(), 255);
        end();
    }
    // Draws the scene and reads the frame back, with the fill it counted.
    bool drawAndRead(std::vector<uint8_t>& pixels, double& fill) {
        draw();
        fill = renderer().getLastFrameStats().fill;
        int w = 0, h = 0;
        return renderer().readPixels(pixels, w, h);
    }
    // A sprite of one opaque colour, `size` points square.
    static Sprite* square(uint8_t r, uint8_t g, uint8_t b, float size, eng::Vec2 at) {
        Sprite* s = Sprite::createWithTexture(solidTexture(4, 4, r, g, b, 255));
        s->setScale(size / s->getContentSize().width);
        s->setPosition(at);
        return s;
    }
    static bool isColor(const OffscreenGl::Rgba& p, int r, int g, int b) {
        return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
    }
    eng::Scene* scene_ = nullptr;
};

TEST_F(SceneDrawing, HigherZDrawsOnTopAndTiesKeepTheOrderOfAddition) {
    // Overlapping squares at one spot; the expected winner is the one drawn
    // last: highest z, and among equal z the one added last.
    struct Child {
        int z;
        uint8_t r, g, b;
    };
    struct Case {
        const char* name;
        std::vector<Child> children;
        // Index into children of the square expected to show, not its z.
        int winner;
    };
    const Case cases[] = {
        {"higher z wins though added first", {{17, 255, 0, 0}, {8, 0, 255, 0}}, 0},
        {"tie: later addition wins", {{8, 255, 0, 0}, {8, 0, 255, 0}, {8, 0, 0, 255}}, 2},
        {"tie above a lower z", {{20, 255, 0, 0}, {3, 0, 255, 0}, {20, 0, 0, 255}}, 2},
        {"negative z below zero", {{0, 255, 0, 0}, {-1, 0, 255, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is shared by all cases, so the squares of the previous one must go first.
        scene_->removeAllChildren();
        for (const Child& ch : c.children) scene_->addChild(square(ch.r, ch.g, ch.b, 40, {80, 80}), ch.z);
        draw();
        const Child& w = c.children[static_cast<size_t>(c.winner)];
        EXPECT_TRUE(isColor(gl_->at(80, 80), w.r, w.g, w.b));
    }
}

TEST_F(SceneDrawing, ChildrenWithNegativeZDrawBelowTheirParent) {
    // The shadow pattern: a child behind its parent, another in front.
    Sprite* parent = square(255, 0, 0, 40, {80, 80});
    float w = parent->getContentSize().width;  // children live in its node space
    // In the parent's space a square of size w centred at w / 2 covers the parent exactly, so
    // nothing but the drawing order can hide it.
    parent->addChild(square(0, 255, 0, w, {w / 2, w / 2}), -1);
    // The parent spans 60 to 100 in the scene, so three quarters along is 90, and a quarter of its
    // width is 10 points: this child covers 85 to 95 and leaves (70, 70) to the parent.
    parent->addChild(square(0, 0, 255, w / 4, {w * 0.75f, w * 0.75f}), 1);
    scene_->addChild(parent);
    draw();
    EXPECT_TRUE(isColor(gl_->at(70, 70), 255, 0, 0));  // the parent hides the one below
    EXPECT_TRUE(isColor(gl_->at(90, 90), 0, 0, 255));  // the one above shows over it
}

TEST_F(SceneDrawing, ColourAndOpacityMultiplyTheTexture) {
    Sprite* s = square(255, 255, 255, 60, {80, 80});
    s->setColor(Color3B(255, 0, 0));
    // White times red at opacity 128 over the black frame leaves 255 * 128 / 255 = 128 in the red
    // channel.
    s->setOpacity(128);
    scene_->addChild(s);
    Sprite* hidden = square(0, 255, 0, 20, {150, 250});
    hidden->setVisible(false);
    scene_->addChild(hidden);
    draw();
    EXPECT_TRUE(isColor(gl_->at(80, 80), 128, 0, 0));
    EXPECT_TRUE(isColor(gl_->at(150, 250), 0, 0, 0));
}

// A fully transparent holder makes the difference plain: its opaque white child vanishes with
// cascading on and stays at 255 with it off.
TEST_F(SceneDrawing, OpacityCascadesOnlyWhenAsked) {
    for (bool cascade : {false, true}) {
        SCOPED_TRACE(cascade ? "cascading" : "not cascading");
        scene_->removeAllChildren();
        Node* holder = Node::create();
        holder->setCascadeOpacityEnabled(cascade);
        holder->setOpacity(0);
        holder->addChild(square(255, 255, 255, 40, {80, 80}));
        scene_->addChild(holder);
        draw();
        EXPECT_EQ(gl_->at(80, 80).r, cascade ? 0 : 255);
    }
}

// A turned sprite hides what lies under the largest upright rectangle
// inside its opaque interior, and nothing that would show: the frame looks
// the same as when its sheet gives no interior, at every angle, and what
// lies wholly under it is not drawn.
TEST_F(SceneDrawing, ATurnedSpriteHidesOnlyWhatItsInteriorCovers) {
    // A red block with a transparent border; filtering reads it as opaque a
    // texel inside the block's edge.
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * 32 + x) * 4];
            p[0] = 220, p[3] = 255;
        }
    eng::Texture2D* block = eng::Texture2D::createFromPixels(32, 32, std::move(px), true);
    renderer().setCountFill(true);
    for (float angle : {0.f, 17.f, 45.f, 120.f, 203.f}) {
        SCOPED_TRACE(angle);
        std::vector<uint8_t> frames[2];
        double fill[2] = {0, 0};
        for (int withInterior = 0; withInterior < 2; ++withInterior) {
            scene_->removeAllChildren();
            Sprite* backdrop = square(30, 160, 60, 400, {84.5f, 150});
            backdrop->setOpaque(true);
            scene_->addChild(backdrop);
            Sprite* glass = square(0, 0, 255, 30, {80, 140});
            glass->setOpacity(100);
            scene_->addChild(glass);
            eng::SpriteFrame* frame =
                eng::SpriteFrame::create(block, eng::Rect(0, 0, 32, 32), false, {}, {32, 32});
            if (withInterior) frame->setOpaqueRects({eng::Rect(5, 5, 22, 22)});
            Sprite* turned = Sprite::createWithSpriteFrame(frame);
            turned->setScale(80 / turned->getContentSize().width);
            turned->setRotation(angle);
            turned->setPosition({80, 140});
            scene_->addChild(turned);
            ASSERT_TRUE(drawAndRead(frames[withInterior], fill[withInterior]));
        }
        EXPECT_EQ(differingBytes(frames[0], frames[1]), 0u);
        // The glass under it is left out (the backdrop, mostly in view, is
        // drawn whole either way).
        EXPECT_NEAR(fill[0] - fill[1], 30.0 * 30.0 / (169.0 * 300.0), 1e-4);
    }
}

TEST_F(SceneDrawing, ATurnedSpriteDrawnAsItsFansLooksTheSameForLess) {
    // A translucent diamond touching the middle of each side; its fan is
    // the diamond's own outline, half the frame. With no parts to draw
    // upright, it is drawn as its fan upright too.
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (std::abs(x + 0.5f - 16) + std::abs(y + 0.5f - 16) <= 12) {
                uint8_t* p = &px[(static_cast<size_t>(y) * 32 + x) * 4];
                const auto a = static_cast<uint8_t>(120 + 4 * x);
                p[0] = a, p[1] = static_cast<uint8_t>(a * y / 32), p[3] = a;
            }
    eng::Texture2D* diamond = eng::Texture2D::createFromPixels(32, 32, std::move(px), true);
    const std::vector<eng::Vec2> fan = {{16, 0},  {32, 16}, {16, 16}, {16, 32},
                                        {16, 32}, {0, 16},  {16, 16}, {16, 0}};
    renderer().setCountFill(true);
    for (float angle : {0.f, 17.f, 45.f, 120.f, 203.f}) {
        SCOPED_TRACE(angle);
        std::vector<uint8_t> frames[2];
        double fill[2] = {0, 0};
        for (int fanned = 0; fanned < 2; ++fanned) {
            scene_->removeAllChildren();
            scene_->addChild(square(30, 160, 60, 400, {84.5f, 150}));
            eng::SpriteFrame* frame =
                eng::SpriteFrame::create(diamond, eng::Rect(0, 0, 32, 32), false, {}, {32, 32});
            if (fanned) frame->setShapeQuads(fan);
            Sprite* turned = Sprite::createWithSpriteFrame(frame);
            turned->setScale(80 / turned->getContentSize().width);
            turned->setRotation(angle);
            turned->setPosition({80, 140});
            scene_->addChild(turned);
            ASSERT_TRUE(drawAndRead(frames[fanned], fill[fanned]));
        }
        // Texture coordinates interpolated over other triangles may round
        // a channel the other way, no more.
        EXPECT_EQ(differingBytes(frames[0], frames[1], 1), 0u);
        EXPECT_NEAR(fill[0] - fill[1], 0.5 * 80.0 * 80.0 / (169.0 * 300.0), 1e-4);
    }
}

TEST_F(SceneDrawing, SolidRectanglesOfADrawNode) {
    eng::DrawNode* d = eng::DrawNode::create();
    d->drawSolidRect({10, 10}, {60, 40}, eng::Color4F(0, 1, 0, 1));
    d->drawSolidRect({100, 100}, {150, 150}, eng::Color4F(1, 1, 1, 0.5f));
    scene_->addChild(d);
    draw();
    EXPECT_TRUE(isColor(gl_->at(30, 20), 0, 255, 0));
    // Half-transparent white over black: 0.5 * 255 rounds to 128.
    EXPECT_TRUE(isColor(gl_->at(120, 120), 128, 128, 128));
    EXPECT_TRUE(isColor(gl_->at(80, 80), 0, 0, 0));
    // Both rectangles have to reach the GPU in one batch, although their colours and alphas
    // differ.
    EXPECT_EQ(renderer().getLastFrameStats().drawCalls, 1u);
}

TEST_F(SceneDrawing, AScrollViewClipsItsContent) {
    eng::ScrollView* view = eng::ScrollView::create();
    view->setContentSize({60, 60});
    view->setPosition({50, 50});
    view->setInnerContainerSize({60, 200});
    eng::DrawNode* content = eng::DrawNode::create();
    // Far larger than the view, which spans 50 to 110 on both axes, so the black at x = 40 and y =
    // 115 can only come from clipping.
    content->drawSolidRect({-100, -100}, {300, 300}, eng::Color4F(1, 1, 1, 1));
    view->addChild(content);
    scene_->addChild(view);
    draw();
    EXPECT_EQ(gl_->at(80, 80).r, 255);  // inside the view
    EXPECT_EQ(gl_->at(40, 80).r, 0);    // left of it
    EXPECT_EQ(gl_->at(80, 115).r, 0);   // above it
}

// Adds what text needs to the scene fixture: the font file and the content scale. The scale is set
// on the Director, which the inherited TearDown destroys, so it does not carry over to the next
// test.
class LabelDrawing : public SceneDrawing {
protected:
    void SetUp() override {
        SceneDrawing::SetUp();
        if (IsSkipped()) return;
        if (eng::FileUtils::getInstance()->fullPathForFilename(kFont).empty())
            GTEST_SKIP() << kFont << " is not in " << QUILLOP_ASSET_DIR << " (build the assets first)";
        // Atlases are rasterized at the game's content scale.
        eng::Director::getInstance()->setContentScaleFactor(750.f / 169.f);
    }
    // Puts a label at the middle of the 169 x 300 frame. The scene owns it; the returned pointer
    // is for changing it between draws.
    eng::Label* label(const std::string& text, float size) {
        eng::Label* l = eng::Label::createWithTTF(text, kFont, size);
        l->setPosition({84.5f, 150.f});
        scene_->addChild(l);
        return l;
    }
    // Pixels of the frame that match a colour.
    int count(int r, int g, int b) {
        // One read serves the whole count, whereas gl_->at() would read the frame again for each
        // pixel.
        std::vector<uint8_t> px = gl_->pixels();
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            n += std::abs(px[i] - r) <= 10 && std::abs(px[i + 1] - g) <= 10 && std::abs(px[i + 2] - b) <= 10;
        return n;
    }
};

TEST_F(LabelDrawing, AnOutlineSurroundsTheGlyphs) {
    eng::Label* l = label("HOHO", 30);
    draw();
    // Taken before the outline is switched on, as the yardstick for the later counts, so these do
    // not depend on the exact glyph shapes.
    int plainWhite = count(255, 255, 255);
    ASSERT_GT(plainWhite, 50) << "the label drew no text";
    EXPECT_EQ(count(255, 0, 0), 0);

    l->enableOutline(eng::Color4B(255, 0, 0, 255), 2);
    draw();
    int red = count(255, 0, 0);
    EXPECT_GT(red, plainWhite / 4);
    // Letters still on top of their outline.
    EXPECT_GT(count(255, 255, 255), plainWhite / 3);
    // Every outline pixel lies near a letter pixel: it surrounds, it does not wander.
    std::vector<uint8_t> px = gl_->pixels();
    // Looser than count(), so that partly covered letter edges still pass as white. The bounds
    // check is needed because the search below reaches up to 4 pixels past the frame's edge.
    auto isWhite = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= gl_->width() || y >= gl_->height()) return false;
        const uint8_t* p = &px[(static_cast<size_t>(y) * gl_->width() + x) * 4];
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    };
    // Counts red pixels with no white one in the 9 x 9 block around them. Fewer than one in twenty
    // may be like that: with 400 red pixels, at most 19.
    int far = 0;
    for (int y = 0; y < gl_->height(); ++y)
        for (int x = 0; x < gl_->width(); ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * gl_->width() + x) * 4];
            if (!(p[0] > 200 && p[1] < 60 && p[2] < 60)) continue;
            bool near = false;
            for (int dy = -4; dy <= 4 && !near; ++dy)
                for (int dx = -4; dx <= 4 && !near; ++dx) near = isWhite(x + dx, y + dy);
            far += !near;
        }
    EXPECT_LT(far, red / 20);
}

TEST_F(LabelDrawing, LetterColoursAndNodeTint) {
    eng::Label* l = label("HH", 40);
    // Letter 0 is the left H, so the green must stay in the left half of the box and the right H
    // must keep the default white.
    l->setLetterColor(0, Color3B(0, 255, 0));
    draw();
    eng::Rect box = l->getBoundingBox();
    // Sample the left and right halves of the label.
    auto lit = [&](float x0, float x1, int r, int g, int b) {
        int n = 0;
        // Half-point steps on a frame of one pixel per point hit each pixel about four times, so n
        // counts samples, not pixels. More than 5 samples means at least two matching pixels or
        // so.
        for (float x = x0; x < x1; x += 0.5f)
            for (float y = box.getMinY(); y < box.getMaxY(); y += 0.5f) n += isColor(gl_->at(x, y), r, g, b);
        return n;
    };
    EXPECT_GT(lit(box.getMinX(), box.getMidX(), 0, 255, 0), 5);
    EXPECT_EQ(lit(box.getMidX(), box.getMaxX(), 0, 255, 0), 0);
    EXPECT_GT(lit(box.getMidX(), box.getMaxX(), 255, 255, 255), 5);
}

TEST_F(LabelDrawing, StrikethroughCrossesTheGaps) {
    // The spaces leave the middle column of the label empty, so whatever lights up there later is
    // the line and not a letter.
    eng::Label* l = label("I      I", 30);
    draw();
    eng::Rect box = l->getBoundingBox();
    // Samples that middle column over the height of the box. The text is white on black, so the
    // red channel alone tells lit from unlit.
    auto columnLit = [&] {
        int n = 0;
        for (float y = box.getMinY(); y < box.getMaxY(); y += 0.5f) n += gl_->at(box.getMidX(), y).r > 128;
        return n;
    };
    // Without this check the last expectation could pass on glyph pixels alone.
    EXPECT_EQ(columnLit(), 0);
    l->enableStrikethrough(true);
    draw();
    EXPECT_GT(columnLit(), 0);
}

}  // namespace
}  // namespace rendertest

#include "ParticleFile.h"
#include "engine/scene/ParticleSystem.h"

namespace rendertest {
namespace {

class ParticleDrawing : public SceneDrawing {
protected:
    // A grey 0.25 ground and, over it in the middle, the one long-lived
    // particle of a fresh file (files are read once per name); the number
    // of particles it has once born.
    int stillParticleOnGround(const std::string& folder, const ParticleFileSpec& desc) {
        scene_->removeAllChildren();
        eng::DrawNode* ground = eng::DrawNode::create();
        ground->drawSolidRect({0, 0}, {169, 300}, eng::Color4F(0.25f, 0.25f, 0.25f, 1));
        scene_->addChild(ground);
        eng::ParticleSystem* ps =
            eng::ParticleSystem::create(writeParticleFile(folder, "still" + std::to_string(++files_), desc));
        ps->setPosition({84.5f, 150});
        ps->setEmissionRate(100.f);  // born at once, lives on
        scene_->addChild(ps);
        for (int i = 0; i < 30 && ps->getParticleCount() == 0; ++i) ps->update(eng::kFrameInterval);
        return ps->getParticleCount();
    }
    int files_ = 0;
};

TEST_F(ParticleDrawing, ParticlesBlendAsTheirFileSays) {
    // One big still particle of grey 0.5 at alpha 0.5 over a grey 0.25
    // ground. The file's colours are straight; the SRC_ALPHA cases must not
    // apply the alpha twice.
    struct Case {
        const char* name;
        unsigned src, dst;
        int expected;
    };
    const Case cases[] = {
        {"additive (SRC_ALPHA, ONE)", 770, 1, 128},
        {"normal (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)", 770, 771, 96},
        {"premultiplied (ONE, ONE_MINUS_SRC_ALPHA)", 1, 771, 96},
        {"premultiplied additive (ONE, ONE)", 1, 1, 128},
    };
    const std::string folder = ::testing::TempDir() + "quillop-particle-blend";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleFileSpec desc;
        desc.maxParticles = 1;
        desc.life = 100.f;
        desc.startSize = desc.finishSize = 60.f;
        for (int i = 0; i < 4; ++i) desc.startColor[i] = desc.finishColor[i] = 0.5f;
        desc.blendSource = c.src;
        desc.blendDestination = c.dst;
        ASSERT_EQ(stillParticleOnGround(folder, desc), 1);
        draw();
        auto p = gl_->at(84.5f, 150);
        EXPECT_TRUE(isColor(p, c.expected, c.expected, c.expected)) << p.r << " " << p.g << " " << p.b;
        EXPECT_TRUE(isColor(gl_->at(10, 10), 64, 64, 64));  // the ground beside it
    }
}

TEST_F(ParticleDrawing, FreeParticlesStayBehindAMovingEmitter) {
    ParticleFileSpec desc;
    desc.maxParticles = 1;
    desc.life = 100.f;
    desc.startSize = desc.finishSize = 20.f;
    eng::Node* holder = eng::Node::create();
    holder->setPosition({40, 40});  // the parent space is not the world's
    scene_->addChild(holder);
    eng::ParticleSystem* ps = eng::ParticleSystem::create(
        writeParticleFile(::testing::TempDir() + "quillop-particle-free", "free", desc));
    ps->setPosition({20, 20});
    ps->setEmissionRate(100.f);
    holder->addChild(ps);
    for (int i = 0; i < 30 && ps->getParticleCount() == 0; ++i) ps->update(eng::kFrameInterval);
    ASSERT_EQ(ps->getParticleCount(), 1);
    ps->setPosition({100, 200});  // the emitter moves on; its particle does not
    draw();
    EXPECT_TRUE(isColor(gl_->at(60, 60), 255, 255, 255));
    EXPECT_TRUE(isColor(gl_->at(140, 240), 0, 0, 0));
}

TEST_F(ParticleDrawing, OnlyTheTexelsAFileSaysCanBeSeenAreDrawn) {
    // A soft particle in a clear border and with clear corners, upright and
    // turned: drawn only over the texels inside the border and the one
    // beyond, less the corners the file says are clear, it looks the same.
    // An unreadable box draws the whole square, an unusable cut the box.
    struct Case {
        const char* visibleRect;
        const char* visibleCut;
        float rotation;
        double side;  // of the box drawn, as a share of the whole square
        double cut;   // of the box's side taken off each corner along its edges
    };
    const Case cases[] = {
        {"{{1,1},{14,14}}", "", 0.f, 14.0 / 16, 0},
        {"{{1,1},{14,14}}", "", 33.f, 14.0 / 16, 0},
        {"{{1,1},{-4,14}}", "", 0.f, 1.0, 0},
        // The corners' clear texels reach 8 along the texture's edges; a
        // filtered sample reads a visible texel half a texel nearer along
        // each, and the box starts 1 in.
        {"{{1,1},{14,14}}", "5", 0.f, 14.0 / 16, 5.0 / 14},
        {"{{1,1},{14,14}}", "5", 33.f, 14.0 / 16, 5.0 / 14},
        {"{{1,1},{14,14}}", "7", 0.f, 14.0 / 16, 0},  // leaves nothing of the edges
        {"{{1,1},{14,14}}", "-2", 0.f, 14.0 / 16, 0},
        {"{{1,1},{14,14}}", "five", 0.f, 14.0 / 16, 0},
        {"", "5", 0.f, 1.0, 0},  // a cut only cuts the box
    };
    renderer().setCountFill(true);
    const std::string folder = ::testing::TempDir() + "quillop-particle-visible";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.visibleRect) + " cut " + c.visibleCut + " at " +
                     std::to_string(c.rotation));
        std::vector<uint8_t> frames[2];
        double fill[2] = {0, 0};
        for (int boxed = 0; boxed < 2; ++boxed) {
            ParticleFileSpec desc;
            desc.maxParticles = 1;
            desc.life = 100.f;
            desc.startSize = desc.finishSize = 64.f;
            desc.softTexture = desc.clearBorder = true;
            desc.clearCorners = 8;
            desc.rotation = c.rotation;
            desc.blendDestination = 771;
            if (boxed) {
                desc.visibleRect = c.visibleRect;
                desc.visibleCut = c.visibleCut;
            }
            ASSERT_EQ(stillParticleOnGround(folder, desc), 1);
            ASSERT_TRUE(drawAndRead(frames[boxed], fill[boxed]));
        }
        EXPECT_EQ(differingBytes(frames[0], frames[1], 1), 0u);
        const double square = 64.0 * 64.0 / (169.0 * 300.0);
        EXPECT_NEAR(fill[0] - fill[1], square * (1 - c.side * c.side * (1 - 2 * c.cut * c.cut)), 1e-4);
    }
}

}  // namespace
}  // namespace rendertest
