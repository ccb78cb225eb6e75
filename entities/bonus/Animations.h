#pragma once
#include <string>

#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// A one-shot sprite effect: a splat, a star ring, a bubble burst or a rising
// pick-up icon. It asks to be removed after a fixed time.
class Animations : MoveOnly {
public:
    enum Kind : unsigned { EnemySplat = 1, StarRing = 2, BubbleBurst = 3, HeartPopup = 4, ExtraGunPopup = 5 };

    Animations(eng::Node* layer, eng::Vec2 position, unsigned kind);

    void update();
    bool destroy() const { return destroy_; }
    void setDestroy(bool d) { destroy_ = d; }
    unsigned getType() const { return kind_; }
    eng::Sprite* getSprite() const { return sprite_; }
    int getFrameIndex() const { return frameIndex_; }
    float getLifetime() const { return lifetime_; }
    void pause();
    void resume();
    // Takes the effect off its layer; the scene calls it before erasing.
    void removeNodes();

private:
    void enemySplat(eng::Node* layer, eng::Vec2 position);
    void starRing(eng::Node* layer, eng::Vec2 position);
    void bubbleBurst(eng::Node* layer, eng::Vec2 position);
    void heartPopup(eng::Node* layer, eng::Vec2 position);
    void extraGunPopup(eng::Node* layer, eng::Vec2 position);
    void startFrames(eng::Node* layer, eng::Vec2 position, const char* prefix, int z, int frameCount,
                     float fps);
    void startPopup(eng::Node* layer, eng::Vec2 position, const char* frame);
    void animation();

    eng::Sprite* sprite_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    unsigned kind_ = 0;
    float lifetime_ = 3.0f;
    FrameTimer lifeTimer_;
    bool destroy_ = false;
    std::string framePrefix_;
    int frameIndex_ = 1;
    int frameCount_ = 0;
    float framesPerSecond_ = 12.f;
    FrameTimer frameTimer_;
    bool animating_ = false;
};
