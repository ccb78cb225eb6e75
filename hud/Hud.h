/*
 * Declares one object that holds the numbers of a run beside the labels and sprites of the
 * display. Other code reports events through the increase, decrease and set calls and reads the
 * state back through small inline getters. update() is the per-frame step, and pauseGame() and
 * resumeGame() bracket a halt that isGamePaused() reports. Engine nodes are held as raw pointers,
 * while the ring bar, the menu buttons and the menu box are owned through unique_ptr.
 */
#pragma once
// The play scene's heads-up display and the keeper of the running game's
// score, multiplier, lives and statistics; also the pause overlay, the help
// overlay and the fade to the game-over scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
class Sprite;
}  // namespace eng

// Forward declarations are enough here because the header only holds and returns pointers to these
// three types; a caller that uses one must include its header.
class CircularBar;
class MenuBox;
class MenuButtons;

class Hud {
public:
    Hud(eng::Node* layer, unsigned startLevel);
    // Must be defined in a source file that sees the full CircularBar, MenuButtons and MenuBox
    // types, since unique_ptr cannot delete a type that is only forward-declared.
    ~Hud();
    // Copying is ruled out because the unique_ptr members have a single owner and a second Hud
    // would hold the same node pointers.
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Per-frame step (only while the game runs).
    void update();

    void increaseScore(unsigned points);
    // Signed, although increaseScore() takes unsigned points, so mind the conversion when
    // comparing the score with unsigned thresholds.
    int32_t getScore() const { return score_; }
    unsigned getScoreMultiplier() const { return scoreMultiplier_; }
    unsigned getHighestMultiplier() const { return highestMultiplier_; }
    void increaseScoreMultiplier();
    void reduceScoreMultiplier();
    void increaseScoreMultiplierCounter(unsigned comboCount);
    eng::Vec2 getCircularPos() const { return ringCentre_; }
    unsigned getCounter() const { return counter_; }
    unsigned getCounterTarget() const { return counterTarget_; }
    bool isCounterRunning() const { return counterRunning_; }

    int32_t getHeroLives() const { return heroLives_; }
    void decreaseHeroLives();
    void increaseHeroLives();
    bool heroIsDead() const { return heroIsDead_; }
    // One-way: there is no argument to turn the flag off again, unlike setSpawnHeart().
    void setHeroIsDead() { heroIsDead_ = true; }
    bool spawnHeart() const { return spawnHeart_; }
    // Takes both values, so the code that acts on a due heart can also clear the request through
    // it.
    void setSpawnHeart(bool due) { spawnHeart_ = due; }
    void increaseDiamonds() { ++diamonds_; }
    int32_t getDiamonds() const { return diamonds_; }
    void increaseEnemiesKilled() { ++enemiesKilled_; }
    int32_t getEnemiesKilled() const { return enemiesKilled_; }
    unsigned getBestCombo() const { return bestCombo_; }
    // Stores the value as given, without comparing; a caller that wants a maximum must check
    // getBestCombo() first, or a combo of 3 replaces a best of 9.
    void setBestCombo(unsigned combo) { bestCombo_ = combo; }
    unsigned getLevel() const { return level_; }

    void updateLevelLabel(unsigned level);
    void updateStageLabel(unsigned stage);
    void updateLeftToKillWidth(unsigned left, unsigned perLevel);
    void saveKeyValues();
    void resetKeyValues();
    int64_t gameDuration();

    // Pause overlay.
    void pauseGame(eng::Vec2 heroPosition, eng::Size heroSize, bool quiet);
    void resumeGame();
    bool isGamePaused() const { return gamePaused_; }
    void showHelpOverlay();
    void hideHelpOverlay();
    bool isShowingHelpOverlay() const;
    void fadeToGameOver();
    int64_t getTotalPaused() const { return totalPaused_; }

    // The pointers from this getter and the next two are borrowed: they stay owned by the Hud, so
    // callers must not delete them or keep them beyond its lifetime.
    CircularBar* getCircularBar() const { return circularBar_.get(); }
    MenuButtons* getMenuButtons() const { return menuButtons_.get(); }
    MenuBox* getMenuBox() const { return menuBox_.get(); }
    eng::Sprite* getPauseButton() const { return pauseButton_; }
    eng::Sprite* getTouchButton() const { return touchButton_; }
    eng::Label* getScoreLabel() const { return scoreLabel_; }
    eng::Label* getMultiplierLabel() const { return multiplierLabel_; }
    eng::Label* getHintLabel() const { return hintLabel_; }
    eng::Sprite* getPauseDimLayer() const { return pauseDimLayer_; }
    // Only 0 selects heart1_; every other index, including 2 or -1, yields heart2_, so a bad index
    // is not reported.
    eng::Sprite* getHeart(int index) const { return index == 0 ? heart1_ : heart2_; }
    // Returns a view of the live vector: the list cannot be changed through it, but the sprites
    // can, and the reference is only good while the Hud exists.
    const std::vector<eng::Sprite*>& getRingDots() const { return ringDots_; }

private:
    void updateScoreLabel();
    void setMultiplierLabelPos();
    void initScoreMultiplierCounterCircularBar(eng::Vec2 centre);
    void setScoreMultiplierCounterCircularBarProgress();
    void touchButtonAnim();
    void setTouchButtonPos(eng::Vec2 heroPosition, eng::Size heroSize);
    void goToGameOverScene();
    eng::Sprite* makeSquare(float width, float height);

    eng::Node* layer_ = nullptr;
    ScreenMetrics screen_;

    int32_t score_ = 0;
    unsigned scoreMultiplier_ = 1;
    unsigned highestMultiplier_ = 0;
    unsigned counter_ = 0;
    unsigned counterTarget_ = 0;
    bool counterRunning_ = false;
    int32_t heroLives_ = 2;
    bool heroIsDead_ = false;
    int32_t diamonds_ = 0;
    unsigned bestCombo_ = 0;
    int32_t enemiesKilled_ = 0;
    unsigned level_ = 1;
    int32_t pointsTowardNextHeart_ = 0;
    int32_t nextHeartThreshold_ = 100000;
    bool spawnHeart_ = false;
    bool gamePaused_ = false;
    bool hintShown_ = false;
    int64_t startTime_ = 0;
    int64_t pauseStart_ = 0;
    int64_t lastPauseLength_ = 0;
    int64_t totalPaused_ = 0;
    int64_t gameDuration_ = 0;
    eng::Vec2 ringCentre_;

    eng::Sprite* topBar_ = nullptr;
    eng::Label* scoreLabel_ = nullptr;
    eng::Label* levelLabel_ = nullptr;
    eng::Sprite* levelProgressBack_ = nullptr;
    eng::Sprite* levelProgressFill_ = nullptr;
    eng::Label* stageLabel_ = nullptr;
    eng::Sprite* heart1_ = nullptr;
    eng::Sprite* heart2_ = nullptr;
    eng::Sprite* pauseButton_ = nullptr;
    eng::Label* multiplierLabel_ = nullptr;
    std::vector<eng::Sprite*> ringDots_;
    std::unique_ptr<CircularBar> circularBar_;

    eng::Sprite* touchButton_ = nullptr;
    eng::Label* hintLabel_ = nullptr;
    eng::Sprite* fadeLayer_ = nullptr;
    eng::Sprite* helpOverlay_ = nullptr;
    eng::Sprite* pauseDimLayer_ = nullptr;
    std::unique_ptr<MenuButtons> menuButtons_;
    std::unique_ptr<MenuBox> menuBox_;
};
