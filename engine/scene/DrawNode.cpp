/*
 * Collects filled rectangles for drawing until they are cleared, normalising the two corners so
 * sizes are never negative: (5, 8) and (2, 3) give origin (2, 3), size 3 x 5.
 */
#include "engine/scene/DrawNode.h"

#include <algorithm>

namespace eng {

DrawNode* DrawNode::create() {
    return createAutoreleased<DrawNode>();
}

bool DrawNode::init() {
    return Node::init();
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    float x0 = std::min(origin.x, destination.x), x1 = std::max(origin.x, destination.x);
    float y0 = std::min(origin.y, destination.y), y1 = std::max(origin.y, destination.y);
    rects_.push_back({Rect(x0, y0, x1 - x0, y1 - y0), color});
}

void DrawNode::clear() {
    rects_.clear();
}

}  // namespace eng
