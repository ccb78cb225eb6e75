/*
 * Builds the five scenes for callers that need not include the scene headers; showing the returned
 * scene is left to the caller, as startScene does with replaceScene.
 */
#include "common/SceneExits.h"

#include "scenes/front/EndGameScene.h"
#include "scenes/front/GameOverScene.h"
#include "scenes/front/HomeScene.h"
#include "scenes/front/IntroScene.h"
#include "scenes/game/GameScene.h"

eng::Scene* makeHomeScene() {
    return HomeScene::createScene();
}
eng::Scene* makeGameOverScene() {
    return GameOverScene::createScene();
}
eng::Scene* makeEndGameScene() {
    return EndGameScene::createScene();
}
eng::Scene* makeIntroScene() {
    return IntroScene::createScene();
}
eng::Scene* makeGameScene() {
    return GameScene::createScene();
}
