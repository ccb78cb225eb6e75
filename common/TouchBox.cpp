#include "common/TouchBox.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/scene/Node.h"

eng::Rect grownTouchBox(const eng::Rect& drawn, const eng::Rect& area, float side) {
    const float w = std::max(drawn.size.width, side);
    const float h = std::max(drawn.size.height, side);
    float x = drawn.getMidX() - w / 2;
    float y = drawn.getMidY() - h / 2;
    // Only the part that grew is moved; a box already larger than the
    // screen's edge allows keeps its own place.
    if (w > drawn.size.width) x = std::clamp(x, area.getMinX(), std::max(area.getMinX(), area.getMaxX() - w));
    if (h > drawn.size.height)
        y = std::clamp(y, area.getMinY(), std::max(area.getMinY(), area.getMaxY() - h));
    return {x, y, w, h};
}

bool touchesControl(const eng::Node* node, eng::Vec2 p) {
    if (!node) return false;
    auto* director = eng::Director::getInstance();
    const eng::Rect screen{director->getVisibleOrigin(), director->getVisibleSize()};
    return grownTouchBox(node->getBoundingBox(), screen).containsPoint(p);
}
