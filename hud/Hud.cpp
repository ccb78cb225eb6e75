/*
 * Owns the in-game display and the figures behind it: score, multiplier, lives, level and play
 * time. The constructor builds everything in dependency order, since several nodes are placed from
 * the measured size or position of earlier ones. Game events then change a figure and its node
 * together, while update, meant to be called regularly, refreshes the play time and moves the
 * multiplier ring by one step. Pausing and resuming must come in pairs, because the play time is
 * the clock reading less the pauses added up on resume. At the end a fade leads to saving the
 * figures and changing the scene.
 */
#include "hud/Hud.h"

#include <algorithm>
#include <string>

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Clock.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "hud/CircularBar.h"
#include "hud/Popup.h"
#include "hud/RingLayout.h"
#include "menu/MenuBox.h"
#include "menu/MenuButtons.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr const char* kSquare = "Images/square1px.png";

// "x" and the multiplier. Appended rather than written "x" + to_string: GCC
// 12 at -O3 warns of an overlapping copy it imagines in that concatenation.
std::string multiplierText(unsigned multiplier) {
    std::string text = "x";
    text += std::to_string(multiplier);
    return text;
}

}  // namespace

// The returned sprite is not in the scene yet; each caller colours it, places it and adds it to
// the layer.
eng::Sprite* Hud::makeSquare(float width, float height) {
    auto* square = eng::Sprite::create(kSquare);
    square->setTextureRect({0, 0, width, height});
    return square;
}

Hud::Hud(eng::Node* layer, unsigned startLevel) : layer_(layer) {
    // Screen metrics and a clean slate for the statistics.
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float ox = visibleOrigin_.x;
    const float oy = visibleOrigin_.y;
    level_ = startLevel;
    resetKeyValues();
    margin_ = 0.025f * W;

    // Top bar and score.
    topBar_ = makeSquare(W, 0.04f * H);
    topBar_->setColor({0, 0, 0});
    topBar_->setAnchorPoint({0, 1});
    topBar_->setPosition(ox, H + oy);
    layer_->addChild(topBar_, 19);

    Popup::prepareGlyphs();
    scoreLabel_ = eng::Label::createWithTTF("0", kFont, 10);
    scoreLabel_->setAnchorPoint({0, 0.5f});
    score_ = 0;
    // Puts the formatted score in place of the "0" before the label is measured, because the level
    // label is positioned from this label's width.
    updateScoreLabel();
    const float topBarHeight = topBar_->getBoundingBox().size.height;
    scoreLabel_->setPosition(topBar_->getPositionX() + 0.5f * margin_,
                             topBar_->getPositionY() - topBarHeight / 2);
    layer_->addChild(scoreLabel_, 19);
    diamonds_ = 0;

    // Level label and progress, stage label, fire-power ring, hearts,
    // pause button, then the touch button and the hint.
    levelLabel_ = eng::Label::createWithTTF("Level: 88", kFont, 8);
    levelLabel_->setAnchorPoint({0, 0.5f});
    levelLabel_->setColor(myColor("level"));
    levelLabel_->setPosition(scoreLabel_->getPositionX() + scoreLabel_->getBoundingBox().size.width + margin_,
                             scoreLabel_->getPositionY());
    layer_->addChild(levelLabel_, 19);

    // Measured from the placeholder "Level: 88", which reserves room for two digits.
    // updateLevelLabel changes the text without moving the progress bar, and the placeholder stays
    // until it is first called.
    const float progressX =
        levelLabel_->getPositionX() + levelLabel_->getBoundingBox().size.width + 0.025f * W;
    levelProgressBack_ = makeSquare(0.2f * W, 0.02f * H);
    levelProgressBack_->setColor({50, 50, 50});
    levelProgressBack_->setAnchorPoint({0, 0.5f});
    levelProgressBack_->setPosition(progressX, levelLabel_->getPositionY());
    layer_->addChild(levelProgressBack_, 19);

    // Starts with no width. The left anchor makes it grow to the right over its background.
    levelProgressFill_ = makeSquare(0, 0.02f * H);
    levelProgressFill_->setColor(myColor("level"));
    levelProgressFill_->setAnchorPoint({0, 0.5f});
    levelProgressFill_->setPosition(levelProgressBack_->getPosition());
    layer_->addChild(levelProgressFill_, 19);

    stageLabel_ = eng::Label::createWithTTF("Stage: 00", kFont, 5);
    stageLabel_->setAnchorPoint({0, 0.5f});
    stageLabel_->setPosition(ox, 0.84f * H + oy);
    stageLabel_->setVisible(false);
    layer_->addChild(stageLabel_, 19);

    circularBar_ = std::make_unique<CircularBar>(layer_);

    heart1_ = eng::Sprite::createWithSpriteFrameName("Heart.png");
    heart2_ = eng::Sprite::createWithSpriteFrameName("Heart.png");
    const float heartWidth = heart1_->getBoundingBox().size.width;
    // The hearts are centred under the fire-power ring, so the ring has to exist first. With
    // hearts 30 wide, the centres lie 20 to either side, which leaves a gap of 10.
    const float ringX = circularBar_->getPos().x;
    heart1_->setPosition(ringX - heartWidth / 1.5f, 0.84f * H + oy);
    heart2_->setPosition(ringX + heartWidth / 1.5f, 0.84f * H + oy);
    layer_->addChild(heart1_, 19);
    layer_->addChild(heart2_, 19);

    pauseButton_ = eng::Sprite::create("Images/PauseButton.png");
    pauseButton_->setAnchorPoint({1, 1});
    pauseButton_->setPosition(W + ox, H + oy);
    layer_->addChild(pauseButton_, 19);

    touchButton_ = eng::Sprite::create("Images/TouchButton.png");
    touchButton_->setVisible(false);
    layer_->addChild(touchButton_, 29);

    hintLabel_ = eng::Label::createWithTTF("Move to shoot", kFont, 10);
    hintLabel_->setPosition(0.5f * W + ox, 0.4f * H + oy);
    hintLabel_->setVisible(false);
    layer_->addChild(hintLabel_, 29);

    // The multiplier grows with the start level: 1 at level 1, 30 from 20.
    scoreMultiplier_ = static_cast<unsigned>(scaleValue(static_cast<float>(startLevel), 1, 20, 1, 30, true));
    multiplierLabel_ = eng::Label::createWithTTF(multiplierText(scoreMultiplier_), kFont, 8);
    multiplierLabel_->enableOutline(eng::Color4B(myColor("gray"), 255), 1);
    multiplierLabel_->setColor(myColor("multiplier"));
    layer_->addChild(multiplierLabel_, 19);
    setMultiplierLabelPos();

    // Fade layer, help overlay, pause menu and its menu box.
    fadeLayer_ = makeSquare(W, H);
    fadeLayer_->setColor({0, 0, 0});
    fadeLayer_->setOpacity(0);
    fadeLayer_->setPosition(0.5f * W + ox, 0.5f * H + oy);
    // The z values form the overlay order: pause dimming at 27, this fade at 28, touch button and
    // hint at 29, help at 38. A new overlay has to be fitted into this sequence.
    layer_->addChild(fadeLayer_, 28);

    helpOverlay_ = eng::Sprite::createWithSpriteFrameName("HelpOverlay.png");
    helpOverlay_->setPosition(0.5f * W + ox, 0.5f * H + oy);
    helpOverlay_->setVisible(false);
    layer_->addChild(helpOverlay_, 38);

    menuButtons_ = std::make_unique<MenuButtons>(layer_, 2);
    menuButtons_->hide();
    menuBox_ = std::make_unique<MenuBox>(layer_);

    // Bookkeeping.
    pauseStart_ = 0;
    lastPauseLength_ = 0;
    totalPaused_ = 0;
    startTime_ = eng::nowMilliseconds();
    gameDuration_ = 0;
    gamePaused_ = false;
    // Matches the two hearts drawn. Zero lives is still alive; death comes with the next loss.
    heroLives_ = 2;
    heroIsDead_ = false;
    pointsTowardNextHeart_ = 0;
    spawnHeart_ = false;
    bestCombo_ = 0;
    enemiesKilled_ = 0;
    highestMultiplier_ = 0;
    hintShown_ = false;
    nextHeartThreshold_ = 100000;

    // The multiplier counter ring around the multiplier label.
    ringDots_ = createRingTicks(layer_, 14, myColor("multiplier"));
    // Centres the ring on the label, so setMultiplierLabelPos must have run before.
    initScoreMultiplierCounterCircularBar(multiplierLabel_->getPosition());
    counterRunning_ = false;
    counter_ = 0;
    counterTarget_ = 0;

    // The dim layer behind the pause menu.
    pauseDimLayer_ = makeSquare(W, H);
    pauseDimLayer_->setColor({0, 0, 0});
    pauseDimLayer_->setOpacity(100);
    pauseDimLayer_->setPosition(0.5f * W + ox, 0.5f * H + oy);
    pauseDimLayer_->setVisible(false);
    layer_->addChild(pauseDimLayer_, 27);
}

// Defined here because the smart pointers can only delete CircularBar, MenuButtons and MenuBox
// where those types are complete.
Hud::~Hud() = default;

void Hud::update() {
    gameDuration();
    if (counterRunning_) setScoreMultiplierCounterCircularBarProgress();
}

void Hud::updateScoreLabel() {
    scoreLabel_->setString(dottedNumberFixedNine(score_));
}

// Points beyond the threshold are carried over. From a fresh start, 130000 points raise
// spawnHeart_, leave 30000 toward the next heart and lift the threshold from 100000 to 600000. The
// threshold is tested once per call, so one call grants at most one heart.
void Hud::increaseScore(unsigned points) {
    score_ += static_cast<int32_t>(points);
    pointsTowardNextHeart_ += static_cast<int32_t>(points);
    if (pointsTowardNextHeart_ >= nextHeartThreshold_) {
        pointsTowardNextHeart_ -= nextHeartThreshold_;
        nextHeartThreshold_ += 500000;
        spawnHeart_ = true;
    }
    updateScoreLabel();
}

void Hud::increaseScoreMultiplier() {
    ++scoreMultiplier_;
    highestMultiplier_ = std::max(highestMultiplier_, scoreMultiplier_);
    multiplierLabel_->setString(multiplierText(scoreMultiplier_));
    setMultiplierLabelPos();
    // The scaling lasts 1.7 seconds and the five flashes 2.0 seconds. Both end on the resting
    // state, scale 1 and the multiplier colour.
    auto* scale = eng::Sequence::create(eng::ScaleTo::create(0.2f, 2.0f), eng::DelayTime::create(1.0f),
                                        eng::ScaleTo::create(0.5f, 1.0f));
    auto* flash = eng::Repeat::create(eng::Sequence::create(eng::TintTo::create(0.2f, {255, 255, 255}),
                                                            eng::TintTo::create(0.2f, myColor("multiplier"))),
                                      5);
    multiplierLabel_->runAction(eng::Spawn::create(scale, flash));
}

// Takes away a quarter and drops the fraction, so 10 becomes 7 and 2 becomes 1. The result never
// falls below 1, and progress already made on the counter ring is kept.
void Hud::reduceScoreMultiplier() {
    if (scoreMultiplier_ < 2) {
        scoreMultiplier_ = 1;
    } else {
        scoreMultiplier_ = static_cast<unsigned>(static_cast<float>(scoreMultiplier_) * 0.75f);
    }
    multiplierLabel_->setString(multiplierText(scoreMultiplier_));
}

// Only moves the target; the ring catches up during later updates. Because the amount is added,
// combos that arrive while it is still running accumulate. A combo of 20 adds 100 steps, which is
// one full turn and so one multiplier step.
void Hud::increaseScoreMultiplierCounter(unsigned comboCount) {
    counterTarget_ += static_cast<unsigned>(scaleValue(static_cast<float>(comboCount), 0, 20, 0, 100, false));
    counterRunning_ = true;
}

void Hud::setMultiplierLabelPos() {
    const float H = visibleSize_.height;
    multiplierLabel_->setPosition(topBar_->getPositionX() + 4 * margin_, H - 0.04f * H - 4 * margin_);
}

void Hud::initScoreMultiplierCounterCircularBar(eng::Vec2 centre) {
    layOutRingTicks(ringDots_, centre, 0.05f * visibleSize_.width);
    ringCentre_ = centre;
}

// Advances one step per call. With a target of 130, the hundredth call raises the multiplier and
// leaves the counter at 0 and the target at 30; thirty more calls reach the target and the one
// after that stops the run.
void Hud::setScoreMultiplierCounterCircularBarProgress() {
    if (counter_ < counterTarget_) {
        ++counter_;
    } else {
        counterRunning_ = false;
        // Brings the dots back to their plain colour when the run ends. The visibility loop below
        // still runs in this call.
        for (auto* dot : ringDots_) {
            dot->stopAllActions();
            dot->setColor(myColor("multiplier"));
        }
    }
    if (counter_ > 99) {
        increaseScoreMultiplier();
        counter_ = 0;
        // Cannot wrap below zero: the counter only rises while it is under the target, so reaching
        // 100 means the target is at least 100.
        counterTarget_ -= 100;
    }
    const int k = static_cast<int>(scaleValue(static_cast<float>(counter_), 0, 100, 0, 100, true));
    for (int i = 0; i < static_cast<int>(ringDots_.size()); ++i) {
        ringDots_[static_cast<size_t>(i)]->setVisible(i <= k);
    }
}

// Starting from 2 lives, the first loss hides the second heart, the next hides both, and the third
// takes the count to -1 and marks the hero dead.
void Hud::decreaseHeroLives() {
    --heroLives_;
    if (heroLives_ < 0) setHeroIsDead();
    if (heroLives_ == 1) heart2_->setOpacity(0);
    if (heroLives_ == 0) {
        heart1_->setOpacity(0);
        heart2_->setOpacity(0);
    }
}

// Lives above 2 are counted but have no heart of their own, so at 3 the display stays at two.
// Dropping back from 3 to 2 therefore needs no change in decreaseHeroLives.
void Hud::increaseHeroLives() {
    ++heroLives_;
    if (heroLives_ == 0) {
        heart1_->setOpacity(0);
        heart2_->setOpacity(0);
    } else if (heroLives_ == 1) {
        heart1_->setOpacity(255);
        heart2_->setOpacity(0);
    } else if (heroLives_ == 2) {
        heart1_->setOpacity(255);
        heart2_->setOpacity(255);
    }
}

void Hud::updateLevelLabel(unsigned level) {
    level_ = level;
    levelLabel_->setString("Level: " + std::to_string(level));
}

void Hud::updateStageLabel(unsigned stage) {
    stageLabel_->setString("Stage: " + std::to_string(stage));
}

// The output range is reversed because the bar shows kills made, not enemies left: left equal to
// perLevel gives an empty bar, and 0 gives the full 0.2 * W.
void Hud::updateLeftToKillWidth(unsigned left, unsigned perLevel) {
    const float W = visibleSize_.width;
    const float width =
        scaleValue(static_cast<float>(left), 0, static_cast<float>(perLevel), 0.2f * W, 0, true);
    levelProgressFill_->setTextureRect({0, 0, width, 0.02f * visibleSize_.height});
}

void Hud::saveKeyValues() {
    auto* store = eng::KeyValueStore::getInstance();
    store->setIntegerForKey("score", score_);
    store->setIntegerForKey("diamonds", diamonds_);
    store->setIntegerForKey("bestCombo", static_cast<int32_t>(bestCombo_));
    store->setIntegerForKey("enemiesKilled", enemiesKilled_);
    store->setIntegerForKey("whatLevel", static_cast<int32_t>(level_));
    // Stores the duration last computed by gameDuration, without reading the clock again. The
    // casts keep the low 32 bits, which is exact for up to about 24 days of milliseconds.
    store->setIntegerForKey("gameDurationTime", static_cast<int32_t>(static_cast<uint32_t>(gameDuration_)));
    store->setIntegerForKey("highestMultiplier", static_cast<int32_t>(highestMultiplier_));
    store->flush();
}

// Clears the previous game's results when a Hud is built. The stored level becomes 1 whatever the
// start level is, until saveKeyValues writes the real one.
void Hud::resetKeyValues() {
    auto* store = eng::KeyValueStore::getInstance();
    store->setIntegerForKey("score", 0);
    store->setIntegerForKey("diamonds", 0);
    store->setIntegerForKey("bestCombo", 0);
    store->setIntegerForKey("enemiesKilled", 0);
    store->setIntegerForKey("whatLevel", 1);
    store->setIntegerForKey("gameDurationTime", 0);
    store->setIntegerForKey("highestMultiplier", 0);
    store->flush();
}

// With a start at 1000, a clock reading of 61000 and 5000 of pauses, the result is 55000 ms. A
// pause is deducted once resumeGame has added it to totalPaused_.
int64_t Hud::gameDuration() {
    gameDuration_ = eng::nowMilliseconds() - startTime_ - totalPaused_;
    return gameDuration_;
}

// --- Pause overlay ----------------------------------------------------------

void Hud::pauseGame(eng::Vec2 heroPosition, eng::Size heroSize, bool quiet) {
    // A pause during a pause (the app leaving while the overlay shows) goes
    // on measuring from the first: time under the overlay is never play time.
    if (!gamePaused_) pauseStart_ = eng::nowMilliseconds();
    // A quiet pause skips the overlay, the cursor and the hint, but still freezes the ring and the
    // multiplier label and marks the game as paused.
    if (!quiet) {
        touchButton_->setVisible(true);
        touchButtonAnim();
        menuButtons_->show();
        menuButtons_->setIsActive(true);
        pauseDimLayer_->setVisible(true);
        if (auto* view = eng::Director::getInstance()->getOpenGLView()) view->setCursorVisible(true);
        // hintShown_ is never cleared after construction, so the hint appears during the first
        // overlay pause only.
        if (!hintShown_) {
            hintLabel_->setVisible(true);
            hintShown_ = true;
        }
    }
    for (auto* dot : ringDots_) dot->pause();
    multiplierLabel_->pause();
    setTouchButtonPos(heroPosition, heroSize);
    gamePaused_ = true;
}

void Hud::resumeGame() {
    // Relies on an earlier pauseGame: without one, pauseStart_ is still 0 and the whole clock
    // reading would count as a pause.
    lastPauseLength_ = eng::nowMilliseconds() - pauseStart_;
    totalPaused_ += lastPauseLength_;
    auto* director = eng::Director::getInstance();
    director->resume();
    if (auto* view = director->getOpenGLView()) view->setCursorVisible(false);
    gamePaused_ = false;

    touchButton_->setVisible(false);
    touchButton_->stopAllActions();
    menuButtons_->hide();
    menuButtons_->setIsActive(false);
    pauseDimLayer_->setVisible(false);
    for (auto* dot : ringDots_) dot->resume();
    multiplierLabel_->resume();

    if (hintLabel_->isVisible()) hintLabel_->setVisible(false);
    if (isShowingHelpOverlay()) hideHelpOverlay();
}

void Hud::touchButtonAnim() {
    // Repeated pauses would otherwise stack endless loops on the button, and a loop stopped
    // halfway would leave it at a reduced scale.
    touchButton_->stopAllActions();
    touchButton_->setScale(1.0f);
    touchButton_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::DelayTime::create(1.0f), eng::ScaleTo::create(0.25f, 0.9f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(1.0f, 1.0f), 0.3f))));
}

void Hud::setTouchButtonPos(eng::Vec2 heroPosition, eng::Size heroSize) {
    // Under the hero, but never partly off the screen: a hero in a bottom
    // corner would leave the player a quarter of the button to find.
    const eng::Vec2 origin = eng::Director::getInstance()->getVisibleOrigin();
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const eng::Size button = touchButton_->getContentSize();
    const float halfW = 0.5f * button.width, halfH = 0.5f * button.height;
    // With a visible width of 320 from origin 0 and a button 60 wide, a hero at x = 10 gets the
    // button at 30. std::clamp requires its lower bound not to exceed the upper, so the button has
    // to fit on the screen.
    const float x = std::clamp(heroPosition.x, origin.x + halfW, origin.x + visible.width - halfW);
    const float y = std::clamp(heroPosition.y - 1.5f * heroSize.height, origin.y + halfH,
                               origin.y + visible.height - halfH);
    touchButton_->setPosition(x, y);
}

void Hud::showHelpOverlay() {
    helpOverlay_->setVisible(true);
}
void Hud::hideHelpOverlay() {
    helpOverlay_->setVisible(false);
}
bool Hud::isShowingHelpOverlay() const {
    return helpOverlay_->isVisible();
}

void Hud::fadeToGameOver() {
    // The figures are written before the scene changes, as makeGameOverScene is handed none of
    // them. The callback captures this, so the Hud must still exist when the three-second fade
    // ends.
    fadeLayer_->runAction(eng::Sequence::create(eng::FadeTo::create(3.0f, 255), eng::CallFunc::create([this] {
                                                    saveKeyValues();
                                                    goToGameOverScene();
                                                })));
}

void Hud::goToGameOverScene() {
    eng::Director::getInstance()->replaceScene(makeGameOverScene());
}
