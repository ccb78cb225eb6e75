#pragma once
namespace eng {
class Scene;
}

// If `running` is the game scene, shows the full pause overlay and pauses the
// game, whether or not it was already paused. Other scenes are left alone.
void pauseGameForBackground(eng::Scene* running);
