// Operations on everything at once: pause and resume, the global slow motion,
// a hit on the hero, the two screen shakes and the demo's way home.
#include "audio/FMODAudioEngine.h"
#include "common/SceneExits.h"
#include "engine/Director.h"
#include "engine/base/Random.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "hud/PointsToAdd.h"
#include "scenes/game/GameScene.h"

// The pause reaches these, in this order; snake projectile waves and the
// background are not told.
template <class Fn>
void GameScene::forEachPausable(Fn&& fn) {
    fn(*hero_);
    for (auto& e : flocks_) fn(e);
    for (auto& e : projectiles_) fn(e);
    for (auto& e : animations_) fn(e);
    for (auto& e : bullets_) fn(e);
    for (auto& e : popups_) fn(e);
    for (auto& e : combos_) fn(e);
    for (auto& e : blowExplosions_) fn(e);
    for (auto& e : bonusBoxes_) fn(e);
    for (auto& e : bonusItems_) fn(e);
    fn(*pointsToAdd_);
    for (auto& e : extraGuns_) fn(e);
    for (auto& e : gumBombs_) fn(e);
    for (auto& e : snakes_) fn(e);
    for (auto& e : bosses_) fn(e);
    for (auto& e : particles_) fn(e);
}

void GameScene::pauseGame() {
    forEachPausable([](auto& e) { e.pause(); });
}

void GameScene::resumeGame() {
    forEachPausable([](auto& e) { e.resume(); });
}

void GameScene::startGlobalSlowMotion() {
    for (auto& flock : flocks_) flock.startSlowMotion();
    for (auto& snake : snakes_) snake.startSlowMotion();
    for (auto& p : projectiles_) p.startSlowMotion();
    for (auto& bullet : bullets_) bullet.setDestroy(true);
    for (auto& box : bonusBoxes_) box.startSlowMotion();
    for (auto& boss : bosses_) boss.startSlowMotion();
}

void GameScene::resumeAfterGlobalSlowMotion() {
    for (auto& flock : flocks_) flock.resumeAfterSlowMotion();
    for (auto& snake : snakes_) snake.resumeAfterSlowMotion();
    for (auto& p : projectiles_) p.resumeAfterSlowMotion(level());
    for (auto& box : bonusBoxes_) box.resumeAfterSlowMotion();
    for (auto& boss : bosses_) boss.resumeAfterSlowMotion();
}

void GameScene::heroHit() {
    FMODAudioEngine::playEvent("event:/Hits/HeroHit", heroPosition().x);
    hero_->setInvulnerable(true);
    hud_->decreaseHeroLives();
    hud_->reduceScoreMultiplier();
    background_->blinkRed();
    if (hud_->getHeroLives() == 0) {
        background_->showRedBorder();
    } else if (background_->isRedBorderVisible()) {
        background_->hideRedBorder();
    }
    for (auto& gun : extraGuns_) gun.removeFromLayer();
    extraGuns_.clear();
    if (bosses_.empty()) FMODAudioEngine::setBackgroundMusicParam("ExtraGunIsOn", 0);
}

namespace {

// One frame of a shake: the game layer jumps to a random offset; once the
// shake's time passes its limit the layer returns to rest and the shake ends.
// With reduced motion the offset is drawn all the same but the layer stays.
void shakeFrame(eng::Node* layer, float amplitude, float limit, FrameTimer& time, bool& running, bool still) {
    const float x = eng::randomReal(-amplitude, amplitude);
    const float y = eng::randomReal(-amplitude, amplitude);
    if (!still) layer->setPosition(x, y);
    if (time.repeatPast(limit)) {
        layer->setPosition(0, 0);
        running = false;
    }
}

}  // namespace

void GameScene::screenShake_SMALL() {
    shakeFrame(gameLayer_, 0.0025f * visibleSize_.width, 0.05f, smallShakeTime_, smallShake_, reduceMotion_);
}

void GameScene::screenShake_BIG() {
    shakeFrame(gameLayer_, 0.025f * visibleSize_.width, 0.5f, bigShakeTime_, bigShake_, reduceMotion_);
}

void GameScene::autoModeGoBackToHomeScene() {
    FMODAudioEngine::stopHeroShoot();
    auto* store = eng::KeyValueStore::getInstance();
    store->setBoolForKey("isItAutoMode", false);
    store->flush();
    if (eng::Scene* home = makeHomeScene()) eng::Director::getInstance()->replaceScene(home);
}
