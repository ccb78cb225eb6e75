#pragma once
// A floating crate that drifts over the play field and is shot by the hero.
// By kind it releases gum while hit and after breaking, leaves a heart or an
// extra gun, bursts like a bomb or spills diamonds. It only raises requests;
// the scene makes the items, blasts and effects.
#include <optional>
#include <string>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"
#include "hud/Bar.h"

namespace eng {
class Node;
class Sprite;
class ProgramState;
}  // namespace eng

class BonusBox : MoveOnly {
public:
    enum Kind : unsigned {
        BoxGum = 8,
        BoxGumBomb = 9,
        BoxExtraGun = 10,
        BoxBarrelBomb = 11,
        BoxHeart = 12,
        BoxMoneyBag = 13,
    };
    // What a box holds, derived from its kind.
    enum Content : unsigned {
        ContentGum = 1,
        ContentGumBomb = 2,
        ContentHeart = 3,
        ContentExtraGun = 4,
        ContentBarrelBomb = 5,
        ContentMoneyBag = 6,
    };

    // count: the diamonds a money bag releases (other kinds ignore it).
    BonusBox(eng::Node* gameLayer, unsigned kind, eng::Vec2 position, int count);

    // The per-frame step; frozen while the hero holds a gum bomb.
    void update(bool frozen);

    void isHit(HitSource source);
    bool isDead() const { return dead_; }
    bool spawnItem() const { return spawnItem_; }
    void setSpawnItem(bool on) { spawnItem_ = on; }
    bool spawnBubbleBurst() const { return spawnBubbleBurst_; }
    void setSpawnBubbleBurst(bool on) { spawnBubbleBurst_ = on; }
    bool hasSpawnedBubbleBurst() const { return bubbleBurstDone_; }
    bool destroy() const { return destroy_; }
    void setDestroy(bool destroy) { destroy_ = destroy; }
    unsigned getWhatBox() const { return kind_; }
    Content getContent() const { return content_; }
    void increasePitch() { ++pitch_; }
    int getPitch() const { return pitch_; }
    void startSlowMotion();
    void resumeAfterSlowMotion();
    void pause();
    void resume();

    void setContent(unsigned kind, int count);
    void bounce();
    void perlinMove();
    void updateBar();
    void autoDestroy(bool frozen);
    void hitBounce();
    void changeToWhite();
    void changeBackFromWhite();
    void isDeadItemSpawning();
    void setShadowPos();
    void applyShader();

    // The scene takes the box's sprite, its shadow and the bar's two sprites
    // off the layer when it erases the box.
    eng::Sprite* getSprite() const { return sprite_; }
    eng::Sprite* getShadow() const { return shadow_; }
    const Bar& getBar() const { return *bar_; }
    void removeFromLayer();

    int getHitPoints() const { return hitPoints_; }
    int getItemsLeft() const { return itemsLeft_; }
    float getScale() const { return scale_; }
    float getSpeed() const { return speed_; }
    float getBaseSpeed() const { return baseSpeed_; }
    float getWaitTime() const { return waitTime_; }
    bool isMoving() const { return moving_; }
    bool isWhite() const { return white_; }
    bool isBlinking() const { return blinking_; }
    const std::string& getFrameName() const { return frameName_; }
    eng::Vec2 getBasePosition() const { return basePosition_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }

private:
    eng::Sprite* sprite_ = nullptr;
    eng::Sprite* shadow_ = nullptr;
    std::optional<Bar> bar_;  // made after the sprite, as the box is built
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    eng::Vec2 basePosition_;
    float speed_ = 0.2f;
    float baseSpeed_ = 0.2f;
    bool sweptRight_ = false;
    bool sweptLeft_ = false;
    float noiseTime_ = 0.f;
    float noiseSeedX_ = 0.f;
    float noiseSeedY_ = 0.f;
    bool white_ = false;
    FrameTimer whiteTimer_;
    int hitPoints_ = 15;
    int maxHitPoints_ = 15;
    bool destroy_ = false;
    unsigned kind_ = BoxGum;
    Content content_ = ContentGum;
    std::string frameName_;
    bool slowMotion_ = false;
    eng::ProgramState* shaderState_ = nullptr;
    FrameTimer autoDestroyTimer_;
    bool blinking_ = false;
    float scale_ = 1.f;
    bool dead_ = false;
    FrameTimer releaseTimer_;
    bool spawnItem_ = false;
    int itemsLeft_ = 100;
    FrameTimer waitTimer_;
    float waitTime_ = 0.f;
    bool moving_ = false;
    bool spawnBubbleBurst_ = false;
    bool bubbleBurstDone_ = false;
    int pitch_ = 0;
};
