#include "app/BackgroundPause.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/GameScene.h"

void pauseGameForBackground(eng::Scene* running) {
    auto* game = dynamic_cast<GameScene*>(running);
    if (!game) return;
    // A dead game is not paused: its fade to the game-over scene goes on
    // when the app comes back, and so must the score popups still in
    // flight, or their points would never reach the saved score.
    if (game->getHud()->heroIsDead()) return;
    // The full overlay even when the game was already paused, so the player
    // comes back to the touch button; the pause goes on being measured from
    // its start.
    eng::Sprite* hero = game->getHero()->getSprite();
    game->getHud()->pauseGame(hero->getPosition(), hero->getBoundingBox().size, false);
    game->pauseGame();
}
