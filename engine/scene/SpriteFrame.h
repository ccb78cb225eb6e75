#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/Texture2D.h"

namespace eng {

// A region of a texture. Rectangles are in pixels of the texture; sizes of
// the untrimmed original and the trim offset follow the sheet format.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    ~SpriteFrame() override;
    Texture2D* getTexture() const { return texture_; }
    const Rect& getRectInPixels() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffsetInPixels() const { return offset_; }
    const Size& getOriginalSizeInPixels() const { return originalSize_; }
    // Untrimmed size in points (what a sprite's content size becomes).
    Size getOriginalSize() const;
    // Rectangles of the frame (pixels from the top-left of its trimmed
    // region, as the frame appears) that filtering reads as fully opaque;
    // none when the sheet does not say (nothing is then hidden under it).
    void setOpaqueRects(std::vector<Rect> rects) { opaqueRects_ = std::move(rects); }
    const std::vector<Rect>& getOpaqueRects() const { return opaqueRects_; }
    // The parts of the frame (same coordinates) outside which filtering
    // reads it as fully transparent; none: the whole frame.
    void setShapeRects(std::vector<Rect> rects) { shapeRects_ = std::move(rects); }
    const std::vector<Rect>& getShapeRects() const { return shapeRects_; }
    // The same for a sprite drawn turned: fans of triangles, two to a quad
    // in the order the renderer splits a quad (0 1 2 and 2 1 3), four
    // points a quad in the same coordinates; none: the whole frame.
    void setShapeQuads(std::vector<Vec2> corners) { shapeQuads_ = std::move(corners); }
    const std::vector<Vec2>& getShapeQuads() const { return shapeQuads_; }

private:
    SpriteFrame() = default;
    Texture2D* texture_ = nullptr;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::vector<Rect> opaqueRects_;
    std::vector<Rect> shapeRects_;
    std::vector<Vec2> shapeQuads_;
};

// Frames by name, loaded from sprite-sheet plists.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    // Loads every frame of the sheet (plist and its PNG). Loading the same
    // sheet twice is a no-op. A missing or malformed sheet is logged once.
    bool addSpriteFramesWithFile(const std::string& plistName);
    bool isSpriteSheetLoaded(const std::string& plistName) const;
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void removeAll();
    std::vector<std::string> allFrameNames() const;
};

}  // namespace eng
