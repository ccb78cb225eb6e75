/*
 * Turns the running game scene into a JSON snapshot and offers it to the engine through the dump
 * hook. The callback keeps a raw scene pointer and builds the object afresh at each call.
 * Registration must therefore end before the scene's hero, Hud and spawner go, which is why the
 * scene's destructor does this first.
 */
#include "scenes/game/GameDump.h"

#include <nlohmann/json.hpp>

#include "engine/DumpHook.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"

namespace {
// Tells which scene the current hook belongs to; it is only compared, never dereferenced.
const GameScene* gRegistered = nullptr;
}  // namespace

nlohmann::json gameDumpJson(const GameScene& scene) {
    const Hud& hud = *scene.getHud();
    const Hero& hero = *scene.getHero();
    const Spawner& spawner = *scene.getSpawner();
    const GameScene::Counts c = scene.getCounts();
    const eng::Vec2 heroAt = hero.getSprite()->getPosition();
    // A braced list made up of pairs that start with a string becomes a JSON object; one element
    // of another shape would turn it into an array.
    return {
        {"auto", scene.isAutoMode()},
        {"paused", hud.isGamePaused()},
        {"heroDead", hud.heroIsDead()},
        {"level", spawner.getLevel()},
        {"stage", spawner.getStage()},
        {"score", hud.getScore()},
        {"multiplier", hud.getScoreMultiplier()},
        {"lives", hud.getHeroLives()},
        {"diamonds", hud.getDiamonds()},
        {"enemiesKilled", hud.getEnemiesKilled()},
        {"bestCombo", hud.getBestCombo()},
        {"shootPower", hero.getShootPower()},
        {"hero", {{"x", heroAt.x}, {"y", heroAt.y}}},
        {"counts",
         {{"bullets", c.bullets},
          {"flocks", c.flocks},
          {"projectiles", c.projectiles},
          {"animations", c.animations},
          {"snakes", c.snakes},
          {"bonusBoxes", c.bonusBoxes},
          {"bonusItems", c.bonusItems},
          {"gumBombs", c.gumBombs},
          {"extraGuns", c.extraGuns},
          {"combos", c.combos},
          {"blowExplosions", c.blowExplosions},
          {"bosses", c.bosses},
          {"popups", c.popups},
          {"snakeProjectileWaves", c.snakeProjectileWaves},
          {"particles", c.particles}}},
    };
}

void registerGameDump(const GameScene* scene) {
    gRegistered = scene;
    eng::setGameDumpHook([scene](nlohmann::json& out) { out = gameDumpJson(*scene); });
}

void unregisterGameDump(const GameScene* scene) {
    // A new scene may register before the old one is destroyed; the old one must then leave the
    // newer hook alone.
    if (gRegistered != scene) return;
    gRegistered = nullptr;
    eng::setGameDumpHook(nullptr);
}
