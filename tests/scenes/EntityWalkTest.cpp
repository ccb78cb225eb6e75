#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MoveOnly.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/EntityWalk.h"
#include "scenes/game/Spawner.h"
#include "scenes/game/StepContext.h"
#include "support/HeadlessFixture.h"

namespace {

// An entity kind that writes down what the walk does with it.
struct Probe : MoveOnly {
    Probe(std::vector<std::string>& walkLog, char probeName, bool leavesAtOnce)
        : log(&walkLog), name(probeName), leaves(leavesAtOnce) {}
    void update() { log->push_back(std::string("step ") + name); }
    bool destroy() const { return leaves; }
    void removeNodes() { log->push_back(std::string("off ") + name); }

    std::vector<std::string>* log;
    char name;
    bool leaves;
};

}  // namespace

class EntityWalkTest : public HeadlessFixture {};

// The scene's walks rely on this order: the game's every frame depends on
// which entity is stepped, answered and erased when.
TEST_F(EntityWalkTest, EachEntityStepsOnceAndTheOnesThatLeaveAreErasedInPlace) {
    // The probes read nothing of the scene, but a walk needs its context.
    Hero hero(layer_, true);
    Hud hud(layer_, 1);
    Spawner spawner;
    const StepContext context(layer_, spawner, hero, hud);

    std::vector<std::string> log;
    std::vector<Probe> probes;
    probes.emplace_back(log, 'a', true);
    probes.emplace_back(log, 'b', false);
    probes.emplace_back(log, 'c', true);
    walkEntities(
        probes, context,
        [&](Probe& probe) {
            // An answer may add to the container it is walking.
            if (probe.name == 'b') probes.emplace_back(log, 'd', false);
        },
        [&](Probe& probe) { log.push_back(std::string("farewell ") + probe.name); },
        [&] { log.push_back("gone, " + std::to_string(probes.size()) + " left"); });

    // The one after a removed entity takes its place and is still stepped;
    // one added during the walk is stepped in the same walk.
    const std::vector<std::string> expected = {
        "step a", "farewell a", "off a", "gone, 2 left", "step b",
        "step c", "farewell c", "off c", "gone, 2 left", "step d",
    };
    EXPECT_EQ(log, expected);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].name, 'b');
    EXPECT_EQ(probes[1].name, 'd');
}
