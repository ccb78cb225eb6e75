#pragma once
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

namespace eng {

// A textured quad. Anchor (0.5, 0.5); content size = the frame's untrimmed
// size in points. A missing frame or image logs its name once and shows the
// placeholder at a visible size, never crashes.
class Sprite : public Node {
public:
    static Sprite* create();  // empty, no texture
    static Sprite* create(const std::string& imageFile);
    static Sprite* create(const std::string& imageFile, const Rect& rectInPoints);
    static Sprite* createWithSpriteFrameName(const std::string& frameName);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture2D* texture);

    bool init() override;
    bool initWithFile(const std::string& imageFile);
    bool initWithSpriteFrameName(const std::string& frameName);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithTexture(Texture2D* texture, const Rect& rectInPoints);
    ~Sprite() override;

    // Frame switch by name (keeps position, scale, colour...).
    void setSpriteFrame(const std::string& frameName);
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return frame_; }
    const std::string& getSpriteFrameName() const { return frameName_; }

    // Texture rectangle in points: a 1-pixel image stretched into a bar.
    // The content size becomes the rectangle's size.
    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return textureRect_; }
    Texture2D* getTexture() const { return texture_; }
    bool isPlaceholder() const { return placeholder_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedY() const { return flippedY_; }

    // Every texel of the picture is opaque (a backdrop): at full opacity it
    // is drawn without blending and, where the renderer can, from a copy at
    // its size on screen.
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isOpaque() const { return opaque_; }

    void setBlendFunc(BlendFactors b) { blend_ = b; }
    const BlendFactors& getBlendFunc() const { return blend_; }

    // Texture coordinates (u0, v0, u1, v1) of the quad's corners and the quad
    // in node space, for the renderer.
    struct Quad {
        Vec2 pos[4];  // bl, br, tl, tr in node space (points)
        Vec2 uv[4];   // matching texture coordinates
    };
    Quad getQuad() const;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t displayedOpacity) override;
    const char* getTypeName() const override { return "Sprite"; }

protected:
    Sprite() = default;
    friend Sprite* createAutoreleased<Sprite>();
    static Sprite* finish(Sprite* s, bool ok);
    // Logs `missingName` once (nothing when empty) and shows the placeholder.
    void usePlaceholder(const std::string& missingName);
    void applyTexture(Texture2D* texture, const Rect& rectInPoints);

    Texture2D* texture_ = nullptr;
    SpriteFrame* frame_ = nullptr;
    std::string frameName_;
    Rect textureRect_;  // points; used when there is no frame
    bool useTextureRect_ = false;
    bool placeholder_ = false;
    bool flippedX_ = false, flippedY_ = false;
    bool opaque_ = false;
    BlendFactors blend_;
};

}  // namespace eng
