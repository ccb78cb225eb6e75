#pragma once
// A fresh headless director per case: the design screen on a phone-sized
// frame, no renderer unless a test installs the recording one, a running
// scene with one layer, and frames of exactly 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace coretest {

constexpr float kFrame = eng::kFrameInterval;

// Counts frames and remembers full-screen colours; draws nothing.
class RecordingRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::View&) override { ++frames; }
    void drawQuads(eng::Texture2D*, eng::ProgramState*, const eng::BlendFactors&, const eng::Vertex*,
                   size_t) override {}
    void drawSolidRect(const eng::Vec2*, const eng::Color4F&) override {}
    void pushClip(const eng::Rect&) override {}
    void popClip() override {}
    void drawFullScreenColor(const eng::Color4F& color) override { overlays.push_back(color); }
    void endFrame() override {}
    int frames = 0;
    std::vector<eng::Color4F> overlays;
};

// A node that writes its name into a shared log when drawn or updated.
class Probe : public eng::Node {
public:
    static Probe* create(std::string name, std::vector<std::string>* log) {
        auto* p = new Probe();
        p->init();
        p->setName(name);
        p->log_ = log;
        p->autorelease();
        return p;
    }
    void draw(eng::Renderer&, const eng::AffineTransform&, uint8_t) override {
        if (log_) log_->push_back(getName());
    }
    void update(float dt) override {
        ++updates;
        lastDt = dt;
        if (log_) log_->push_back(getName());
    }
    int updates = 0;
    float lastDt = -1.f;

private:
    std::vector<std::string>* log_ = nullptr;
};

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::destroyInstance();
        auto* director = eng::Director::getInstance();
        auto view = std::make_unique<eng::View>();
        view->setFrameSize(750, 1334);
        view->setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
        director->setView(std::move(view));
        scene_ = eng::Scene::create();
        director->runWithScene(scene_);
        layer_ = eng::Layer::create();
        scene_->addChild(layer_);
    }

    void TearDown() override {
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().clear();
    }

    RecordingRenderer* installRenderer() {
        auto renderer = std::make_unique<RecordingRenderer>();
        RecordingRenderer* raw = renderer.get();
        director()->setRenderer(std::move(renderer));
        return raw;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director()->mainLoop(kFrame);
    }

    // A plain node on the layer at the origin.
    eng::Node* addNode() {
        eng::Node* n = eng::Node::create();
        layer_->addChild(n);
        return n;
    }

    static eng::Director* director() { return eng::Director::getInstance(); }

    eng::Scene* scene_ = nullptr;
    eng::Layer* layer_ = nullptr;
};

}  // namespace coretest
