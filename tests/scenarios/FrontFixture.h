#pragma once
// Scenarios that walk between scenes: the driver started on any scene with a
// store prepared key by key, input delivered one event per frame, and the
// places to touch read from the scene objects.
#include <unistd.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScenarioFixture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "scenes/front/HomeScene.h"

class FrontFixture : public ScenarioFixture {
protected:
    using StoreKeys = std::vector<std::pair<std::string, eng::StoreValue>>;

    enum Flag : unsigned { Dev = 1, Demo = 2 };

    // Starts the driver on `scene` with a store file of this test holding
    // `keys` (none: a fresh installation), and runs the first frame. Dev
    // attaches the developer keys, Demo asks for the demo.
    void start(const std::string& scene, const StoreKeys& keys = {}, unsigned flags = 0, uint32_t seed = 7) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs from other build trees off this file.
        storePath_ = ::testing::TempDir() + "quillop-" + info->test_suite_name() + "-" + info->name() + "-" +
                     std::to_string(getpid()) + ".sqlite";
        std::filesystem::remove(storePath_);
        if (!keys.empty()) {
            eng::KeyValueStore::openFile(storePath_);
            auto* store = eng::KeyValueStore::getInstance();
            for (const auto& [key, value] : keys) {
                store->setValue(key, value);
            }
            store->flush();
            eng::KeyValueStore::destroyInstance();
        }
        platform::Options options;
        options.headless = true;
        options.scene = scene;
        options.dev = (flags & Dev) != 0;
        options.demo = (flags & Demo) != 0;
        options.storePath = storePath_;
        options.seed = seed;
        startDriver(options);
    }

    // The stored keys of a start-level slider left at `level`: the home
    // scene derives the start level from the stored ball each time it is
    // built (also at start-up, before any other scene), so a start level
    // lives only as a ball position. The ball's travel is read from a home
    // scene on a fresh store.
    StoreKeys startLevelKeys(unsigned level) {
        start("home");
        auto* home = dynamic_cast<HomeScene*>(running());
        EXPECT_NE(home, nullptr);
        const float minX = home ? home->getBallMinX() : 0.f;
        const float maxX = home ? home->getBallMaxX() : 0.f;
        TearDown();
        const float fraction = level >= 20 ? 1.f : (static_cast<float>(level) - 0.5f) / 19.f;
        return {{"levelSlider_hasBeenSetFirstTime", true},
                {"levelSlider_ball_posX", minX + fraction * (maxX - minX)},
                {"startLevel", static_cast<int32_t>(level)}};
    }

    StoreKeys infinityAt(unsigned level) {
        StoreKeys keys = startLevelKeys(level);
        keys.push_back({"whatMode", 1});
        return keys;
    }

    // Delivers one script event ("tap 12 30", "key-pressed P", "background")
    // before the next frame and runs that frame.
    void act(const std::string& event) {
        script(std::to_string(frameIndex()) + " " + event + "\n");
        frame();
        script_.reset();
    }
    static std::string at(eng::Vec2 p) {
        std::ostringstream s;
        s.precision(9);
        s << p.x << ' ' << p.y;
        return s.str();
    }
    void tap(eng::Vec2 p) { act("tap " + at(p)); }
    // The middle of a node's box: the layers of every scene rest at the
    // scene's origin, so this is a screen point.
    static eng::Vec2 middle(const eng::Node* node) {
        const eng::Rect box = node->getBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
    void tap(const eng::Node* node) { tap(middle(node)); }
    // A touch that begins at `from`, moves to `to` in the next frame and ends
    // there in the frame after.
    void drag(eng::Vec2 from, eng::Vec2 to) {
        const std::string f = std::to_string(frameIndex());
        const std::string g = std::to_string(frameIndex() + 1);
        const std::string h = std::to_string(frameIndex() + 2);
        script(f + " touch-began " + at(from) + "\n" + g + " touch-moved " + at(to) + "\n" + h +
               " touch-ended " + at(to) + "\n");
        frame(3);
        script_.reset();
    }

    eng::Scene* running() const { return eng::Director::getInstance()->getRunningScene(); }
    std::string sceneName() const { return running() ? running()->getSceneName() : ""; }
    template <class T>
    T* runningAs() const {
        return dynamic_cast<T*>(running());
    }

    // The dump's entry for the first label showing `text`, or null.
    nlohmann::json label(const std::string& text) const {
        const nlohmann::json labels = dump()["labels"];
        for (const auto& entry : labels) {
            if (entry["text"] == text) return entry;
        }
        return nullptr;
    }
    bool labelShown(const std::string& text) const {
        const nlohmann::json entry = label(text);
        return !entry.is_null() && entry["visible"].get<bool>() && entry["opacity"].get<int>() > 0;
    }
};
