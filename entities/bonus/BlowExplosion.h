#pragma once
#include <array>
#include <string>

#include "common/FrameTimer.h"
#include "common/MoveOnly.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class ParticleSystem;
class ProgramState;
class Sprite;
}  // namespace eng

// The area blast of a gum bomb (kind 22) or a barrel-bomb box (kind 11): a
// bursting bubble, one big-shake request and an invisible hit area that is
// at full size for part of the animation. It counts the enemies it kills.
class BlowExplosion : MoveOnly {
public:
    enum Kind : unsigned { BarrelBomb = 11, GumBombBlast = 22 };

    BlowExplosion(eng::Node* layer, eng::Vec2 position, unsigned kind);

    void update();
    void increaseComboCount() { ++comboCount_; }
    int32_t getComboCount() const { return comboCount_; }
    bool shakeScreen() const { return shakeScreen_; }
    void setShakeScreen(bool s) { shakeScreen_ = s; }
    bool destroy() const { return destroy_; }
    unsigned getType() const { return kind_; }
    float getLifetime() const { return lifetime_; }
    int getFrameIndex() const { return frameIndex_; }
    void pause();
    void resume();
    void removeNodes();
    eng::Sprite* getCollisionSprite() const { return collisionSprite_; }
    eng::Sprite* getBubbleSprite() const { return bubbleSprite_; }
    eng::ProgramState* getShaderState() const { return shaderState_; }

private:
    void destroyAfterTime();
    void animation();
    void shrinkCollisionSprite();
    void applyHueShader();
    std::array<eng::Node*, 6> ownedNodes() const;

    eng::Sprite* collisionSprite_ = nullptr;
    eng::Sprite* bubbleSprite_ = nullptr;
    eng::Sprite* flashSprite_ = nullptr;
    eng::ParticleSystem* poff_ = nullptr;
    eng::ParticleSystem* flame_ = nullptr;
    eng::ParticleSystem* smoke_ = nullptr;
    unsigned kind_ = GumBombBlast;
    int32_t comboCount_ = 0;
    FrameTimer lifeTimer_;
    float lifetime_ = 1.0f;
    bool destroy_ = false;
    std::string framePrefix_ = "GumBubble_Explosion";
    int32_t frameIndex_ = 1;
    unsigned frameCount_ = 12;
    unsigned framesPerSecond_ = 24;
    FrameTimer frameTimer_;
    bool animating_ = true;
    bool particlesStarted_ = false;
    bool shakeScreen_ = false;
    eng::ProgramState* shaderState_ = nullptr;
};
