// Opaque pictures (the stage backdrops): drawn without blending from a copy
// at their size on screen, with a tint baked into copies of their own. The
// picture must be the one the plain path draws, and the frame stays opaque.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "RenderFixture.h"

namespace rendertest {
namespace {

class OpaquePicture : public RenderFixture {};

// Stripes four texels wide, so a texel picked from the wrong place shows.
eng::Texture2D* stripes(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>((x / 4) % 2 ? 200 : 40);
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 90;
            p[3] = 255;
        }
    return eng::Texture2D::createFromPixels(w, h, std::move(px), true);
}

void screenQuad(eng::Vertex v[4], const eng::ProgramState* state) {
    const float pos[4][2] = {{0, 0}, {169, 0}, {0, 300}, {169, 300}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        v[i] = {pos[i][0], pos[i][1], 255, 255, 255, 255, uv[i][0], uv[i][1]};
        if (state) std::copy(state->getVertexEffect().begin(), state->getVertexEffect().end(), v[i].effect);
    }
}

TEST_F(OpaquePicture, LooksLikeThePlainPathAndKeepsTheFrameOpaque) {
    struct Case {
        const char* what;
        float flash, redBlink;
        int scale;  // texels a pixel: 2 as the backdrops on a small window
    } cases[] = {
        {"untinted", 0, 0, 2},   {"small flash", 10 / 255.f, 0, 2}, {"red blink", 0, 0.5f, 2},
        {"both", 0.4f, 0.5f, 2}, {"untinted, one to one", 0, 0, 1}, {"tinted, one to one", 0.4f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Texture2D* picture = stripes(169 * c.scale, 300 * c.scale);
        eng::ProgramState* tint = stateFor("backdropTint.fsh");
        tint->setUniformFloat("flash", c.flash);
        tint->setUniformFloat("redBlink", c.redBlink);
        eng::Vertex v[4];
        screenQuad(v, tint);
        std::vector<OffscreenGl::Rgba> plain, copied;
        for (int pass = 0; pass < 2; ++pass) {
            begin();
            if (pass == 0)
                renderer().drawQuads(picture, tint, eng::BlendFactors{}, v, 1);
            else
                renderer().drawOpaqueQuad(picture, tint, v);
            end();
            auto& out = pass == 0 ? plain : copied;
            for (float y = 5; y < 300; y += 37)
                for (float x = 3; x < 169; x += 11) out.push_back(gl_->at(x, y));
        }
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_NEAR(copied[i].r, plain[i].r, 3) << i;
            EXPECT_NEAR(copied[i].g, plain[i].g, 3) << i;
            EXPECT_NEAR(copied[i].b, plain[i].b, 3) << i;
            EXPECT_EQ(copied[i].a, 255) << i;
        }
        // The tint itself: a layer of white at `flash`, then red at `redBlink`.
        const OffscreenGl::Rgba& p = copied[0];
        // (3, 5) is on a light stripe (texel column 6), or a dark one (3).
        float r = c.scale == 2 ? 200 : 40, b = 90;
        r = r + (255 - r) * c.flash, b = b + (255 - b) * c.flash;
        r = r + (255 - r) * c.redBlink, b = b * (1 - c.redBlink);
        EXPECT_NEAR(p.r, r, 4);
        EXPECT_NEAR(p.b, b, 4);
    }
    EXPECT_EQ(renderer().getLastFrameStats().drawCalls, 1u);
}

// A fading tint shows a new look every frame or two: the copies, a whole
// window each, go to the looks drawn most, and a look without one is drawn
// through its program from the plain copy, looking the same.
TEST_F(OpaquePicture, CopiesGoToTheLooksDrawnMost) {
    const size_t most = eng::Gles2Renderer::kMaxScreenCopies;
    eng::Texture2D* picture = stripes(169 * 2, 300 * 2);
    eng::ProgramState* tint = stateFor("backdropTint.fsh");
    auto frame = [&](float flash, bool opaque) {
        tint->setUniformFloat("flash", flash);
        eng::Vertex v[4];
        screenQuad(v, tint);
        begin();
        if (opaque)
            renderer().drawOpaqueQuad(picture, tint, v);
        else
            renderer().drawQuads(picture, tint, eng::BlendFactors{}, v, 1);
        end();
        std::vector<OffscreenGl::Rgba> out;
        for (float y = 5; y < 300; y += 37)
            for (float x = 3; x < 169; x += 11) out.push_back(gl_->at(x, y));
        return out;
    };
    auto expectSame = [](const std::vector<OffscreenGl::Rgba>& a, const std::vector<OffscreenGl::Rgba>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].r, b[i].r, 3) << i;
            EXPECT_NEAR(a[i].g, b[i].g, 3) << i;
            EXPECT_NEAR(a[i].b, b[i].b, 3) << i;
        }
    };
    // Looks drawn often fill every place beside the plain copy they are
    // baked from.
    const size_t steady = most - 1;
    for (int round = 0; round < 5; ++round)
        for (size_t i = 0; i < steady; ++i) frame(static_cast<float>(i) / 255.f, true);
    EXPECT_EQ(renderer().screenCopyCount(), most);
    // The steps of a fade, each drawn once, take none of them.
    for (int step = 0; step < 20; ++step) {
        SCOPED_TRACE(step);
        const float flash = static_cast<float>(100 + step) / 255.f;
        expectSame(frame(flash, true), frame(flash, false));
        EXPECT_EQ(renderer().screenCopyCount(), most);
    }
    // A look that stays takes the place of one drawn less, and looks the same.
    for (int i = 0; i < 12; ++i) frame(60 / 255.f, true);
    expectSame(frame(60 / 255.f, true), frame(60 / 255.f, false));
    EXPECT_EQ(renderer().screenCopyCount(), most);
}

// A picture from a file that is only drawn through its copies gives its GPU
// texture up, and reads it again when a copy at another size needs it.
TEST_F(OpaquePicture, APictureSeenOnlyThroughCopiesIsReadAgainForANewOne) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quillop-copies-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "stripes.pma").string();
    const int w = 169 * 2, h = 300 * 2;
    {
        std::ofstream out(file, std::ios::binary);
        const char header[16] = {'Q', 'P', 'M', 'A', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        out.write(header, 8);
        const uint32_t size[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        out.write(reinterpret_cast<const char*>(size), sizeof size);
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>((x / 4) % 2 ? 200 : 40);
                p[1] = 0;
                p[2] = 90;
                p[3] = 255;
            }
        out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    }
    eng::Texture2D* picture = eng::Texture2D::createFromFile(file);
    ASSERT_NE(picture, nullptr);
    picture->retain();
    auto draw = [&](float width) {
        eng::Vertex v[4];
        screenQuad(v, nullptr);
        v[1].x = v[3].x = width;
        begin();
        renderer().drawOpaqueQuad(picture, nullptr, v);
        end();
    };
    for (int i = 0; i < 130; ++i) draw(169);
    EXPECT_EQ(renderer().residentTextureCount(), 0u) << "only the copy is drawn";
    EXPECT_EQ(gl_->at(3, 150).r, 200);  // texel column 6: a light stripe
    draw(84.5f);
    // Four texels a pixel now: every pixel on a stripe of its own.
    EXPECT_EQ(gl_->at(1, 150).r, 200) << "the new copy is the picture";
    EXPECT_EQ(gl_->at(2, 150).r, 40);
    EXPECT_EQ(gl_->at(2, 150).b, 90);
    gl_.reset();
    picture->release();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rendertest
