#include "app/SceneSelect.h"

#include "audio/FMODAudioEngine.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/store/KeyValueStore.h"

bool startScene(const std::string& name, bool demo) {
    auto* director = eng::Director::getInstance();
    if (demo) {
        // The home scene's frames would have started the sound system before
        // its idle timer starts the demo; without that the demo's bus volumes
        // of 0 would be lost and the demo would not be silent.
        FMODAudioEngine::update();
        // The game scene reads the flag at set-up, exactly as when the home
        // scene's idle timer starts the demo.
        auto* store = eng::KeyValueStore::getInstance();
        store->setBoolForKey("isItAutoMode", true);
        store->flush();
        director->replaceScene(makeGameScene());
        return name.empty() || name == "game";
    }
    if (name.empty() || name == "home") return true;
    eng::Scene* scene = nullptr;
    if (name == "game")
        scene = makeGameScene();
    else if (name == "intro")
        scene = makeIntroScene();
    else if (name == "gameover")
        scene = makeGameOverScene();
    else if (name == "endgame")
        scene = makeEndGameScene();
    if (!scene) return false;
    director->replaceScene(scene);
    return true;
}
