// One engine frame over 10 000 nodes that each run a sequence of actions
// (move, scale, fade, tint, delay and a call-back, repeated for ever): the
// action system's cost per frame, well beyond the game's thousand nodes.
#include <benchmark/benchmark.h>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/action/Actions.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

void BM_EngineFrameTenThousandNodesWithActionSequences(benchmark::State& state) {
    eng::Director::destroyInstance();
    // No view and no renderer: the design area by default, nothing drawn.
    auto* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    eng::Layer* layer = eng::Layer::create();
    scene->addChild(layer);

    const int nodes = static_cast<int>(state.range(0));
    int calls = 0;
    for (int i = 0; i < nodes; ++i) {
        eng::Node* n = eng::Node::create();
        n->setContentSize({10, 10});
        n->setPosition(static_cast<float>(i % 169), static_cast<float>(i % 300));
        layer->addChild(n, i % 7);
        // Staggered lengths so steps end on different frames.
        float d = 0.2f + 0.01f * static_cast<float>(i % 13);
        n->runAction(eng::RepeatForever::create(eng::Sequence::create({
            eng::MoveBy::create(d, {5, -5}),
            eng::ScaleTo::create(d, 1.5f),
            eng::Spawn::create(eng::FadeTo::create(d, 100), eng::TintTo::create(d, 200, 100, 50)),
            eng::DelayTime::create(d * 0.5f),
            eng::MoveBy::create(d, {-5, 5}),
            eng::ScaleTo::create(d, 1.f),
            eng::FadeTo::create(d, 255),
            eng::CallFunc::create([&calls] { ++calls; }),
        })));
    }
    director->mainLoop(0);  // the first frame after start has delta 0

    for (auto _ : state) {
        director->mainLoop(eng::kFrameInterval);
    }
    benchmark::DoNotOptimize(calls);
    state.counters["actions"] = static_cast<double>(director->getActionManager()->totalActions());
    eng::Director::destroyInstance();
}
BENCHMARK(BM_EngineFrameTenThousandNodesWithActionSequences)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
