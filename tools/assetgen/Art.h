#pragma once
// Drawing vocabulary shared by every piece of artwork: one outline colour, one
// highlight recipe, one way to draw eyes. Keeping these in one place is what
// makes the hero, the flocks and the buttons look like they belong together.
//
// All coordinates are design points (the frame's context is pre-scaled by the
// content scale), y grows downwards as in Cairo.
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace art {

// Pixels per design point: textures are authored for a 750-pixel-wide screen
// that shows 169 points.
constexpr double kScale = 750.0 / 169.0;
inline int px(double points) {
    return static_cast<int>(points * kScale + 0.5);
}

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};
Rgb hex(uint32_t rgb, double alpha = 1.0);
Rgb mix(const Rgb& a, const Rgb& b, double t);
Rgb darker(const Rgb& c, double amount);   // towards black
Rgb lighter(const Rgb& c, double amount);  // towards white
Rgb withAlpha(const Rgb& c, double alpha);
Rgb hsv(double hueDegrees, double s, double v, double alpha = 1.0);

// The one outline colour of the game: a deep plum rather than black, so the
// outlines stay warm on bright backdrops.
extern const Rgb kInk;
extern const Rgb kWhite;

void setColor(cairo_t* cr, const Rgb& c);

// Path builders (they only add to the current path).
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void circle(cairo_t* cr, double cx, double cy, double r);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void star(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points, double rotation);
// A closed wobbly blob: radius r, n lobes of relative depth wobble.
void blob(cairo_t* cr, double cx, double cy, double r, int lobes, double wobble, double phase);
// A splat: a blob with sharp spikes of random length (seeded, deterministic).
void splat(cairo_t* cr, double cx, double cy, double r, int spikes, double spikeLen, uint32_t seed);

// Fill the current path with a top-lit vertical shade of c and stroke it with
// the ink colour. The path is consumed.
void inkFill(cairo_t* cr, const Rgb& c, double lineWidth);
// Same with a flat fill.
void inkFillFlat(cairo_t* cr, const Rgb& c, double lineWidth);
// Radial body shade: lighter towards (cx - r/3, cy - r/3).
void inkFillRound(cairo_t* cr, const Rgb& c, double cx, double cy, double r, double lineWidth);
// Strokes the current path in the ink colour (alpha a) and consumes it; lw <= 0 only clears the path.
void strokeInk(cairo_t* cr, double lw, double alpha = 1.0);
struct Stop {
    double at;
    Rgb color;
};
// Fills the current path with the radial gradient between the two circles,
// then strokes it in ink when lw > 0. The path is consumed.
void radialFill(cairo_t* cr, double x0, double y0, double r0, double x1, double y1, double r1,
                std::initializer_list<Stop> stops, double lw, double inkAlpha = 1.0);
// Soft white gloss ellipse.
void gloss(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha = 0.7);
// A soft radial glow (no outline).
void glow(cairo_t* cr, double cx, double cy, double r, const Rgb& c);

// Big cartoon eye: white, pupil looking towards (lx, ly) in [-1, 1], glint.
// A mean eye has a red iris, a slit pupil and an angry lid.
void eye(cairo_t* cr, double cx, double cy, double r, double lx, double ly, bool mean, bool leftSide,
         double lidClose = 0.0, const Rgb* lidColor = nullptr);

// Deterministic small random numbers for scattered details.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1u) {}
    uint32_t next();
    double uniform(double lo, double hi);

private:
    uint32_t s_;
};

// Text with the game's font (set once by the generator from the font file).
void setFontFile(const std::string& path);
enum class Align { Left, Center, Right };
// Draws text with its baseline at y. outline <= 0 means no outline.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, Align align, const Rgb& fill,
          const Rgb& outlineColor, double outline);
double textWidth(cairo_t* cr, const std::string& s, double size);

}  // namespace art
