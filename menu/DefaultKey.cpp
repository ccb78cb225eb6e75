/*
 * Registers a keyboard listener that keeps the given callback inside its own lambda and runs it
 * for Space or Enter, ignoring other keys.
 */
#include "menu/DefaultKey.h"

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"

void attachDefaultKey(eng::Node* scene, std::function<void()> press) {
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [press = std::move(press)](eng::KeyCode key, eng::Event*) {
        if (key == eng::KeyCode::Space || key == eng::KeyCode::Enter) press();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
}
