// Bonus boxes, the pick-ups they release and the hearts of the lives display.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"
#include "Props.h"

namespace assetgen {

using namespace art;

namespace {

// A chunky crate with an emblem; boxes swell to 1.5 times as they weaken.
void crate(cairo_t* cr, double w, double h, const Rgb& wood,
           const std::function<void(cairo_t*, double, double)>& emblem) {
    // The 1.4 margin keeps the outline inside the picture: half of the 1.1 stroke falls outside
    // the path, which leaves 0.85 clear on each side. s is a width only; heights are worked out
    // from h, so the crate need not be square.
    const double lw = 1.1, x = 1.4, y = 1.4, s = w - 2.8;
    roundedRect(cr, x, y, s, h - 2.8, 4.0);
    inkFill(cr, wood, lw);
    // Frame and planks.
    setColor(cr, withAlpha(darker(wood, 0.35), 0.9));
    // Cairo keeps the line width after a stroke, so the plank lines below come out 0.8 wide too.
    cairo_set_line_width(cr, 0.8);
    roundedRect(cr, x + 2.2, y + 2.2, s - 4.4, h - 2.8 - 4.4, 2.2);
    cairo_stroke(cr);
    // Two lines split the body into three equal planks: with h at 22 they lie at 1.4 + 19.2 / 3 =
    // 7.8 and at 14.2. Both gather in one path, stroked once after the loop.
    for (int k = 1; k <= 2; ++k) {
        double py = y + (h - 2.8) * k / 3.0;
        cairo_move_to(cr, x + 2.2, py);
        cairo_line_to(cr, x + s - 2.2, py);
    }
    setColor(cr, withAlpha(darker(wood, 0.25), 0.5));
    cairo_stroke(cr);
    // Corner bolts.
    for (int cxi = 0; cxi < 2; ++cxi)
        for (int cyi = 0; cyi < 2; ++cyi) {
            // Taking 2.3 off both ends mirrors the bolts: with w at 22 they sit at 3.7 and 18.3.
            circle(cr, x + 2.3 + cxi * (s - 4.6), y + 2.3 + cyi * (h - 2.8 - 4.6), 0.8);
            inkFillFlat(cr, hex(0xfff1c8), 0.4);
        }
    gloss(cr, x + s * 0.28, y + 3.2, s * 0.2, 1.3, 0.55);
    // The emblem comes last so that it covers the planks and the gloss.
    emblem(cr, w / 2, h / 2);
}

}  // namespace

void addBonusArt(FrameRegistry& r) {
    // The crate stretches with this size, but the emblems are drawn at fixed sizes and must be
    // adjusted by hand if it changes.
    constexpr double kBox = 22;
    frame(r, "BonusBox_Gum.png", kSheetPlayer, kBox, kBox, [](cairo_t* cr, double w, double h) {
        crate(cr, w, h, hex(0xff7cc0), [](cairo_t* c, double x, double y) { drawWrappedGum(c, x, y, 0.95); });
    });
    frame(r, "BonusBox_GumBomb.png", kSheetPlayer, kBox, kBox, [](cairo_t* cr, double w, double h) {
        crate(cr, w, h, hex(0xa070ff),
              [](cairo_t* c, double x, double y) { drawGumBomb(c, x, y + 0.8, 5.6, 0.8); });
    });
    frame(r, "BonusBox_ExtraGun.png", kSheetPlayer, kBox, kBox, [](cairo_t* cr, double w, double h) {
        crate(cr, w, h, hex(0x4fd0ff),
              [](cairo_t* c, double x, double y) { drawHelper(c, x - 0.4, y + 1.8, 0.95, false); });
    });
    frame(r, "BonusBox_Heart.png", kSheetPlayer, kBox, kBox, [](cairo_t* cr, double w, double h) {
        crate(cr, w, h, hex(0xffb347),
              [](cairo_t* c, double x, double y) { drawHeart(c, x, y, 10.5, hex(0xff3b5c), 0.9); });
    });
    // The barrel bomb: a red barrel with iron bands and a warning flame.
    frame(r, "BonusBox_BarrelBomb.png", kSheetPlayer, kBox, kBox + 2, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, lw = 1.1;
        cairo_move_to(cr, cx - 7.5, 3.5);
        // The control points are not reached: the side bulges three quarters of the way from 7.5
        // to 10.2, to about 9.5 from the centre. With w at 22 that leaves room for half the
        // outline.
        cairo_curve_to(cr, cx - 10.2, 8, cx - 10.2, h - 8, cx - 7.5, h - 2.5);
        cairo_line_to(cr, cx + 7.5, h - 2.5);
        cairo_curve_to(cr, cx + 10.2, h - 8, cx + 10.2, 8, cx + 7.5, 3.5);
        cairo_close_path(cr);
        inkFill(cr, hex(0xe8343a), lw);
        for (double by : {6.2, h - 5.4}) {
            cairo_move_to(cr, cx - 9.0, by);
            cairo_curve_to(cr, cx - 3, by + 1.2, cx + 3, by + 1.2, cx + 9.0, by);
            // One path is stroked twice, which is why the first stroke preserves it: the 1.1 metal
            // over the 2.2 ink leaves a 0.55 dark edge on either side.
            setColor(cr, kInk);
            cairo_set_line_width(cr, 2.2);
            cairo_stroke_preserve(cr);
            setColor(cr, hex(0xb9c2d8));
            cairo_set_line_width(cr, 1.1);
            cairo_stroke(cr);
        }
        // The lid has to follow the body, since it hides the straight top edge at 3.5.
        ellipse(cr, cx, 3.6, 7.4, 1.8);
        inkFill(cr, hex(0xff6a5a), lw);
        // Flame warning sign.
        const double fy = h / 2 + 0.8;
        // The outline runs from the tip down the right side, up the left to a shoulder, then
        // through a notch back to the tip.
        cairo_move_to(cr, cx, fy - 5);
        cairo_curve_to(cr, cx + 4.5, fy - 1, cx + 4, fy + 4, cx, fy + 4.2);
        cairo_curve_to(cr, cx - 4, fy + 4, cx - 4.5, fy - 1, cx - 1.2, fy - 2.2);
        cairo_curve_to(cr, cx - 0.8, fy - 0.5, cx + 0.3, fy - 2.5, cx, fy - 5);
        cairo_close_path(cr);
        inkFill(cr, hex(0xffd23a), 0.8);
        gloss(cr, cx - 4.5, h / 2 - 3, 1.3, 3.5, 0.5);
    });
    // The money bag a big combo leaves behind.
    frame(r, "BonusBox_MoneyBag.png", kSheetPlayer, kBox, kBox + 2, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, lw = 1.1;
        cairo_move_to(cr, cx - 3.4, 7.5);
        cairo_curve_to(cr, cx - 11, 10, cx - 10.5, h - 1.8, cx, h - 1.8);
        cairo_curve_to(cr, cx + 10.5, h - 1.8, cx + 11, 10, cx + 3.4, 7.5);
        cairo_close_path(cr);
        inkFill(cr, hex(0xe0b04a), lw);
        // Tied neck.
        cairo_move_to(cr, cx - 3.6, 7.8);
        cairo_line_to(cr, cx - 5.8, 2.2);
        cairo_curve_to(cr, cx - 2, 3.6, cx + 2, 3.6, cx + 5.8, 2.2);
        cairo_line_to(cr, cx + 3.6, 7.8);
        cairo_close_path(cr);
        inkFill(cr, hex(0xd19a38), lw);
        // The band spans 6.6 to 8.6 and so hides the joint, where the neck's lower edge at 7.8
        // overlaps the bag's top at 7.5.
        roundedRect(cr, cx - 4.4, 6.6, 8.8, 2.0, 1.0);
        inkFillFlat(cr, hex(0x9a4a2a), 0.7);
        // The y given is the baseline, not the middle of the sign, and the glyph comes from the
        // font passed to setFontFile.
        text(cr, "$", cx, h - 5.2, 11, Align::Center, hex(0xfff3b0), kInk, 0.7);
        gloss(cr, cx - 4.5, 12.5, 1.8, 3.2, 0.5);
    });

    // Pick-ups.
    frame(r, "BonusItem_Gum.png", kSheetPlayer, 16, 10,
          [](cairo_t* cr, double w, double h) { drawWrappedGum(cr, w / 2, h / 2, 1.0); });
    frame(r, "BonusItem_GumSmall.png", kSheetPlayer, 8, 8,
          [](cairo_t* cr, double w, double h) { drawGumBall(cr, w / 2, h / 2, 3.1, hex(0xff5fb0), 0.7); });
    static const double gemSize[] = {7, 7.5, 8.5, 9, 10, 11};
    // File names count from 1 and the size table from 0, so the loop's bound must match the
    // table's length. Each picture is 1.6 larger than its gem, as 8.6 for the first, leaving 0.8
    // around it for the outline.
    for (int i = 1; i <= 6; ++i) {
        double s = gemSize[i - 1];
        frame(r, "BonusItem_Diamond" + std::to_string(i) + ".png", kSheetPlayer, s + 1.6, s + 1.6,
              [i, s](cairo_t* cr, double w, double h) { drawGem(cr, i, w / 2, h / 2, s, 0.65); });
    }
    // The bomb's height is fixed at 17.6, below the middle at 14, and does not follow the
    // picture's height if that changes.
    frame(r, "BonusItem_GumBomb.png", kSheetPlayer, 22, 28,
          [](cairo_t* cr, double w, double) { drawGumBomb(cr, w / 2 - 1.2, 17.6, 9.0, 1.0); });
    frame(r, "BonusItem_ExtraGun.png", kSheetPlayer, 13, 14,
          [](cairo_t* cr, double w, double h) { drawHelper(cr, w / 2 - 0.6, h / 2 + 1.8, 1.05, false); });
    frame(r, "BonusItem_Heart.png", kSheetPlayer, 12, 11, [](cairo_t* cr, double w, double h) {
        drawHeart(cr, w / 2, h / 2 + 0.3, 10.4, hex(0xff3b5c), 0.9);
    });
    frame(r, "Heart.png", kSheetPlayer, 9, 8.5, [](cairo_t* cr, double w, double h) {
        drawHeart(cr, w / 2, h / 2 + 0.2, 7.8, hex(0xff3b5c), 0.75);
    });
}

}  // namespace assetgen
