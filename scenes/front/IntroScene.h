#pragma once
#include "engine/scene/Scene.h"

namespace eng {
class Event;
class Label;
class Layer;
class Touch;
}  // namespace eng

// The picture before a story game; "Next" starts the game.
class IntroScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static IntroScene* create();
    bool init() override;
    void update(float dt) override;
    const char* getSceneName() const override { return "IntroScene"; }
    eng::Label* getNextLabel() const { return nextLabel_; }

private:
    eng::Layer* layer_ = nullptr;
    eng::Label* nextLabel_ = nullptr;
};
