// The headless backend counts without building whole vertices: its draw
// calls, sprites, runs and fill must still be what the GL backend reports
// for the same scene.
#include "ParticleFile.h"
#include "RenderFixture.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/FileUtils.h"
#include "engine/render/BatchingRenderer.h"
#include "engine/render/null/NullRenderer.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace rendertest {
namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

class NullCounting : public RenderFixture {
protected:
    void TearDown() override {
        eng::AutoreleasePool::instance().clear();
        eng::Director::destroyInstance();
        RenderFixture::TearDown();
    }
    static eng::FrameStats drawWith(eng::Renderer& r, const eng::View& view, eng::Scene* scene) {
        r.beginFrame(view);
        scene->visit(r, eng::AffineTransform::identity(), 255);
        r.endFrame();
        return r.getLastFrameStats();
    }
};

TEST_F(NullCounting, EveryKindOfNodeBatchesAsOnTheGpu) {
    eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
    eng::Director::getInstance()->setContentScaleFactor(750.f / 169.f);
    eng::Scene* scene = eng::Scene::create();
    scene->retain();
    // Sprites of two textures interleaved, one fully transparent among them.
    eng::Texture2D* a = solidTexture(4, 4, 255, 0, 0, 255);
    eng::Texture2D* b = solidTexture(4, 4, 0, 0, 255, 255);
    eng::Texture2D* order[] = {a, a, b, a, b, b};
    for (int i = 0; i < 6; ++i) {
        eng::Sprite* s = eng::Sprite::createWithTexture(order[i]);
        s->setPosition({20.f + 20.f * i, 40.f});
        if (i == 3) s->setOpacity(0);
        scene->addChild(s);
    }
    // Shaded sprites that differ only in their flash share a draw call; a
    // turned one half off the screen counts only what is on it.
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* s = eng::Sprite::createWithTexture(b);
        s->setProgramState(stateFor("hueAndWhite.fsh"));
        s->getProgramState()->setUniformInt("isWhite", i == 1);
        s->setPosition({i == 2 ? 0.f : 20.f * i, 100.f});
        s->setRotation(i == 2 ? 30.f : 0.f);
        s->setScale(5.f);
        scene->addChild(s);
    }
    // Rectangles, a see-through one among them, batch with each other.
    eng::DrawNode* rects = eng::DrawNode::create();
    rects->drawSolidRect({0, 0}, {20, 20}, eng::Color4F(1, 1, 1, 1));
    rects->drawSolidRect({0, 30}, {20, 50}, eng::Color4F(1, 1, 1, 0));
    rects->drawSolidRect({0, 60}, {20, 80}, eng::Color4F(0, 1, 0, 0.5f));
    scene->addChild(rects);
    if (!eng::FileUtils::getInstance()->fullPathForFilename(kFont).empty()) {
        eng::Label* l = eng::Label::createWithTTF("HOHO", kFont, 30);
        l->enableOutline(eng::Color4B(0, 0, 0, 255), 2);
        l->enableStrikethrough();
        l->setPosition({84.5f, 150.f});
        scene->addChild(l);
    }
    // More particles than one batch holds.
    ParticleFileSpec desc;
    desc.maxParticles = 17000;
    desc.life = 100.f;
    eng::ParticleSystem* ps = eng::ParticleSystem::create(
        writeParticleFile(::testing::TempDir() + "quillop-null-count", "many", desc));
    ps->setPosition({84.5f, 200.f});
    ps->setEmissionRate(1e7f);
    scene->addChild(ps);
    for (int i = 0; i < 10 && !ps->isFull(); ++i) ps->update(eng::kFrameInterval);
    ASSERT_GT(ps->getParticleCount(), static_cast<int>(eng::BatchingRenderer::kMaxQuadsPerBatch));

    // Counted only where asked for, as with --dump.
    renderer().setCountFill(true);
    const eng::FrameStats gpu = drawWith(renderer(), gl_->view(), scene);
    eng::NullRenderer null;
    null.setCountFill(true);
    EXPECT_FALSE(null.needsVertices());
    const eng::FrameStats counted = drawWith(null, gl_->view(), scene);
    EXPECT_EQ(counted.drawCalls, gpu.drawCalls);
    EXPECT_EQ(counted.sprites, gpu.sprites);
    EXPECT_EQ(counted.runs, gpu.runs);
    EXPECT_EQ(counted.fill, gpu.fill);
    EXPECT_GT(gpu.fill, 0.0);
    // Without the fill counter nodes send no positions at all, nor the
    // effects that split a batch (nothing reports the figures then); the
    // rest is counted the same.
    eng::NullRenderer quick;
    const eng::FrameStats bare = drawWith(quick, gl_->view(), scene);
    EXPECT_LE(bare.drawCalls, gpu.drawCalls);
    EXPECT_GE(bare.drawCalls + eng::BatchingRenderer::kMostFormSplits, gpu.drawCalls);
    EXPECT_EQ(bare.sprites, gpu.sprites);
    EXPECT_EQ(bare.runs, gpu.runs);
    EXPECT_EQ(bare.fill, 0.0);
    EXPECT_GT(gpu.sprites, static_cast<unsigned>(ps->getParticleCount()) + 7);
    scene->release();
}

}  // namespace
}  // namespace rendertest
