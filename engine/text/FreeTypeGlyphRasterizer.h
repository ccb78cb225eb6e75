#pragma once
// GlyphRasterizer on FreeType: hinting off so metrics scale with the size,
// outlines through the stroker.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include "engine/text/GlyphRasterizer.h"

namespace eng {

class FreeTypeGlyphRasterizer : public GlyphRasterizer {
public:
    static std::unique_ptr<FreeTypeGlyphRasterizer> create(
        std::shared_ptr<const std::vector<unsigned char>> fontData, float pixelSize, std::string& error);
    ~FreeTypeGlyphRasterizer() override;
    const Metrics& metrics() const override { return metrics_; }
    bool rasterize(char32_t codePoint, int outlinePixels, Glyph& out) override;

private:
    FreeTypeGlyphRasterizer() = default;
    std::shared_ptr<const std::vector<unsigned char>> data_;  // FreeType reads the face from it
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    FT_Stroker stroker_ = nullptr;
    int strokerPixels_ = 0;
    Metrics metrics_;
};

}  // namespace eng
