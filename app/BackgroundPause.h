#pragma once
namespace eng {
class Scene;
}

// If `running` is the game scene, shows the full pause overlay and pauses the
// game, whether or not it was already paused. Other scenes, and a game whose
// hero is dead, are left alone.
void pauseGameForBackground(eng::Scene* running);
