#pragma once
// Factories of the scenes a game can lead to. Defined with the application
// (app/SceneExits.cpp) so the play scene does not depend on the front end.
namespace eng {
class Scene;
}

eng::Scene* makeHomeScene();
eng::Scene* makeGameOverScene();
eng::Scene* makeEndGameScene();
eng::Scene* makeIntroScene();
eng::Scene* makeGameScene();
