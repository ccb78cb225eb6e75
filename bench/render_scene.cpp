// A crowded play frame drawn offscreen through the GL ES 2 backend at
// 750 x 1334: 50 flocks (each with its own hue/white program state, as the
// game gives them), their shadows, 30 bullets, 20 pick-ups (some with the
// hue-cycling state), 10 particle systems and the HUD. Reports the draw
// calls, the distinct program states and the median frame time (submission
// plus glFinish, so llvmpipe's rasterizing counts too).
#ifdef QUILLOP_RENDER_BENCH

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "OffscreenGl.h"
#include "ParticleFile.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/FileUtils.h"
#include "engine/render/ProgramState.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCell = 64;  // pixels per sheet cell
constexpr int kCells = 8;  // 8 x 8 cells in the sheet

// One sprite sheet of distinct cells, like the game's sheets.
eng::Texture2D* makeSheet() {
    // 64 * 8 gives a sheet of 512 x 512 pixels, four bytes each.
    const int n = kCell * kCells;
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Cells count along the rows from 0 to 63; cellSprite() turns the number back into a
            // column and a row with the same kCells.
            int cell = (y / kCell) * kCells + x / kCell;
            int cx = x % kCell - kCell / 2, cy = y % kCell - kCell / 2;
            // A disc of radius 30 in a 64-pixel cell, which leaves a clear margin so that
            // neighbouring cells do not touch.
            bool inside = cx * cx + cy * cy < (kCell / 2 - 2) * (kCell / 2 - 2);
            uint8_t a = inside ? 255 : 0;
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            // The odd multipliers give the 64 cells 64 different colours modulo 256: cell 10 is
            // (114, 142, 18). Scaling by alpha makes the pixels outside the disc zero in all four
            // channels.
            p[0] = static_cast<uint8_t>((cell * 37 % 256) * a / 255);
            p[1] = static_cast<uint8_t>((cell * 91 % 256) * a / 255);
            p[2] = static_cast<uint8_t>((cell * 53 % 256) * a / 255);
            p[3] = a;
        }
    return eng::Texture2D::createFromPixels(n, n, std::move(px), true);
}

std::string readShader(const std::string& name) {
    return eng::FileUtils::getInstance()->getStringFromFile("Shaders/" + name);
}

// The sparkle of the benchmark: additive, soft, drifting down.
std::string writeParticleFile() {
    rendertest::ParticleFileSpec desc;
    desc.life = 1.f;
    // Lives run from 0.7 to 1.3 seconds, so the 90 warm-up steps outlast the longest one and the
    // timed frames start with births and deaths already in balance.
    desc.lifeVariance = 0.3f;
    desc.angleVariance = 180.f;
    desc.speed = 30.f;
    desc.speedVariance = 10.f;
    desc.gravityY = -20.f;
    desc.startSize = 6.f;
    desc.finishSize = 2.f;
    desc.finishColor[0] = desc.finishColor[1] = desc.finishColor[2] = 0.8f;
    desc.finishColor[3] = 0.f;
    desc.softTexture = true;
    // The folder must stay the same as the second search path set in BM_RenderPlayFrame.
    return rendertest::writeParticleFile((fs::temp_directory_path() / "quillop-render-bench").string(),
                                         "bench", desc);
}

struct BenchScene {
    // Holds a reference taken in buildScene(), which the caller must release. The particle
    // pointers are borrowed from the scene's children and are good only while it lives.
    eng::Scene* scene = nullptr;
    std::vector<eng::ParticleSystem*> particles;
    std::set<eng::ProgramState*> states;
};

eng::Sprite* cellSprite(eng::Texture2D* sheet, int cell, float sizePoints) {
    eng::Sprite* s = eng::Sprite::createWithTexture(sheet);
    float cs = eng::Director::getInstance()->getContentScaleFactor();
    // Texture rectangles are in points, so the cell's 64 pixels are divided by the content scale:
    // at 750 / 169 a cell is about 14.42 points wide, and a 14-point sprite gets a scale of about
    // 0.97. The scale factor must therefore be set before any sprite is made.
    float cellPts = kCell / cs;
    s->setTextureRect(eng::Rect((cell % kCells) * cellPts, (cell / kCells) * cellPts, cellPts, cellPts));
    s->setScale(sizePoints / cellPts);
    return s;
}

eng::ProgramState* shaded(eng::Sprite* s, const std::string& file, const std::string& source) {
    // One program per object, as the game builds them.
    eng::ProgramState* st =
        eng::ProgramState::create(eng::ShaderProgram::createWithFragmentSource(source, file));
    s->setProgramState(st);
    // Returned so that the caller can set uniforms on it and count it among the scene's distinct
    // states.
    return st;
}

BenchScene buildScene(eng::Texture2D* sheet, const std::string& particleFile) {
    BenchScene b;
    b.scene = eng::Scene::create();
    b.scene->retain();
    eng::Layer* game = eng::Layer::create();
    eng::Layer* hud = eng::Layer::create();
    b.scene->addChild(game, 0);
    b.scene->addChild(hud, 1);
    // Each source is read once here and then reused, though a program state is made for each
    // shaded sprite.
    std::string hueAndWhite = readShader("hueAndWhite.fsh"), blinkHue = readShader("blinkHue.fsh"),
                changeColor = readShader("changeColor.fsh");

    eng::Sprite* backdrop = cellSprite(sheet, 0, 300);
    backdrop->setPosition({84.5f, 150});
    game->addChild(backdrop, 1);
    eng::Sprite* hero = cellSprite(sheet, 1, 20);
    hero->setPosition({84.5f, 60});
    b.states.insert(shaded(hero, "changeColor.fsh", changeColor));
    game->addChild(hero, 5);
    for (int i = 0; i < 50; ++i) {
        // Ten columns by five rows, from (10, 140) to (154, 252); flock 49 has the last place.
        eng::Vec2 at{10.f + (i % 10) * 16.f, 140.f + (i / 10) * 28.f};
        eng::Sprite* shadow = cellSprite(sheet, 2, 14);
        shadow->setOpacity(100);
        shadow->setPosition(at + eng::Vec2{2, -4});
        game->addChild(shadow, 2);
        eng::Sprite* flock = cellSprite(sheet, 3 + i % 3, 14);
        flock->setPosition(at);
        eng::ProgramState* st = shaded(flock, "hueAndWhite.fsh", hueAndWhite);
        // The uniforms vary independently: 17 flocks get the hue shift, 8 are white, and flocks 0,
        // 21 and 42 are both.
        st->setUniformFloat("hue", i % 3 == 0 ? 0.5f : 0.f);
        st->setUniformInt("isWhite", i % 7 == 0);
        b.states.insert(st);
        // Cell and layer both follow i % 3, so flocks on one layer share a sheet cell but still
        // differ in program state.
        game->addChild(flock, 8 + i % 3);
    }
    for (int i = 0; i < 30; ++i) {
        eng::Sprite* bullet = cellSprite(sheet, 10, 5);
        bullet->setPosition({70.f + (i % 6) * 6.f, 70.f + (i / 6) * 12.f});
        game->addChild(bullet, 13);
    }
    for (int i = 0; i < 10; ++i) {
        eng::ParticleSystem* ps = eng::ParticleSystem::create(particleFile);
        ps->setPosition({15.f + i * 15.f, 120.f});
        game->addChild(ps, 17);
        b.particles.push_back(ps);
    }
    for (int i = 0; i < 20; ++i) {
        eng::Sprite* item = cellSprite(sheet, 12 + i % 4, 9);
        item->setPosition({10.f + (i % 10) * 16.f, 100.f + (i / 10) * 12.f});
        // Items 0, 5, 10 and 15 are shaded, which happens to take each of the cells 12 to 15 once;
        // the other 16 keep the sprite's own state.
        if (i % 5 == 0) b.states.insert(shaded(item, "blinkHue.fsh", blinkHue));
        game->addChild(item, 20);
    }
    eng::DrawNode* bar = eng::DrawNode::create();
    // The bar fills the top 18 points of the 169 x 300 area, and the four labels sit on its middle
    // line at 291.
    bar->drawSolidRect({0, 282}, {169, 300}, eng::Color4F(0.1f, 0.1f, 0.2f, 0.8f));
    hud->addChild(bar, 19);
    for (int i = 0; i < 4; ++i) {
        eng::Label* l =
            eng::Label::createWithTTF(i == 0 ? "000.000.000" : "x12", "Fonts/Jellee-Roman.ttf", 9);
        l->setPosition({20.f + i * 40.f, 291});
        l->enableOutline(eng::Color4B(0, 0, 0, 255), 1);
        hud->addChild(l, 19);
    }
    for (int i = 0; i < 2; ++i) {
        eng::Sprite* ring = cellSprite(sheet, 20 + i, 24);
        ring->setPosition({20.f + i * 129.f, 30});
        hud->addChild(ring, 14);
    }
    eng::Label* points = eng::Label::createWithTTF("+1.250", "Fonts/Jellee-Roman.ttf", 12);
    points->setPosition({84.5f, 260});
    hud->addChild(points, 23);
    // The scene is never handed to the director, so it is entered by hand here and left by hand at
    // the end of the benchmark.
    b.scene->onEnter();
    return b;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values: for 600 frames, the 301st
    // smallest.
    return v[v.size() / 2];
}

void BM_RenderPlayFrame(benchmark::State& state) {
    // Declared first, so it outlives every other local, and the scene, sheet and program states
    // are torn down while it still exists.
    rendertest::OffscreenGl gl(750, 1334);
    if (!gl.ok()) {
        state.SkipWithError(("no OpenGL ES 2 context: " + gl.why()).c_str());
        return;
    }
    eng::FileUtils::getInstance()->setSearchPaths(
        {QUILLOP_ASSET_DIR, (fs::temp_directory_path() / "quillop-render-bench").string()});
    eng::Director::getInstance()->setContentScaleFactor(750.f / 169.f);
    std::string particleFile = writeParticleFile();
    eng::Texture2D* sheet = makeSheet();
    // Keeps the sheet alive through the clearing of the autorelease pool below; the matching
    // release follows that.
    sheet->retain();
    BenchScene b = buildScene(sheet, particleFile);
    // Fill the particle systems before measuring.
    for (int i = 0; i < 90; ++i)
        for (auto* ps : b.particles) ps->update(eng::kFrameInterval);

    std::vector<double> frameMs, submitMs;
    // Matches the fixed 600 iterations, so this list does not reallocate while frames are being
    // timed.
    frameMs.reserve(600);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // No director loop runs here, so the particles are stepped by hand, and their update
        // counts in both the submit time and the frame time.
        for (auto* ps : b.particles) ps->update(eng::kFrameInterval);
        gl.renderer().beginFrame(gl.view());
        b.scene->visit(gl.renderer(), eng::AffineTransform::identity(), 255);
        gl.renderer().endFrame();
        auto t1 = std::chrono::steady_clock::now();
        // Waits until the GL has finished all the commands. t1 is taken before it, so the submit
        // time leaves this wait out and the frame time includes it.
        glFinish();
        auto t2 = std::chrono::steady_clock::now();
        submitMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        frameMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    }
    // These counts describe the last frame alone, while the medians cover all of them.
    const eng::FrameStats& stats = gl.renderer().getLastFrameStats();
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["quads"] = stats.sprites;
    state.counters["programStates"] = static_cast<double>(b.states.size());
    // One state each for the hero, 50 flocks and 4 items makes 55, hence a budget of 75 draw
    // calls. It is only reported beside drawCalls; nothing here fails when it is exceeded.
    state.counters["drawCallBudget"] = static_cast<double>(b.states.size() + 20);
    state.counters["median_frame_ms"] = median(frameMs);
    state.counters["median_submit_ms"] = median(submitMs);

    // The scene is left before its reference is dropped, and the program states are purged last,
    // once the sprites that used them have been let go.
    b.scene->onExit();
    b.scene->release();
    eng::AutoreleasePool::instance().clear();
    sheet->release();
    eng::ProgramState::purgeAll();
}
BENCHMARK(BM_RenderPlayFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // QUILLOP_RENDER_BENCH
