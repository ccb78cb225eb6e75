/*
 * Builds the sliders and switches of the settings tab, restores their stored state and saves each
 * change as it happens. A touch first marks the controls it lands on through
 * checkIfSliderPressed() and checkIfSwitchIsPressed(). setSlidersPos() then drags the marked
 * balls, and setSwitchButtonState() flips a switch if the release is on it too.
 * setSliderPressedFalse() must follow the end of a drag, or the ball stays tied to later moves.
 * Wiping the stored data takes an unlocked latch and then a tap on the reset caption.
 */
#include "menu/MenuBox_Settings.h"

#include <string>

#include "audio/FMODAudioEngine.h"
#include "common/Helpers.h"
#include "common/SceneExits.h"
#include "common/ScreenMetrics.h"
#include "common/StoredKeys.h"
#include "common/TouchBox.h"
#include "engine/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "menu/WorldScoresRow.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr const char* kSwitchOff = "Images/SwitchButton_off.png";
constexpr const char* kSwitchOn = "Images/SwitchButton_on.png";
constexpr int kZ = 33;
// The index here is the row number used throughout the class, for example 2 for finger distance
// and 4 for reset. It is not the order on screen, which kRowPlace gives.
constexpr const char* kCaptions[MenuBox_Settings::kRowCount] = {
    "Sound FX", "Music",      "Finger distance", "Use offset controls", "Reset game",
    "Dev mode", "Invincible", "Show fps",        "Reduce motion"};
// The place of each row from the top. The player's switches come under the
// offset controls, the reset after them; a new switch takes the next place
// and moves the reset and the developer rows one down. Places 5 and 6 are
// the "World scores" switch and its name line.
constexpr int kWorldScoresPlace = 5;
constexpr int kRowPlace[MenuBox_Settings::kRowCount] = {0, 1, 2, 3, 7, 8, 9, 10, 4};
// Row of each switch: offset controls, dev mode, invincible, show fps, reset
// latch, reduce motion.
constexpr int kSwitchRow[MenuBox_Settings::kSwitchCount] = {3, 5, 6, 7, 4, 8};

}  // namespace

MenuBox_Settings::MenuBox_Settings(eng::Node* layer, float headerHeight) {
    auto* director = eng::Director::getInstance();
    auto* store = eng::KeyValueStore::getInstance();
    const auto [W, H, ox, oy, m] = ScreenMetrics::current();
    const float bw = 0.8f * W;
    const float bh = 0.85f * H;

    // Row captions.
    float rowHeight = 0.f;
    // Structured bindings are captured as copies: clang takes no reference to one.
    auto placeY = [&, oy = oy, H = H, m = m](int place) {
        // Place 0 is just under the header, and each further place is four margins plus one row
        // height lower. rowHeight is captured by reference, so the loop below must measure a label
        // before it calls this.
        return oy + 0.5f * H + 0.5f * bh - headerHeight - 3 * m -
               static_cast<float>(place) * (4 * m + rowHeight);
    };
    for (int i = 0; i < kRowCount; ++i) {
        // Every row is measured with the same placeholder text, so the spacing does not depend on
        // the captions, which are set after all rows are placed.
        auto* label = eng::Label::createWithTTF("hei", kFont, 7);
        label->setAnchorPoint({0, 1});
        rowHeight = label->getBoundingBox().size.height;
        label->setPosition(ox + 0.5f * W - 0.5f * bw + 2 * m, placeY(kRowPlace[i]));
        layer->addChild(label, kZ);
        labels_[static_cast<size_t>(i)] = label;
    }
    for (int i = 0; i < kRowCount; ++i) labels_[static_cast<size_t>(i)]->setString(kCaptions[i]);
    labels_[4]->setColor({255, 0, 0});
    // Has to come after the captions are set, because it replaces the plain text of row 4 with the
    // locked wording.
    disableResetGameButton();

    // Slider tracks, right-aligned in the box and centred on their rows.
    barHeight_ = 0.005f * H;
    for (int i = 0; i < 3; ++i) {
        auto* bar = eng::Sprite::create("Images/square1px.png");
        bar->setTextureRect({0, 0, bw / 3, barHeight_});
        bar->setColor({50, 50, 50});
        const eng::Rect row = labels_[static_cast<size_t>(i)]->getBoundingBox();
        // The position is that of the bar's centre, so half its width is taken off to bring the
        // right end to two margins from the box edge.
        bar->setPosition(0.5f * W + 0.5f * bw - 2 * m - bar->getBoundingBox().size.width / 2,
                         labels_[static_cast<size_t>(i)]->getPositionY() - row.size.height / 2);
        layer->addChild(bar, kZ);
        bars_[static_cast<size_t>(i)] = bar;
    }

    // Balls and fills, from their stored positions or the defaults.
    for (int i = 0; i < 3; ++i) {
        auto* bar = bars_[static_cast<size_t>(i)];
        const eng::Rect barBox = bar->getBoundingBox();
        auto* ball = eng::Sprite::create("Images/volumeBall.png");
        const float ballWidth = ball->getBoundingBox().size.width;
        const std::string posKey = "slider_ball_posX_" + std::to_string(i);
        const std::string setKey = "slider_hasBeenSetFirstTime_" + std::to_string(i);
        sliderSetBefore_[static_cast<size_t>(i)] = store->getBoolForKey(setKey);
        float x;
        // On the first run both volume balls start at the right end, which is full volume, and the
        // finger distance ball starts in the middle of its track. The store holds the ball's x on
        // screen and not the value, which is worked out again from it.
        if (sliderSetBefore_[static_cast<size_t>(i)]) {
            x = store->getFloatForKey(posKey);
        } else {
            x = i < 2 ? bar->getPositionX() + barBox.size.width / 2 - ballWidth / 2 : bar->getPositionX();
            store->setFloatForKey(posKey, x);
            store->setBoolForKey(setKey, true);
        }
        ball->setPosition(x, bar->getPositionY());
        layer->addChild(ball, kZ);
        balls_[static_cast<size_t>(i)] = ball;
        // The ball's centre stays half a ball inside each end of the track. A bar centred at 200,
        // 90 wide, with a ball 10 wide gives a range of 160 to 240.
        minX_[static_cast<size_t>(i)] = bar->getPositionX() - barBox.size.width / 2 + ballWidth / 2;
        maxX_[static_cast<size_t>(i)] = bar->getPositionX() + barBox.size.width / 2 - ballWidth / 2;

        auto* fill = eng::Sprite::create("Images/square1px.png");
        fill->setTextureRect({0, 0, barBox.size.width, barBox.size.height});
        fill->setAnchorPoint({0, 0.5f});
        fill->setPosition(minX_[static_cast<size_t>(i)] - ballWidth / 2, bar->getPositionY());
        layer->addChild(fill, kZ);
        fills_[static_cast<size_t>(i)] = fill;
        // Reads the ball, the fill and the range of this slider, so all of them must be stored
        // before the call.
        updateSliderValues(i, ball->getPositionX());
    }

    // Switches on their rows.
    for (int k = 0; k < kSwitchCount; ++k) {
        auto* sw = eng::Sprite::create(kSwitchOff);
        sw->setAnchorPoint({1, 0.5f});
        auto* row = labels_[static_cast<size_t>(kSwitchRow[k])];
        sw->setPosition(0.5f * W + 0.5f * bw - 2 * m,
                        row->getPositionY() - row->getBoundingBox().size.height / 2);
        layer->addChild(sw, kZ);
        switches_[static_cast<size_t>(k)] = sw;
    }

    // Stored switch states.
    offsetControlsOn_ = store->getBoolForKey("offsetControlsOn");
    reduceMotion_ = reduceMotionIsOn();
    // Without developer options the three flags are forced off whatever the store holds, so values
    // left there have no effect.
    if (developerOptions_) {
        invincible_ = store->getBoolForKey("isInvincible");
        showFps_ = store->getBoolForKey("showFps");
        devModeOn_ = store->getBoolForKey("devModeIsOn");
    } else {
        invincible_ = showFps_ = devModeOn_ = false;
    }
    director->setDisplayStats(showFps_);

    // "World scores" under "Reduce motion", its name line below it. The
    // developer panel, a build of our own, plays without the board.
    if (!developerOptions_) {
        worldScores_ = std::make_unique<WorldScoresRow>(
            layer, ox + 0.5f * W - 0.5f * bw + 2 * m, 0.5f * W + 0.5f * bw - 2 * m, placeY(kWorldScoresPlace),
            placeY(kWorldScoresPlace + 1));
    }

    // The latch always starts locked.
    resetUnlocked_ = false;
    // Draws the switches from the flags, so it must follow the loading of the stored states.
    updateSwitchTextures();
    setFingerDistanceOpacity();
    active_ = false;
    hide();
}

MenuBox_Settings::~MenuBox_Settings() = default;

void MenuBox_Settings::show() {
    active_ = true;
    // worldScores_ is null when developer options are on, so each use of it is guarded.
    if (worldScores_) worldScores_->show();
    for (auto* label : labels_) label->setVisible(true);
    for (int i = 0; i < 3; ++i) {
        balls_[static_cast<size_t>(i)]->setVisible(true);
        bars_[static_cast<size_t>(i)]->setVisible(true);
        fills_[static_cast<size_t>(i)]->setVisible(true);
    }
    for (auto* sw : switches_) sw->setVisible(true);
    // Everything was just made visible, so the developer controls are hidden again. Switches 1 to
    // 3 sit on rows 5 to 7, and both ranges must change together.
    if (!developerOptions_) {
        for (int row = 5; row <= 7; ++row) labels_[static_cast<size_t>(row)]->setVisible(false);
        for (int k = 1; k <= 3; ++k) switches_[static_cast<size_t>(k)]->setVisible(false);
    }
}

void MenuBox_Settings::hide() {
    active_ = false;
    if (worldScores_) worldScores_->hide();
    for (auto* label : labels_) label->setVisible(false);
    for (int i = 0; i < 3; ++i) {
        balls_[static_cast<size_t>(i)]->setVisible(false);
        bars_[static_cast<size_t>(i)]->setVisible(false);
        fills_[static_cast<size_t>(i)]->setVisible(false);
    }
    for (auto* sw : switches_) sw->setVisible(false);
}

void MenuBox_Settings::checkIfSliderPressed(eng::Vec2 p) {
    for (int i = 0; i < 3; ++i) {
        // The finger distance slider cannot be picked up while offset controls are on;
        // setFingerDistanceOpacity() greys it to match.
        if (i == 2 && offsetControlsOn_) continue;
        if (touchesControl(balls_[static_cast<size_t>(i)], p)) sliderPressed_[static_cast<size_t>(i)] = true;
    }
}

// Only marks the switch. Nothing flips until setSwitchButtonState() sees the release, and a mark
// on a developer switch is ignored there unless developer options are on.
void MenuBox_Settings::checkIfSwitchIsPressed(eng::Vec2 p) {
    if (worldScores_) worldScores_->touchBegan(p);
    for (int k = 0; k < kSwitchCount; ++k) {
        if (touchesControl(switches_[static_cast<size_t>(k)], p))
            switchPressed_[static_cast<size_t>(k)] = true;
    }
}

// Moves only the sliders marked as pressed and holds the ball within its range before storing it.
// With a range of 160 to 240, a finger at 300 stores 240. Each move is saved at once.
void MenuBox_Settings::setSlidersPos(float x) {
    auto* store = eng::KeyValueStore::getInstance();
    for (int i = 0; i < 3; ++i) {
        if (!sliderPressed_[static_cast<size_t>(i)]) continue;
        auto* ball = balls_[static_cast<size_t>(i)];
        ball->setPositionX(x);
        if (ball->getPositionX() <= minX_[static_cast<size_t>(i)])
            ball->setPositionX(minX_[static_cast<size_t>(i)]);
        if (ball->getPositionX() >= maxX_[static_cast<size_t>(i)])
            ball->setPositionX(maxX_[static_cast<size_t>(i)]);
        store->setFloatForKey("slider_ball_posX_" + std::to_string(i), ball->getPositionX());
        store->flush();
        updateSliderValues(i, ball->getPositionX());
    }
}

void MenuBox_Settings::setSliderPressedFalse() {
    sliderPressed_.fill(false);
}

void MenuBox_Settings::updateSliderValues(int i, float ballX) {
    const size_t s = static_cast<size_t>(i);
    // The fill starts at the left end of the bar and ends at the ball's left edge. With a range
    // from 160 and a ball 10 wide, a ball at 200 gives a fill 40 wide, from 155 to 195.
    fills_[s]->setTextureRect({0, 0, ballX - minX_[s], barHeight_});
    // The value comes from the ball's own position and not from ballX, so the ball must be moved
    // before this method is called.
    values_[s] = scaleValue(balls_[s]->getPositionX(), minX_[s], maxX_[s], 0, 1, true);
    if (i < 2) {
        updateFMODvalues();
        const float x = balls_[s]->getPositionX();
        // The two ends are left out because the value there is a multiple of ten as well, and
        // dragging on past an end would play the sound at every move.
        if (i == 0 && x > minX_[s] && x < maxX_[s]) {
            const int v = static_cast<int>(scaleValue(values_[0], 0, 1, 0, 100, true));
            // A loudness preview at every tenth of the way.
            if (v % 10 == 0) FMODAudioEngine::playEvent("event:/Explosions/FlockHealthyExplode");
        }
    }
    if (i == 2) setFingerDistance();
}

// Sends both volumes whichever slider moved, so values_ must hold the new value first.
void MenuBox_Settings::updateFMODvalues() {
    FMODAudioEngine::setMusicVolume(values_[1]);
    FMODAudioEngine::setFXvolume(values_[0]);
}

void MenuBox_Settings::setFingerDistance() {
    // Maps the slider's 0 to 1 onto 0 to 50, so the middle of the track gives 25.
    fingerDistance_ = scaleValue(values_[2], 0, 1, 0, 50, true);
}

void MenuBox_Settings::setSwitchButtonState(eng::Vec2 p) {
    if (worldScores_) worldScores_->touchEnded(p);
    auto* store = eng::KeyValueStore::getInstance();
    // The press must have begun on the same switch, so sliding off before letting go cancels it,
    // and sliding onto another switch does not flip that one.
    auto releasedOn = [&](int k) {
        return switchPressed_[static_cast<size_t>(k)] && touchesControl(switches_[static_cast<size_t>(k)], p);
    };
    if (releasedOn(0)) {
        offsetControlsOn_ = !offsetControlsOn_;
        store->setBoolForKey("offsetControlsOn", offsetControlsOn_);
        store->flush();
        setFingerDistanceOpacity();
    }
    if (releasedOn(5)) {
        // Stored either way, so the player's word outlasts a preference of
        // the system's (the browser's reduced-motion setting).
        reduceMotion_ = !reduceMotion_;
        store->setBoolForKey(kReduceMotionKey, reduceMotion_);
        store->flush();
    }
    if (developerOptions_) {
        if (releasedOn(1)) {
            devModeOn_ = !devModeOn_;
            store->setBoolForKey("devModeIsOn", devModeOn_);
            store->flush();
        }
        if (releasedOn(2)) {
            invincible_ = !invincible_;
            store->setBoolForKey("isInvincible", invincible_);
            store->flush();
        }
        if (releasedOn(3)) {
            showFps_ = !showFps_;
            store->setBoolForKey("showFps", showFps_);
            store->flush();
            eng::Director::getInstance()->setDisplayStats(showFps_);
        }
    }
    // The latch is not stored, unlike the other switches, so it is locked again whenever the box
    // is built.
    if (releasedOn(4)) {
        if (resetUnlocked_) {
            disableResetGameButton();
        } else {
            enableResetGameButton();
        }
    }
    // Clears the marks of all switches, including those not released on, so an abandoned press
    // cannot flip a switch at a later release.
    switchPressed_.fill(false);
    updateSwitchTextures();
}

void MenuBox_Settings::resetGame(eng::Vec2 p) {
    // The tap must be on the caption, not on the latch beside it, and does nothing while the latch
    // is locked.
    if (resetUnlocked_ && labels_[4]->getBoundingBox().containsPoint(p)) deleteAllKeyValuesForever();
}

void MenuBox_Settings::updateSwitchTextures() {
    // The order must be that of the switch numbers in the header, since the index picks both the
    // sprite and its state.
    const bool states[kSwitchCount] = {offsetControlsOn_, devModeOn_,     invincible_,
                                       showFps_,          resetUnlocked_, reduceMotion_};
    for (int k = 0; k < kSwitchCount; ++k) {
        auto* sw = switches_[static_cast<size_t>(k)];
        const eng::Vec2 pos = sw->getPosition();
        const bool visible = sw->isVisible();
        // Position, anchor and visibility are set again after the sprite is loaded anew, so it
        // keeps its place at the right edge and a hidden switch stays hidden.
        sw->initWithFile(states[k] ? kSwitchOn : kSwitchOff);
        sw->setAnchorPoint({1, 0.5f});
        sw->setPosition(pos);
        sw->setVisible(visible);
    }
}

// Changes the colour and not the opacity: grey while offset controls make the slider unusable,
// white otherwise.
void MenuBox_Settings::setFingerDistanceOpacity() {
    const eng::Color3B colour = offsetControlsOn_ ? eng::Color3B{100, 100, 100} : eng::Color3B{255, 255, 255};
    labels_[2]->setColor(colour);
    fills_[2]->setColor(colour);
    balls_[2]->setColor(colour);
}

// Sets the flag and the caption but not the switch picture, so a caller must run
// updateSwitchTextures() afterwards.
void MenuBox_Settings::disableResetGameButton() {
    resetUnlocked_ = false;
    labels_[4]->setOpacity(50);
    labels_[4]->setString("Reset game (unlock ->)");
}

void MenuBox_Settings::enableResetGameButton() {
    resetUnlocked_ = true;
    labels_[4]->setOpacity(255);
    labels_[4]->setString("Reset game (press here)");
}

void MenuBox_Settings::deleteAllKeyValuesForever() {
    auto* store = eng::KeyValueStore::getInstance();
    for (const auto& key : allStoredKeysInResetOrder()) store->deleteValueForKey(key);
    // The deletions are saved before the home scene is made, so that what it reads from the store
    // no longer has these keys.
    store->flush();
    eng::Director::getInstance()->replaceScene(makeHomeScene());
}
