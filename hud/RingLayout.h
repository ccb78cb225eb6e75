#pragma once
// Both rings of the HUD (fire power, multiplier counter) are 100 short radial
// ticks laid out clockwise from the top with the same geometry.
#include <array>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

struct RingTick {
    eng::Vec2 offset;      // from the ring centre
    float rotation = 0.f;  // degrees, clockwise
};

std::array<RingTick, 100> ringTickLayout(float radius);

// Creates 100 hidden one-pixel ticks on `layer` at z `z` in colour `color`.
std::vector<eng::Sprite*> createRingTicks(eng::Node* layer, int z, eng::Color3B color);
// Places the ticks around `centre` (texture rectangle 1 x 0.5 r each).
void layOutRingTicks(const std::vector<eng::Sprite*>& ticks, eng::Vec2 centre, float radius);
