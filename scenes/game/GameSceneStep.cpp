// The per-frame step: the whole game loop, in its fixed order of phases and
// walks (each walk goes through its container as walkEntities does).
#include "audio/FMODAudioEngine.h"
#include "common/Helpers.h"
#include "engine/base/Random.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/CircularBar.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "scenes/game/EntityWalk.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/PanelSettings.h"
#include "scenes/game/Spawner.h"

// Runs one frame: sound first, then, unless paused, the HUD, the spawner, the hero and its death,
// the walks and the score. The order carries data. walkBullets fills bulletBoxes_, which the later
// walks read by bullet index, so bullets_ must keep its length and order until walkBosses is done.
// Popups are walked after the walks that create them and hand their points over just before
// stepPointsLabel reads them. Shake flags raised by a walk take effect in the next frame's
// stepHudAndScreen.
void GameScene::update(float /*dt*/) {
    // The developer's test flocks and the sound run even while paused.
    if (testFlocksRequested_) {
        const auto seed = static_cast<unsigned>(eng::randomInt(10, 100));
        for (unsigned kind : {Flock::FlockHealthy, Flock::FlockShooter, Flock::FlockSmall})
            addFlock(seed, kind);
    }
    FMODAudioEngine::update();
    if (hud_->isGamePaused()) return;

    stepHudAndScreen();
    if (!devModeIsOn() && !hud_->heroIsDead()) stepSpawning();
    if (!hud_->heroIsDead()) stepHero();
    stepHeroDeath();

    walkBullets();
    walkFlocks();
    walkProjectiles();
    walkSnakeProjectileWaves();
    walkAnimations();
    walkParticles();
    walkSnakes();
    walkBonusBoxes();
    walkBonusItems();
    walkGumBombs();
    walkExtraGuns();
    walkCombos();
    walkBlowExplosions();
    walkBosses();
    walkPopups();
    stepPointsLabel();
}

// The HUD, its heart requests and the screen shakes ---------------------------

void GameScene::stepHudAndScreen() {
    hud_->update();
    if (hud_->spawnHeart()) {
        makeBonusBox(BonusBox::BoxHeart, skyPoint(), 0);
        // Requests are flags that stay up until served; left standing, this one would drop a heart
        // every frame.
        hud_->setSpawnHeart(false);
    }
    // Both shakes set the layer's position outright, so when both run the big one, coming second,
    // decides where the layer ends up.
    if (smallShake_) screenShake_SMALL();
    if (bigShake_) screenShake_BIG();
    if (hud_->heroIsDead()) background_->update();
}

// Serving the spawner ---------------------------------------------------------

void GameScene::stepSpawning() {
    // During a boss fight the spawner is not even updated, so it makes no new requests; the level
    // and stage labels below are still served.
    if (bosses_.empty()) {
        spawner_->update(flocks_.size(), snakes_.size());
        if (spawner_->flock_spawn()) {
            const unsigned slot = Spawner::noiseSlotFor(spawner_->getFlockPerlinCounter());
            addFlock(spawner_->getFlockRandomPerlinNum(slot), spawner_->getFlockType());
            spawner_->setFlockSpawn(false);
        }
        if (spawner_->snake_spawn()) {
            makeSnake();
            spawner_->setSnakeSpawn(false);
        }
        // A due box waits while the screen is thin on flocks or full of boxes.
        if (spawner_->bonusBox_spawn() && flocks_.size() > 30 && bonusBoxes_.size() < 3) {
            // The upper bound falls from 5 at level 1 to 2 at level 20, so drawing a 1, and with
            // it a gum box, becomes likelier as levels rise. The other draws give barrel bombs.
            const int n = static_cast<int>(scaleValue(static_cast<float>(level()), 1, 20, 5, 2, true));
            const BonusBox::Kind kind =
                eng::randomInt(1, n) == 1 ? BonusBox::BoxGum : BonusBox::BoxBarrelBomb;
            makeBonusBox(kind, skyPoint(), 0);
            // Cleared only when a box was made: a request made at 30 flocks or with 3 boxes out
            // stands until there are at least 31 flocks and at most 2 boxes.
            spawner_->setBonusBoxSpawn(false);
        }
        if (spawner_->spawnBoss()) {
            FMODAudioEngine::startBackgroundMusic("event:/Music/BossMusic");
            makeBoss();
            spawner_->setBossSpawn(false);
        }
    }
    if (spawner_->updateWhatLevelLabel()) {
        hud_->updateLevelLabel(level());
        const eng::Vec2 levelUpPoint{visibleOrigin_.x + 0.5f * visibleSize_.width,
                                     visibleOrigin_.y + 0.9f * visibleSize_.height};
        makePopup(levelUpPoint, Popup::PopupLevel, 0);
        makeParticles(levelUpPoint, Particles::ConfettiLevelUp);
        if (!autoMode_) {
            bool pending = false;
            // The goals are checked only while one of these four is still open; after the first
            // open one the others are no longer asked.
            for (unsigned goal : {6u, 7u, 9u, 10u}) pending = pending || !panels::isGoalReached(*hud_, goal);
            if (pending) {
                panels::checkGoals(*hud_, level(), static_cast<unsigned>(hud_->getScore()), false, false);
            }
        }
        spawner_->setUpdateWhatLevelLabel(false);
        hud_->updateLeftToKillWidth(spawner_->getFlockLeftToKill(), spawner_->getFlockSpawnsPrLevel());
    }
    if (spawner_->updateStageLabel()) {
        hud_->updateStageLabel(static_cast<unsigned>(stage()));
        background_->changeImage(stage());
        spawner_->setUpdateStageLabel(false);
    }
}

// The hero and its firing -----------------------------------------------------

void GameScene::stepHero() {
    // The keys' finger moves with the frames, so a held key gives the same
    // path on every machine; the hero follows it as it follows a finger.
    if (keyboardFinger_.isDriving() && !autoMode_) {
        const eng::Vec2 at = hero_->getSprite()->getPosition();
        const eng::Vec2 step = keyboardFinger_.step();
        // The offset is set to the hero's own position, so the hero moves by the step alone: at
        // (100, 200) with a step of (4, 0) the finger goes from (100, 200) to (104, 200).
        hero_->setTouchOffset(at);
        hero_->touchMoveOffset({at.x + step.x, at.y + step.y});
    }
    hero_->update();
    if (hero_->shoot()) fireVolley();
    // Comes after the hero's update, so hits are tested where it now stands. Holding a gum bomb
    // shields it until a blast clears that state in walkBlowExplosions.
    if (!panels::isInvincible(*hud_) && !hero_->isHoldingGumBomb()) heroCollisions();
}

void GameScene::fireVolley() {
    // Power and gun count are read once, before the decrease, so the whole volley shares them.
    // With two extra guns a power of 89 fires three bullets and a power of 90 fires four.
    const float power = hero_->getShootPower();
    const unsigned long guns = extraGuns_.size();
    const eng::Vec2 position = heroPosition();
    const eng::Size size = heroSize();
    bullets_.emplace_back(gameLayer_, position, size, power, guns, 1u, false, 0.f);
    if (power >= 90) bullets_.emplace_back(gameLayer_, position, size, power, guns, 2u, false, 0.f);
    for (auto& gun : extraGuns_) {
        const eng::Rect box = gun.getSprite()->getBoundingBox();
        bullets_.emplace_back(gameLayer_, gun.getSprite()->getPosition(), box.size, power, guns, 1u, true,
                              box.size.width);
    }
    hero_->decreaseShootPower(guns);
    hud_->getCircularBar()->setNewValue(static_cast<unsigned>(power));
    hero_->setMoveShoot(false);
}

// The hero's death ------------------------------------------------------------

void GameScene::stepHeroDeath() {
    if (!hud_->heroIsDead() || hero_->hasShownDeadLayer()) return;
    FMODAudioEngine::stopHeroShoot();
    FMODAudioEngine::playEvent("event:/Misc/HeroDead", heroPosition().x);
    FMODAudioEngine::stopBackgroundMusic();
    hero_->getSprite()->stopAllActions();
    background_->showDeadLayer(heroPosition());
    if (autoMode_) {
        autoModeGoBackToHomeScene();
    } else {
        hud_->fadeToGameOver();
    }
    hero_->setHasShownDeadLayer(true);
}

// The walks, one per container, in the order of the step ----------------------

void GameScene::walkBullets() {
    walkEntities(bullets_, stepContext());
    // Rebuilt after the walk has removed bullets, so that bulletBoxes_[b] belongs to bullets_[b].
    // Later walks only flag a bullet that hits; it leaves in the next frame's walk.
    bulletBoxes_.clear();
    for (const auto& bullet : bullets_) bulletBoxes_.push_back(bullet.getSprite()->getBoundingBox());
}

void GameScene::walkFlocks() {
    const auto answer = [&](Flock& flock) {
        if (insidePlayBand(flock.getSprite()->getPositionY())) flockCollisions(flock);
    };
    const auto farewell = [&](Flock& flock) { flockKilled(flock); };
    const auto gone = [&] {
        purgeShaderStates();
        if (!devModeIsOn() && bosses_.empty()) spawner_->checkIfAllAreDead();
    };
    walkEntities(flocks_, stepContext(), answer, farewell, gone);
}

void GameScene::walkCombos() {
    const auto farewell = [&](Combo& combo) { hud_->increaseScoreMultiplierCounter(combo.getComboCount()); };
    walkEntities(combos_, stepContext(), NoHook{}, farewell);
}

void GameScene::walkPopups() {
    const auto farewell = [&](Popup& popup) {
        // Points count when the popup goes, not when the kill happens; level and wave popups carry
        // 0 and add nothing.
        if (popup.getPoints() != 0) pointsToAdd_->increasePoints(popup.getPoints());
    };
    walkEntities(popups_, stepContext(), NoHook{}, farewell);
}

void GameScene::stepPointsLabel() {
    pointsToAdd_->update();
    // Here reset is a question: the score rises only in a frame in which the label answers yes.
    if (!pointsToAdd_->reset()) return;
    hud_->increaseScore(pointsToAdd_->getPoints());
    if (!autoMode_) {
        bool pending = false;
        for (unsigned goal : {0u, 1u, 2u, 3u, 4u, 11u, 12u, 13u}) {
            pending = pending || !panels::isGoalReached(*hud_, goal);
        }
        if (pending)
            panels::checkGoals(*hud_, level(), static_cast<unsigned>(hud_->getScore()), false, false);
    }
    // Told last, after the score has taken the points from the label.
    pointsToAdd_->hasIncreasedPoints();
}
