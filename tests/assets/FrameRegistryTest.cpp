// The generator refuses the two mistakes that would otherwise reach the game
// unnoticed, and packs sheets without overlaps.
#include <gtest/gtest.h>

#include <random>

#include "FrameRegistry.h"
#include "SheetPacker.h"

namespace {

using assetgen::FrameRegistry;
using assetgen::FrameSpec;

// Sizes are in pixels but the radius and offset are in points, the unit the drawing callback works
// in. The callback captures its values by copy because it runs later, in render(), when these
// parameters are gone.
FrameSpec disc(const std::string& name, int px, double radiusPt, double offsetPt = 0, bool clip = false) {
    return {name, 0, px, px, clip, [=](cairo_t* cr, double w, double h) {
                cairo_arc(cr, w / 2 + offsetPt, h / 2, radiusPt, 0, 6.2832);
                cairo_set_source_rgb(cr, 1, 0, 0);
                cairo_fill(cr);
            }};
}

TEST(FrameRegistry, RefusesANameDrawnTwice) {
    FrameRegistry r;
    EXPECT_TRUE(r.add(disc("Bullet.png", 40, 2)));
    // Even an identical drawing is refused the second time. The first one stays registered, so
    // specs() still holds one entry.
    EXPECT_FALSE(r.add(disc("Bullet.png", 40, 2)));
    ASSERT_EQ(r.errors().size(), 1u);
    EXPECT_NE(r.errors()[0].find("\"Bullet.png\" is drawn twice"), std::string::npos) << r.errors()[0];
    EXPECT_EQ(r.specs().size(), 1u);
}

TEST(FrameRegistry, RefusesArtOutsideItsDeclaredSize) {
    FrameRegistry r;
    ASSERT_TRUE(r.add(disc("Inside.png", 40, 3)));
    // At 750/169 pixels per point, 40 px is about 9 points wide. The centre at 4.5 plus the offset
    // 4 plus the radius 3 reaches 11.5, past the edge, while Inside.png ends at 7.5.
    ASSERT_TRUE(r.add(disc("Spills.png", 40, 3, 4)));          // pushed over the right edge
    ASSERT_TRUE(r.add(disc("Backdrop.png", 40, 3, 4, true)));  // full-bleed art is clipped instead
    // add() accepted all three, because a spill can show only once the callback draws. The single
    // error proves that the clipped backdrop is not reported.
    EXPECT_FALSE(r.render(2));
    ASSERT_EQ(r.errors().size(), 1u);
    EXPECT_NE(r.errors()[0].find("\"Spills.png\" draws outside its declared size 40x40 px"),
              std::string::npos)
        << r.errors()[0];
}

TEST(FrameRegistry, RefusesUnusableDeclarations) {
    FrameRegistry r;
    EXPECT_FALSE(r.add(disc("", 10, 1)));
    EXPECT_FALSE(r.add(disc("Huge.png", 5000, 1)));
    FrameSpec badSheet = disc("Nowhere.png", 10, 1);
    badSheet.sheet = 7;
    EXPECT_FALSE(r.add(badSheet));
    // Each refused declaration leaves one error of its own.
    EXPECT_EQ(r.errors().size(), 3u);
}

TEST(FrameRegistry, TrimsToTheVisiblePixels) {
    FrameRegistry r;
    ASSERT_TRUE(r.add(disc("Dot.png", 100, 2)));
    // A frame that draws nothing is still valid and trims to a single pixel, not to a zero size.
    ASSERT_TRUE(r.add({"Empty.png", 0, 30, 20, false, [](cairo_t*, double, double) {}}));
    ASSERT_TRUE(r.render(1));
    const auto& dot = r.frames()[0];
    // The diameter of 4 points comes to 4 * 750 / 169 = 17.75 px, and the tolerance leaves room
    // for soft edge pixels.
    EXPECT_NEAR(dot.trimW, 2 * 2 * 750.0 / 169, 3);
    EXPECT_NEAR(dot.trimX + dot.trimW / 2.0, 50, 1.5);
    const auto& empty = r.frames()[1];
    EXPECT_EQ(empty.trimW, 1);
    EXPECT_EQ(empty.trimH, 1);
}

TEST(SheetPacker, PlacesEveryItemInsideWithoutOverlap) {
    // The fixed seed gives the same 300 sizes, from 1 to 200 px a side, on each run.
    std::mt19937 rng(7);
    std::vector<assetgen::SheetPacker::Item> items;
    for (int i = 0; i < 300; ++i) items.push_back({int(rng() % 200) + 1, int(rng() % 200) + 1});
    int w = 0, h = 0;
    ASSERT_TRUE(assetgen::SheetPacker::pack(items, 4096, w, h));
    long area = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& a = items[i];
        area += long(a.w) * a.h;
        ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= w && a.y + a.h <= h) << i;
        for (size_t j = i + 1; j < items.size(); ++j) {
            const auto& b = items[j];
            // Two boxes are apart when one ends at or before the start of the other on either
            // axis, so touching edges are allowed.
            ASSERT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)
                << i << " " << j;
        }
    }
    EXPECT_GT(double(area) / (double(w) * h), 0.75) << "the sheet wastes too much memory";
}

TEST(SheetPacker, ReportsItemsThatCannotFit) {
    // Each item fits a 400 px sheet alone, but side by side or stacked they need 600.
    std::vector<assetgen::SheetPacker::Item> items{{300, 300}, {300, 300}};
    int w = 0, h = 0;
    EXPECT_FALSE(assetgen::SheetPacker::pack(items, 400, w, h));
}

}  // namespace
