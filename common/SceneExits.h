#pragma once
// The scenes a game can lead to, as the play scene, the HUD and the menu ask
// for them. Defined with the application (app/SceneExits.cpp), which knows
// every scene, so nothing below it includes a scene it leaves for.
namespace eng {
class Scene;
}

eng::Scene* makeHomeScene();
eng::Scene* makeGameOverScene();
eng::Scene* makeEndGameScene();
eng::Scene* makeIntroScene();
eng::Scene* makeGameScene();
