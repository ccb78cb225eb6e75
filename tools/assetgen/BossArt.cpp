// The boss: a possessed gum shell, 104 points wide (about 0.6 of the screen),
// closed, cracked and open, with the little core that hides inside.
#include <cmath>

#include "Catalog.h"
#include "Characters.h"

namespace assetgen {

using namespace art;

namespace {

// The three shell states share this size, so one can replace another without the shell shifting.
constexpr double kBossW = 104, kBossH = 90;
// The core sits an eighth of the shell's height below the shell's centre.
constexpr double kCoreY = kBossH / 2 + kBossH * 0.125;

// The state changes only the face plate and adds the cracks; claws, spikes, dome and eyes are
// drawn alike for all three.
enum class Shell { Closed, Cracked, Open };

// Paints from back to front: claws and spikes first, then the dome that hides their roots, then
// eyes, face plate and cracks. Only the horizontal centre follows w. Heights and radii are fixed
// numbers laid out for a picture of kBossW by kBossH, so a change of size means changing them too.
void drawShell(cairo_t* cr, double w, Shell state) {
    const double cx = w / 2, cy = 42;
    const Rgb plate = hex(0x8a2be2), plateDark = hex(0x4b1486), rim = hex(0xd65cff), claw = hex(0x5a1a6a);
    const double lw = 1.6;
    // Claws.
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 2; ++k) {
            // The inner claw of a pair is rooted 30 from the centre at y = 70, the outer one 42
            // away at y = 62, which follows the rising edge of the dome.
            double bx = cx + side * (30 + k * 12), by = 70 - k * 8;
            cairo_move_to(cr, bx - 5, by - 6);
            cairo_curve_to(cr, bx + side * 6, by - 4, bx + side * 8, by + 6, bx + side * 4, by + 12);
            cairo_line_to(cr, bx + side * 1, by + 8);
            cairo_line_to(cr, bx - side * 1.5, by + 12);
            cairo_curve_to(cr, bx - side * 4, by + 4, bx - 6, by, bx - 5, by - 6);
            cairo_close_path(cr);
            inkFill(cr, claw, lw);
        }
    }
    // Spikes along the dome.
    for (int k = 0; k < 9; ++k) {
        // Angles run from 1.1 to 1.9 pi. As y grows downwards, that is the upper arc: k = 0 lies
        // just above the left end, k = 4 points straight up and k = 8 mirrors k = 0.
        double a = M_PI * (1.1 + 0.8 * k / 8.0);
        // The roots lie on a 42 by 32 ellipse, inside the 45 by 35 dome painted later, so their
        // flat ends are hidden. The top spike runs from y = 10 up to y = 2.
        double bx = cx + 42 * std::cos(a), by = cy + 32 * std::sin(a);
        double tx = cx + 50 * std::cos(a), ty = cy + 40 * std::sin(a);
        // A vector at right angles to the spike's direction; adding and subtracting it gives the
        // two root corners, 6.8 apart.
        double nx = -std::sin(a) * 3.4, ny = std::cos(a) * 3.4;
        cairo_move_to(cr, bx + nx, by + ny);
        cairo_line_to(cr, tx, ty);
        cairo_line_to(cr, bx - nx, by - ny);
        cairo_close_path(cr);
        inkFill(cr, hex(0xffc83a), lw * 0.8);
    }
    // Dome.
    ellipse(cr, cx, cy, 45, 35);
    inkFillRound(cr, plate, cx, cy, 45, lw);
    // Plate seams.
    cairo_save(cr);
    // The dome's ellipse is built again as a clip, because the seams below run out to a 50 by 40
    // ellipse and must end at the dome's edge. The restore after the last seam lifts the clip.
    ellipse(cr, cx, cy, 45, 35);
    cairo_clip(cr);
    setColor(cr, withAlpha(plateDark, 0.9));
    cairo_set_line_width(cr, 1.2);
    for (int ring = 1; ring <= 2; ++ring) {
        // The rings measure 32 by 25 and 19 by 15, centred 6 below the dome's centre like the
        // spokes that cross them.
        ellipse(cr, cx, cy + 6, 45 - ring * 13, 35 - ring * 10);
        cairo_stroke(cr);
    }
    for (int k = 0; k < 8; ++k) {
        double a = M_PI * (1.0 + k / 7.0);
        cairo_move_to(cr, cx + 20 * std::cos(a), cy + 6 + 15 * std::sin(a));
        cairo_line_to(cr, cx + 50 * std::cos(a), cy + 6 + 40 * std::sin(a));
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    gloss(cr, cx - 18, cy - 20, 14, 6, 0.45);
    gloss(cr, cx + 22, cy - 18, 5, 2.5, 0.35);
    // Mean eyes in the shell.
    for (int side = -1; side <= 1; side += 2) {
        // The glow goes under the eye. The sideways look is -side * 0.2, so the left eye gets 0.2
        // and the right one -0.2, and both turn to the middle.
        glow(cr, cx + side * 22, cy - 2, 8, withAlpha(hex(0xff2a5a), 0.5));
        eye(cr, cx + side * 22, cy - 2, 5.2, -side * 0.2, 0.4, true, side < 0);
    }
    // Face plate where the core hides.
    const double fy = kCoreY - 1;
    if (state == Shell::Open) {
        // Plates swung aside, showing the glowing hollow.
        ellipse(cr, cx, fy, 21, 16);
        radialFill(cr, cx, fy, 2, cx, fy, 21, {{0, hex(0xff59bf)}, {0.6, hex(0x730d66)}, {1, hex(0x26052e)}},
                   lw);
        for (int side = -1; side <= 1; side += 2) {
            cairo_save(cr);
            // Moving to the plate's centre before rotating makes each plate turn about itself, by
            // half a radian in opposite directions. The save and restore inside the loop keep the
            // first side's transform away from the second.
            cairo_translate(cr, cx + side * 26, fy + 2);
            cairo_rotate(cr, side * 0.5);
            ellipse(cr, 0, 0, 8, 15);
            inkFill(cr, rim, lw);
            gloss(cr, -2, -6, 2.5, 4, 0.5);
            cairo_restore(cr);
        }
    } else {
        ellipse(cr, cx, fy, 24, 17);
        inkFillRound(cr, rim, cx, fy, 24, lw);
        // Closed, the two face plates meet on a straight seam; cracked, the
        // seam has split into a jagged glowing rift.
        if (state == Shell::Cracked) {
            // The rift goes down the plate's full height of 34 in six steps of about 5.7, swinging
            // 3.2 to the right on odd steps and 3.2 to the left on even ones.
            cairo_move_to(cr, cx, fy - 17);
            for (int k = 1; k <= 6; ++k)
                cairo_line_to(cr, cx + ((k % 2) ? 3.2 : -3.2), fy - 17 + k * 34.0 / 6);
            setColor(cr, kInk);
            cairo_set_line_width(cr, 3.0);
            // Keeping the path lets the pink line run exactly inside the ink, with 0.9 of ink on
            // either side.
            cairo_stroke_preserve(cr);
            setColor(cr, hex(0xff7ad8));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        } else {
            cairo_move_to(cr, cx, fy - 17);
            cairo_line_to(cr, cx, fy + 17);
            setColor(cr, kInk);
            cairo_set_line_width(cr, 1.3);
            cairo_stroke(cr);
            // A clasp holds the plates shut.
            roundedRect(cr, cx - 3.5, fy - 2.5, 7, 5, 1.5);
            inkFill(cr, hex(0xffc83a), 0.9);
        }
        gloss(cr, cx - 10, fy - 8, 6, 3, 0.55);
        // Rivets.
        for (int k = 0; k < 6; ++k) {
            double a = M_PI * 0.15 + k * M_PI * 0.14;
            for (int side = -1; side <= 1; side += 2) {
                circle(cr, cx + side * 19 * std::cos(a), fy - 13 * std::sin(a) + 4, 1.1);
                inkFillFlat(cr, hex(0xffe9ff), 0.5);
            }
        }
    }
    if (state == Shell::Cracked) {
        // Cracks run out from the split face plate over the dome and glow
        // pink from inside; a couple of chips have broken off the rim.
        Rng rng(7);
        // The generator starts from a fixed seed on each call, so the cracks come out alike every
        // time. Adding, removing or reordering a draw from it reshapes all cracks that follow.
        cairo_save(cr);
        // This clip is one point smaller than the dome, which keeps the cracks off the dome's
        // outline.
        ellipse(cr, cx, cy, 44, 34);
        cairo_clip(cr);
        const double starts[][2] = {{-14, -10}, {15, -12}, {-20, 6}, {21, 4}, {-4, -28}, {9, -27}};
        for (const auto& st : starts) {
            double x = cx + st[0], y = cy + st[1];
            // The start offset, scaled down, doubles as the direction, so cracks run away from the
            // centre. A start of {15, -12} gives about (0.83, -0.46), a step of 4.2 right and 2.3
            // up before the random shift.
            const double dx = st[0] / 18.0, dy = st[1] / 26.0;
            cairo_move_to(cr, x, y);
            double bx = x, by = y;
            for (int s = 0; s < 5; ++s) {
                x += dx * 5 + rng.uniform(-3, 3);
                y += dy * 5 + rng.uniform(-3, 3);
                cairo_line_to(cr, x, y);
                // The point after the second step is remembered as the root of the branch.
                if (s == 1) bx = x, by = y;
            }
            // One branch off each crack.
            cairo_move_to(cr, bx, by);
            // (dy, -dx) is at right angles to the crack, so the branch leaves it sideways. It is a
            // separate subpath, and the strokes below draw crack and branch together.
            cairo_line_to(cr, bx + dy * 6 + rng.uniform(-2, 2), by - dx * 6 + rng.uniform(-2, 2));
            setColor(cr, kInk);
            cairo_set_line_width(cr, 2.6);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke_preserve(cr);
            setColor(cr, hex(0xff7ad8));
            cairo_set_line_width(cr, 1.1);
            cairo_stroke(cr);
        }
        // The clip has to go before the chips are drawn, since their outer corners lie beyond its
        // ellipse.
        cairo_restore(cr);
        for (int side = -1; side <= 1; side += 2) {
            const double x = cx + side * 36, y = cy + 14;
            cairo_move_to(cr, x, y - 4);
            cairo_line_to(cr, x + side * 6, y - 1);
            cairo_line_to(cr, x + side * 2, y + 5);
            cairo_close_path(cr);
            inkFillFlat(cr, hex(0x26052e), 0.9);
        }
    }
}

// Draws the core in colour or as a flat white shape of the same build. Horns and arms come before
// the disc, which covers their inner ends.
void drawCore(cairo_t* cr, double cx, double cy, bool white) {
    const Rgb body = white ? kWhite : hex(0xff3b4a);
    const double lw = white ? 0 : 1.2;
    // In white mode this ignores the colour and the ink, so the callers below need no branch of
    // their own.
    auto fill = [&](const Rgb& c) {
        if (white) {
            setColor(cr, kWhite);
            cairo_fill(cr);
        } else {
            inkFill(cr, c, lw);
        }
    };
    // Horns.
    for (int side = -1; side <= 1; side += 2) {
        cairo_move_to(cr, cx + side * 5, cy - 9);
        cairo_curve_to(cr, cx + side * 8, cy - 13, cx + side * 10, cy - 13, cx + side * 12, cy - 14);
        cairo_curve_to(cr, cx + side * 11, cy - 10, cx + side * 10, cy - 8, cx + side * 9, cy - 6);
        cairo_close_path(cr);
        fill(hex(0xffd23a));
    }
    // Little arms.
    for (int side = -1; side <= 1; side += 2) {
        ellipse(cr, cx + side * 11, cy + 3, 3.2, 2.2);
        fill(hex(0xd92a3a));
    }
    circle(cr, cx, cy, 10.5);
    if (white) {
        setColor(cr, kWhite);
        cairo_fill(cr);
        // The white shape ends here: a face would break up the plain silhouette.
        return;
    }
    inkFillRound(cr, body, cx, cy, 10.5, lw);
    gloss(cr, cx - 4.5, cy - 5, 3.5, 2, 0.7);
    // One big angry eye and a toothy grin.
    eye(cr, cx, cy - 2, 5.0, 0.0, 0.5, true, true);
    cairo_move_to(cr, cx - 5, cy + 5);
    cairo_curve_to(cr, cx - 2, cy + 8.5, cx + 2, cy + 8.5, cx + 5, cy + 5);
    cairo_close_path(cr);
    inkFillFlat(cr, hex(0x3a0a20), 0.8);
    for (int k = -2; k <= 2; ++k) {
        // Five teeth, 1.8 apart, hang from the top of the mouth. Their points stop at cy + 7,
        // short of the mouth's lowest point at about cy + 7.6.
        cairo_move_to(cr, cx + k * 1.8 - 0.8, cy + 5.3 + std::abs(k) * 0.2);
        cairo_line_to(cr, cx + k * 1.8 + 0.8, cy + 5.3 + std::abs(k) * 0.2);
        cairo_line_to(cr, cx + k * 1.8, cy + 7);
        cairo_close_path(cr);
        setColor(cr, kWhite);
        cairo_fill(cr);
    }
}

}  // namespace

void addBossArt(FrameRegistry& r) {
    frame(r, "Boss_Closed.png", kSheetEnemies, kBossW, kBossH,
          [](cairo_t* cr, double w, double) { drawShell(cr, w, Shell::Closed); });
    frame(r, "Boss_Cracked.png", kSheetEnemies, kBossW, kBossH,
          [](cairo_t* cr, double w, double) { drawShell(cr, w, Shell::Cracked); });
    frame(r, "Boss_Open.png", kSheetEnemies, kBossW, kBossH,
          [](cairo_t* cr, double w, double) { drawShell(cr, w, Shell::Open); });
    // The core is moved down 1.5 to make room for the horns, which rise 14 above its centre while
    // the disc reaches only 10.5 below. The white picture uses the same size and centre, so the
    // two line up when swapped.
    frame(r, "Boss_CenterGuy.png", kSheetEnemies, 30, 30,
          [](cairo_t* cr, double w, double h) { drawCore(cr, w / 2, h / 2 + 1.5, false); });
    frame(r, "Boss_CenterGuy_White.png", kSheetEnemies, 30, 30,
          [](cairo_t* cr, double w, double h) { drawCore(cr, w / 2, h / 2 + 1.5, true); });
    // Beams of light that burst out of the dying core.
    frame(r, "Boss_DeadBeams.png", kSheetEnemies, 110, 110, [](cairo_t* cr, double w, double h) {
        const double cx = w / 2, cy = h / 2;
        for (int i = 0; i < 14; ++i) {
            // Beams are a fourteenth of a turn apart, with odd ones turned a further 0.1 radian.
            // Odd beams are also shorter and thinner, which breaks the regular pattern.
            double a = i * 2 * M_PI / 14 + (i % 2) * 0.1;
            double len = (i % 2) ? 44 : 53, half = (i % 2) ? 0.09 : 0.13;
            cairo_move_to(cr, cx, cy);
            cairo_line_to(cr, cx + len * std::cos(a - half), cy + len * std::sin(a - half));
            cairo_line_to(cr, cx + len * std::cos(a + half), cy + len * std::sin(a + half));
            cairo_close_path(cr);
        }
        // All fourteen triangles are still one path here, so one gradient fills them together. It
        // becomes fully transparent at 54, just past the longest beam at 53, so the tips fade out.
        radialFill(cr, cx, cy, 0, cx, cy, 54,
                   {{0, hex(0xffffe6)}, {0.5, hex(0xffe666, 0.8)}, {1, hex(0xff99e6, 0)}}, 0);
        glow(cr, cx, cy, 20, withAlpha(hex(0xfffbe0), 0.9));
    });
}

}  // namespace assetgen
