#pragma once
// Rasterized glyphs of one font at one size and outline width, packed into
// a texture that every label with those settings shares. Glyphs are drawn
// once, when first needed; the texture grows downwards as text asks for
// more, which changes normalised coordinates (see generation()).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/Types.h"
#include "engine/text/GlyphRasterizer.h"

namespace eng {

class Texture2D;

class FontAtlas {
public:
    struct GlyphInfo {
        float advance = 0.f;  // points
        // Boxes in points relative to the pen on the baseline (y up), and
        // where their pixels sit in the texture (origin top-left). An empty
        // size means nothing to draw (spaces).
        Rect fillBox, outlineBox;
        Rect fillPixels, outlinePixels;
    };

    // The shared atlas for a font file (looked up through FileUtils) at a
    // size in points; nullptr when the font cannot be loaded, with the
    // reason logged once naming the file.
    static std::shared_ptr<FontAtlas> get(const std::string& fontFile, float fontSize,
                                          int outlineWidthPoints);
    // Built-in stand-in: fixed advances and solid boxes for letters.
    static std::shared_ptr<FontAtlas> fallback(float fontSize);

    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool isFallback() const { return !rasterizer_; }
    const GlyphInfo& glyph(char32_t codePoint);
    // Draws the glyphs of `utf8` now, so labels made later in the middle of
    // play find them ready.
    void prepare(const std::string& utf8);
    // Metrics in points (descender negative).
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }
    float lineHeight() const { return lineHeight_; }
    float strikeY() const { return strikeY_; }
    float strikeThickness() const { return strikeThickness_; }
    // Extra room each glyph's outline takes on every side, in points.
    float outlinePadding() const { return outlinePadding_; }
    Texture2D* texture() const { return texture_; }
    uint32_t generation() const { return generation_; }
    Rect normalised(const Rect& pixels) const;

private:
    FontAtlas() = default;
    bool place(int w, int h, int& x, int& y);
    Rect store(const GlyphRasterizer::Bitmap& bm);

    std::unique_ptr<GlyphRasterizer> rasterizer_;
    float scale_ = 1.f;  // pixels per point
    float fontSize_ = 0.f;
    int outlinePx_ = 0;
    float ascender_ = 0.f, descender_ = 0.f, lineHeight_ = 0.f, strikeY_ = 0.f, strikeThickness_ = 0.f;
    float outlinePadding_ = 0.f;
    Texture2D* texture_ = nullptr;
    uint32_t generation_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
};

}  // namespace eng
