/*
 * Computes the places of 100 tick marks on a circle and applies them to sprites. createRingTicks
 * makes the sprites hidden and unplaced; layOutRingTicks then sizes, places and turns them, and
 * may run again for a new centre or radius, but does not show them.
 */
#include "hud/RingLayout.h"

#include <cmath>

#include "engine/base/PortableMath.h"
#include "engine/scene/Sprite.h"

std::array<RingTick, 100> ringTickLayout(float radius) {
    std::array<RingTick, 100> ticks{};
    float angle = 6.2831855f;
    const double r = radius;
    for (int i = 0; i < 100; ++i) {
        // The quarter turn puts tick 0 at the top, and each step goes back 3.6 degrees. Tick 25
        // gets dx = r and dy = 0, the right-hand side, and atan2(dx, dy) gives it 90 degrees
        // clockwise from up.
        const double a = static_cast<double>(angle) + M_PI / 2.0;
        const double dx = r * eng::portable::cos(a);
        const double dy = r * eng::portable::sin(a);
        ticks[static_cast<size_t>(i)].offset = {static_cast<float>(dx), static_cast<float>(dy)};
        ticks[static_cast<size_t>(i)].rotation =
            static_cast<float>(eng::portable::atan2(dx, dy) * 180.0 / M_PI);
        angle -= 0.06283186f;
    }
    return ticks;
}

std::vector<eng::Sprite*> createRingTicks(eng::Node* layer, int z, eng::Color3B color) {
    std::vector<eng::Sprite*> ticks;
    ticks.reserve(100);
    for (int i = 0; i < 100; ++i) {
        auto* tick = eng::Sprite::create("Images/square1px.png");
        tick->setVisible(false);
        tick->setColor(color);
        layer->addChild(tick, z);
        ticks.push_back(tick);
    }
    return ticks;
}

void layOutRingTicks(const std::vector<eng::Sprite*>& ticks, eng::Vec2 centre, float radius) {
    const auto layout = ringTickLayout(radius);
    for (size_t i = 0; i < ticks.size() && i < layout.size(); ++i) {
        ticks[i]->setTextureRect({0, 0, 1, 0.5f * radius});
        ticks[i]->setPosition(centre + layout[i].offset);
        ticks[i]->setRotation(layout[i].rotation);
    }
}
