/*
 * Checks the JSON the headless platform writes about a game's state: stored values, float text and
 * the list of labels. The store test puts a memory backend behind the shared store, fills it and
 * compares the whole dump as one string. The label tests build a small scene by hand, dump it and
 * compare each entry with positions and sizes worked out from the node transforms. They finish by
 * emptying the scene and then clearing the autorelease pool, so that no nodes stay pooled for the
 * next test.
 */
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/StateDump.h"

namespace {

TEST(StateDumpTest, StoreKeysKeepTheirTypes) {
    // Set before getInstance(), so that the values below go to memory and not to a store on disk.
    eng::KeyValueStore::setBackend(eng::makeMemoryStoreBackend());
    auto* store = eng::KeyValueStore::getInstance();
    store->setBoolForKey("isItAutoMode", false);
    store->setIntegerForKey("highScoreList0", 1000000);
    store->setFloatForKey("volume", 0.1f);
    store->setFloatForKey("whole", 2.f);
    // The keys come out sorted, not in the order they were set. The float 2 is written as 2.0,
    // which keeps it apart from an integer.
    EXPECT_EQ(platform::dumpStore().dump(),
              R"({"highScoreList0":1000000,"isItAutoMode":false,"volume":0.1,"whole":2.0})");
    eng::KeyValueStore::destroyInstance();
}

TEST(StateDumpTest, FloatsAreWrittenShortestAndStable) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is the shortest that reads back as the same float. Widened to double, 0.1f would
    // print as 0.10000000149011612, while a third needs all eight digits.
    const Case cases[] = {
        {0.1f, "0.1"}, {84.5f, "84.5"}, {1.f / 3.f, "0.33333334"}, {-0.f, "-0.0"}, {1e-7f, "1e-07"}};
    for (const auto& c : cases) EXPECT_EQ(platform::jsonFloat(c.value).dump(), c.text);
}

TEST(StateDumpTest, LabelsAreListedInTreeOrderInSceneCoordinates) {
    eng::RefPtr<eng::Scene> scene(eng::Scene::create());
    auto* layer = eng::Layer::create();
    layer->setPosition(10.f, 20.f);
    layer->setScale(2.f);
    scene->addChild(layer, 5);

    auto* scaled = eng::Label::createWithTTF("Score", "Fonts/Jellee-Roman.ttf", 10.f);
    scaled->setPosition(5.f, 6.f);
    scaled->setTextColor({200, 100, 50, 255});
    scaled->setColor({128, 255, 255});
    scaled->setOpacity(128);
    layer->addChild(scaled);

    auto* cornered = eng::Label::createWithTTF("Corner", "Fonts/Jellee-Roman.ttf", 8.f);
    cornered->setAnchorPoint({0.f, 0.f});
    scene->addChild(cornered, -1);  // drawn first, so listed first

    auto hidden = eng::Label::createWithTTF("Hidden", "Fonts/Jellee-Roman.ttf", 8.f);
    auto* hiddenParent = eng::Node::create();
    hiddenParent->setVisible(false);
    hiddenParent->addChild(hidden);
    scene->addChild(hiddenParent, 5);  // same z as the layer, added later

    nlohmann::json labels = platform::dumpLabels(scene.get());
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]["text"], "Corner");
    EXPECT_EQ(labels[1]["text"], "Score");
    EXPECT_EQ(labels[2]["text"], "Hidden");

    const eng::Size corner = cornered->getContentSize();
    // With an empty label the two centre checks below would pass as 0 == 0 and prove nothing.
    ASSERT_GT(corner.width, 0.f);
    // x and y give the middle of the box, whatever the anchor is: this label stands on the origin
    // by its bottom left corner, so its middle is half its size away.
    EXPECT_FLOAT_EQ(labels[0]["x"].get<float>(), corner.width / 2);
    EXPECT_FLOAT_EQ(labels[0]["y"].get<float>(), corner.height / 2);
    EXPECT_EQ(labels[0]["anchor"], nlohmann::json::array({0.0, 0.0}));

    const eng::Size score = scaled->getContentSize();
    EXPECT_FLOAT_EQ(labels[1]["x"].get<float>(), 10.f + 2 * 5.f);
    EXPECT_FLOAT_EQ(labels[1]["y"].get<float>(), 20.f + 2 * 6.f);
    EXPECT_FLOAT_EQ(labels[1]["w"].get<float>(), 2 * score.width);
    EXPECT_FLOAT_EQ(labels[1]["h"].get<float>(), 2 * score.height);
    EXPECT_EQ(labels[1]["anchor"], nlohmann::json::array({0.5, 0.5}));
    // Text colour times node colour: 200 * 128 / 255 is about 100, and the other two channels are
    // multiplied by 255 / 255.
    EXPECT_EQ(labels[1]["color"], nlohmann::json::array({100, 100, 50}));
    EXPECT_EQ(labels[1]["opacity"], 128);
    EXPECT_EQ(labels[1]["visible"], true);

    // The label itself was never hidden; its parent was, and that counts.
    EXPECT_EQ(labels[2]["visible"], false);
    EXPECT_EQ(labels[2]["color"], nlohmann::json::array({255, 255, 255}));

    scene->removeAllChildren();
    eng::AutoreleasePool::instance().clear();
}

TEST(StateDumpTest, RotationGivesTheAxisAlignedBox) {
    eng::RefPtr<eng::Scene> scene(eng::Scene::create());
    auto* label = eng::Label::createWithTTF("Turned", "Fonts/Jellee-Roman.ttf", 10.f);
    label->setPosition(50.f, 60.f);
    label->setRotation(90.f);
    scene->addChild(label);
    const eng::Size size = label->getContentSize();
    nlohmann::json labels = platform::dumpLabels(scene.get());
    ASSERT_EQ(labels.size(), 1u);
    // A quarter turn about the centre leaves the middle in place and swaps width and height. The
    // tolerance allows for rounding in the rotation.
    EXPECT_NEAR(labels[0]["x"].get<float>(), 50.f, 1e-3);
    EXPECT_NEAR(labels[0]["y"].get<float>(), 60.f, 1e-3);
    EXPECT_NEAR(labels[0]["w"].get<float>(), size.height, 1e-3);
    EXPECT_NEAR(labels[0]["h"].get<float>(), size.width, 1e-3);
    scene->removeAllChildren();
    eng::AutoreleasePool::instance().clear();
}

}  // namespace
