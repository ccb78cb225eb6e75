/*
 * Declares the home screen's scene, which keeps its mode switch, start-level slider, high score
 * and idle clock as fields of one object. The touch handlers and slider methods are members, so
 * they can share that state, such as the pressed flags and the ball's two x limits. Getters expose
 * part of it to other code, the parts themselves as bare pointers.
 */
#pragma once
#include <memory>

#include "common/FrameTimer.h"
#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

namespace eng {
class Label;
class Layer;
class Sprite;
class Touch;
class Event;
}  // namespace eng

class DailyChallengeStart;
class MenuBox;
class MenuButtons;
class StoreNotice;

// The first scene and the one every return home leads to: best score, play
// and settings, the story/infinity switch with the start-level slider, and
// the demo after 20 idle seconds.
class HomeScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static HomeScene* create();
    // Defined out of line because the unique_ptr members point to types only declared in this
    // header, and deleting them needs the full types.
    ~HomeScene() override;
    bool init() override;
    void update(float dt) override;
    const char* getSceneName() const override { return "HomeScene"; }

    void goToIntroScene();
    void goToGameScene();
    void goToAutoMode();
    void autoModeTiming();
    void loadHighScore();
    void formatHighScoreLabel();
    void showLevelSlider();
    void hideLevelSlider();
    void setSliderPos(float x);
    void updateSliderValues(float ballX);
    void updateStartLevelValue();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    // The play button: the intro in story mode, the game in infinity mode.
    void play();
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);

    unsigned getStartLevel() const { return startLevel_; }
    int getMode() const { return mode_; }
    float getIdleTime() const { return idleTime_.elapsed(); }
    // Ownership stays with the unique_ptr: a caller must not delete the result or keep it after
    // the scene is gone.
    MenuBox* getMenuBox() const { return menuBox_.get(); }
    MenuButtons* getButtons() const { return buttons_.get(); }
    // Null as long as daily_ has not been made, so callers have to check it.
    DailyChallengeStart* getDailyChallenge() const { return daily_.get(); }
    eng::Sprite* getSliderBall() const { return sliderBall_; }
    eng::Sprite* getModeSwitch() const { return modeSwitch_; }
    float getBallMinX() const { return ballMinX_; }
    float getBallMaxX() const { return ballMaxX_; }

private:
    void applyModeDisplay();

    eng::Layer* layer_ = nullptr;
    eng::Label* highScoreLabel_ = nullptr;
    unsigned highScore_ = 0;
    int mode_ = 0;
    eng::Sprite* modeSwitch_ = nullptr;
    bool switchPressed_ = false;
    eng::Label* storyLabel_ = nullptr;
    eng::Label* infinityLabel_ = nullptr;
    FrameTimer idleTime_;
    // Members are destroyed in reverse order of declaration, so of the four owned objects daily_
    // goes first and buttons_ last, all before the eng::Scene base.
    std::unique_ptr<MenuButtons> buttons_;
    std::unique_ptr<MenuBox> menuBox_;
    std::unique_ptr<StoreNotice> storeNotice_;
    eng::Sprite* sliderBall_ = nullptr;
    eng::Sprite* sliderBar_ = nullptr;
    eng::Sprite* sliderFill_ = nullptr;
    float sliderFraction_ = 0.f;
    bool sliderPressed_ = false;
    float ballMinX_ = 0.f;
    float ballMaxX_ = 0.f;
    float barHeight_ = 0.f;
    bool sliderSetBefore_ = false;
    unsigned startLevel_ = 1;
    eng::Label* startLevelLabel_ = nullptr;
    eng::Label* hintLabel_ = nullptr;
    bool storyBeaten_ = false;
    // Made once "World scores" is on.
    std::unique_ptr<DailyChallengeStart> daily_;
};
