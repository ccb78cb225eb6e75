/*
 * Shows a full-screen picture with a pulsing "Next" label and waits for the player. A touch
 * released on the label and the default key both replace this scene with the one from
 * makeGameScene(). All of the set-up is in init(), which leaves nothing for the frame step to do.
 */
#include "scenes/front/IntroScene.h"

#include "common/SceneExits.h"
#include "common/TouchBox.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "menu/DefaultKey.h"

eng::Scene* IntroScene::createScene() {
    return create();
}

IntroScene* IntroScene::create() {
    return eng::createAutoreleased<IntroScene>();
}

bool IntroScene::init() {
    if (!eng::Scene::init()) return false;
    auto* director = eng::Director::getInstance();
    layer_ = eng::Layer::create();
    addChild(layer_);
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const float W = size.width;
    const float H = size.height;

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
        // Only the place of release counts, since every touch is accepted on the way down. The
        // label is read through this at that moment, so the listener can be attached before
        // nextLabel_ is made.
        if (touchesControl(nextLabel_, touch->getLocation())) {
            eng::Director::getInstance()->replaceScene(makeGameScene());
        }
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    attachDefaultKey(this, [] { eng::Director::getInstance()->replaceScene(makeGameScene()); });

    auto* picture = eng::Sprite::createWithSpriteFrameName("IntroScreen.png");
    picture->setPosition(origin.x + 0.5f * W, origin.y + 0.5f * H);
    layer_->addChild(picture, 0);

    nextLabel_ = eng::Label::createWithTTF("Next", "Fonts/Jellee-Roman.ttf", 10);
    nextLabel_->setPosition(origin.x + 0.5f * W, origin.y + 0.1f * H);
    layer_->addChild(nextLabel_, 1);
    // One pulse lasts 2.25 seconds: a 1 second wait, 0.25 down to 0.8 of full size, then 1 second
    // springing back to it.
    nextLabel_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::DelayTime::create(1.0f), eng::ScaleTo::create(0.25f, 0.8f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, 1.0f), 0.3f))));

    if (auto* view = director->getOpenGLView()) view->setCursorVisible(true);
    scheduleUpdate();
    return true;
}

void IntroScene::update(float) {}
