#pragma once
// The play scene: one instance while a game runs. It owns the game layer (the
// one that shakes) and the HUD layer above it, the long-lived objects (hero,
// Hud, spawner, background, points label) and one container per entity kind,
// holding the entities by value. Its per-frame step is the whole game.
#include <memory>
#include <vector>

#include "common/FrameTimer.h"
#include "common/HitSource.h"
#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "entities/bonus/Animations.h"
#include "entities/bonus/Background.h"
#include "entities/bonus/BlowExplosion.h"
#include "entities/bonus/BonusBox.h"
#include "entities/bonus/BonusItem.h"
#include "entities/bonus/Particles.h"
#include "entities/enemies/Boss.h"
#include "entities/enemies/Flock.h"
#include "entities/enemies/Projectile.h"
#include "entities/enemies/Snake.h"
#include "entities/enemies/SnakeProjectiles.h"
#include "entities/player/Bullet.h"
#include "entities/player/ExtraGun.h"
#include "entities/player/GumBomb.h"
#include "hud/Combo.h"
#include "hud/Popup.h"
#include "scenes/game/KeyboardFinger.h"

namespace eng {
class Event;
class EventMouse;
class Layer;
class Node;
class Touch;
}  // namespace eng

class Hero;
class Hud;
class PointsToAdd;
class Spawner;
class Background;
class StepContext;

class GameScene : public eng::Scene {
public:
    // The ready scene, or nullptr when its set-up failed.
    static eng::Scene* createScene();
    static GameScene* create();
    bool init() override;
    ~GameScene() override;
    const char* getSceneName() const override { return "GameScene"; }

    // The per-frame step; the frame's duration is ignored, the game counts frames.
    void update(float dt) override;

    // --- Input (between frames) ------------------------------------------
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onMouseMove(eng::EventMouse* event);
    void onKeyPressed(eng::KeyCode key, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

    // --- Everything at once ------------------------------------------------
    void pauseGame();
    void resumeGame();
    void startGlobalSlowMotion();
    void resumeAfterGlobalSlowMotion();
    void heroHit();
    void screenShake_SMALL();
    void screenShake_BIG();
    void autoModeGoBackToHomeScene();

    // --- Contact shapes (touching edges count) ------------------------------
    static bool CheckBoxCollision(const eng::Node* a, const eng::Node* b);
    static bool CheckRectCollision(const eng::Rect& r1, const eng::Rect& r2);
    // Circle on a's position with half of a's width as radius, against b's box.
    static bool CheckCircleCollision(const eng::Node* a, const eng::Node* b);
    // Circle on the centre of c with half of c's width as radius, against r.
    static bool CheckRectWithCircle(const eng::Rect& r, const eng::Rect& c);
    static bool circleMeetsRect(eng::Vec2 centre, float radius, const eng::Rect& rect);
    // The box test of bullet i against a target box.
    bool bulletMeetsBox(size_t i, const eng::Rect& box) const {
        return CheckRectCollision(bulletBoxes_[i], box);
    }

    // --- Accessors (application hooks, dumps, tests) ------------------------
    Hero* getHero() const { return hero_.get(); }
    Hud* getHud() const { return hud_.get(); }
    Spawner* getSpawner() const { return spawner_.get(); }
    PointsToAdd* getPointsToAdd() const { return pointsToAdd_.get(); }
    eng::Layer* getGameLayer() const { return gameLayer_; }
    eng::Layer* getHudLayer() const { return hudLayer_; }
    bool isAutoMode() const { return autoMode_; }
    bool isSmallShakeOn() const { return smallShake_; }
    bool isBigShakeOn() const { return bigShake_; }
    bool isTestFlocksRequested() const { return testFlocksRequested_; }
    bool isGumBombItemOut() const { return gumBombItemOut_; }
    int getSparkleCount() const { return sparkleCount_; }
    std::vector<Bullet>& getBullets() { return bullets_; }
    std::vector<Flock>& getFlocks() { return flocks_; }
    const std::vector<Popup>& getPopups() const { return popups_; }
    const std::vector<Combo>& getCombos() const { return combos_; }
    bool hasBoss() const { return !bosses_.empty(); }

    // Entity counts by container, in member order, under the dump's names.
    struct Counts {
        size_t bullets, flocks, projectiles, animations, snakes, bonusBoxes, bonusItems, gumBombs, extraGuns,
            combos, blowExplosions, bosses, popups, snakeProjectileWaves, particles;
    };
    Counts getCounts() const;
    // The enemy shots in flight and the boss (scenarios aim at them directly).
    std::vector<Projectile>& getProjectiles() { return projectiles_; }
    std::vector<Boss>& getBosses() { return bosses_; }

    // Adds a flock as the spawner's requests and the developer keys do.
    void addFlock(unsigned perlinSeed, unsigned kind);

private:
    // Set-up helpers.
    void attachInput();
    void registerDump();

    // Step phases.
    void stepHudAndScreen();
    void stepSpawning();
    void stepHero();
    void fireVolley();
    void stepHeroDeath();
    void walkBullets();
    void walkFlocks();
    void walkProjectiles();
    void walkSnakeProjectileWaves();
    void walkAnimations();
    void walkParticles();
    void walkSnakes();
    void walkBonusBoxes();
    void walkBonusItems();
    void walkGumBombs();
    void walkExtraGuns();
    void walkCombos();
    void walkBlowExplosions();
    void walkBosses();
    void walkPopups();
    void stepPointsLabel();

    // Collisions and kills.
    void heroCollisions();
    void flockCollisions(Flock& flock);
    void flockKilled(Flock& flock);
    bool insidePlayBand(float y) const;

    // Drops and pick-ups.
    BonusItem::Kind randomDiamond();
    void spawnBonusItem(eng::Vec2 position);
    void flockDrops(const Flock& flock);
    // A picked-up item's effect, from its kind and where it was.
    void pickUp(BonusItem::Kind kind, eng::Vec2 at);

    // Makers of entities: each appends one to its container, on the layer its kind draws on.
    void makePopup(eng::Vec2 position, Popup::Kind kind, unsigned points);
    void makeParticles(eng::Vec2 position, Particles::Kind kind);
    void makeAnimation(eng::Vec2 position, Animations::Kind kind);
    void makeBonusItem(eng::Vec2 position, BonusItem::Kind kind);
    void makeBonusBox(BonusBox::Kind kind, eng::Vec2 position, int count);
    void makeBlowExplosion(eng::Vec2 position, BlowExplosion::Kind kind);
    void makeProjectile(eng::Vec2 from, Projectile::Kind kind, eng::Size shooterSize, unsigned long snakeId,
                        unsigned part);
    void makeSnake();
    void makeBoss();

    template <class Fn>
    void forEachPausable(Fn&& fn);

    // Developer keys (attached only with the developer switch of the platform).
    void developerKey(eng::KeyCode key);

    // Lets go of the shader states no sprite holds any more, once an entity
    // with shaders of its own has left.
    void purgeShaderStates();

    // What the entities read of the scene as they step.
    StepContext stepContext() const;
    bool devModeIsOn() const;
    eng::Vec2 heroPosition() const;
    eng::Size heroSize() const;
    unsigned level() const;
    int stage() const;
    eng::Vec2 skyPoint() const;

    eng::Layer* gameLayer_ = nullptr;
    eng::Layer* hudLayer_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    std::unique_ptr<Hero> hero_;
    std::unique_ptr<Hud> hud_;
    std::unique_ptr<Spawner> spawner_;
    std::unique_ptr<Background> background_;
    std::unique_ptr<PointsToAdd> pointsToAdd_;

    // Entity containers; their order is the order of destruction.
    std::vector<Bullet> bullets_;
    std::vector<Flock> flocks_;
    std::vector<Projectile> projectiles_;
    std::vector<Animations> animations_;
    std::vector<Snake> snakes_;
    std::vector<BonusBox> bonusBoxes_;
    std::vector<BonusItem> bonusItems_;
    std::vector<GumBomb> gumBombs_;
    std::vector<ExtraGun> extraGuns_;
    std::vector<Combo> combos_;
    std::vector<BlowExplosion> blowExplosions_;
    std::vector<Boss> bosses_;
    std::vector<Popup> popups_;
    std::vector<SnakeProjectiles> snakeProjectileWaves_;
    std::vector<Particles> particles_;

    // Bounding boxes of the bullets, by index, taken after the bullet walk:
    // bullets neither move nor change size in the later walks, and every
    // target tests every bullet.
    std::vector<eng::Rect> bulletBoxes_;

    FrameTimer smallShakeTime_;
    FrameTimer bigShakeTime_;
    bool bigShake_ = false;
    bool smallShake_ = false;
    int snakeWaveCounter_ = 0;
    bool gumBombItemOut_ = false;
    bool autoMode_ = false;
    int sparkleCount_ = 0;
    bool testFlocksRequested_ = false;
    // The player asked for no shaking (the shakes still draw their random
    // numbers, so the game itself goes exactly the same way).
    bool reduceMotion_ = false;
    KeyboardFinger keyboardFinger_;
};
