#pragma once
// A fresh headless engine per test: the design screen, the content scale, a
// memory store, the build's assets, a seeded generator and a virtual clock
// that moves exactly one frame per step.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/store/KeyValueStore.h"

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::destroyInstance();
        eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
        eng::FileUtils::getInstance()->setSearchPaths({QUILLOP_ASSET_DIR});
        clockMs_ = 0;
        clockBase_ = 0;
        frameCount_ = 0;
        eng::setClockSource([this] { return clockMs_; });
        eng::setRandomSeed(1);
        auto* director = eng::Director::getInstance();
        auto view = std::make_unique<eng::View>();
        view->setFrameSize(750, 1334);
        view->setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
        director->setView(std::move(view));
        director->setContentScaleFactor(750.f / 169.f);
        for (int i = 0; i < 4; ++i) {
            eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteSheets/spriteSheet-" +
                                                                          std::to_string(i) + ".plist");
        }
        scene_ = eng::Scene::create();
        director->runWithScene(scene_);
        layer_ = eng::Layer::create();
        scene_->addChild(layer_);
        step();
    }

    void TearDown() override {
        eng::Director::destroyInstance();
        eng::AutoreleasePool::instance().clear();
        eng::setClockSource(nullptr);
    }

    // Runs `frames` engine frames of 1/60 s each.
    void step(int frames = 1) {
        auto* director = eng::Director::getInstance();
        for (int i = 0; i < frames; ++i) {
            director->mainLoop(eng::kFrameInterval);
            ++frameCount_;
            // Whole milliseconds that stay in step with the frames.
            clockMs_ = clockBase_ + frameCount_ * 1000 / 60;
        }
    }
    void advanceClock(int64_t ms) {
        clockBase_ += ms;
        clockMs_ += ms;
    }

    eng::KeyValueStore* store() { return eng::KeyValueStore::getInstance(); }
    eng::Scene* scene_ = nullptr;
    eng::Layer* layer_ = nullptr;
    int64_t clockMs_ = 0;
    int64_t clockBase_ = 0;
    int64_t frameCount_ = 0;
};
