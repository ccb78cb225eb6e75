#pragma once
#include "engine/scene/Scene.h"

// The first scene: loads the four sprite sheets every later scene uses.
class HomeScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static HomeScene* create();
    bool init() override;
    const char* getSceneName() const override { return "HomeScene"; }
};
