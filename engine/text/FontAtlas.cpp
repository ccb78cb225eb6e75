/*
 * Builds and shares glyph textures: get and fallback hand out cached atlases, and glyph fills them
 * one code point at a time. On a glyph's first use it is rasterized, store asks place for a free
 * spot on the current shelf, and the coverage is copied there. The result is remembered in texture
 * pixels, which stay right when the texture grows, while normalised turns them into coordinates
 * for the present size. An atlas without a rasterizer takes the same calls but points its letters
 * at a small white texture.
 */
#include "engine/text/FontAtlas.h"

#include <cmath>
#include <map>

#include "engine/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Utf8.h"

namespace eng {

namespace {

constexpr int kAtlasWidth = 512;
// Most atlases hold a score's digits or a few words at one size, on the CPU
// and again on the GPU: they start a shelf high and double as text needs.
constexpr int kFirstHeight = 32;
// Limit for growth in both directions: get stops doubling the width here, and place gives up
// rather than make the texture taller.
constexpr int kMaxSide = 8192;
constexpr int kGap = 2;  // empty pixels between glyphs: no bleeding under linear filtering

// Pixels per point. Zero or less becomes 1, since metrics and glyph boxes are divided by this
// value.
float contentScale() {
    float s = Director::getInstance()->getContentScaleFactor();
    return s > 0.f ? s : 1.f;
}

// Entries are never erased, so an atlas stays alive after its last label is gone and the same
// settings find it again.
struct FontCache {
    // Full path -> file bytes (nullptr: known to be unusable).
    std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> files;
    std::map<std::string, std::shared_ptr<FontAtlas>> atlases;
    std::map<long, std::shared_ptr<FontAtlas>> fallbacks;
};

FontCache& fontCache() {
    // Never destroyed: atlases hold textures that may outlive static order.
    static auto* cache = new FontCache();
    return *cache;
}

}  // namespace

std::shared_ptr<FontAtlas> FontAtlas::get(const std::string& fontFile, float fontSize,
                                          int outlineWidthPoints) {
    FontCache& cache = fontCache();
    const float scale = contentScale();
    const float pixelSize = std::max(1.f, fontSize * scale);
    // An outline that was asked for never rounds away: 1 point at scale 0.4 still gives 1 pixel.
    const int outlinePx =
        outlineWidthPoints > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidthPoints * scale))) : 0;
    std::string full = FileUtils::getInstance()->fullPathForFilename(fontFile);
    if (full.empty()) {
        logOnce("font:" + fontFile, "missing font \"" + fontFile + "\": labels use fallback metrics");
        return nullptr;
    }
    // Sizes are compared in 64ths of a pixel, which keeps float noise from splitting an atlas: 24
    // points at scale 2 is 48 pixels, so the key holds 3072.
    std::string key =
        full + "|" + std::to_string(std::lround(pixelSize * 64.f)) + "|" + std::to_string(outlinePx);
    if (auto it = cache.atlases.find(key); it != cache.atlases.end()) return it->second;

    // The bytes are read once per file and shared by the rasterizers of every size. A failed read
    // is stored as null, so the disk is not tried again.
    auto fileIt = cache.files.find(full);
    if (fileIt == cache.files.end()) {
        auto bytes = FileUtils::getInstance()->getDataFromFile(full);
        std::shared_ptr<const std::vector<unsigned char>> data;
        if (bytes && !bytes->empty())
            data = std::make_shared<const std::vector<unsigned char>>(std::move(*bytes));
        fileIt = cache.files.emplace(full, std::move(data)).first;
    }
    if (!fileIt->second) {
        logOnce("font:" + fontFile, "font \"" + fontFile + "\" cannot be read: labels use fallback metrics");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<GlyphRasterizer> rasterizer = createGlyphRasterizer(fileIt->second, pixelSize, error);
    if (!rasterizer) {
        logOnce("font:" + fontFile, "font \"" + fontFile + "\": " + error + "; labels use fallback metrics");
        // Drops the cached bytes too, so later requests for this file at any size stop at the null
        // check above.
        cache.files[full] = nullptr;
        return nullptr;
    }
    std::shared_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->rasterizer_ = std::move(rasterizer);
    atlas->scale_ = scale;
    atlas->fontSize_ = fontSize;
    atlas->outlinePx_ = outlinePx;
    const GlyphRasterizer::Metrics& m = atlas->rasterizer_->metrics();
    atlas->ascender_ = m.ascender / scale;
    atlas->descender_ = m.descender / scale;
    atlas->lineHeight_ = m.lineHeight / scale;
    atlas->strikeY_ = m.strikeY / scale;
    // The bar is at least one pixel thick, however small the font.
    atlas->strikeThickness_ = std::max(m.strikeThickness, 1.f) / scale;
    atlas->outlinePadding_ = outlinePx / scale;
    // Wide enough for a couple of the largest glyphs on one row.
    int width = kAtlasWidth;
    while (width < 2 * (static_cast<int>(pixelSize) + 2 * outlinePx + kGap) && width < kMaxSide) width *= 2;
    atlas->texture_ = Texture2D::createFromPixels(width, kFirstHeight, {}, true);
    // This reference belongs to the atlas; the destructor gives it back.
    atlas->texture_->retain();
    cache.atlases.emplace(key, atlas);
    return atlas;
}

std::shared_ptr<FontAtlas> FontAtlas::fallback(float fontSize) {
    FontCache& cache = fontCache();
    long key = std::lround(fontSize * 64.f);
    if (auto it = cache.fallbacks.find(key); it != cache.fallbacks.end()) return it->second;
    std::shared_ptr<FontAtlas> atlas(new FontAtlas());
    atlas->scale_ = contentScale();
    atlas->fontSize_ = fontSize;
    atlas->ascender_ = 0.8f * fontSize;
    atlas->descender_ = -0.2f * fontSize;
    atlas->lineHeight_ = 1.2f * fontSize;
    atlas->strikeY_ = 0.3f * fontSize;
    atlas->strikeThickness_ = 0.08f * fontSize;
    // Solid white: letters show as boxes of the text colour.
    atlas->texture_ = Texture2D::createFromPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255), true);
    atlas->texture_->retain();
    cache.fallbacks.emplace(key, atlas);
    return atlas;
}

FontAtlas::~FontAtlas() {
    if (texture_) texture_->release();
}

// The result holds only for the current texture height. After a growth from 32 to 64 rows the same
// pixel rectangle has half the v, so callers must recompute when generation() changes.
Rect FontAtlas::normalised(const Rect& px) const {
    float w = static_cast<float>(texture_->getPixelsWide());
    float h = static_cast<float>(texture_->getPixelsHigh());
    return {px.origin.x / w, px.origin.y / h, px.size.width / w, px.size.height / h};
}

// Shelf packing: glyphs go left to right, and a full row starts a new shelf below the tallest
// glyph so far. A first glyph of 10 by 12 lands at (1, 1) and leaves shelfX_ at 12 and shelfH_ at
// 14. Returns false when the glyph is too wide or the height limit is reached.
bool FontAtlas::place(int w, int h, int& x, int& y) {
    const int atlasW = texture_->getPixelsWide();
    if (w + kGap > atlasW) return false;
    if (shelfX_ + w + kGap > atlasW) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    while (shelfY_ + h + kGap > texture_->getPixelsHigh()) {
        int grown = texture_->getPixelsHigh() * 2;
        if (grown > kMaxSide) return false;
        texture_->resize(atlasW, grown);
        ++generation_;
    }
    x = shelfX_ + kGap / 2;
    y = shelfY_ + kGap / 2;
    shelfX_ += w + kGap;
    shelfH_ = std::max(shelfH_, h + kGap);
    return true;
}

Rect FontAtlas::store(const GlyphRasterizer::Bitmap& bm) {
    if (bm.width <= 0 || bm.height <= 0) return {};
    int x = 0, y = 0;
    if (!place(bm.width, bm.height, x, y)) {
        logOnce(
            "atlas-full:" + std::to_string(fontSize_),
            "glyph atlas full at font size " + std::to_string(fontSize_) + ": some letters are not drawn");
        return {};
    }
    // Width and pixels are fetched only after place, which may have resized the texture.
    const int atlasW = texture_->getPixelsWide();
    std::vector<uint8_t>& px = texture_->mutablePixels();
    for (int row = 0; row < bm.height; ++row) {
        for (int col = 0; col < bm.width; ++col) {
            uint8_t a = bm.alpha[static_cast<size_t>(row * bm.width + col)];
            uint8_t* p = &px[(static_cast<size_t>(y + row) * static_cast<size_t>(atlasW) +
                              static_cast<size_t>(x + col)) *
                             4];
            p[0] = p[1] = p[2] = p[3] = a;  // premultiplied white
        }
    }
    return Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(bm.width),
                static_cast<float>(bm.height));
}

void FontAtlas::prepare(const std::string& utf8) {
    for (char32_t cp : decodeUtf8(utf8)) glyph(cp);
}

// Every outcome is cached, including failures, so a code point is rasterized at most once. The
// returned reference survives later insertions, as unordered_map does not move its elements.
const FontAtlas::GlyphInfo& FontAtlas::glyph(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    GlyphInfo info;
    if (!rasterizer_) {
        info.advance = 0.6f * fontSize_;
        bool blank = cp == ' ' || cp == '\t' || cp == 0x00A0 || cp == 0x3000;
        if (!blank) {
            info.fillBox = Rect(0.05f * fontSize_, 0.f, 0.5f * fontSize_, 0.7f * fontSize_);
            // The inner 2 by 2 texels of the 4 by 4 white texture, so linear filtering never
            // reaches its edge.
            info.fillPixels = Rect(1, 1, 2, 2);
        }
        return glyphs_.emplace(cp, info).first->second;
    }
    GlyphRasterizer::Glyph g;
    // A tab takes the space's glyph and advance but is cached under its own code point.
    char32_t code = cp == '\t' ? U' ' : cp;
    if (rasterizer_->rasterize(code, outlinePx_, g)) {
        info.advance = g.advance / scale_;
        // Bitmaps give their top edge, boxes need the bottom one: top 10 and height 12 at scale 2
        // give y = -1 and height 6.
        auto box = [&](const GlyphRasterizer::Bitmap& bm) {
            return Rect(bm.left / scale_, (bm.top - bm.height) / scale_, bm.width / scale_,
                        bm.height / scale_);
        };
        info.fillPixels = store(g.fill);
        // The box stays empty when nothing was stored, which tells the label to draw nothing yet
        // still advance.
        if (info.fillPixels.size.width > 0) info.fillBox = box(g.fill);
        if (outlinePx_ > 0) {
            info.outlinePixels = store(g.outline);
            if (info.outlinePixels.size.width > 0) info.outlineBox = box(g.outline);
        }
    } else {
        info.advance = 0.6f * fontSize_;
    }
    return glyphs_.emplace(cp, info).first->second;
}

}  // namespace eng
