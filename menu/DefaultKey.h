#pragma once
// Space and Enter press a front scene's default button (play, next), so the
// menus work from the keyboard and a gamepad's A as they do from a touch.
#include <functional>

namespace eng {
class Node;
}

// Listens for as long as `scene` lives; `press` runs on each key press.
void attachDefaultKey(eng::Node* scene, std::function<void()> press);
