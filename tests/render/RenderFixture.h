#pragma once
// Shared set-up of the render tests: an offscreen GL context per test, a
// frame started on a show-all view, textures made in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OffscreenGl.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Texture2D.h"

namespace rendertest {

class RenderFixture : public ::testing::Test {
protected:
    // The frame is 169 x 300 pixels unless a test asks otherwise: one pixel
    // per design point keeps expected positions obvious.
    void open(int width = 169, int height = 300) {
        gl_.reset();  // one context at a time
        gl_ = std::make_unique<OffscreenGl>(width, height);
        if (!gl_->ok()) GTEST_SKIP() << "no OpenGL ES 2 context here: " << gl_->why();
    }
    void SetUp() override { open(); }
    void TearDown() override {
        gl_.reset();
        eng::ProgramState::purgeAll();
        // What the test made is only held by the pool now.
        eng::AutoreleasePool::instance().clear();
    }

    eng::Gles2Renderer& renderer() { return gl_->renderer(); }
    void begin() { renderer().beginFrame(gl_->view()); }
    void end() { renderer().endFrame(); }

    // The bytes in which two frames read back after end() differ by more
    // than `slack`; every byte when their sizes do.
    static size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                 int slack = 0) {
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i) differ += std::abs(a[i] - b[i]) > slack;
        return differ;
    }

    // A texture of one premultiplied colour.
    static eng::Texture2D* solidTexture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = a;
        }
        return eng::Texture2D::createFromPixels(w, h, std::move(px), true);
    }

    // The texture over a design rectangle, whole texture, white vertices.
    void quad(eng::Texture2D* tex, eng::ProgramState* state, const eng::Rect& r, uint8_t opacity = 255) {
        eng::Vertex v[4] = {{r.getMinX(), r.getMinY(), opacity, opacity, opacity, opacity, 0.f, 1.f},
                            {r.getMaxX(), r.getMinY(), opacity, opacity, opacity, opacity, 1.f, 1.f},
                            {r.getMinX(), r.getMaxY(), opacity, opacity, opacity, opacity, 0.f, 0.f},
                            {r.getMaxX(), r.getMaxY(), opacity, opacity, opacity, opacity, 1.f, 0.f}};
        // As sprites do: the state's per-vertex parameters ride on the corners.
        if (state)
            for (eng::Vertex& corner : v)
                std::copy(state->getVertexEffect().begin(), state->getVertexEffect().end(), corner.effect);
        renderer().drawQuads(tex, state, eng::BlendFactors{}, v, 1);
    }

    static std::string shaderSource(const std::string& file) {
        std::ifstream in(std::string(QUILLOP_SOURCE_DIR) + "/assets/Shaders/" + file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static eng::ProgramState* stateFor(const std::string& file) {
        return eng::ProgramState::create(
            eng::ShaderProgram::createWithFragmentSource(shaderSource(file), file));
    }

    std::unique_ptr<OffscreenGl> gl_;
};

}  // namespace rendertest
