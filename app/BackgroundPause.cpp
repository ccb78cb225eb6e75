#include "app/BackgroundPause.h"

#include "engine/scene/Scene.h"

#if __has_include("scenes/game/GameScene.h")
#include "scenes/game/GameScene.h"
#define QUILLOP_HAVE_GAME_SCENE 1
#endif

void pauseGameForBackground(eng::Scene* running) {
#ifdef QUILLOP_HAVE_GAME_SCENE
    (void)running;  // wired once the game scene exposes its hero and Hud
#else
    (void)running;
#endif
}
