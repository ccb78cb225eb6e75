/*
 * Supplies the drawing helpers: colour arithmetic, path builders, fills with an ink outline, eyes
 * and text. The usual flow is to build a path with a shape function and pass it to a fill
 * function, which consumes it through strokeInk so that the next shape starts from an empty path.
 * Random shapes draw from a seeded generator and repeat exactly for the same seed. Text shares one
 * process-wide font face, opened under a lock when first needed, so setFontFile has to come before
 * the text that should use it.
 */
#include "Art.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace art {

const Rgb kInk = {0x2b / 255.0, 0x1d / 255.0, 0x3a / 255.0, 1.0};
const Rgb kWhite = {1, 1, 1, 1};

// Takes 0xRRGGBB and ignores the top byte: 0x7fd6ff becomes about 0.498, 0.839 and 1.0.
Rgb hex(uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Blends alpha as well. t is not clamped, so values outside 0 to 1 overshoot the two colours.
Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The black carries c's own alpha, so the blend leaves the opacity unchanged; lighter does the
// same with white.
Rgb darker(const Rgb& c, double amount) {
    return mix(c, Rgb{0, 0, 0, c.a}, amount);
}
Rgb lighter(const Rgb& c, double amount) {
    return mix(c, Rgb{1, 1, 1, c.a}, amount);
}
Rgb withAlpha(const Rgb& c, double alpha) {
    return {c.r, c.g, c.b, alpha};
}

Rgb hsv(double h, double s, double v, double alpha) {
    // Adding 360 between the two remainders brings negative hues into range: -30 becomes 330,
    // which is sector 5 with f = 0.5.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
    int i = static_cast<int>(h);
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, alpha};
        case 1:
            return {q, v, p, alpha};
        case 2:
            return {p, v, t, alpha};
        case 3:
            return {p, q, v, alpha};
        case 4:
            return {t, p, v, alpha};
        default:
            return {v, p, q, alpha};
    }
}

void setColor(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A zero scale would put the context into an error state, so an empty ellipse adds nothing to
    // the path.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // The path survives the restore but the scaling does not, so a later stroke has an even width
    // all round.
    cairo_restore(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    // Without a new sub-path, Cairo would draw a line from the current point to the start of the
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps opposite corners from overlapping: a 10 by 4 box with r = 3 gets min(3, 5, 2) = 2. The
    // arcs run clockwise from the top right, and Cairo joins them with straight lines.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double ro, double ri, int n, double rot) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * n; ++i) {
        // With rot = 0 the first outer point is straight up. Five points give ten vertices, 36
        // degrees apart.
        double a = rot - M_PI / 2 + i * M_PI / n;
        double r = (i % 2 == 0) ? ro : ri;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void blob(cairo_t* cr, double cx, double cy, double r, int lobes, double wobble, double phase) {
    const int steps = 72;
    cairo_new_sub_path(cr);
    for (int i = 0; i <= steps; ++i) {
        double a = 2 * M_PI * i / steps;
        // The radius swings between r * (1 - wobble) and r * (1 + wobble). Because lobes is a
        // whole number, the last point meets the first.
        double rr = r * (1 + wobble * std::sin(lobes * a + phase));
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void splat(cairo_t* cr, double cx, double cy, double r, int spikes, double spikeLen, uint32_t seed) {
    Rng rng(seed);
    cairo_new_sub_path(cr);
    const int n = spikes * 2;
    double firstX = 0, firstY = 0;
    for (int i = 0; i < n; ++i) {
        // The angle is drawn before the radius, so adding or reordering draws changes the shape of
        // every seed. Up to 13 spikes, the jitter is too small for neighbouring points to swap
        // places.
        double a = 2 * M_PI * i / n + rng.uniform(-0.12, 0.12);
        // Even points are tips, odd ones valleys: r = 10 and spikeLen = 0.5 give tips from 11.5 to
        // 15 and valleys from 8 to 9.5.
        double rr = (i % 2 == 0) ? r * (1 + spikeLen * rng.uniform(0.3, 1.0)) : r * rng.uniform(0.8, 0.95);
        double x = cx + rr * std::cos(a), y = cy + rr * std::sin(a);
        if (i == 0) {
            cairo_move_to(cr, x, y);
            firstX = x;
            firstY = y;
        } else {
            // Rounded tips: curve through the midpoint towards the spike.
            cairo_line_to(cr, x, y);
        }
    }
    cairo_line_to(cr, firstX, firstY);
    cairo_close_path(cr);
}

void strokeInk(cairo_t* cr, double lw, double alpha) {
    if (lw <= 0) {
        // The fills preserve their path for this call, so it must be dropped even without ink, or
        // the next fill would paint this shape again.
        cairo_new_path(cr);
        return;
    }
    setColor(cr, withAlpha(kInk, alpha));
    cairo_set_line_width(cr, lw);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void radialFill(cairo_t* cr, double x0, double y0, double r0, double x1, double y1, double r1,
                std::initializer_list<Stop> stops, double lw, double inkAlpha) {
    cairo_pattern_t* p = cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1);
    for (const Stop& s : stops)
        cairo_pattern_add_color_stop_rgba(p, s.at, s.color.r, s.color.g, s.color.b, s.color.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern.
    cairo_pattern_destroy(p);
    strokeInk(cr, lw, inkAlpha);
}

void inkFill(cairo_t* cr, const Rgb& c, double lw) {
    double x1, y1, x2, y2;
    // The gradient spans the path's own height, so the extents are needed before the path is
    // consumed. A channel of 0.6 runs from 0.7 at the top to 0.492 at the bottom.
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y1, 0, y2);
    Rgb top = lighter(c, 0.25), bottom = darker(c, 0.18);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, c.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, c.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    strokeInk(cr, lw, c.a);
}

void inkFillFlat(cairo_t* cr, const Rgb& c, double lw) {
    setColor(cr, c);
    cairo_fill_preserve(cr);
    strokeInk(cr, lw, c.a);
}

void inkFillRound(cairo_t* cr, const Rgb& c, double cx, double cy, double r, double lw) {
    const Rgb in = lighter(c, 0.35), out = darker(c, 0.22);
    // r steers only the shading; the current path sets the shape. The outer circle is 15% larger,
    // so a body of radius r stops short of the darkest tone.
    radialFill(cr, cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r * 1.15,
               {{0, withAlpha(in, c.a)}, {0.55, c}, {1, withAlpha(out, c.a)}}, lw, c.a);
}

// Expects an empty path, as anything left over would be filled too, and radii other than zero,
// since they become the scale.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 1, 1, 1, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

void glow(cairo_t* cr, double cx, double cy, double r, const Rgb& c) {
    circle(cr, cx, cy, r);
    radialFill(cr, cx, cy, 0, cx, cy, r, {{0, c}, {0.4, withAlpha(c, c.a * 0.6)}, {1, withAlpha(c, 0)}}, 0);
}

void eye(cairo_t* cr, double cx, double cy, double r, double lx, double ly, bool mean, bool leftSide,
         double lidClose, const Rgb* lidColor) {
    const double lw = std::max(0.35, r * 0.28);
    circle(cr, cx, cy, r);
    inkFillFlat(cr, mean ? hex(0xfff3c4) : kWhite, lw);
    double pr = r * (mean ? 0.55 : 0.58);
    // For a look direction no longer than 1, the pupil stays inside the eye: r = 10 gives pr = 5.8
    // and a shift of at most 3.36.
    double px = cx + lx * (r - pr) * 0.8, py = cy + ly * (r - pr) * 0.8;
    if (mean) {
        circle(cr, px, py, pr);
        setColor(cr, hex(0xe8202a));
        cairo_fill(cr);
        ellipse(cr, px, py, pr * 0.3, pr * 0.85);
        setColor(cr, hex(0x1a0a10));
        cairo_fill(cr);
    } else {
        circle(cr, px, py, pr);
        setColor(cr, hex(0x1d1230));
        cairo_fill(cr);
        circle(cr, px - pr * 0.35, py - pr * 0.35, pr * 0.32);
        setColor(cr, kWhite);
        cairo_fill(cr);
    }
    // Lid: a slanted cut for the mean look, a straight one for blinking.
    if (mean || lidClose > 0) {
        cairo_save(cr);
        circle(cr, cx, cy, r);
        cairo_clip(cr);
        // The lid slopes down towards the other eye. With r = 10 and lidClose = 0, a left eye's
        // lid runs from cy - 7.9 to cy + 3.1.
        double slant = mean ? (leftSide ? 0.55 : -0.55) : 0.0;
        double lidY = cy - r + 2 * r * std::max(mean ? 0.38 : 0.0, lidClose);
        cairo_move_to(cr, cx - r * 1.2, lidY - slant * r);
        cairo_line_to(cr, cx + r * 1.2, lidY + slant * r);
        cairo_line_to(cr, cx + r * 1.2, cy - r * 1.3);
        cairo_line_to(cr, cx - r * 1.2, cy - r * 1.3);
        cairo_close_path(cr);
        setColor(cr, lidColor ? *lidColor : (mean ? hex(0x3a1630) : hex(0x2b1d3a)));
        cairo_fill(cr);
        cairo_restore(cr);
        // The lid covered the inner half of the outline, so the ring is inked again once the clip
        // is gone.
        circle(cr, cx, cy, r);
        setColor(cr, kInk);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
    }
}

// A xorshift step: zero would stay zero forever, which is why the constructor replaces seed 0 with
// 1.
uint32_t Rng::next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
}

double Rng::uniform(double lo, double hi) {
    // Yields 100000 even steps; the highest lies one step below hi.
    return lo + (hi - lo) * (next() % 100000) / 100000.0;
}

namespace {
// The mutex guards the lazy opening in fontFace. The FreeType face has to outlive the Cairo face
// built on it.
std::mutex gFontMutex;
std::string gFontPath;
cairo_font_face_t* gFace = nullptr;
FT_Library gFt = nullptr;
FT_Face gFtFace = nullptr;

cairo_font_face_t* fontFace() {
    std::lock_guard<std::mutex> lock(gFontMutex);
    // A failed open leaves gFace null, so the next call tries again and selectFont falls back to
    // sans-serif.
    if (!gFace && !gFontPath.empty()) {
        if (!gFt) FT_Init_FreeType(&gFt);
        if (gFt && FT_New_Face(gFt, gFontPath.c_str(), 0, &gFtFace) == 0)
            gFace = cairo_ft_font_face_create_for_ft_face(gFtFace, 0);
    }
    return gFace;
}
}  // namespace

// Has no effect once a face is open. Call it before other threads draw text, as it does not take
// the lock.
void setFontFile(const std::string& path) {
    gFontPath = path;
}

static void selectFont(cairo_t* cr, double size) {
    if (cairo_font_face_t* f = fontFace())
        cairo_set_font_face(cr, f);
    else
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& s, double size) {
    cairo_save(cr);
    selectFont(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_restore(cr);
    // The advance, not the inked width, so trailing spaces count.
    return e.x_advance;
}

void text(cairo_t* cr, const std::string& s, double x, double y, double size, Align align, const Rgb& fill,
          const Rgb& outlineColor, double outline) {
    cairo_save(cr);
    selectFont(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    double startX = x;
    if (align == Align::Center) startX = x - e.x_advance / 2;
    if (align == Align::Right) startX = x - e.x_advance;
    cairo_move_to(cr, startX, y);
    cairo_text_path(cr, s.c_str());
    if (outline > 0) {
        setColor(cr, outlineColor);
        // The stroke is centred on the glyph edge and the fill then hides its inner half, so
        // double the width leaves `outline` showing.
        cairo_set_line_width(cr, outline * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace art
