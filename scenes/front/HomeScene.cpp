#include "scenes/front/HomeScene.h"

#include <string>

#include "engine/scene/SpriteFrame.h"

eng::Scene* HomeScene::createScene() { return create(); }

HomeScene* HomeScene::create() { return eng::createAutoreleased<HomeScene>(); }

bool HomeScene::init() {
    if (!eng::Scene::init()) return false;
    for (int i = 0; i < 4; ++i) {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteSheets/spriteSheet-" +
                                                                      std::to_string(i) + ".plist");
    }
    return true;
}
