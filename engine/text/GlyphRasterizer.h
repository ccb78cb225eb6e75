#pragma once
// The glyph rasterizer seam: font metrics and coverage bitmaps of single
// glyphs at one pixel size. The FreeType backend lives beside it; a build
// without FreeType supplies another createGlyphRasterizer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class GlyphRasterizer {
public:
    // All in pixels, y up from the baseline (descender negative).
    struct Metrics {
        float ascender = 0.f;
        float descender = 0.f;
        float lineHeight = 0.f;
        float strikeY = 0.f;  // centre of the strikethrough bar
        float strikeThickness = 0.f;
    };
    // Coverage, rows top to bottom; (left, top) is the top-left corner
    // relative to the pen on the baseline.
    struct Bitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<uint8_t> alpha;
    };
    struct Glyph {
        float advance = 0.f;   // pixels, no kerning
        bool present = false;  // false: the font's missing-glyph box
        Bitmap fill;
        Bitmap outline;  // only when an outline width was asked
    };

    virtual ~GlyphRasterizer() = default;
    virtual const Metrics& metrics() const = 0;
    // outlinePixels 0: no outline bitmap.
    virtual bool rasterize(char32_t codePoint, int outlinePixels, Glyph& out) = 0;
};

// The build's backend. nullptr and `error` when `fontData` is not a font.
std::unique_ptr<GlyphRasterizer> createGlyphRasterizer(
    std::shared_ptr<const std::vector<unsigned char>> fontData, float pixelSize, std::string& error);

}  // namespace eng
