#pragma once
// A whole game run in-process through the headless frame driver: a store file
// prepared with the keys of the run, the driver started on the game scene,
// scripted input delivered frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/InputScript.h"
#include "scenes/game/GameScene.h"

class ScenarioFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (driver_) driver_->finish();
        driver_.reset();
        std::filesystem::remove(storePath_);
        std::filesystem::remove(storePath_ + ".lock");
    }

    // Starts an infinity-mode game at `startLevel` and runs its first frame.
    void startInfinityGame(unsigned startLevel, uint32_t seed = 7) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        storePath_ =
            ::testing::TempDir() + "quillop-" + info->name() + "-" + std::to_string(getpid()) + ".sqlite";
        std::filesystem::remove(storePath_);
        eng::KeyValueStore::openFile(storePath_);
        auto* store = eng::KeyValueStore::getInstance();
        store->setIntegerForKey("whatMode", 1);
        store->setIntegerForKey("startLevel", static_cast<int32_t>(startLevel));
        store->flush();
        eng::KeyValueStore::destroyInstance();

        platform::Options options;
        options.headless = true;
        options.scene = "game";
        options.storePath = storePath_;
        options.seed = seed;
        startDriver(options);
        ASSERT_NE(game(), nullptr);
        // The home scene built at start-up derives the start level from its
        // slider ball, so only level 1 comes through this way; other levels
        // need the ball stored too (FrontFixture::startLevelKeys).
        ASSERT_EQ(driver_->dumpState()["game"]["level"], startLevel);
    }

    // Starts the driver and runs its first frame.
    void startDriver(const platform::Options& options) {
        driver_ = std::make_unique<platform::FrameDriver>(options);
        std::string error;
        ASSERT_TRUE(driver_->start(error)) << error;
        frame();
    }

    // Input lines for the frames to come ("<frame> <event> ..."), delivered
    // before each frame like --input.
    void script(const std::string& text) {
        std::string error;
        auto parsed = platform::InputScript::parse(text, "scenario", error);
        ASSERT_TRUE(parsed) << error;
        script_ = std::move(*parsed);
    }

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            if (script_) script_->deliver(driver_->frameIndex());
            driver_->frame(eng::kFrameInterval);
        }
    }

    uint64_t frameIndex() const { return driver_->frameIndex(); }
    GameScene* game() const {
        return dynamic_cast<GameScene*>(eng::Director::getInstance()->getRunningScene());
    }
    nlohmann::json dump() const { return driver_->dumpState(); }

    std::unique_ptr<platform::FrameDriver> driver_;
    std::optional<platform::InputScript> script_;
    std::string storePath_;
};
