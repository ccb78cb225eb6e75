#pragma once
// The "game" object of the state dump and the trace, filled from the running
// game scene.
#include <nlohmann/json_fwd.hpp>

class GameScene;

nlohmann::json gameDumpJson(const GameScene& scene);
// Makes `scene` the source of the dump's "game" object while it runs.
void registerGameDump(const GameScene* scene);
// Clears the hook if `scene` is the one registered.
void unregisterGameDump(const GameScene* scene);
