#pragma once
#include <string>

// Development start-up: replaces the first scene with the named one
// ("home", "game", "intro", "gameover", "endgame"). With demo the self-playing
// game starts at once. Returns false for an unknown name.
bool startScene(const std::string& name, bool demo);
