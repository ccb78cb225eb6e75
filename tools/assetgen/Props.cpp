/*
 * Draws the gum, heart, gem and bomb pictures straight onto a cairo context around a given centre.
 * Shapes are laid out as fractions of a size or scale, so one drawing serves several sizes. Parts
 * are painted back to front, which makes the order of the calls matter: outlines and highlights
 * come late because earlier fills would otherwise cover them. Clips are undone before a function
 * returns, but colour and line width may be left changed, so callers should set their own.
 */
#include "Props.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace assetgen {

using namespace art;

// All but the line width scales with r. The gloss sits up and to the left, and the small
// reflection opposite it reaches at most about 0.65 r from the centre, well inside the ball.
void drawGumBall(cairo_t* cr, double cx, double cy, double r, const Rgb& c, double lw) {
    circle(cr, cx, cy, r);
    inkFillRound(cr, c, cx, cy, r, lw);
    gloss(cr, cx - r * 0.35, cy - r * 0.4, r * 0.38, r * 0.24, 0.8);
    circle(cr, cx + r * 0.4, cy + r * 0.35, r * 0.12);
    setColor(cr, withAlpha(kWhite, 0.5));
    cairo_fill(cr);
}

void drawHeart(cairo_t* cr, double cx, double cy, double s, const Rgb& c, double lw) {
    // s is the width; the heart's point is at the bottom.
    double w = s / 2;
    // The path runs from the point up the left side to the notch at -0.45 w and back down the
    // right. The right half repeats the left control points with x mirrored, so change them in
    // pairs. The shape is 1.75 w tall, a little less than its width.
    cairo_move_to(cr, cx, cy + w * 0.85);
    cairo_curve_to(cr, cx - w * 0.4, cy + w * 0.5, cx - w, cy + w * 0.1, cx - w, cy - w * 0.3);
    cairo_curve_to(cr, cx - w, cy - w * 0.75, cx - w * 0.55, cy - w * 0.9, cx - w * 0.45, cy - w * 0.9);
    cairo_curve_to(cr, cx - w * 0.2, cy - w * 0.9, cx, cy - w * 0.7, cx, cy - w * 0.45);
    cairo_curve_to(cr, cx, cy - w * 0.7, cx + w * 0.2, cy - w * 0.9, cx + w * 0.45, cy - w * 0.9);
    cairo_curve_to(cr, cx + w * 0.55, cy - w * 0.9, cx + w, cy - w * 0.75, cx + w, cy - w * 0.3);
    cairo_curve_to(cr, cx + w, cy + w * 0.1, cx + w * 0.4, cy + w * 0.5, cx, cy + w * 0.85);
    cairo_close_path(cr);
    inkFillRound(cr, c, cx, cy, w, lw);
    gloss(cr, cx - w * 0.5, cy - w * 0.45, w * 0.25, w * 0.17, 0.8);
}

// The cut selects one of six shapes, s is the full width, and lw is the outline, from which the
// thinner facet lines are derived.
void drawGem(cairo_t* cr, int cut, double cx, double cy, double s, double lw) {
    // Light neutral facets: the game tints diamonds yellow, which keeps these readable as gold gems.
    const Rgb light = hex(0xffffff), mid = hex(0xe6e0d2), dark = hex(0xb8ad98);
    const double w = s / 2;
    // Points are in units of half the width, from -1 to 1 around the centre: with s = 10, the pair
    // {0, -0.9} lies 4.5 above it.
    auto polygon = [&](std::initializer_list<std::pair<double, double>> pts) {
        bool first = true;
        for (auto [x, y] : pts) {
            if (first)
                cairo_move_to(cr, cx + x * w, cy + y * w);
            else
                cairo_line_to(cr, cx + x * w, cy + y * w);
            first = false;
        }
        cairo_close_path(cr);
    };
    // The fill keeps the path so that the same edge can be stroked in a thinner line.
    auto facet = [&](std::initializer_list<std::pair<double, double>> pts, const Rgb& c) {
        polygon(pts);
        setColor(cr, c);
        cairo_fill_preserve(cr);
        setColor(cr, withAlpha(dark, 0.8));
        cairo_set_line_width(cr, lw * 0.45);
        cairo_stroke(cr);
    };
    // Goes over the silhouette after the facets, since their own edges and fills cover part of
    // that line.
    auto outline = [&](std::initializer_list<std::pair<double, double>> pts) {
        polygon(pts);
        strokeInk(cr, lw);
    };
    switch (cut) {
        case 1:  // round brilliant seen from above
            star(cr, cx, cy, w * 0.95, w * 0.8, 8, 0);
            inkFillFlat(cr, mid, lw);
            // Turned by half of the 45 degrees between points, so the inner points fall between
            // the outer ones.
            star(cr, cx, cy, w * 0.55, w * 0.45, 8, M_PI / 8);
            setColor(cr, light);
            cairo_fill(cr);
            break;
        case 2:  // triangle
            facet({{0, -0.9}, {0.9, 0.7}, {-0.9, 0.7}}, mid);
            facet({{0, -0.9}, {0.3, 0.25}, {-0.3, 0.25}}, light);
            outline({{0, -0.9}, {0.9, 0.7}, {-0.9, 0.7}});
            break;
        case 3:  // classic diamond
        // Any number outside 1 to 6 gets this shape as well, so an unknown cut still draws a gem.
        default:
            facet({{-0.9, -0.3}, {-0.45, -0.8}, {0.45, -0.8}, {0.9, -0.3}}, light);
            facet({{-0.9, -0.3}, {0.9, -0.3}, {0, 0.95}}, mid);
            facet({{-0.3, -0.3}, {0.3, -0.3}, {0, 0.95}}, lighter(mid, 0.5));
            outline({{-0.9, -0.3}, {-0.45, -0.8}, {0.45, -0.8}, {0.9, -0.3}, {0, 0.95}});
            break;
        case 4: {  // emerald cut: an octagon in an octagon
            // k is the half size and c the length taken off each corner: 0.9 and 0.3 give a top
            // edge from -0.6 to 0.6.
            auto octagon = [&](double k, double c) {
                const double pts[8][2] = {{-k + c, -k}, {k - c, -k}, {k, -k + c}, {k, k - c},
                                          {k - c, k},   {-k + c, k}, {-k, k - c}, {-k, -k + c}};
                // The first point starts the outline and the others extend it; both cairo
                // functions take the same arguments, so the choice can be made in the call.
                for (int i = 0; i < 8; ++i)
                    (i ? cairo_line_to : cairo_move_to)(cr, cx + pts[i][0] * w, cy + pts[i][1] * w);
                cairo_close_path(cr);
            };
            octagon(0.9, 0.3);
            inkFillFlat(cr, mid, lw);
            octagon(0.5, 0.15);
            setColor(cr, light);
            cairo_fill_preserve(cr);
            setColor(cr, withAlpha(dark, 0.8));
            cairo_set_line_width(cr, lw * 0.45);
            cairo_stroke(cr);
            break;
        }
        case 5:  // star gem
            star(cr, cx, cy, w * 0.98, w * 0.5, 5, 0);
            inkFillFlat(cr, mid, lw);
            star(cr, cx, cy, w * 0.5, w * 0.25, 5, 0);
            setColor(cr, light);
            cairo_fill(cr);
            break;
        case 6:  // big crown jewel
            facet({{-0.95, -0.25}, {-0.55, -0.85}, {0.55, -0.85}, {0.95, -0.25}}, light);
            // Later facets paint over earlier ones, so the two broad ones come first and the
            // lighter ones inside them follow.
            facet({{-0.95, -0.25}, {0.95, -0.25}, {0, 0.98}}, mid);
            facet({{-0.55, -0.85}, {-0.2, -0.25}, {0.2, -0.25}, {0.55, -0.85}}, lighter(mid, 0.6));
            facet({{-0.45, -0.25}, {0.45, -0.25}, {0, 0.98}}, lighter(mid, 0.4));
            outline({{-0.95, -0.25}, {-0.55, -0.85}, {0.55, -0.85}, {0.95, -0.25}, {0, 0.98}});
            break;
    }
    // Sparkle.
    star(cr, cx - w * 0.35, cy - w * 0.35, w * 0.38, w * 0.08, 4, 0);
    setColor(cr, kWhite);
    cairo_fill(cr);
}

// Here s is a scale and not a width: the twisted ends reach 3.2 + 3.0 = 6.2 s to each side, so the
// whole sweet is about 12.4 s wide plus its outline.
void drawWrappedGum(cairo_t* cr, double cx, double cy, double s) {
    const double lw = 0.7 * s;
    const Rgb pink = hex(0xff5fa8), wrap = hex(0xffd34d);
    for (int side = -1; side <= 1; side += 2) {
        // The ends start at 3.2 s, inside the body's half width of 4 s, so the body drawn next
        // hides where they join.
        double x0 = cx + side * 3.2 * s;
        cairo_move_to(cr, x0, cy);
        cairo_line_to(cr, x0 + side * 3.0 * s, cy - 2.6 * s);
        cairo_curve_to(cr, x0 + side * 2.2 * s, cy - 0.8 * s, x0 + side * 2.2 * s, cy + 0.8 * s,
                       x0 + side * 3.0 * s, cy + 2.6 * s);
        cairo_close_path(cr);
        inkFill(cr, wrap, lw);
    }
    ellipse(cr, cx, cy, 4.0 * s, 3.4 * s);
    inkFillRound(cr, pink, cx, cy, 4.0 * s, lw);
    // Stripes.
    cairo_save(cr);
    ellipse(cr, cx, cy, 4.0 * s, 3.4 * s);
    // A clip can only be narrowed until the saved state returns, hence the save and restore around
    // the stripes.
    cairo_clip(cr);
    setColor(cr, withAlpha(kWhite, 0.55));
    cairo_set_line_width(cr, 0.8 * s);
    for (int i = -2; i <= 2; ++i) {
        cairo_move_to(cr, cx + i * 2.0 * s - 2 * s, cy + 4 * s);
        cairo_line_to(cr, cx + i * 2.0 * s + 2 * s, cy - 4 * s);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    // The stripes also ran over the inner half of the outline, so it is drawn once more.
    ellipse(cr, cx, cy, 4.0 * s, 3.4 * s);
    setColor(cr, kInk);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    gloss(cr, cx - 1.6 * s, cy - 1.5 * s, 1.3 * s, 0.7 * s, 0.8);
}

// The drawing is not centred on cy: the spark reaches up to about 1.86 r above it, while the shell
// ends 0.9 r below. Callers need to leave that room at the top.
void drawGumBomb(cairo_t* cr, double cx, double cy, double r, double lw) {
    // A round gum bomb: bubble-gum pink shell, metal cap and a lit fuse.
    const double capY = cy - r * 0.92;
    // A wide ink stroke under a narrow one gives the fuse a rim of half of lw on each side.
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, cx + r * 0.05, capY - r * 0.1);
        cairo_curve_to(cr, cx + r * 0.2, capY - r * 0.5, cx + r * 0.55, capY - r * 0.35, cx + r * 0.6,
                       capY - r * 0.62);
        setColor(cr, pass == 0 ? kInk : hex(0xc99a6a));
        cairo_set_line_width(cr, lw * (pass == 0 ? 1.8 : 0.8));
        cairo_stroke(cr);
    }
    // Drawn after the fuse so that it covers the burning tip.
    star(cr, cx + r * 0.62, capY - r * 0.66, r * 0.28, r * 0.12, 6, 0.3);
    inkFillFlat(cr, hex(0xffe45a), lw * 0.6);
    circle(cr, cx, cy, r * 0.9);
    inkFillRound(cr, hex(0xff4fa0), cx, cy, r * 0.9, lw);
    roundedRect(cr, cx - r * 0.3, capY - r * 0.05, r * 0.6, r * 0.3, r * 0.08);
    inkFill(cr, hex(0x9aa6c8), lw * 0.8);
    gloss(cr, cx - r * 0.35, cy - r * 0.35, r * 0.3, r * 0.2, 0.85);
    // Wrapped-gum band.
    cairo_save(cr);
    circle(cr, cx, cy, r * 0.9);
    cairo_clip(cr);
    // Wider than the shell on purpose: the clip cuts its ends to the round edge, and the shell's
    // outline is then redrawn over them.
    ellipse(cr, cx, cy + r * 0.1, r * 1.2, r * 0.22);
    setColor(cr, withAlpha(hex(0xffd34d), 0.9));
    cairo_fill(cr);
    cairo_restore(cr);
    circle(cr, cx, cy, r * 0.9);
    setColor(cr, kInk);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
}

}  // namespace assetgen
