/*
 * Turns font data held in memory into metrics and 8-bit coverage bitmaps through FreeType.
 * create() opens the library and the face, sizes the face and works out the metrics once;
 * rasterize() then loads one glyph at a time into the face's single slot and copies the pixels
 * out, so a result outlives the next call. Calls on one object share that slot and the stroker, so
 * they must not overlap.
 */
#include "engine/text/FreeTypeGlyphRasterizer.h"

#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

namespace eng {

namespace {

// Leaves alpha at width * height bytes, all zero when the source is not 8-bit grey or has no
// buffer. A negative pitch means the bottom row comes first in memory: with 3 rows and a pitch of
// -4, output row 0 reads from offset 8.
void copyBitmap(const FT_Bitmap& bm, int left, int top, GlyphRasterizer::Bitmap& out) {
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = left;
    out.top = top;
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer) return;
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        if (bm.pitch < 0) row = bm.buffer + static_cast<ptrdiff_t>(out.height - 1 - y) * (-bm.pitch);
        for (int x = 0; x < out.width; ++x) out.alpha[static_cast<size_t>(y * out.width + x)] = row[x];
    }
}

}  // namespace

std::unique_ptr<GlyphRasterizer> createGlyphRasterizer(
    std::shared_ptr<const std::vector<unsigned char>> fontData, float pixelSize, std::string& error) {
    return FreeTypeGlyphRasterizer::create(std::move(fontData), pixelSize, error);
}

std::unique_ptr<FreeTypeGlyphRasterizer> FreeTypeGlyphRasterizer::create(
    std::shared_ptr<const std::vector<unsigned char>> fontData, float pixelSize, std::string& error) {
    // Owned from the start, so an early return runs the destructor and releases whatever was
    // opened by then.
    std::unique_ptr<FreeTypeGlyphRasterizer> r(new FreeTypeGlyphRasterizer());
    if (!fontData || fontData->empty()) {
        error = "empty font file";
        return nullptr;
    }
    // FT_New_Memory_Face does not copy the bytes, so they must be held here before the face is
    // opened and for as long as it lives.
    r->data_ = std::move(fontData);
    if (FT_Init_FreeType(&r->library_) != 0) {
        r->library_ = nullptr;
        error = "the glyph library could not start";
        return nullptr;
    }
    if (FT_New_Memory_Face(r->library_, r->data_->data(), static_cast<FT_Long>(r->data_->size()), 0,
                           &r->face_) != 0) {
        r->face_ = nullptr;
        error = "not a font FreeType can read";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(r->face_)) {
        error = "not a scalable font";
        return nullptr;
    }
    FT_Select_Charmap(r->face_, FT_ENCODING_UNICODE);
    if (pixelSize < 1.f) pixelSize = 1.f;
    // The size is in 26.6 fixed point, and at 72 dpi a point equals a pixel: 24.5 becomes 1568. A
    // width of 0 means the same as the height.
    if (FT_Set_Char_Size(r->face_, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.f)), 72, 72) != 0) {
        error = "the font cannot be sized to " + std::to_string(pixelSize) + " pixels";
        return nullptr;
    }
    // Metrics from the design units, so they do not carry hinting rounding.
    const FT_Face f = r->face_;
    // With 2048 units per em at 32 pixels the factor is 1/64, so an ascender of 1920 units gives
    // 30 pixels.
    const float unitsToPx = pixelSize / static_cast<float>(f->units_per_EM);
    Metrics& m = r->metrics_;
    m.ascender = f->ascender * unitsToPx;
    m.descender = f->descender * unitsToPx;
    m.lineHeight = f->height * unitsToPx;
    if (m.lineHeight <= 0.f) m.lineHeight = m.ascender - m.descender;
    m.strikeY = 0.3f * pixelSize;
    m.strikeThickness = 0.06f * pixelSize;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize > 0) {
        m.strikeThickness = os2->yStrikeoutSize * unitsToPx;
        m.strikeY = os2->yStrikeoutPosition * unitsToPx + 0.5f * m.strikeThickness;
    }
    return r;
}

// The stroker and the face belong to the library, so it goes last. The null checks cover a
// create() that stopped halfway.
FreeTypeGlyphRasterizer::~FreeTypeGlyphRasterizer() {
    if (stroker_) FT_Stroker_Done(stroker_);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

bool FreeTypeGlyphRasterizer::rasterize(char32_t codePoint, int outlinePixels, Glyph& out) {
    out = Glyph();
    FT_UInt index = FT_Get_Char_Index(face_, codePoint);
    // Index 0 is the missing-glyph box; it is still loaded and drawn, with present left false.
    out.present = index != 0;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    out.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.f;

    if (outlinePixels > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The stroker is kept between calls and set again only when the width changes. Its radius
        // is in 1/64 pixel, so 3 pixels become 192.
        if (!stroker_ || strokerPixels_ != outlinePixels) {
            if (!stroker_ && FT_Stroker_New(library_, &stroker_) != 0) stroker_ = nullptr;
            if (stroker_) {
                FT_Stroker_Set(stroker_, static_cast<FT_Fixed>(outlinePixels) * 64, FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
                strokerPixels_ = outlinePixels;
            }
        }
        FT_Glyph glyph = nullptr;
        // The outline is copied out before FT_Render_Glyph below turns the slot into a bitmap.
        // Without a stroker the outline stays empty and the fill is still drawn.
        if (stroker_ && FT_Get_Glyph(slot, &glyph) == 0) {
            // The final 1 makes each call free the glyph it replaces, so one FT_Done_Glyph is
            // enough whichever step fails.
            if (FT_Glyph_Stroke(&glyph, stroker_, 1) == 0 &&
                FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
                copyBitmap(bg->bitmap, bg->left, bg->top, out.outline);
            }
            FT_Done_Glyph(glyph);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    copyBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, out.fill);
    return true;
}

}  // namespace eng
