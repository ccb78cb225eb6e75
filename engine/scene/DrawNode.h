#pragma once
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

// Draws filled rectangles (and nothing else the game needs).
class DrawNode : public Node {
public:
    static DrawNode* create();
    bool init() override;
    // Corners in node space.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void clear();
    struct FilledRect {
        Rect rect;
        Color4F color;
    };
    const std::vector<FilledRect>& getRects() const { return rects_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
    const char* getTypeName() const override { return "DrawNode"; }

protected:
    DrawNode() = default;
    friend DrawNode* createAutoreleased<DrawNode>();
    std::vector<FilledRect> rects_;
};

}  // namespace eng
