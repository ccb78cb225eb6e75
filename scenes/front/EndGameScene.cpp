/*
 * Shows three pages in turn (congratulations, scrolling credits, infinity mode message) and then
 * hands over to the game over scene. init() builds the nodes of all pages at once, and later page
 * changes only fade them in and out. page_ says which page is up: next() moves it forward, for the
 * Next label and the default key alike, and onTouchEnded() moves it back. update() runs the audio
 * engine and the confetti on whichever page is showing.
 */
#include "scenes/front/EndGameScene.h"

#include <cmath>

#include "audio/FMODAudioEngine.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "menu/DefaultKey.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";

}  // namespace

// The literals join into one string. Its height as laid out sets the size of the scroll container
// and so the scrolling time, which means that added lines need no other number changed.
const char* EndGameScene::creditsText() {
    return "design and programming\nThe Quillop team\n\n"
           "art\nDrawn by our own asset tool\n\n"
           "sound design\nThe Quillop team\nand our synthesizer\n\n"
           "music\nThe Quillop sequencer\n\n\n"
           "Thank you!\n\n"
           "Ada\nBirger\nCamille\nDario\nEmeka\nFreya\nGustav\nHana\nIlse\nJonas\nKaito\nLeila\nMateo\n"
           "Nadia\nOskar\nPriya\nQuentin\nRuth\nSamir\nTove\nUma\nViktor\nWen\nXavier\nYara\nZeno\n"
           "Alma\nBruno\nCleo\nDmitri\nEsme\nFinn\nGreta\nHugo\nIris\nJuno\nKarim\nLotta\nMilo\nNora\n"
           "Omar\nPetra\nRafael\nSigrid\nTeo\nVera\nthe playtesters' club";
}

eng::Scene* EndGameScene::createScene() {
    return create();
}

EndGameScene* EndGameScene::create() {
    return eng::createAutoreleased<EndGameScene>();
}

EndGameScene::~EndGameScene() = default;

bool EndGameScene::init() {
    if (!eng::Scene::init()) return false;
    auto* director = eng::Director::getInstance();

    // Layer, metrics, touches.
    layer_ = eng::Layer::create();
    addChild(layer_);
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float ox = visibleOrigin_.x;
    const float oy = visibleOrigin_.y;
    margin_ = 0.025f * W;
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // The key ignores the result of next(), as nothing runs after it here; onTouchEnded() has to
    // look at it.
    attachDefaultKey(this, [this] { next(); });

    // Picture, congratulations, dimmer.
    auto* picture = eng::Sprite::createWithSpriteFrameName("OutroScreen.png");
    picture->setPosition(ox + 0.5f * W, oy + 0.5f * H);
    layer_->addChild(picture, 0);
    congratulationsLabel_ = eng::Label::createWithTTF("CONGRATULATIONS!", kFont, 10);
    congratulationsLabel_->setPosition(ox + 0.5f * W, oy + 0.67f * H);
    layer_->addChild(congratulationsLabel_, 1);
    dimmer_ = eng::Sprite::create("Images/square1px.png");
    dimmer_->setTextureRect({0, 0, W, H});
    dimmer_->setPosition(ox + 0.5f * W, oy + 0.5f * H);
    dimmer_->setColor({0, 0, 0});
    dimmer_->setOpacity(0);
    layer_->addChild(dimmer_, 1);

    // The credits in a scroll view hanging from the top of the screen.
    scrollView_ = eng::ScrollView::create();
    scrollView_->setContentSize({0.7f * W, 0.8f * H});
    scrollView_->setDirection(eng::ScrollView::Direction::Vertical);
    scrollView_->setAnchorPoint({0.5f, 1});
    scrollView_->setPosition(ox + 0.5f * W, oy + H);
    scrollView_->setBounceEnabled(true);
    scrollView_->setScrollBarEnabled(false);
    scrollView_->setOpacity(0);
    layer_->addChild(scrollView_, 1);

    creditsLabel_ = eng::Label::createWithTTF(creditsText(), kFont, 6);
    // The width limit must be set before the height is read below, since wrapping changes the
    // height.
    creditsLabel_->setMaxLineWidth(0.7f * W);
    creditsLabel_->setOpacity(0);
    creditsLabel_->setAnchorPoint({0.5f, 1});
    creditsLabel_->setAlignment(eng::TextHAlignment::Center);
    scrollView_->addChild(creditsLabel_, 1);
    // The container is asked to be twice as high as the text, and the text's top edge (anchor y is
    // 1) goes 15% below the container's top. With text 400 high and a container of 800, the top
    // edge is at 680 and the last line ends at 280, which leaves 120 empty above and 280 below, so
    // the credits can scroll well clear of their last line.
    scrollView_->setInnerContainerSize({0.7f * W, 2 * creditsLabel_->getBoundingBox().size.height});
    const eng::Vec2 container = scrollView_->getInnerContainerPosition();
    const eng::Size containerSize = scrollView_->getInnerContainerSize();
    creditsLabel_->setPosition(container.x + 0.5f * containerSize.width,
                               containerSize.height - 0.15f * containerSize.height);

    // Infinity mode message.
    infinityLabel_ = eng::Label::createWithTTF(
        "INFINITY MODE UNLOCKED!\n\nIn infinity mode you will continue after you defeat the boss, and you "
        "can play "
        "for as long as you can manage for an even higher score! You can also choose to start on a higher "
        "level for "
        "more challenge, more points and a higher multiplier from start.",
        kFont, 6);
    infinityLabel_->setPosition(ox + 0.5f * W, oy + 0.6f * H);
    infinityLabel_->setMaxLineWidth(0.7f * W);
    infinityLabel_->setAlignment(eng::TextHAlignment::Center);
    infinityLabel_->setOpacity(0);
    layer_->addChild(infinityLabel_, 1);

    // The next game is an infinity game, kept at once: the player may
    // well close the game on these pages.
    eng::KeyValueStore::getInstance()->setIntegerForKey("whatMode", 1);
    eng::KeyValueStore::getInstance()->flush();

    // Next and Back.
    nextLabel_ = eng::Label::createWithTTF("Next", kFont, 10);
    nextLabel_->setPosition(ox + 0.6f * W, oy + 0.1f * H);
    layer_->addChild(nextLabel_, 1);
    backLabel_ = eng::Label::createWithTTF("Back", kFont, 10);
    backLabel_->setPosition(ox + 0.4f * W, oy + 0.1f * H);
    // Faint because the first page has nothing before it; next() makes it fully opaque on leaving
    // that page, and going back to the page dims it again.
    backLabel_->setOpacity(50);
    layer_->addChild(backLabel_, 1);

    // Has to agree with the opacities set above: only the congratulations are visible, and the
    // dimmer is clear.
    page_ = 1;
    confettiTimer_.reset();
    if (auto* view = director->getOpenGLView()) view->setCursorVisible(true);
    scheduleUpdate();
    return true;
}

// Time for the rest of the way to the bottom at a steady 10 units per unit of time: 600 left gives
// 60, and 300 left gives 30. Since it starts from the current position, credits resumed halfway
// keep their pace instead of slowing down. The x of both points is the same, so only the height
// counts.
float EndGameScene::getScrollTime() const {
    const eng::Vec2 position = scrollView_->getInnerContainerPosition();
    const eng::Vec2 bottom{position.x, scrollView_->getBottomBoundaryPositionY()};
    return position.distance(bottom) / 10.f;
}

// Returns true only when the scene has been replaced, so that the caller stops working on it. The
// steps to the second and third page return false.
bool EndGameScene::next() {
    if (page_ == 1) {
        congratulationsLabel_->runAction(eng::FadeOut::create(1.0f));
        creditsLabel_->runAction(eng::FadeIn::create(1.0f));
        page_ = 2;
        scrollView_->scrollToBottom(getScrollTime(), false);
        backLabel_->setOpacity(255);
        dimmer_->runAction(eng::FadeTo::create(1.0f, 100));
    } else if (page_ == 2) {
        creditsLabel_->runAction(eng::FadeOut::create(1.0f));
        infinityLabel_->runAction(eng::FadeIn::create(1.0f));
        page_ = 3;
        // Halts the credits where they are, so that Back can continue from that position. The
        // dimmer is left at 100 for the third page too.
        scrollView_->stopAutoScroll();
    } else if (page_ == 3) {
        FMODAudioEngine::stopBackgroundMusic();
        eng::Director::getInstance()->replaceScene(makeGameOverScene());
        return true;
    }
    return false;
}

void EndGameScene::onTouchEnded(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    // Once the scene is being replaced, the touch must not go on to the Back test: page_ is still
    // 3 then, and a hit would start the credits again.
    if (nextLabel_->getBoundingBox().containsPoint(p) && next()) return;
    if (backLabel_->getBoundingBox().containsPoint(p)) {
        // On the first page neither branch applies, so a touch on the faint Back does nothing.
        if (page_ == 2) {
            creditsLabel_->runAction(eng::FadeOut::create(1.0f));
            congratulationsLabel_->runAction(eng::FadeIn::create(1.0f));
            page_ = 1;
            backLabel_->setOpacity(50);
            scrollView_->stopAutoScroll();
            dimmer_->runAction(eng::FadeTo::create(1.0f, 0));
        } else if (page_ == 3) {
            infinityLabel_->runAction(eng::FadeOut::create(1.0f));
            creditsLabel_->runAction(eng::FadeIn::create(1.0f));
            page_ = 2;
            scrollView_->scrollToBottom(getScrollTime(), false);
            dimmer_->runAction(eng::FadeTo::create(1.0f, 100));
        }
    }
}

void EndGameScene::update(float) {
    FMODAudioEngine::update();
    if (confettiTimer_.repeatPast(0.5f)) {
        const float W = visibleSize_.width;
        const float H = visibleSize_.height;
        // Bursts start in the middle of the width and the upper part of the height: on a 200 by
        // 100 screen, x is from 60 to 140 and y from 55 to 80.
        const float x = eng::randomReal(0.3f * W, 0.7f * W);
        const float y = eng::randomReal(0.55f * H, 0.8f * H);
        confetti_.emplace_back(layer_, eng::Vec2{x, y}, Particles::ConfettiCongratulations);
    }
    // The index moves on only when nothing was erased. With three bursts, erasing the one at 1
    // slides the last from 2 to 1, and stepping ahead would skip its update in this frame.
    for (size_t i = 0; i < confetti_.size();) {
        confetti_[i].update();
        if (confetti_[i].destroy()) {
            // Done before the erase, while the entry that knows its nodes still exists.
            confetti_[i].removeNodes();
            confetti_.erase(confetti_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}
