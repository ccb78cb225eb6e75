/*
 * Builds an autoreleased tree root whose content size is read from the director during init.
 */
#include "engine/scene/Scene.h"

#include "engine/Director.h"

namespace eng {

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace eng
