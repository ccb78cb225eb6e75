#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/MersenneTwister.h"
#include "engine/base/PortableMath.h"
#include "engine/plist/PlistReader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

namespace eng {

namespace {

constexpr uint32_t kDefaultSeed = 0x5eed1234u;
constexpr float kPi = 3.14159265358979f;
// Particle files mark "end size / end radius same as start" with -1.
constexpr float kSameAsStart = -1.f;

// At namespace scope, so a draw does not test a guard for the first use.
MersenneTwister gParticleRandom(kDefaultSeed);

// Uniform in [-1, 1), computed by hand so every standard library agrees.
inline float random11() {
    return static_cast<float>(gParticleRandom() >> 8) * (1.f / 8388608.f) - 1.f;
}

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

float degToRad(float d) {
    return d * kPi / 180.f;
}

}  // namespace

void ParticleSystem::seedParticleRandom(uint32_t seed) {
    gParticleRandom.seed(seed);
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* ps = new ParticleSystem();
    // The result can be ignored because initWithFile returns true on both of its paths; a file
    // that cannot be used gives an empty emitter, not null.
    ps->initWithFile(plistFile);
    ps->autorelease();
    return ps;
}

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    Node::init();
    // Registered now, running once the emitter joins a running scene.
    scheduleUpdate();
    file_ = plistFile;
    // Effects are made many times a second from a handful of files: read
    // and interpret each file once (a missing one is looked for again next
    // time).
    struct ReadFile {
        PlistReader::Result plist;
        bool interpreted = false;
        ParticleSettings settings;
        Mode mode = Mode::Gravity;
        std::string textureName;
        bool hasEmbeddedImage = false;
        Rect visibleRect;        // texels of the image; empty: all of it
        float visibleCut = 0.f;  // texels off each corner of it along its edges
    };
    static std::unordered_map<std::string, ReadFile> cache;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    ReadFile missing;
    if (fullPath.empty()) missing.plist = PlistReader::readFile(plistFile);
    ReadFile* read = &missing;
    if (!fullPath.empty()) {
        auto cached = cache.find(fullPath);
        if (cached == cache.end()) {
            cached = cache.emplace(fullPath, ReadFile{}).first;
            cached->second.plist = PlistReader::readFile(plistFile);
        }
        read = &cached->second;
    }
    const PlistReader::Result& r = read->plist;
    if (!r || !r.value->isDict()) {
        std::string why = r ? plistFile + ": the root is not a dictionary" : r.error;
        logOnce("particles:" + plistFile, "particle file not loaded: " + why + "; the emitter stays empty");
        // Nothing to emit: the emitter ends at once, so effects waiting for
        // it to finish do not wait for ever.
        totalParticles_ = 0;
        duration_ = 0.f;
        updateEmissionRate();
        return true;
    }
    if (!read->interpreted) {
        loadFromDictionary(*r.value, read->textureName, read->hasEmbeddedImage, read->visibleRect,
                           read->visibleCut);
        read->settings = *this;
        read->mode = mode_;
        read->interpreted = true;
    } else {
        static_cast<ParticleSettings&>(*this) = read->settings;
        mode_ = read->mode;
    }
    particles_.reserve(static_cast<size_t>(std::min(totalParticles_, 100000)));
    // The texture is looked up each time: the frame caches may have changed.
    loadTexture(read->textureName, read->hasEmbeddedImage, read->visibleRect, read->visibleCut);
    return true;
}

void ParticleSystem::loadFromDictionary(const PlistValue& d, std::string& textureName, bool& hasEmbeddedImage,
                                        Rect& visibleRect, float& visibleCut) {
    auto num = [&](const char* key, double fallback = 0.0) {
        return static_cast<float>(d.numberOr(key, fallback));
    };
    // Particle Designer key -> property. Radius mode runs from the larger
    // radius ("max") to the smaller one ("min").
    static const std::pair<const char*, float ParticleSettings::*> kFloats[] = {
        {"particleLifespanVariance", &ParticleSettings::lifeVar_},
        {"angle", &ParticleSettings::angle_},
        {"angleVariance", &ParticleSettings::angleVar_},
        {"speed", &ParticleSettings::speed_},
        {"speedVariance", &ParticleSettings::speedVar_},
        {"radialAcceleration", &ParticleSettings::radialAccel_},
        {"radialAccelVariance", &ParticleSettings::radialAccelVar_},
        {"tangentialAcceleration", &ParticleSettings::tangentialAccel_},
        {"tangentialAccelVariance", &ParticleSettings::tangentialAccelVar_},
        {"maxRadius", &ParticleSettings::startRadius_},
        {"maxRadiusVariance", &ParticleSettings::startRadiusVar_},
        {"minRadius", &ParticleSettings::endRadius_},
        {"minRadiusVariance", &ParticleSettings::endRadiusVar_},
        {"rotatePerSecond", &ParticleSettings::rotatePerSecond_},
        {"rotatePerSecondVariance", &ParticleSettings::rotatePerSecondVar_},
        {"startParticleSize", &ParticleSettings::startSize_},
        {"startParticleSizeVariance", &ParticleSettings::startSizeVar_},
        {"finishParticleSize", &ParticleSettings::endSize_},
        {"finishParticleSizeVariance", &ParticleSettings::endSizeVar_},
        {"rotationStart", &ParticleSettings::startSpin_},
        {"rotationStartVariance", &ParticleSettings::startSpinVar_},
        {"rotationEnd", &ParticleSettings::endSpin_},
        {"rotationEndVariance", &ParticleSettings::endSpinVar_},
    };
    for (const auto& [key, member] : kFloats) this->*member = num(key);
    totalParticles_ = std::max(0, static_cast<int>(num("maxParticles")));
    duration_ = num("duration", kDurationInfinity);
    life_ = std::max(0.f, num("particleLifespan"));
    mode_ = static_cast<int>(num("emitterType")) == 1 ? Mode::Radius : Mode::Gravity;
    gravity_ = Vec2(num("gravityx"), num("gravityy"));
    sourcePosition_ = Vec2(num("sourcePositionx"), num("sourcePositiony"));
    posVar_ = Vec2(num("sourcePositionVariancex"), num("sourcePositionVariancey"));
    // Colours default to opaque white, their variances to none.
    auto color = [&](const std::string& prefix, float fallback) {
        return Color4F(num((prefix + "Red").c_str(), fallback), num((prefix + "Green").c_str(), fallback),
                       num((prefix + "Blue").c_str(), fallback), num((prefix + "Alpha").c_str(), fallback));
    };
    startColor_ = color("startColor", 1);
    startColorVar_ = color("startColorVariance", 0);
    endColor_ = color("finishColor", 1);
    endColorVar_ = color("finishColorVariance", 0);
    blend_.src = static_cast<uint32_t>(num("blendFuncSource", 0x0302));
    blend_.dst = static_cast<uint32_t>(num("blendFuncDestination", 0x0303));
    updateEmissionRate();
    textureName = d.stringOr("textureFileName", "");
    hasEmbeddedImage = d.find("textureImageData") != nullptr;
    // Our asset tool's own key; an unreadable one draws the whole square.
    visibleRect = Rect();
    if (const std::string text = d.stringOr("textureVisibleRect", ""); !text.empty()) {
        Rect r;
        if (PlistReader::parseRect(text, r) && r.origin.x >= 0 && r.origin.y >= 0 && r.size.width > 0 &&
            r.size.height > 0)
            visibleRect = r;
        else
            logOnce("particles-visible:" + file_, "particle file " + file_ +
                                                      ": unusable \"textureVisibleRect\" \"" + text +
                                                      "\", the whole texture is drawn");
    }
    // Cut corners are drawn only with the box they cut, and must leave some
    // of every edge.
    visibleCut = 0.f;
    if (const PlistValue* v = d.find("textureVisibleCut")) {
        const std::optional<double> cut = v->asNumber();
        if (cut && *cut > 0 && visibleRect.size.width > 0 &&
            2 * *cut < std::min(visibleRect.size.width, visibleRect.size.height))
            visibleCut = static_cast<float>(*cut);
        else if (!cut || *cut != 0) {
            // Built by appending: GCC 12 at -O3 takes a literal put before a
            // temporary string for an overlapping copy and warns (-Wrestrict).
            std::string message = "particle file " + file_ + ": unusable \"textureVisibleCut\"";
            if (cut) {
                message += ' ';
                message += std::to_string(*cut);
            } else {
                message += " (not a number)";
            }
            message += ", the visible box is drawn whole";
            logOnce("particles-cut:" + file_, message);
        }
    }
}

void ParticleSystem::loadTexture(const std::string& name, bool hasEmbeddedImage, const Rect& visibleRect,
                                 float visibleCut) {
    Texture2D* tex = nullptr;
    uv_ = Rect(0, 0, 1, 1);
    visibleBox_ = Rect(0, 0, 1, 1);
    visibleCut_ = Vec2(0, 0);
    if (!name.empty()) {
        if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            tex = frame->getTexture();
            if (tex && tex != Texture2D::placeholder()) {
                const Rect& r = frame->getRectInPixels();
                float rw = frame->isRotated() ? r.size.height : r.size.width;
                float rh = frame->isRotated() ? r.size.width : r.size.height;
                float tw = static_cast<float>(tex->getPixelsWide()),
                      th = static_cast<float>(tex->getPixelsHigh());
                uv_ = Rect(r.origin.x / tw, r.origin.y / th, rw / tw, rh / th);
            }
        }
    }
    if (!tex) {
        FileUtils* fu = FileUtils::getInstance();
        std::string path = name;
        // Particle editors write the image name beside the file.
        if (!name.empty() && !fu->isFileExist(name)) {
            auto slash = file_.find_last_of('/');
            std::string besides = slash == std::string::npos ? name : file_.substr(0, slash + 1) + name;
            if (fu->isFileExist(besides)) path = besides;
        }
        if (!name.empty() && (fu->isFileExist(path) || !hasEmbeddedImage)) {
            tex = TextureCache::getInstance()->addImage(path);  // logs a missing image
        } else if (hasEmbeddedImage) {
            logOnce(
                "particles-embedded:" + file_,
                "particle file " + file_ + ": embedded texture images are not read; showing the placeholder");
            tex = Texture2D::placeholder();
        } else {
            logOnce("particles-texture:" + file_,
                    "particle file " + file_ + " names no texture; showing the placeholder");
            tex = Texture2D::placeholder();
        }
    }
    // A whole image (not a frame, nor the placeholder) is drawn only where
    // its texels can be seen.
    const float tw = static_cast<float>(tex->getPixelsWide()), th = static_cast<float>(tex->getPixelsHigh());
    if (uv_.equals(Rect(0, 0, 1, 1)) && tex != Texture2D::placeholder() && tw > 0 && th > 0 &&
        visibleRect.size.width > 0 && visibleRect.getMaxX() <= tw && visibleRect.getMaxY() <= th) {
        visibleBox_ = Rect(visibleRect.origin.x / tw, visibleRect.origin.y / th, visibleRect.size.width / tw,
                           visibleRect.size.height / th);
        uv_ = visibleBox_;
        visibleCut_ = Vec2(visibleCut / visibleRect.size.width, visibleCut / visibleRect.size.height);
    }
    tex->retain();
    if (texture_) texture_->release();
    texture_ = tex;
}

void ParticleSystem::stopSystem() {
    // Only emission ends here; live particles play out in update. Clearing the counter drops the
    // time saved towards the next particle.
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0.f;
}

void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0.f;
    emitCounter_ = 0.f;
    // Unlike stopSystem, this drops the live particles at once. The vector keeps its capacity, so
    // the restart does not have to allocate again.
    particles_.clear();
}

void ParticleSystem::addParticle() {
    if (getParticleCount() >= totalParticles_) return;
    particles_.emplace_back();
    Particle& p = particles_.back();

    p.timeToLive = std::max(0.f, life_ + lifeVar_ * random11());
    const float ttl = p.timeToLive;
    const float inv = ttl > 0.f ? 1.f / ttl : 0.f;

    // Free particles live in the parent's space from birth, so they stay
    // where they were born when the emitter moves on.
    Vec2 origin = positionType_ == PositionType::Free ? getNodeToParentTransform().apply(sourcePosition_)
                                                      : sourcePosition_;
    p.startPos = origin;
    p.pos = origin + Vec2(posVar_.x * random11(), posVar_.y * random11());

    Color4F s(clamp01(startColor_.r + startColorVar_.r * random11()),
              clamp01(startColor_.g + startColorVar_.g * random11()),
              clamp01(startColor_.b + startColorVar_.b * random11()),
              clamp01(startColor_.a + startColorVar_.a * random11()));
    Color4F e(clamp01(endColor_.r + endColorVar_.r * random11()),
              clamp01(endColor_.g + endColorVar_.g * random11()),
              clamp01(endColor_.b + endColorVar_.b * random11()),
              clamp01(endColor_.a + endColorVar_.a * random11()));
    p.color = s;
    p.deltaColor = Color4F((e.r - s.r) * inv, (e.g - s.g) * inv, (e.b - s.b) * inv, (e.a - s.a) * inv);

    float startSize = std::max(0.f, startSize_ + startSizeVar_ * random11());
    p.size = startSize;
    if (endSize_ == kSameAsStart) {
        p.deltaSize = 0.f;
    } else {
        float endSize = std::max(0.f, endSize_ + endSizeVar_ * random11());
        p.deltaSize = (endSize - startSize) * inv;
    }

    float startSpin = startSpin_ + startSpinVar_ * random11();
    float endSpin = endSpin_ + endSpinVar_ * random11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) * inv;

    float a = degToRad(angle_ + angleVar_ * random11());
    if (mode_ == Mode::Gravity) {
        float speed = speed_ + speedVar_ * random11();
        float sa = 0.f, ca = 0.f;
        portable::sincos(a, sa, ca);
        p.dir = Vec2(ca, sa) * speed;
        p.radialAccel = radialAccel_ + radialAccelVar_ * random11();
        p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
    } else {
        float startRadius = startRadius_ + startRadiusVar_ * random11();
        float endRadius = endRadius_ + endRadiusVar_ * random11();
        p.radius = startRadius;
        p.deltaRadius = endRadius_ == kSameAsStart ? 0.f : (endRadius - startRadius) * inv;
        p.angle = a;
        p.degreesPerSecond = degToRad(rotatePerSecond_ + rotatePerSecondVar_ * random11());
    }
}

void ParticleSystem::updateParticle(Particle& p, float dt, bool gravityMode, Vec2 gravity) {
    if (gravityMode) {
        Vec2 accel = gravity;
        // Most effects have no radial or tangential pull: the direction from
        // the start point would only be multiplied by zero (its square root
        // and divisions are most of a tail's cost).
        if (p.radialAccel != 0.f || p.tangentialAccel != 0.f) {
            Vec2 radial = (p.pos - p.startPos).getNormalized();
            Vec2 tangential(-radial.y, radial.x);
            accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity;
        }
        p.dir += accel * dt;
        p.pos += p.dir * dt;
    } else {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        float sa = 0.f, ca = 0.f;
        portable::sincos(p.angle, sa, ca);
        p.pos = p.startPos + Vec2(-ca * p.radius, -sa * p.radius);
    }
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}

void ParticleSystem::update(float dt) {
    if (active_ && !emissionPaused_) {
        if (emissionRate_ > 0.f) {
            const float rate = 1.f / emissionRate_;
            // Only time with room to emit counts, so a full system does not
            // save up a burst.
            if (getParticleCount() < totalParticles_) emitCounter_ += dt;
            int room = totalParticles_ - getParticleCount();
            int emit = std::min(room, static_cast<int>(emitCounter_ / rate));
            for (int i = 0; i < emit; ++i) addParticle();
            emitCounter_ -= rate * static_cast<float>(emit);
        }
        elapsed_ += dt;
        if (duration_ != kDurationInfinity && duration_ < elapsed_) stopSystem();
    }

    // Swap-and-pop: no allocation, order of the survivors barely matters.
    // The loop works on the bare array and shrinks the vector once.
    // The mode and gravity are read once: every particle's stores could
    // otherwise alias them and have them read again for the next.
    Particle* particles = particles_.data();
    size_t count = particles_.size();
    const bool gravityMode = mode_ == Mode::Gravity;
    const Vec2 gravity = gravity_;
    for (size_t i = 0; i < count;) {
        Particle& p = particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive > 0.f) {
            updateParticle(p, dt, gravityMode, gravity);
            ++i;
        } else if (i + 1 != count) {
            p = particles[--count];
        } else {
            --count;
        }
    }
    particles_.resize(count);

    if (autoRemoveOnFinish_ && !active_ && particles_.empty() && parent_) {
        // The parent may hold the last reference: keep this alive until the
        // frame ends, the scheduler is still inside our step.
        retain();
        autorelease();
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::onEnter() {
    Node::onEnter();
}

void ParticleSystem::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    Node::visit(renderer, parentToWorld, parentOpacity);
}

}  // namespace eng
