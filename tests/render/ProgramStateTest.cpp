// Program states: per-object uniform values and the purge of states no node
// uses any more (the game purges after removing shaded enemies).
#include <gtest/gtest.h>

#include "engine/render/ProgramState.h"
#include "engine/scene/Sprite.h"

namespace {

using eng::ProgramState;
using eng::ShaderProgram;

class ProgramStates : public ::testing::Test {
protected:
    void TearDown() override {
        eng::AutoreleasePool::instance().clear();
        ProgramState::purgeAll();
    }
    static ProgramState* make() {
        return ProgramState::create(ShaderProgram::createWithFragmentSource("void main() {}", "test.fsh"));
    }
};

TEST_F(ProgramStates, UniformsAreKeptPerStateAndUnsetOnesReadZero) {
    ProgramState* a = make();
    ProgramState* b = make();
    EXPECT_EQ(a->getUniformInt("isWhite"), 0);
    EXPECT_EQ(a->getUniformFloat("hue"), 0.f);
    uint32_t v = a->getVersion();
    a->setUniformInt("isWhite", 1);
    a->setUniformFloat("hue", 0.5f);
    EXPECT_GT(a->getVersion(), v);
    v = a->getVersion();
    a->setUniformInt("isWhite", 1);  // the same value changes nothing
    EXPECT_EQ(a->getVersion(), v);
    EXPECT_EQ(a->getUniformInt("isWhite"), 1);
    EXPECT_EQ(a->getUniformFloat("hue"), 0.5f);
    EXPECT_EQ(b->getUniformInt("isWhite"), 0);
}

TEST_F(ProgramStates, PurgeDropsOnlyStatesNoNodeUses) {
    size_t before = ProgramState::registeredCount();
    ProgramState* used = make();
    make();  // set on nothing
    eng::Sprite* sprite = eng::Sprite::create();
    sprite->retain();
    sprite->setProgramState(used);
    EXPECT_EQ(ProgramState::registeredCount(), before + 2);

    ProgramState::purgeUnused();
    EXPECT_EQ(ProgramState::registeredCount(), before + 1);
    EXPECT_EQ(sprite->getProgramState(), used);
    used->setUniformInt("isGray", 1);  // still alive

    sprite->release();  // the flock is gone
    eng::AutoreleasePool::instance().clear();
    ProgramState::purgeUnused();
    EXPECT_EQ(ProgramState::registeredCount(), before);
}

TEST_F(ProgramStates, OneStateServesManyNodes) {
    // The five button shadows of a menu share one grey state.
    ProgramState* shared = make();
    std::vector<eng::Sprite*> shadows;
    for (int i = 0; i < 5; ++i) {
        eng::Sprite* s = eng::Sprite::create();
        s->retain();
        s->setProgramState(shared);
        shadows.push_back(s);
    }
    for (int i = 0; i < 4; ++i) {
        shadows[static_cast<size_t>(i)]->release();
        ProgramState::purgeUnused();
        EXPECT_EQ(shadows[4]->getProgramState(), shared);
    }
    shared->setUniformInt("isGray", 1);
    EXPECT_EQ(shared->getUniformInt("isGray"), 1);
    shadows[4]->release();
}

// Only a program that says so may hide what lies under its sprites, and one
// that says "unless" stops while that parameter is set.
TEST_F(ProgramStates, OpacityIsKeptOnlyWhereTheSourceSaysSo) {
    struct Case {
        const char* what;
        const char* source;
        float parameter;  // "isTransparent"
        bool keeps;
    } cases[] = {
        {"silent", "void main() {}", 0, false},
        {"keeps", "#define KEEPS_OPACITY\nvoid main() {}", 1, true},
        {"unless, unset", "#define isTransparent v_effect.y\n#define KEEPS_OPACITY_UNLESS isTransparent\n", 0,
         true},
        {"unless, set", "#define isTransparent v_effect.y\n#define KEEPS_OPACITY_UNLESS isTransparent\n", 1,
         false},
        {"unless a uniform, set",
         "uniform float isTransparent;\n#define KEEPS_OPACITY_UNLESS isTransparent\n", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramState* s = ProgramState::create(ShaderProgram::createWithFragmentSource(c.source, c.what));
        s->setUniformFloat("isTransparent", c.parameter);
        EXPECT_EQ(s->keepsOpacity(), c.keeps);
    }
}

}  // namespace
