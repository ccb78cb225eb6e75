#pragma once
// Particle emitter read from a Particle Designer plist (gravity and radius
// modes). Particles are simulated in the emitter's parent space: once born
// they move free of the emitter, so trails stay behind.
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSettings.h"

namespace eng {

class Texture2D;
class SpriteFrame;
class PlistValue;

// The properties read from the file live in ParticleSettings, so a file
// read once gives every later emitter its settings by one copy.
class ParticleSystem : public Node, protected ParticleSettings {
public:
    enum class Mode { Gravity = 0, Radius = 1 };
    static constexpr float kDurationInfinity = ParticleSettings::kDurationInfinity;

    // A missing or malformed file is logged once and gives an emitter that
    // emits nothing (never nullptr).
    static ParticleSystem* create(const std::string& plistFile);
    bool initWithFile(const std::string& plistFile);
    ~ParticleSystem() override;

    // Ends emission; live particles finish their lives.
    void stopSystem();
    // Clears live particles and emits again from time 0.
    void resetSystem();
    bool isActive() const { return active_; }
    // Emission pause keeps live particles moving.
    void pauseEmissions() { emissionPaused_ = true; }
    void resumeEmissions() { emissionPaused_ = false; }
    bool isEmissionPaused() const { return emissionPaused_; }
    void setAutoRemoveOnFinish(bool on) { autoRemoveOnFinish_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    // Positions of newborn particles: relative to the emitter's parent
    // (free, the default) or moving with the emitter (relative).
    enum class PositionType { Free, Relative, Grouped };
    void setPositionType(PositionType t) { positionType_ = t; }

    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    bool isFull() const { return getParticleCount() >= totalParticles_; }

    // Properties (from the file, adjustable).
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    float getLife() const { return life_; }
    void setLife(float l) {
        life_ = l;
        updateEmissionRate();
    }
    float getLifeVar() const { return lifeVar_; }
    void setLifeVar(float v) { lifeVar_ = v; }
    float getAngle() const { return angle_; }
    void setAngle(float a) { angle_ = a; }
    float getAngleVar() const { return angleVar_; }
    void setAngleVar(float a) { angleVar_ = a; }
    float getSpeed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    float getSpeedVar() const { return speedVar_; }
    void setSpeedVar(float s) { speedVar_ = s; }
    float getStartSize() const { return startSize_; }
    void setStartSize(float s) { startSize_ = s; }
    float getStartSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float s) { startSizeVar_ = s; }
    float getEndSize() const { return endSize_; }
    void setEndSize(float s) { endSize_ = s; }
    int getTotalParticles() const { return totalParticles_; }
    void setTotalParticles(int n) {
        totalParticles_ = n;
        updateEmissionRate();
    }
    float getEmissionRate() const { return emissionRate_; }
    void setEmissionRate(float r) { emissionRate_ = r; }
    const Color4F& getStartColor() const { return startColor_; }
    void setStartColor(const Color4F& c) { startColor_ = c; }
    const Color4F& getStartColorVar() const { return startColorVar_; }
    void setStartColorVar(const Color4F& c) { startColorVar_ = c; }
    const Color4F& getEndColor() const { return endColor_; }
    void setEndColor(const Color4F& c) { endColor_ = c; }
    const Color4F& getEndColorVar() const { return endColorVar_; }
    void setEndColorVar(const Color4F& c) { endColorVar_ = c; }
    const Vec2& getGravity() const { return gravity_; }
    void setGravity(const Vec2& g) { gravity_ = g; }
    const Vec2& getPosVar() const { return posVar_; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    const BlendFactors& getBlendFunc() const { return blend_; }
    void setBlendFunc(const BlendFactors& b) { blend_ = b; }
    Mode getEmitterMode() const { return mode_; }
    Texture2D* getTexture() const { return texture_; }
    const std::string& getFile() const { return file_; }

    struct Particle {
        Vec2 pos;  // in the emitter's parent space (or emitter space when Relative)
        Vec2 startPos;
        Color4F color, deltaColor;
        float size = 0.f, deltaSize = 0.f;
        float rotation = 0.f, deltaRotation = 0.f;
        float timeToLive = 0.f;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0.f, tangentialAccel = 0.f;
        // radius mode
        float angle = 0.f, degreesPerSecond = 0.f, radius = 0.f, deltaRadius = 0.f;
    };
    const std::vector<Particle>& getParticles() const { return particles_; }
    // Texture coordinates of the particle texture (a frame or a whole image).
    const Rect& getTextureUV() const { return uv_; }
    // The part of each particle's square drawn, as fractions of its side
    // from the top-left: the texels of a whole image filtering can see
    // (the file's "textureVisibleRect"), all of it otherwise.
    const Rect& getVisibleBox() const { return visibleBox_; }
    // How far the box's corners are cut off, along 45-degree lines in the
    // texture, as fractions of its width and height (the file's
    // "textureVisibleCut", in texels along each edge): clear texels there
    // too. Zero: the box is drawn whole.
    const Vec2& getVisibleCut() const { return visibleCut_; }

    // Particles draw from a generator of their own, never the game's shared
    // one, so effects cannot change game outcomes; it starts from the same
    // seed in every run (tests may reseed it).
    static void seedParticleRandom(uint32_t seed);

    void update(float dt) override;
    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;
    const char* getTypeName() const override { return "ParticleSystem"; }

protected:
    ParticleSystem() = default;
    void updateEmissionRate() { emissionRate_ = life_ > 0.f ? totalParticles_ / life_ : 0.f; }
    void addParticle();
    // Reads the settings, the mode and the texture's name from a file's root.
    void loadFromDictionary(const PlistValue& dict, std::string& textureName, bool& hasEmbeddedImage,
                            Rect& visibleRect, float& visibleCut);
    void loadTexture(const std::string& textureName, bool hasEmbeddedImage, const Rect& visibleRect,
                     float visibleCut);
    static void updateParticle(Particle& p, float dt, bool gravityMode, Vec2 gravity);

    std::string file_;
    Mode mode_ = Mode::Gravity;
    PositionType positionType_ = PositionType::Free;
    bool active_ = true;
    bool emissionPaused_ = false;
    bool autoRemoveOnFinish_ = false;
    float elapsed_ = 0.f;
    float emitCounter_ = 0.f;
    Texture2D* texture_ = nullptr;
    Rect uv_{0, 0, 1, 1};
    Rect visibleBox_{0, 0, 1, 1};
    Vec2 visibleCut_{0, 0};
    std::vector<Particle> particles_;
};

}  // namespace eng
