#pragma once
#include <cstdint>
#include <string>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// The stage backdrop and its screen-wide effects: cross-fades, hit flashes,
// the red blink and border, and the red dead layer with the hero's death.
class Background {
public:
    Background(eng::Node* layer, unsigned stage);

    // Per-frame step (the game scene runs it while the hero is dead).
    void update();
    void changeImage(unsigned stage);
    void flashSmall();
    void flashBig();
    void blinkRed();
    // For players sensitive to flashing: the white flash and the red blink
    // come at most three times a second, at half their opacity.
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    void showRedBorder();
    void hideRedBorder();
    bool isRedBorderVisible() const;
    void showDeadLayer(eng::Vec2 heroPosition);

    bool isDeathAnimating() const { return deathAnimating_; }
    int getDeathFrameIndex() const { return deathFrameIndex_; }
    eng::Sprite* getBackdropA() const { return backdropA_; }
    eng::Sprite* getBackdropB() const { return backdropB_; }
    eng::Sprite* getFlashLayer() const { return flashLayer_; }
    eng::Sprite* getRedBlinkLayer() const { return redBlinkLayer_; }
    eng::Sprite* getDeadLayer() const { return deadLayer_; }
    eng::Sprite* getDeathSprite() const { return deathSprite_; }

private:
    void heroDeathAnim();
    eng::Sprite* makeScreenSquare(eng::Node* layer, int z);

    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    eng::Vec2 centre_;
    eng::Sprite* backdropA_ = nullptr;
    eng::Sprite* backdropB_ = nullptr;
    eng::Sprite* flashLayer_ = nullptr;
    eng::Sprite* redBlinkLayer_ = nullptr;
    eng::Sprite* deadLayer_ = nullptr;
    eng::Sprite* redBorder_ = nullptr;
    eng::Sprite* deathSprite_ = nullptr;
    std::string deathFramePrefix_ = "Hero_Death";
    int deathFrameIndex_ = 1;
    int deathFrameCount_ = 8;
    float deathFramesPerSecond_ = 12.f;
    float deathFrameTimer_ = 0.f;
    bool deathAnimating_ = false;
    bool deathHold_ = false;
    float deathHoldTimer_ = 0.f;
    bool reduceMotion_ = false;
    int64_t lastFlashMs_ = -1, lastRedBlinkMs_ = -1;

    bool mayFlash(int64_t& lastMs) const;
    uint8_t strength(uint8_t opacity) const { return reduceMotion_ ? opacity / 2 : opacity; }
};
