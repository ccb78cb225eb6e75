#pragma once
// The SETTINGS tab: volume and finger-distance sliders, offset controls,
// reduced motion and the two-step reset of every stored record.
#include <array>
#include <memory>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
class Sprite;
}  // namespace eng

class WorldScoresRow;

class MenuBox_Settings {
public:
    // Rows by caption index: 0 sound FX, 1 music, 2 finger distance, 3 offset
    // controls, 4 reset, 5 dev mode, 6 invincible, 7 show fps, 8 reduce motion.
    static constexpr int kRowCount = 9;
    // Switches: 0 offset controls, 1 dev mode, 2 invincible, 3 show fps,
    // 4 reset latch, 5 reduce motion.
    static constexpr int kSwitchCount = 6;

    MenuBox_Settings(eng::Node* layer, float headerHeight);
    ~MenuBox_Settings();

    void show();
    void hide();
    bool isActive() const { return active_; }

    void checkIfSliderPressed(eng::Vec2 p);
    void checkIfSwitchIsPressed(eng::Vec2 p);
    void setSlidersPos(float x);
    void setSliderPressedFalse();
    void setSwitchButtonState(eng::Vec2 p);
    void resetGame(eng::Vec2 p);
    void updateSliderValues(int i, float ballX);
    void updateFMODvalues();
    void setFingerDistance();
    float getFingerDistance() const { return fingerDistance_; }
    bool offsetControlsOn() const { return offsetControlsOn_; }
    bool devModeIsOn() const { return devModeOn_; }
    bool isInvincible() const { return invincible_; }
    bool isResetUnlocked() const { return resetUnlocked_; }
    bool reduceMotionOn() const { return reduceMotion_; }
    float getValue(int i) const { return values_[static_cast<size_t>(i)]; }
    eng::Sprite* getBall(int i) const { return balls_[static_cast<size_t>(i)]; }
    eng::Sprite* getSwitch(int k) const { return switches_[static_cast<size_t>(k)]; }
    eng::Label* getLabel(int row) const { return labels_[static_cast<size_t>(row)]; }
    float getMinX(int i) const { return minX_[static_cast<size_t>(i)]; }
    float getMaxX(int i) const { return maxX_[static_cast<size_t>(i)]; }

    void updateSwitchTextures();
    void setFingerDistanceOpacity();
    void enableResetGameButton();
    void disableResetGameButton();
    static void deleteAllKeyValuesForever();
    WorldScoresRow* getWorldScoresRow() const { return worldScores_.get(); }

private:
    std::array<eng::Sprite*, 3> balls_{};
    std::array<eng::Sprite*, 3> bars_{};
    std::array<eng::Sprite*, 3> fills_{};
    std::array<eng::Sprite*, kSwitchCount> switches_{};
    std::array<eng::Label*, kRowCount> labels_{};
    bool active_ = false;
    std::array<float, 3> values_{};
    std::array<bool, 3> sliderPressed_{};
    std::array<float, 3> minX_{};
    std::array<float, 3> maxX_{};
    float barHeight_ = 0.f;
    std::array<bool, 3> sliderSetBefore_{};
    bool offsetControlsOn_ = false;
    std::array<bool, kSwitchCount> switchPressed_{};
    bool reduceMotion_ = false;
    bool devModeOn_ = false;
    bool invincible_ = false;
    bool showFps_ = false;
    bool resetUnlocked_ = false;
    float fingerDistance_ = 0.f;
    // Developer rows stay out of the shipped game.
    bool developerOptions_ = false;
    std::unique_ptr<WorldScoresRow> worldScores_;
};
