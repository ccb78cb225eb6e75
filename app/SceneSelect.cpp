#include "app/SceneSelect.h"

#include "engine/Director.h"
#include "engine/store/KeyValueStore.h"
#include "scenes/front/HomeScene.h"

bool startScene(const std::string& name, bool demo) {
    auto* director = eng::Director::getInstance();
    if (demo) {
        eng::KeyValueStore::getInstance()->setBoolForKey("isItAutoMode", true);
    }
    if (name.empty() && !demo) return true;
    if (name == "home" && !demo) {
        director->replaceScene(HomeScene::createScene());
        return true;
    }
    return false;
}
