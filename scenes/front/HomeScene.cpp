/*
 * Builds the title screen from the saved settings and leads on to the intro, the game or a demo.
 * The value in mode_ decides how the switch looks, whether the start-level slider is shown and
 * where play() goes. Touches change the mode or the level, and each change is written to the store
 * at once, so the next scene and the next start find it there. Meanwhile update runs every frame,
 * adds the daily challenge once the world board is available and starts the demo when nobody has
 * touched the screen for a while.
 */
#include "scenes/front/HomeScene.h"

#include <string>
#include <vector>

#include "audio/FMODAudioEngine.h"
#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "common/HighScoreList.h"
#include "common/SceneExits.h"
#include "common/ScreenMetrics.h"
#include "common/WorldBoard.h"
#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/store/KeyValueStore.h"
#include "menu/DefaultKey.h"
#include "menu/MenuBox.h"
#include "menu/MenuButtons.h"
#include "menu/StoreNotice.h"
#include "scenes/front/DailyChallengeStart.h"

namespace {
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
// Idle seconds before the demo; a touch that begins or moves, and the default key, start the count
// again.
constexpr float kDemoAfterSeconds = 20.f;
}  // namespace

eng::Scene* HomeScene::createScene() {
    return create();
}

HomeScene* HomeScene::create() {
    return eng::createAutoreleased<HomeScene>();
}

// Kept in this file, where the headers of the helper classes are included, as deleting them
// through unique_ptr needs their complete types.
HomeScene::~HomeScene() = default;

bool HomeScene::init() {
    if (!eng::Scene::init()) return false;
    auto* director = eng::Director::getInstance();
    auto* store = eng::KeyValueStore::getInstance();

    // Layer, metrics, cursor, touches.
    layer_ = eng::Layer::create();
    addChild(layer_);
    const auto [W, H, ox, oy, m] = ScreenMetrics::current();
    if (auto* view = director->getOpenGLView()) view->setCursorVisible(true);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // The key counts as activity even when the open menu box keeps it from starting a game.
    attachDefaultKey(this, [this] {
        idleTime_.reset();
        if (!menuBox_->isOpen()) play();
    });

    // The sprite sheets every later scene uses (their sizes now, their
    // pixels when first drawn).
    std::vector<std::string> sheetImages;
    for (int i = 0; i < 4; ++i)
        sheetImages.push_back("SpriteSheets/spriteSheet-" + std::to_string(i) + ".png");
    eng::TextureCache::getInstance()->preloadImages(sheetImages);
    // Has to come before the first createWithSpriteFrameName, which finds its picture by name in
    // this cache.
    for (int i = 0; i < 4; ++i) {
        eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SpriteSheets/spriteSheet-" +
                                                                      std::to_string(i) + ".plist");
    }

    // Title background.
    auto* background = eng::Sprite::createWithSpriteFrameName("Background_StartScreen.png");
    background->setPosition(ox + 0.5f * W, oy + 0.5f * H);
    layer_->addChild(background, 1);

    // The menu box writes the panels' defaults on a fresh store.
    menuBox_ = std::make_unique<MenuBox>(layer_);

    // Best score.
    loadHighScore();
    highScoreLabel_ = eng::Label::createWithTTF("HighScore: " + std::to_string(highScore_), kFont, 6);
    highScoreLabel_->setPosition(ox + 0.5f * W, oy + 0.7f * H);
    highScoreLabel_->setColor({0, 0, 0});
    layer_->addChild(highScoreLabel_, 1);
    formatHighScoreLabel();

    // Mode and its switch, offered once the story is beaten.
    storyBeaten_ = store->getBoolForKey("hasBeatGame");
    // 0 is story and 1 is infinity.
    mode_ = store->getIntegerForKey("whatMode");
    modeSwitch_ = eng::Sprite::create("Images/SwitchButton_off.png");
    modeSwitch_->setPosition(ox + 0.5f * W, oy + 0.32f * H);
    layer_->addChild(modeSwitch_, 1);
    switchPressed_ = false;
    const float switchHalfWidth = modeSwitch_->getBoundingBox().size.width / 2;
    storyLabel_ = eng::Label::createWithTTF("Story", kFont, 8);
    // Anchored at its right edge, so the word grows away from the switch; the infinity label
    // mirrors this with its left edge.
    storyLabel_->setAnchorPoint({1, 0.5f});
    storyLabel_->setPosition(modeSwitch_->getPositionX() - switchHalfWidth - 2 * m,
                             modeSwitch_->getPositionY());
    layer_->addChild(storyLabel_, 1);
    infinityLabel_ = eng::Label::createWithTTF("Infinity", kFont, 8);
    infinityLabel_->setAnchorPoint({0, 0.5f});
    infinityLabel_->setPosition(modeSwitch_->getPositionX() + switchHalfWidth + 2 * m,
                                modeSwitch_->getPositionY());
    layer_->addChild(infinityLabel_, 1);
    // White on the bright title picture needs a dark edge to be read.
    for (auto* label : {storyLabel_, infinityLabel_})
        label->enableOutline(eng::Color4B(myColor("gray"), 255), 1);
    // Sets the switch and both labels, so all three must exist by now.
    applyModeDisplay();
    modeSwitch_->setVisible(storyBeaten_);
    storyLabel_->setVisible(storyBeaten_);
    infinityLabel_->setVisible(storyBeaten_);

    // Start level.
    startLevel_ = static_cast<unsigned>(store->getIntegerForKey("startLevel"));
    // Levels begin at 1, so a 0 means that none has been chosen yet.
    if (startLevel_ == 0) {
        startLevel_ = 1;
        store->setIntegerForKey("startLevel", 1);
        store->flush();
    }
    startLevelLabel_ = eng::Label::createWithTTF("Start level: " + std::to_string(startLevel_), kFont, 8);
    startLevelLabel_->setPosition(ox + 0.5f * W, oy + 0.27f * H);
    layer_->addChild(startLevelLabel_, 1);
    hintLabel_ = eng::Label::createWithTTF("(Higher level gives more challenge and more points)", kFont, 5);
    hintLabel_->setPosition(
        startLevelLabel_->getPositionX(),
        startLevelLabel_->getPositionY() - startLevelLabel_->getBoundingBox().size.height);
    layer_->addChild(hintLabel_, 1);
    for (auto* label : {startLevelLabel_, hintLabel_})
        label->enableOutline(eng::Color4B(myColor("gray"), 255), 1);

    // The start-level slider.
    barHeight_ = 0.005f * H;
    sliderBar_ = eng::Sprite::create("Images/square1px.png");
    // The bar gets its size from this rectangle and not from the picture; the fill is resized the
    // same way as the ball moves.
    sliderBar_->setTextureRect({0, 0, 0.5f * W, barHeight_});
    sliderBar_->setColor({50, 50, 50});
    sliderBar_->setPosition(
        hintLabel_->getPositionX(),
        hintLabel_->getPositionY() - hintLabel_->getBoundingBox().size.height / 2 - 2 * m);
    layer_->addChild(sliderBar_, 1);
    sliderPressed_ = false;
    sliderFraction_ = 0.f;
    const eng::Rect bar = sliderBar_->getBoundingBox();

    sliderBall_ = eng::Sprite::create("Images/volumeBall.png");
    const float ballWidth = sliderBall_->getBoundingBox().size.width;
    sliderSetBefore_ = store->getBoolForKey("levelSlider_hasBeenSetFirstTime");
    float ballX;
    // The ball's x is what is saved, and the level is worked out from it again below. On the first
    // visit the ball goes to the left end, the lowest level, and that place is stored.
    if (sliderSetBefore_) {
        ballX = store->getFloatForKey("levelSlider_ball_posX");
    } else {
        ballX = sliderBar_->getPositionX() - bar.size.width / 2 + ballWidth / 2;
        store->setFloatForKey("levelSlider_ball_posX", ballX);
        store->setBoolForKey("levelSlider_hasBeenSetFirstTime", true);
    }
    sliderBall_->setPosition(ballX, sliderBar_->getPositionY());
    layer_->addChild(sliderBall_, 1);
    // The ball's centre stays half a ball inside the bar, so the ball never sticks out. A bar 100
    // wide centred on 100 with a ball 10 wide gives 55 to 145.
    ballMinX_ = sliderBar_->getPositionX() - bar.size.width / 2 + ballWidth / 2;
    ballMaxX_ = sliderBar_->getPositionX() + bar.size.width / 2 - ballWidth / 2;

    sliderFill_ = eng::Sprite::create("Images/square1px.png");
    sliderFill_->setTextureRect({0, 0, bar.size.width, bar.size.height});
    sliderFill_->setAnchorPoint({0, 0.5f});
    // This is the bar's left edge, 50 in the example above, and the fill grows to the right from
    // there.
    sliderFill_->setPosition(ballMinX_ - ballWidth / 2, sliderBar_->getPositionY());
    layer_->addChild(sliderFill_, 1);
    // Works out the start level from the ball and saves it, so the ball's place overrides the
    // level read earlier. It uses the fill, the level label and both limits, which is why it comes
    // after them.
    updateSliderValues(sliderBall_->getPositionX());

    // Play and settings.
    idleTime_.reset();
    buttons_ = std::make_unique<MenuButtons>(layer_, MenuButtons::VariantHome);
    buttons_->show();

    // No demo pending; silent until a slider is moved.
    store->setBoolForKey("isItAutoMode", false);
    store->flush();
    FMODAudioEngine::setFXvolume(0);
    FMODAudioEngine::setMusicVolume(0);

    // Story mode has no start level to choose.
    if (mode_ == 0) hideLevelSlider();

    // Sound credit and version.
    auto* soundCredit = eng::Sprite::create("Images/fmod_logo.png");
    soundCredit->setAnchorPoint({0, 0});
    soundCredit->setPosition(ox + m, oy + m);
    soundCredit->setOpacity(50);
    layer_->addChild(soundCredit, 1);
    auto* version = eng::Label::createWithTTF("1.0 (5)", kFont, 4);
    version->setAnchorPoint({1, 0});
    version->setPosition(ox + W - m, oy + m);
    version->setOpacity(50);
    layer_->addChild(version, 1);

    // Under the best score: trouble with the records, when there is any.
    storeNotice_ = std::make_unique<StoreNotice>(layer_, eng::Vec2{ox + 0.5f * W, oy + 0.66f * H}, 2);

    // update uses menuBox_ and storeNotice_ without a null check, so it is scheduled once both
    // exist.
    scheduleUpdate();
    return true;
}

// One picture serves both states, turned by half a circle for infinity; the label of the mode not
// chosen is dimmed to 100 of 255.
void HomeScene::applyModeDisplay() {
    modeSwitch_->setRotation(mode_ == 0 ? 0.f : 180.f);
    storyLabel_->setOpacity(mode_ == 0 ? 255 : 100);
    infinityLabel_->setOpacity(mode_ == 0 ? 100 : 255);
}

void HomeScene::update(float) {
    // Checked on every frame because the world board may become available after init. The entry is
    // made once and then kept, even if the board is suspended later.
    if (!daily_ && WorldBoard::get().isOn() && !WorldBoard::get().isSuspended()) {
        const auto [W, H, ox, oy, m] = ScreenMetrics::current();
        daily_ = std::make_unique<DailyChallengeStart>(layer_, eng::Vec2{ox + 0.5f * W, oy + 0.635f * H});
    }
    // No demo starts over an open menu box.
    if (!menuBox_->isOpen()) autoModeTiming();
    storeNotice_->refresh();
    // FMOD relies on being updated regularly, so this belongs in the frame loop.
    FMODAudioEngine::update();
}

void HomeScene::autoModeTiming() {
    if (idleTime_.repeatPast(kDemoAfterSeconds)) {
        goToAutoMode();
    }
}

void HomeScene::goToIntroScene() {
    eng::Director::getInstance()->replaceScene(makeIntroScene());
}

void HomeScene::goToGameScene() {
    eng::Director::getInstance()->replaceScene(makeGameScene());
}

// The flag is flushed before the scene changes, so the game scene can read it from its start. The
// demo goes straight to the game in either mode, without the intro that play() shows for the
// story.
void HomeScene::goToAutoMode() {
    auto* store = eng::KeyValueStore::getInstance();
    store->setBoolForKey("isItAutoMode", true);
    store->flush();
    goToGameScene();
}

void HomeScene::loadHighScore() {
    // Entry 0 is rank 1, as in the rows of GameOverScene.
    highScore_ = HighScoreList::read(*eng::KeyValueStore::getInstance())[0];
}

void HomeScene::formatHighScoreLabel() {
    highScoreLabel_->setString("High Score: " + dottedNumberFixedNine(highScore_));
}

void HomeScene::showLevelSlider() {
    startLevelLabel_->setVisible(true);
    hintLabel_->setVisible(true);
    sliderBar_->setVisible(true);
    sliderFill_->setVisible(true);
    sliderBall_->setVisible(true);
}

void HomeScene::hideLevelSlider() {
    startLevelLabel_->setVisible(false);
    hintLabel_->setVisible(false);
    sliderBar_->setVisible(false);
    sliderFill_->setVisible(false);
    sliderBall_->setVisible(false);
}

// Does nothing unless the ball was pressed first. The ball takes the finger's x and is then pulled
// back inside its limits: with 55 and 145, an x of 30 ends at 55 and 200 ends at 145.
void HomeScene::setSliderPos(float x) {
    if (!sliderPressed_) return;
    sliderBall_->setPositionX(x);
    if (ballMinX_ >= sliderBall_->getPositionX()) sliderBall_->setPositionX(ballMinX_);
    if (ballMaxX_ <= sliderBall_->getPositionX()) sliderBall_->setPositionX(ballMaxX_);
    auto* store = eng::KeyValueStore::getInstance();
    // The ball and the start level it gives are saved together, by the
    // flush after the level below.
    store->setFloatForKey("levelSlider_ball_posX", sliderBall_->getPositionX());
    updateSliderValues(sliderBall_->getPositionX());
}

// The fill ends at the ball's left edge: with the ball at 100 and a lower limit of 55 it is 45
// wide, from 50 to 95. At the lower limit its width is 0.
void HomeScene::updateSliderValues(float ballX) {
    sliderFill_->setTextureRect({0, 0, ballX - ballMinX_, barHeight_});
    sliderFraction_ = scaleValue(ballX, ballMinX_, ballMaxX_, 0, 1, true);
    updateStartLevelValue();
}

void HomeScene::updateStartLevelValue() {
    // The fraction from 0 to 1 is spread over levels 1 to 20, and the cast drops what follows the
    // point. A scaled 10.5 gives level 10, and level 20 needs the full 20.
    startLevel_ = static_cast<unsigned>(scaleValue(sliderFraction_, 0, 1, 1, 20, true));
    startLevelLabel_->setString("Start level: " + std::to_string(startLevel_));
    auto* store = eng::KeyValueStore::getInstance();
    store->setIntegerForKey("startLevel", static_cast<int32_t>(startLevel_));
    store->flush();
}

// Shared by the play button, the default key and the daily challenge, so all three take the same
// way for a given mode.
void HomeScene::play() {
    if (mode_ == 0) {
        goToIntroScene();
    } else {
        goToGameScene();
    }
}

bool HomeScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    idleTime_.reset();
    if (menuBox_->isOpen()) menuBox_->touchBegan(p);
    // Not an else: if touchBegan closes the box, the same touch goes on to the buttons beneath it.
    if (!menuBox_->isOpen()) {
        if (daily_) daily_->touchBegan(p);
        for (int i = 0; i < MenuButtons::kCount; ++i) {
            if (buttons_->getButton(i)->getBoundingBox().containsPoint(p)) {
                buttons_->moveToShadow(i);
                buttons_->setTouchHasBegun(true, i);
                buttons_->setStartPos(p);
            }
        }
        if (modeSwitch_->getBoundingBox().containsPoint(p)) switchPressed_ = true;
    }
    // A hidden sprite still has a bounding box, so the mode is tested as well; in story mode the
    // unseen ball must not react.
    if (mode_ == 1 && sliderBall_->getBoundingBox().containsPoint(p)) sliderPressed_ = true;
    return true;
}

void HomeScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    idleTime_.reset();
    if (menuBox_->isOpen()) menuBox_->touchMoved(p);
    for (int i = 0; i < MenuButtons::kCount; ++i) buttons_->abortWithTouchMove(p, i);
    // The drag follows the finger's x alone, so the finger may leave the bar up or down without
    // letting go of the ball.
    if (mode_ == 1 && sliderPressed_) setSliderPos(p.x);
}

void HomeScene::onTouchEnded(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    if (menuBox_->isOpen()) {
        menuBox_->touchEnded(p);
    } else {
        // The press and the release must both be on the button, so sliding off it before letting
        // go cancels it.
        auto releasedOn = [&](int i) {
            return buttons_->getTouchHasBegun(i) && buttons_->getButton(i)->getBoundingBox().containsPoint(p);
        };
        if (releasedOn(MenuButtons::ButtonPlay)) play();
        if (daily_ && daily_->touchEnded(p)) {
            // The daily game is armed before play() asks for the next scene, so that scene can
            // find it set.
            WorldBoard::get().armDaily(true);
            play();
        }
        if (releasedOn(MenuButtons::ButtonSettings)) menuBox_->show();
        // Also runs when Settings has just opened the box, so that no button stays pressed beneath
        // it.
        for (int i = 0; i < MenuButtons::kCount; ++i) {
            buttons_->setTouchHasBegun(false, i);
            buttons_->moveToNormalPos(i);
        }
        // The press may have been noted on a switch that is still hidden; this test keeps it from
        // changing the mode before the story is beaten.
        if (storyBeaten_) {
            if (switchPressed_ && modeSwitch_->getBoundingBox().containsPoint(p)) {
                mode_ = mode_ == 0 ? 1 : 0;
                applyModeDisplay();
                if (mode_ == 1) {
                    showLevelSlider();
                } else {
                    hideLevelSlider();
                }
                auto* store = eng::KeyValueStore::getInstance();
                // Saved on the spot, as the mode is read back from the store at the next init.
                store->setIntegerForKey("whatMode", mode_);
                store->flush();
            }
            // Cleared after a release elsewhere too, or a later touch that merely ends on the
            // switch would flip it.
            switchPressed_ = false;
        }
    }
    // Only the drag ends here; setSliderPos has already saved the ball and the level on each move.
    if (mode_ == 1) sliderPressed_ = false;
}
