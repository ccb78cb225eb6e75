#pragma once
#include <cstdint>
#include <string>

#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Action;
class Node;
class ProgramState;
class Sprite;
}  // namespace eng

// The stage backdrop and its screen-wide effects: cross-fades, hit flashes,
// the red blink and border, and the red dead layer with the hero's death.
// The flashes and the red blink tint the backdrop as it is drawn (a shader
// of its own) rather than covering the screen with layers of their own.
class Background : MoveOnly {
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
    // The tints now on the backdrop, as the opacity (0..1) of a layer.
    float getFlash() const;
    float getRedBlink() const;
    void showRedBorder();
    void hideRedBorder();
    bool isRedBorderVisible() const;
    void showDeadLayer(eng::Vec2 heroPosition);

    bool isDeathAnimating() const { return deathAnimating_; }
    int getDeathFrameIndex() const { return deathFrameIndex_; }
    eng::Sprite* getBackdropA() const { return backdropA_; }
    eng::Sprite* getBackdropB() const { return backdropB_; }
    eng::Sprite* getDeadLayer() const { return deadLayer_; }
    eng::Sprite* getDeathSprite() const { return deathSprite_; }

private:
    void heroDeathAnim();
    eng::Sprite* makeScreenSquare(eng::Node* layer, int z);
    void tint(eng::Node* carrier, eng::Action* fade);

    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    eng::Vec2 centre_;
    eng::Sprite* backdropA_ = nullptr;
    eng::Sprite* backdropB_ = nullptr;
    // The backdrops' shared state; the tints' fades run on nodes of their
    // own so that they never stop the cross-fades.
    eng::ProgramState* tintState_ = nullptr;
    eng::Node* flashCarrier_ = nullptr;
    eng::Node* redBlinkCarrier_ = nullptr;
    eng::Sprite* deadLayer_ = nullptr;
    eng::Sprite* redBorder_ = nullptr;
    eng::Sprite* deathSprite_ = nullptr;
    std::string deathFramePrefix_ = "Hero_Death";
    int deathFrameIndex_ = 1;
    int deathFrameCount_ = 8;
    float deathFramesPerSecond_ = 12.f;
    FrameTimer deathFrameTimer_;
    bool deathAnimating_ = false;
    bool deathHold_ = false;
    FrameTimer deathHoldTimer_;
    bool reduceMotion_ = false;
    int64_t lastFlashMs_ = -1, lastRedBlinkMs_ = -1;

    bool mayFlash(int64_t& lastMs) const;
    // A layer opacity as the tint it gives (0..1).
    float strength(uint8_t opacity) const { return (reduceMotion_ ? opacity / 2 : opacity) / 255.f; }
};
