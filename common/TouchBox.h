#pragma once
// Where a small control answers a finger. A button drawn smaller than a
// fingertip still takes a touch of 44 CSS pixels on the narrowest phones (320
// wide: 1.89 pixels a design point), in every build alike, so that a replay
// plays the same everywhere. The drawn box grows round its middle and is
// moved back inside the visible screen, so a button in a corner grows
// inwards; a larger box stays as it is.
#include "engine/base/Types.h"

namespace eng {
class Node;
}

constexpr float kMinTouchPoints = 23.25f;

// `drawn` grown to at least `side` each way, kept inside `area`.
eng::Rect grownTouchBox(const eng::Rect& drawn, const eng::Rect& area, float side = kMinTouchPoints);

// The node's bounding box grown so, inside the director's visible screen;
// false for no node.
bool touchesControl(const eng::Node* node, eng::Vec2 p);
