#include "scenes/game/GameScene.h"

#include "audio/FMODAudioEngine.h"
#include "common/StoredKeys.h"
#include "common/WorldBoard.h"
#include "engine/Director.h"
#include "engine/action/Actions.h"
#include "engine/base/Random.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "scenes/game/GameDump.h"
#include "scenes/game/PanelSettings.h"
#include "scenes/game/Spawner.h"
#include "scenes/game/StepContext.h"

eng::Scene* GameScene::createScene() {
    return create();
}

GameScene* GameScene::create() {
    return eng::createAutoreleased<GameScene>();
}

bool GameScene::init() {
    // The engine's own set-up.
    if (!eng::Scene::init()) return false;

    // A game that goes to the world board plays its ticket's seed: set
    // before anything below draws from the shared generator, exactly as a
    // replay that starts in this scene seeds it.
    WorldBoard::get().beginGame(eng::KeyValueStore::getInstance()->getBoolForKey("isItAutoMode"));

    // Screen metrics, once.
    auto* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    const float ox = visibleOrigin_.x;
    const float oy = visibleOrigin_.y;

    // Touches (and, where the platform has them, keys and the mouse).
    attachInput();

    // The layers; the HUD layer joins the scene after the Hud is built.
    gameLayer_ = eng::Layer::create();
    gameLayer_->retain();
    addChild(gameLayer_, 0);
    hudLayer_ = eng::Layer::create();
    hudLayer_->retain();

    // The long-lived objects.
    spawner_ = std::make_unique<Spawner>();
    autoMode_ = eng::KeyValueStore::getInstance()->getBoolForKey("isItAutoMode");
    hero_ = std::make_unique<Hero>(gameLayer_, autoMode_);
    background_ = std::make_unique<Background>(gameLayer_, spawner_->getStage());
    reduceMotion_ = reduceMotionIsOn();
    background_->setReduceMotion(reduceMotion_);
    hud_ = std::make_unique<Hud>(hudLayer_, spawner_->getLevel());
    addChild(hudLayer_, 0);
    pointsToAdd_ = std::make_unique<PointsToAdd>(hudLayer_);

    // Flags and counters.
    bigShake_ = false;
    smallShake_ = false;
    snakeWaveCounter_ = 0;
    gumBombItemOut_ = false;
    sparkleCount_ = 0;
    testFlocksRequested_ = false;

    // Twenty gums to pick up right of the middle; each point takes its x
    // and then its y from the shared generator.
    for (BonusItem::Kind kind : {BonusItem::ItemGumBounce, BonusItem::ItemGumSmall}) {
        for (int i = 0; i < 10; ++i) {
            const float x = eng::randomReal(0.6f * W, 0.7f * W);
            const float y = eng::randomReal(0.4f * H, 0.5f * H);
            makeBonusItem({x, y}, kind);
        }
    }

    // A gum box entering from above.
    makeBonusBox(BonusBox::BoxGum, skyPoint(), 0);

    // Every game the player plays starts frozen under the pause overlay.
    if (!autoMode_) {
        hud_->pauseGame(heroPosition(), heroSize(), false);
        pauseGame();
        for (auto& item : bonusItems_) item.showWholeWhilePaused();
    }

    // Labels before the first frame.
    hud_->updateLevelLabel(spawner_->getLevel());
    hud_->updateStageLabel(static_cast<unsigned>(spawner_->getStage()));

    // In developer mode only what the developer adds comes on screen.
    if (devModeIsOn()) spawner_->stopSpawning();

    // Sound, or the demo's silence and its invitation. Effects sit where
    // they happen across the play field.
    FMODAudioEngine::setSoundField(ox, ox + W);
    if (autoMode_) {
        FMODAudioEngine::setFXvolume(0);
        FMODAudioEngine::setMusicVolume(0);
        auto* label = eng::Label::createWithTTF("Touch screen", "Fonts/Jellee-Roman.ttf", 10);
        label->setPosition(ox + 0.5f * W, oy + 0.15f * H);
        gameLayer_->addChild(label, 37);
        label->runAction(eng::RepeatForever::create(eng::Blink::create(5, 2)));
    } else {
        FMODAudioEngine::startBackgroundMusic("event:/Music/BackGroundMusic");
        FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
        panels::updateFMODvalues(*hud_);
    }

    // The game loop.
    scheduleUpdate();
    registerDump();
    return true;
}

GameScene::~GameScene() {
    unregisterGameDump(this);
    // Entities in member order, particles last.
    bullets_.clear();
    flocks_.clear();
    projectiles_.clear();
    animations_.clear();
    snakes_.clear();
    bonusBoxes_.clear();
    bonusItems_.clear();
    gumBombs_.clear();
    extraGuns_.clear();
    combos_.clear();
    blowExplosions_.clear();
    bosses_.clear();
    popups_.clear();
    snakeProjectileWaves_.clear();
    particles_.clear();
    // The game layer's nodes and our hold on it.
    if (gameLayer_) {
        gameLayer_->removeAllChildrenWithCleanup(true);
        gameLayer_->release();
        gameLayer_ = nullptr;
    }
    // The HUD layer, then the long-lived objects.
    if (hudLayer_) {
        hudLayer_->release();
        hudLayer_ = nullptr;
    }
    hero_.reset();
    hud_.reset();
    spawner_.reset();
    background_.reset();
    pointsToAdd_.reset();
}

void GameScene::registerDump() {
    registerGameDump(this);
}

GameScene::Counts GameScene::getCounts() const {
    return {bullets_.size(),        flocks_.size(),
            projectiles_.size(),    animations_.size(),
            snakes_.size(),         bonusBoxes_.size(),
            bonusItems_.size(),     gumBombs_.size(),
            extraGuns_.size(),      combos_.size(),
            blowExplosions_.size(), bosses_.size(),
            popups_.size(),         snakeProjectileWaves_.size(),
            particles_.size()};
}

// --- Small helpers ---------------------------------------------------------

void GameScene::purgeShaderStates() {
    eng::ProgramState::purgeUnused();
}

bool GameScene::devModeIsOn() const {
    return panels::devModeIsOn(*hud_);
}

StepContext GameScene::stepContext() const {
    return {gameLayer_, *spawner_, *hero_, *hud_};
}

eng::Vec2 GameScene::heroPosition() const {
    return hero_->getSprite()->getPosition();
}

eng::Size GameScene::heroSize() const {
    return hero_->getSprite()->getBoundingBox().size;
}

unsigned GameScene::level() const {
    return spawner_->getLevel();
}

int GameScene::stage() const {
    return spawner_->getStage();
}

eng::Vec2 GameScene::skyPoint() const {
    // Computed in double precision like the original placement.
    const double x = static_cast<double>(visibleOrigin_.x) + 0.5 * static_cast<double>(visibleSize_.width);
    return {static_cast<float>(x), visibleOrigin_.y + 1.1f * visibleSize_.height};
}

bool GameScene::insidePlayBand(float y) const {
    return y < visibleSize_.height - 0.04f * visibleSize_.height;
}

void GameScene::addFlock(unsigned perlinSeed, unsigned kind) {
    flocks_.emplace_back(gameLayer_, perlinSeed, level(), kind, static_cast<unsigned>(stage()));
}

// --- Makers ------------------------------------------------------------------

void GameScene::makePopup(eng::Vec2 position, Popup::Kind kind, unsigned points) {
    popups_.emplace_back(hudLayer_, position, kind, points, level());
}

void GameScene::makeParticles(eng::Vec2 position, Particles::Kind kind) {
    particles_.emplace_back(gameLayer_, position, kind);
}

void GameScene::makeAnimation(eng::Vec2 position, Animations::Kind kind) {
    animations_.emplace_back(gameLayer_, position, kind);
}

void GameScene::makeBonusItem(eng::Vec2 position, BonusItem::Kind kind) {
    bonusItems_.emplace_back(gameLayer_, position, kind);
}

void GameScene::makeBonusBox(BonusBox::Kind kind, eng::Vec2 position, int count) {
    bonusBoxes_.emplace_back(gameLayer_, kind, position, count);
}

void GameScene::makeBlowExplosion(eng::Vec2 position, BlowExplosion::Kind kind) {
    blowExplosions_.emplace_back(gameLayer_, position, kind);
}

void GameScene::makeProjectile(eng::Vec2 from, Projectile::Kind kind, eng::Size shooterSize,
                               unsigned long snakeId, unsigned part) {
    projectiles_.emplace_back(gameLayer_, from, heroPosition(), level(), kind, shooterSize, snakeId, part,
                              hero_->isHoldingGumBomb());
}

void GameScene::makeSnake() {
    snakes_.emplace_back(gameLayer_, level(), static_cast<unsigned>(stage()));
}

void GameScene::makeBoss() {
    bosses_.emplace_back(gameLayer_);
}
