#include "scenes/game/SceneExits.h"

#include "scenes/front/EndGameScene.h"
#include "scenes/front/GameOverScene.h"
#include "scenes/front/HomeScene.h"
#include "scenes/front/IntroScene.h"

// Scenes that have not been built yet fall back to the home scene, so every
// exit still leads somewhere playable.
#if __has_include("scenes/game/GameScene.h")
#include "scenes/game/GameScene.h"
#define QUILLOP_MAKE_GAME() GameScene::createScene()
#else
#define QUILLOP_MAKE_GAME() HomeScene::createScene()
#endif

eng::Scene* makeHomeScene() { return HomeScene::createScene(); }
eng::Scene* makeGameOverScene() { return GameOverScene::createScene(); }
eng::Scene* makeEndGameScene() { return EndGameScene::createScene(); }
eng::Scene* makeIntroScene() { return IntroScene::createScene(); }
eng::Scene* makeGameScene() { return QUILLOP_MAKE_GAME(); }
