#pragma once
// The visible part of the design area that every screen lays itself out in:
// its size, its bottom-left corner, and the margin the layouts keep from its
// edges. Taken from the director when a screen is built, so a letterboxed or
// cropped window lays out the same as a phone. Its members unpack in order:
//   const auto [W, H, ox, oy, m] = ScreenMetrics::current();
#include "engine/base/Types.h"

struct ScreenMetrics {
    float width = 0.f, height = 0.f;
    float originX = 0.f, originY = 0.f;
    // A fortieth of the width.
    float margin = 0.f;

    eng::Size size() const { return {width, height}; }
    eng::Vec2 origin() const { return {originX, originY}; }

    static ScreenMetrics current();
};
