/*
 * Lays already rendered frames out on one labelled PNG page. The filter text is split into name
 * parts, the matching frames are gathered as pointers into the caller's vector and sorted, and the
 * grid size follows from their count. Each cell is then painted in turn: checkerboard, scaled
 * frame with its outline, and clipped name. An empty selection or a failed write returns false
 * with the reason in error.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <cmath>

#include "Art.h"

namespace assetgen {

bool ContactSheet::write(const std::vector<RenderedFrame>& frames, const std::string& file,
                         const std::string& filter, int cell, std::string& error) {
    // The filter is a comma-separated list of name parts.
    std::vector<std::string> parts;
    // The loop runs to at == size, so the last part needs no trailing comma. Empty parts are
    // dropped: "a,,b" gives a and b, while "" or "," gives none and so selects every frame.
    for (size_t at = 0; at <= filter.size();) {
        size_t comma = filter.find(',', at);
        if (comma == std::string::npos) comma = filter.size();
        if (comma > at) parts.push_back(filter.substr(at, comma - at));
        at = comma + 1;
    }
    auto wanted = [&](const std::string& name) {
        if (parts.empty()) return true;
        for (const auto& p : parts)
            if (name.find(p) != std::string::npos) return true;
        return false;
    };
    std::vector<const RenderedFrame*> shown;
    for (const auto& f : frames)
        if (wanted(f.desc.name)) shown.push_back(&f);
    std::sort(shown.begin(), shown.end(), [](const RenderedFrame* a, const RenderedFrame* b) {
        // Names compare as plain text, so Explosion10 comes before Explosion2.
        if (a->desc.sheet != b->desc.sheet) return a->desc.sheet < b->desc.sheet;
        return a->desc.name < b->desc.name;
    });
    if (shown.empty()) {
        error = "assetgen: no frame matches \"" + filter + "\"";
        return false;
    }
    // Cells must be larger than 8 pixels, or the frame scale below is no longer positive.
    const int label = std::max(14, cell / 9);
    const int cols =
        std::max(1, std::min<int>(static_cast<int>(std::ceil(std::sqrt(shown.size() * 1.6))), 4000 / cell));
    // Rounds up: 100 frames in cells of 120 give 13 columns and 8 rows.
    const int rows = static_cast<int>((shown.size() + cols - 1) / cols);
    const int cw = cell, ch = cell + label + 6;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cw, rows * ch);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.55, 0.58, 0.62);
    cairo_paint(cr);
    for (size_t i = 0; i < shown.size(); ++i) {
        const RenderedFrame& f = *shown[i];
        const int cx = static_cast<int>(i % cols) * cw, cy = static_cast<int>(i / cols) * ch;
        // Checkerboard behind the art so that transparency reads as such.
        for (int ty = 0; ty < cell; ty += 12)
            for (int tx = 0; tx < cell; tx += 12) {
                bool dark = ((tx / 12) + (ty / 12)) % 2;
                cairo_set_source_rgb(cr, dark ? 0.62 : 0.70, dark ? 0.64 : 0.72, dark ? 0.68 : 0.76);
                cairo_rectangle(cr, cx + tx, cy + ty, std::min(12, cell - tx), std::min(12, cell - ty));
                cairo_fill(cr);
            }
        const double w = f.desc.widthPx, h = f.desc.heightPx;
        // Leaves 4 pixels on each side and never enlarges: a 304-pixel frame in a 160-pixel cell
        // gets k = 0.5.
        const double k = std::min(1.0, (cell - 8) / std::max(w, h));
        cairo_save(cr);
        cairo_translate(cr, cx + (cell - w * k) / 2, cy + (cell - h * k) / 2);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, f.surface.get(), 0, 0);
        cairo_paint(cr);
        // Declared size.
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        // Divided by k so that the outline stays one pixel wide after scaling.
        cairo_set_line_width(cr, 1 / k);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_save(cr);
        // Clipping keeps a long name out of the next cell.
        cairo_rectangle(cr, cx, cy + cell, cw, label + 6);
        cairo_clip(cr);
        // This scale cancels the kScale factors below, so the label is placed in sheet pixels.
        cairo_scale(cr, 1 / art::kScale, 1 / art::kScale);
        std::string name = f.desc.name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
        art::text(cr, name, (cx + 3) * art::kScale, (cy + cell + label) * art::kScale,
                  label * 0.8 * art::kScale, art::Align::Left, art::hex(0x10101a), art::kWhite, 0);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_status_t st = cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        error = "assetgen: cannot write the contact sheet " + file;
        return false;
    }
    return true;
}

}  // namespace assetgen
