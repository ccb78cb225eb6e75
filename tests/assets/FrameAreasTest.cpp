// The asset tool marks each frame's opaque interior and the parts worth
// drawing, and the renderer trusts both: a texel under an interior, or next
// to it where filtering reaches, that is not fully opaque would show as a
// hole; a visible texel, or one filtering reaches from a visible one, left
// outside the parts would be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/render/ImageFile.h"

namespace {

// Whole texels, covering x up to but not including x + w, and likewise in y. A frame's region
// counts from the sheet's corner, while its opaque and shape boxes count from the region's corner,
// so the sheet tests add region.x and region.y before they read alpha.
struct Box {
    int x, y, w, h;
};

struct Point {
    double x, y;
};

struct Frame {
    std::string name;
    Box region;
    std::vector<Box> opaque, shape;
    std::vector<std::vector<Point>> fans;  // centre, then the ring
};

struct Sheet {
    std::vector<uint8_t> pixels;
    int width = 0;
    std::vector<Frame> frames;
    // Takes sheet coordinates, which must lie inside the picture. Alpha is the last of a pixel's
    // four bytes: at width 100, texel (2, 1) has it at (100 + 2) * 4 + 3 = 411.
    uint8_t alpha(int x, int y) const { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

// A missing key gives an empty list, not a failure, so the tests' final counts are what notice a
// key gone from all frames. The key goes into the pattern unescaped and must hold no regex
// characters.
std::vector<Box> rectsUnder(const std::string& dict, const std::string& key) {
    std::vector<Box> out;
    std::smatch list;
    if (!std::regex_search(dict, list, std::regex("<key>" + key + R"(</key>\s*<array>([^]*?)</array>)")))
        return out;
    const std::string items = list[1].str();
    const std::regex rect(R"(\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\})");
    for (std::sregex_iterator it(items.begin(), items.end(), rect), end; it != end; ++it)
        out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    return out;
}

// Each string element is one fan, its points picked out by pattern whatever stands between them:
// "{4,4},{0,0},{8,0},{8,8}" becomes the centre (4, 4) and a ring of three. Unlike the rectangles,
// points may be negative or fractional.
std::vector<std::vector<Point>> fansUnder(const std::string& dict) {
    std::vector<std::vector<Point>> out;
    std::smatch list;
    if (!std::regex_search(dict, list, std::regex(R"(<key>shapeFans</key>\s*<array>([^]*?)</array>)")))
        return out;
    const std::string items = list[1].str();
    const std::regex fan(R"(<string>([^<]*)</string>)"), point(R"(\{([-\d.]+),([-\d.]+)\})");
    for (std::sregex_iterator it(items.begin(), items.end(), fan), end; it != end; ++it) {
        const std::string text = (*it)[1].str();
        std::vector<Point> points;
        for (std::sregex_iterator p(text.begin(), text.end(), point); p != end; ++p)
            points.push_back({std::stod((*p)[1]), std::stod((*p)[2])});
        out.push_back(std::move(points));
    }
    return out;
}

// Pairs each sheet's pixels with the frames found in its plist. A sheet whose image does not open
// is left out; the opaque test catches that by demanding four, while the other two would just see
// fewer frames.
std::vector<Sheet> generatedSheets() {
    std::vector<Sheet> sheets;
    for (int s = 0; s < 4; ++s) {
        const std::string base =
            std::string(QUILLOP_ASSET_DIR) + "/SpriteSheets/spriteSheet-" + std::to_string(s);
        std::ifstream in(base + ".plist");
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        auto image = eng::ImageFile::probe(base + ".png", why);
        if (!image) continue;
        Sheet sheet;
        sheet.pixels = image->readPixels().value_or(std::vector<uint8_t>{});
        sheet.width = image->width();
        const std::string plist = text.str();
        // The lazy body stops at the first closing dict tag, so a frame's own dict must hold no
        // dict inside it.
        const std::regex frame(R"(<key>([^<]+)</key>\s*<dict>([^]*?)</dict>)");
        const std::regex region(R"(<key>frame</key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>)");
        for (std::sregex_iterator it(plist.begin(), plist.end(), frame), end; it != end; ++it) {
            const std::string dict = (*it)[2].str();
            std::smatch r;
            if (!std::regex_search(dict, r, region)) continue;
            sheet.frames.push_back({(*it)[1].str(),
                                    {std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3]), std::stoi(r[4])},
                                    rectsUnder(dict, "opaqueRects"),
                                    rectsUnder(dict, "shapeRects"),
                                    fansUnder(dict)});
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

TEST(GeneratedSheets, OpaqueInteriorsAreOpaqueWithAFilteringMargin) {
    // Counts the boxes so that the test cannot pass by finding none, as it would if the plist key
    // or its layout changed.
    int marked = 0;
    const auto sheets = generatedSheets();
    ASSERT_EQ(sheets.size(), 4u);
    for (const Sheet& sheet : sheets)
        for (const Frame& f : sheet.frames)
            for (const Box& o : f.opaque) {
                SCOPED_TRACE(f.name);
                ++marked;
                // Comes before the texel loop because the ring round the box must stay inside the
                // frame, or it would read a neighbour on the sheet. In a frame 32 wide, a box at x
                // = 1 may be 30 wide (1 + 30 + 1 = 32) but not 31.
                ASSERT_TRUE(o.x >= 1 && o.y >= 1 && o.x + o.w + 1 <= f.region.w &&
                            o.y + o.h + 1 <= f.region.h);
                // One texel around the interior: what a filtered sample inside reads.
                int clear = 0;
                for (int y = o.y - 1; y <= o.y + o.h; ++y)
                    for (int x = o.x - 1; x <= o.x + o.w; ++x)
                        clear += sheet.alpha(f.region.x + x, f.region.y + y) != 255;
                EXPECT_EQ(clear, 0);
            }
    // The round characters and the backdrops have one at least.
    EXPECT_GT(marked, 50);
}

// Works from the outside: texels in a box are passed over, and each one left out has its 3 by 3
// neighbourhood read.
TEST(GeneratedSheets, ShapesHoldEveryTexelAFilteredSampleCanSee) {
    int shaped = 0;
    for (const Sheet& sheet : generatedSheets())
        for (const Frame& f : sheet.frames) {
            if (f.shape.empty()) continue;
            SCOPED_TRACE(f.name);
            ++shaped;
            auto inside = [&](int x, int y) {
                for (const Box& b : f.shape)
                    if (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h) return true;
                return false;
            };
            // A texel left out must have no visible texel next to it.
            int lost = 0;
            for (int y = 0; y < f.region.h; ++y)
                for (int x = 0; x < f.region.w; ++x) {
                    if (inside(x, y)) continue;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            // At the frame's edge the neighbour is the edge texel itself, not
                            // whatever the sheet holds next door: at x = 0, dx = -1 gives sx = 0.
                            const int sx = std::clamp(x + dx, 0, f.region.w - 1),
                                      sy = std::clamp(y + dy, 0, f.region.h - 1);
                            lost += sheet.alpha(f.region.x + sx, f.region.y + sy) != 0;
                        }
                }
            EXPECT_EQ(lost, 0);
        }
    EXPECT_GT(shaped, 20);
}

// Triangles can cut through texels, so a lookup by whole texel will not do. The fans are marked
// onto a half-texel grid, then each texel that matters must have all nine of its grid points
// marked.
TEST(GeneratedSheets, FansHoldEveryTexelAFilteredSampleCanSee) {
    int fanned = 0;
    for (const Sheet& sheet : generatedSheets())
        for (const Frame& f : sheet.frames) {
            if (f.fans.empty()) continue;
            SCOPED_TRACE(f.name);
            ++fanned;
            // Points every half texel: those the fans' triangles hold.
            const int gw = 2 * f.region.w + 1, gh = 2 * f.region.h + 1;
            // The grid includes both borders: a frame 3 wide has the points 0, 0.5 and so on up to
            // 3, which is 2 * 3 + 1 = 7 columns.
            std::vector<uint8_t> held(static_cast<size_t>(gw) * gh);
            for (const auto& fan : f.fans) {
                ASSERT_GE(fan.size(), 4u);
                const Point c = fan[0];
                for (size_t i = 1; i < fan.size(); ++i) {
                    // The ring closes on its own first point, index 1, not on the centre at 0:
                    // with five points, i = 4 pairs point 4 with point 1.
                    const Point a = fan[i], b = fan[i + 1 < fan.size() ? i + 1 : 1];
                    // Twice the triangle's signed area; its sign tells which way the ring runs.
                    // The lambda flips its result by that sign, so a point inside gives three
                    // values of zero or more for either direction. With c (0, 0), a (2, 0) and b
                    // (0, 2) turn is 4, and the point (0.5, 0.5) gives 1, 2 and 1.
                    const double turn = (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
                    auto side = [&](Point p, Point q, Point r) {
                        return ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) * (turn < 0 ? -1 : 1);
                    };
                    // The triangle's bounds in grid steps, widened by one because the cast drops
                    // the fraction, then clamped so that held is not indexed outside. A smallest x
                    // of 3.3 gives 6.6, cut to 6, less 1: 5.
                    const int x0 = std::max(0, static_cast<int>(2 * std::min({a.x, b.x, c.x})) - 1);
                    const int x1 = std::min(gw - 1, static_cast<int>(2 * std::max({a.x, b.x, c.x})) + 1);
                    const int y0 = std::max(0, static_cast<int>(2 * std::min({a.y, b.y, c.y})) - 1);
                    const int y1 = std::min(gh - 1, static_cast<int>(2 * std::max({a.y, b.y, c.y})) + 1);
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) {
                            const Point p{x / 2.0, y / 2.0};
                            // Lets points on an edge count despite rounding; otherwise a point on
                            // the line shared by two triangles could be refused by both.
                            constexpr double kSlack = 1e-6;
                            if (side(c, a, p) >= -kSlack && side(a, b, p) >= -kSlack &&
                                side(b, c, p) >= -kSlack)
                                held[static_cast<size_t>(y) * gw + x] = 1;
                        }
                }
            }
            // Every texel a filtered sample can read as visible: its corners,
            // edges and middle.
            int lost = 0;
            for (int y = 0; y < f.region.h; ++y)
                for (int x = 0; x < f.region.w; ++x) {
                    bool seen = false;
                    for (int dy = -1; dy <= 1 && !seen; ++dy)
                        for (int dx = -1; dx <= 1 && !seen; ++dx) {
                            const int sx = std::clamp(x + dx, 0, f.region.w - 1),
                                      sy = std::clamp(y + dy, 0, f.region.h - 1);
                            seen = sheet.alpha(f.region.x + sx, f.region.y + sy) != 0;
                        }
                    if (!seen) continue;
                    for (int gy = 2 * y; gy <= 2 * y + 2; ++gy)
                        for (int gx = 2 * x; gx <= 2 * x + 2; ++gx)
                            lost += !held[static_cast<size_t>(gy) * gw + gx];
                }
            EXPECT_EQ(lost, 0);
        }
    // The explosions, the characters' turned frames.
    EXPECT_GT(fanned, 20);
}

TEST(GeneratedParticles, CutCornersLeaveEveryTexelAFilteredSampleCanSee) {
    // A particle is drawn over its file's visible box less the corners the
    // file cuts off: every point where a filtered sample reads a visible
    // texel must lie inside that.
    int cut = 0;
    const std::regex rectKey(
        R"(<key>textureVisibleRect</key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>)");
    const std::regex cutKey(R"(<key>textureVisibleCut</key>\s*<integer>(\d+)</integer>)");
    const std::regex textureKey(R"(<key>textureFileName</key>\s*<string>([^<]+)</string>)");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUILLOP_ASSET_DIR) + "/Particles")) {
        if (entry.path().extension() != ".plist") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string plist = text.str();
        std::smatch r, c, t;
        if (!std::regex_search(plist, c, cutKey)) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++cut;
        ASSERT_TRUE(std::regex_search(plist, r, rectKey));
        ASSERT_TRUE(std::regex_search(plist, t, textureKey));
        std::string why;
        auto image = eng::ImageFile::probe(std::string(QUILLOP_ASSET_DIR) + "/" + t[1].str(), why);
        ASSERT_TRUE(image) << why;
        const std::vector<uint8_t> px = image->readPixels().value_or(std::vector<uint8_t>{});
        const int w = image->width(), h = image->height();
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h * 4);
        const Box box{std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3]), std::stoi(r[4])};
        const int k = std::stoi(c[1]);
        // Cuts at both ends of a side must leave some of it: with k = 4 the shorter side needs at
        // least 9 texels.
        ASSERT_LT(2 * k, std::min(box.w, box.h));
        int lost = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] == 0) continue;
                // Where a filtered sample reads this texel: half a texel
                // round its square, in texels from the box's edges.
                const double left = x - box.x - 0.5, right = box.x + box.w - x - 1.5, top = y - box.y - 0.5,
                             bottom = box.y + box.h - y - 1.5;
                // In a box at x = 10, a visible texel at 10 gives left = -0.5 and is lost, while
                // one at 11 gives 0.5 and passes.
                const bool inBox = std::min({left, right, top, bottom}) >= 0;
                // Each corner loses a triangle with legs k long, where the distances from its two
                // edges add up to less than k. With k = 4, left 0.5 and top 2.5 make 3 and are
                // lost; 1.5 and 2.5 make 4 and are just kept.
                lost += !inBox || std::min({left + top, right + top, left + bottom, right + bottom}) < k;
            }
        EXPECT_EQ(lost, 0);
    }
    // The puffs.
    EXPECT_GT(cut, 0);
}

}  // namespace
