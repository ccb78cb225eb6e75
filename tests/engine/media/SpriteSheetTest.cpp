/*
 * Checks the path from sheet and image files on disk to the size, corner positions and texture
 * coordinates of a sprite's quad. Helpers build one small sheet image and describe its frames in
 * two plist formats; the fixture writes both files, the shared frame cache loads them, and sprites
 * are then made by frame name. Marked corner colours let the tests read back which texel each quad
 * corner lands on. The failure tests check that a bad file, image or entry gives a placeholder or
 * a skipped item and one log line. Sheet rects are in pixels, and sizes in points are those
 * divided by kScale.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "MediaTestSupport.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace {

using eng::Color4B;
using eng::Rect;
using eng::Size;
using eng::Sprite;
using eng::SpriteFrameCache;
using eng::Vec2;

// All are opaque, so premultiplying by alpha on load leaves them unchanged and they can be
// compared directly.
constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kGray{128, 128, 128, 255};

// A 16x8 sheet: "plain" (4x4 at 0,0), "trimmed" (4x2 at 4,0) and "rotated"
// (a 3x2 sprite packed turned a quarter clockwise into the 2x3 region at
// 8,0). Plain and rotated have a distinct colour in each corner of the
// sprite as it should appear: top-left red, top-right green, bottom-left
// blue, bottom-right white.
std::vector<uint8_t> sheetPixels() {
    const int w = 16, h = 8;
    // Starts fully transparent, so a lookup that strays outside the three regions reads a colour
    // no test expects.
    std::vector<uint8_t> px(w * h * 4, 0);
    // Writes one RGBA pixel in sheet coordinates, with row 0 at the top of the image.
    auto put = [&](int x, int y, Color4B c) {
        uint8_t* p = &px[(y * w + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    };
    // Walks a sprite in upright coordinates and hands each pixel to place, which decides where it
    // goes in the sheet. One colouring rule thus serves both the straight and the turned sprite.
    auto sprite = [&](int sw, int sh, auto place) {
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                Color4B c = kGray;
                if (x == 0 && y == 0) c = kRed;
                if (x == sw - 1 && y == 0) c = kGreen;
                if (x == 0 && y == sh - 1) c = kBlue;
                if (x == sw - 1 && y == sh - 1) c = kWhite;
                place(x, y, c);
            }
        }
    };
    sprite(4, 4, [&](int x, int y, Color4B c) { put(x, y, c); });
    // Fills the trimmed region, columns 4 to 7 of rows 0 and 1. It is plain grey because the tests
    // look only at its geometry.
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x) put(x, y, kGray);
    // Turning a quarter clockwise sends sprite (x, y) to region (h-1-y, x).
    sprite(3, 2, [&](int x, int y, Color4B c) { put(8 + (2 - 1 - y), x, c); });
    // For the turned sprite, red (0,0) is now at sheet (9,0), green (2,0) at (9,2), blue (0,1) at
    // (8,0) and white (2,1) at (8,2).
    return px;
}

// The rotated frame gives its size upright, as 3x2, although it covers 2x3 pixels of the sheet.
// The trimmed offset is measured between centres with y up: (8-4)/2 + 1 = 3 from the left and
// (6-2)/2 - 1 = 1 from the bottom. That leaves 3 above, which agrees with the {3,3} of
// sourceColorRect, counted from the top.
std::string format2Frames() {
    return "<key>frames</key><dict>"
           "<key>plain.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
           "<key>sourceColorRect</key><string>{{0,0},{4,4}}</string>"
           "<key>sourceSize</key><string>{4,4}</string></dict>"
           "<key>trimmed.png</key><dict><key>frame</key><string>{{4,0},{4,2}}</string>"
           "<key>offset</key><string>{1,-1}</string><key>rotated</key><false/>"
           "<key>sourceColorRect</key><string>{{3,3},{4,2}}</string>"
           "<key>sourceSize</key><string>{8,6}</string></dict>"
           "<key>rotated.png</key><dict><key>frame</key><string>{{8,0},{3,2}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
           "<key>sourceColorRect</key><string>{{0,0},{3,2}}</string>"
           "<key>sourceSize</key><string>{3,2}</string></dict>"
           "</dict>"
           "<key>metadata</key><dict><key>format</key><integer>2</integer>"
           "<key>textureFileName</key><string>sheet.png</string></dict>";
}

// Describes the same three frames under the other format's keys, with equal numbers, so one set of
// expectations fits both. Only the alias is extra. Change a rect or offset here and in
// format2Frames together.
std::string format3Frames() {
    return "<key>frames</key><dict>"
           "<key>plain.png</key><dict><key>textureRect</key><string>{{0,0},{4,4}}</string>"
           "<key>spriteOffset</key><string>{0,0}</string><key>textureRotated</key><false/>"
           "<key>spriteSourceSize</key><string>{4,4}</string>"
           "<key>aliases</key><array><string>plainAlias.png</string></array></dict>"
           "<key>trimmed.png</key><dict><key>textureRect</key><string>{{4,0},{4,2}}</string>"
           "<key>spriteOffset</key><string>{1,-1}</string><key>textureRotated</key><false/>"
           "<key>spriteSourceSize</key><string>{8,6}</string></dict>"
           "<key>rotated.png</key><dict><key>textureRect</key><string>{{8,0},{3,2}}</string>"
           "<key>spriteOffset</key><string>{0,0}</string><key>textureRotated</key><true/>"
           "<key>spriteSourceSize</key><string>{3,2}</string></dict>"
           "</dict>"
           "<key>metadata</key><dict><key>format</key><integer>3</integer>"
           "<key>textureFileName</key><string>sheet.png</string></dict>";
}

// Colour of the texel under a quad corner's texture coordinate, nudged
// half a texel into the quad (corner coordinates sit on texel edges).
Color4B texelAt(const eng::Texture2D& tex, const Sprite::Quad& q, int corner) {
    // Corners 0 and 3 are diagonal, so their mean is the middle of the quad however the
    // coordinates are turned or flipped.
    Vec2 centre = (q.uv[0] + q.uv[3]) * 0.5f;
    Vec2 uv = q.uv[corner];
    // The nudge goes towards the centre on each axis. For the plain frame the right edge is u =
    // 4/16, so 0.25 * 16 - 0.5 = 3.5 floors to column 3, the last one inside; the left edge gives
    // 0 + 0.5 and column 0. Without it the right edge would read column 4, which belongs to the
    // next frame.
    float du = (centre.x - uv.x) > 0 ? 0.5f : -0.5f, dv = (centre.y - uv.y) > 0 ? 0.5f : -0.5f;
    int x = static_cast<int>(std::floor(uv.x * tex.getPixelsWide() + du));
    int y = static_cast<int>(std::floor(uv.y * tex.getPixelsHigh() + dv));
    const uint8_t* p = &tex.getPixels()[(y * tex.getPixelsWide() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class SpriteSheetTest : public mediatest::MediaTest {
protected:
    // Puts the image in the same folder as the plist, because the textureFileName of sheet.png is
    // looked up beside the plist. The frames text is only the inside of the dictionary; plistDict
    // supplies the rest.
    void writeSheet(const std::string& plist, const std::string& frames) {
        writeImage("Sheets/sheet.png", 16, 8, sheetPixels());
        write("Sheets/" + plist, mediatest::plistDict(frames));
    }
};

TEST_F(SpriteSheetTest, BothSheetFormatsGiveTheSameFrames) {
    for (auto [plist, frames] :
         {std::pair{"two.plist", format2Frames()}, std::pair{"three.plist", format3Frames()}}) {
        SCOPED_TRACE(plist);
        // Both sheets use the same frame names, so frames left from the first could hide a failure
        // in the second. The alias check after the loop needs the format 3 sheet to be the last
        // one loaded.
        SpriteFrameCache::getInstance()->removeAll();
        writeSheet(plist, frames);
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string("Sheets/") + plist));
        EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteSheetLoaded(std::string("Sheets/") + plist));

        eng::SpriteFrame* trimmed = SpriteFrameCache::getInstance()->getSpriteFrameByName("trimmed.png");
        ASSERT_NE(trimmed, nullptr);
        EXPECT_TRUE(trimmed->getRectInPixels().equals(Rect(4, 0, 4, 2)));
        // The offset stays in pixels with its sign as written, y up.
        EXPECT_EQ(trimmed->getOffsetInPixels(), Vec2(1, -1));
        EXPECT_EQ(trimmed->getOriginalSizeInPixels(), Size(8, 6));
        EXPECT_FLOAT_EQ(trimmed->getOriginalSize().width, 8 / kScale);
        EXPECT_FALSE(trimmed->isRotated());
        eng::SpriteFrame* rotated = SpriteFrameCache::getInstance()->getSpriteFrameByName("rotated.png");
        ASSERT_NE(rotated, nullptr);
        EXPECT_TRUE(rotated->isRotated());
        // 16 is the width of the whole sheet: a frame refers to the shared texture and not to a
        // cut-out copy.
        EXPECT_EQ(rotated->getTexture()->getPixelsWide(), 16);
    }
    // Format 3 aliases name the same frame.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("plainAlias.png"),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png"));
}

TEST_F(SpriteSheetTest, TrimmedFrameKeepsItsOriginalBoxAndOffset) {
    writeSheet("s.plist", format2Frames());
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Sheets/s.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("trimmed.png");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isPlaceholder());
    // The content size is that of the untrimmed 8x6 sprite, so layout and anchor do not depend on
    // how much was trimmed.
    EXPECT_FLOAT_EQ(s->getContentSize().width, 8 / kScale);
    EXPECT_FLOAT_EQ(s->getContentSize().height, 6 / kScale);
    Sprite::Quad q = s->getQuad();
    // The 4x2 trimmed pixels sit centred in the 8x6 original, moved by (1, -1).
    EXPECT_NEAR(q.pos[0].x, 3 / kScale, 1e-5);
    // Corner 0 is bottom left and corner 3 top right, in points from the box's own bottom left:
    // (3,1) to (3+4, 1+2) = (7,3).
    EXPECT_NEAR(q.pos[0].y, 1 / kScale, 1e-5);
    EXPECT_NEAR(q.pos[3].x, 7 / kScale, 1e-5);
    EXPECT_NEAR(q.pos[3].y, 3 / kScale, 1e-5);
    // Flipping mirrors the trimmed box inside the original one.
    s->setFlippedX(true);
    q = s->getQuad();
    // In a box 8 wide, 3..7 mirrors to 8-7 = 1 and 8-3 = 5. Corner 0 stays the left one, as the
    // flip swaps texture coordinates and not corner order.
    EXPECT_NEAR(q.pos[0].x, 1 / kScale, 1e-5);
    EXPECT_NEAR(q.pos[3].x, 5 / kScale, 1e-5);
}

TEST_F(SpriteSheetTest, CornersSampleTheRightTexelsUnderRotationAndFlips) {
    writeSheet("s.plist", format2Frames());
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Sheets/s.plist"));
    // Corners bl, br, tl, tr of the sprite as drawn.
    struct Case {
        const char* frame;
        bool flipX, flipY;
        // Indexed like the quad's corners, so entry i is compared with corner i.
        std::array<Color4B, 4> expected;
    };
    // A flip in x swaps the entries within each pair, and one in y swaps the two pairs. Both flips
    // on the rotated frame turn blue, white, red, green into green, red, white, blue. They apply
    // to the upright picture, so the packing direction must not show in the result.
    const Case cases[] = {
        {"plain.png", false, false, {kBlue, kWhite, kRed, kGreen}},
        {"plain.png", true, false, {kWhite, kBlue, kGreen, kRed}},
        {"plain.png", false, true, {kRed, kGreen, kBlue, kWhite}},
        {"rotated.png", false, false, {kBlue, kWhite, kRed, kGreen}},
        {"rotated.png", true, true, {kGreen, kRed, kWhite, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + (c.flipX ? " flipX" : "") + (c.flipY ? " flipY" : ""));
        Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        Sprite::Quad q = s->getQuad();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texelAt(*s->getTexture(), q, i), c.expected[i]) << "corner " << i;
    }
    // A rotated frame still stands the right way up: 3 wide, 2 high.
    Sprite* r = Sprite::createWithSpriteFrameName("rotated.png");
    EXPECT_NEAR(r->getContentSize().width, 3 / kScale, 1e-5);
    Sprite::Quad q = r->getQuad();
    // A quad that kept the packed orientation would measure 2 by 3 here.
    EXPECT_NEAR(q.pos[3].x - q.pos[0].x, 3 / kScale, 1e-5);
    EXPECT_NEAR(q.pos[3].y - q.pos[0].y, 2 / kScale, 1e-5);
}

TEST_F(SpriteSheetTest, FrameSwitchKeepsTheNodeAndTakesTheNewSize) {
    writeSheet("s.plist", format2Frames());
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Sheets/s.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("plain.png");
    s->setPosition(10, 20);
    // Set before the switch, so the checks below can tell a kept transform from a reset one.
    s->setScale(2);
    s->setSpriteFrame("trimmed.png");
    EXPECT_EQ(s->getSpriteFrameName(), "trimmed.png");
    EXPECT_EQ(s->getPosition(), Vec2(10, 20));
    EXPECT_FLOAT_EQ(s->getScale(), 2);
    // Grows from the plain frame's 4 to the trimmed frame's original 8, not to its packed width of
    // 4.
    EXPECT_FLOAT_EQ(s->getContentSize().width, 8 / kScale);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(SpriteSheetTest, MissingFrameShowsThePlaceholderAndLogsOnce) {
    // The log speaks once per name, so the count is only reliable with a name that no other test
    // has used up.
    const std::string name = unique("NoSuchFrame.png");
    Sprite* a = Sprite::createWithSpriteFrameName(name);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isPlaceholder());
    EXPECT_EQ(a->getTexture(), eng::Texture2D::placeholder());
    // With neither frame nor rect to give a size, the sprite falls back to a 10 x 10 box.
    EXPECT_EQ(a->getContentSize(), Size(10, 10));
    Sprite* b = Sprite::createWithSpriteFrameName("plain.png");  // no sheet loaded at all
    EXPECT_TRUE(b->isPlaceholder());
    b->setSpriteFrame(name);
    b->setSpriteFrame(name);
    // The name was asked for three times, once through create and twice through setSpriteFrame,
    // yet gives one line.
    EXPECT_EQ(logLinesWith(name), 1);
    // The placeholder draws its whole checker over the box.
    Sprite::Quad q = a->getQuad();
    EXPECT_EQ(q.pos[3], Vec2(10, 10));
    // v grows downwards, so the bottom left corner has v = 1 and the top right one v = 0; together
    // they span the whole texture.
    EXPECT_EQ(q.uv[0], Vec2(0, 1));
    EXPECT_EQ(q.uv[3], Vec2(1, 0));
}

TEST_F(SpriteSheetTest, MissingOrBrokenSheetsAreLoggedOnceAndKeepNothing) {
    const std::string missing = unique("Missing.plist");
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(missing));
    // The repeat must fail like the first call but add no second line.
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(missing));
    EXPECT_EQ(logLinesWith(missing), 1);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteSheetLoaded(missing));

    const std::string broken = unique("Broken.plist");
    // The text stops inside open elements, so the parser has no complete document to return.
    write(broken, "<plist><dict><key>frames</key><dict><key>a.png</key>");
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(broken));
    EXPECT_EQ(logLinesWith(broken), 1);

    const std::string noFrames = unique("NoFrames.plist");
    // This one parses properly; it is refused because it has no frames dictionary.
    write(noFrames, mediatest::plistDict("<key>metadata</key><dict/>"));
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(noFrames));
    EXPECT_EQ(logLinesWith(noFrames), 1);
    // Covers all three failures at once, and relies on the cache being empty when the test starts.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->allFrameNames().empty());
}

// A bad entry costs only itself: the load still returns true, and each dropped name gets its own
// log line. The outside frame starts at x = 12 and is 8 wide, so it ends at 20 in a sheet of 16;
// the garbled one has no numbers to read.
TEST_F(SpriteSheetTest, BadFrameEntriesAreSkippedOthersLoad) {
    writeImage("Sheets/sheet.png", 16, 8, sheetPixels());
    write("Sheets/bad.plist",
          mediatest::plistDict(
              "<key>frames</key><dict>"
              "<key>outside.png</key><dict><key>frame</key><string>{{12,0},{8,8}}</string></dict>"
              "<key>garbled.png</key><dict><key>frame</key><string>{{a,b}}</string></dict>"
              "<key>good.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string></dict>"
              "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
              "<key>textureFileName</key><string>sheet.png</string></dict>"));
    EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Sheets/bad.plist"));
    // Compares the whole list, so a dropped frame that was still registered would fail here.
    EXPECT_EQ(SpriteFrameCache::getInstance()->allFrameNames(), std::vector<std::string>{"good.png"});
    EXPECT_EQ(logLinesWith("outside.png"), 1);
    EXPECT_EQ(logLinesWith("garbled.png"), 1);
}

TEST_F(SpriteSheetTest, SheetWithoutItsImageKeepsTrueSizesOnThePlaceholder) {
    // Writes the plist alone. The frames still load, since their sizes come from the plist and not
    // from the image.
    write("Sheets/lonely.plist", mediatest::plistDict(format2Frames()));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Sheets/lonely.plist"));
    // The line names the image by its path within the plist's folder.
    EXPECT_EQ(logLinesWith("Sheets/sheet.png"), 1);
    Sprite* s = Sprite::createWithSpriteFrameName("trimmed.png");
    EXPECT_TRUE(s->isPlaceholder());
    EXPECT_FLOAT_EQ(s->getContentSize().width, 8 / kScale);
    Sprite::Quad q = s->getQuad();
    // Shows the placeholder from its own corner; coordinates computed for the sheet region would
    // pick out only a piece of it.
    EXPECT_EQ(q.uv[0], Vec2(0, 1));
}

TEST_F(SpriteSheetTest, ImagesLoadPremultipliedAtTheContentScale) {
    std::vector<uint8_t> px(8 * 4 * 4, 255);
    // Only the first pixel is translucent. Each channel is scaled by 128/255: 200 gives 100.4, 100
    // gives 50.2 and 50 gives 25.1, stored as 100, 50 and 25, while alpha stays 128.
    px[0] = 200, px[1] = 100, px[2] = 50, px[3] = 128;
    writeImage("Images/pic.png", 8, 4, px);
    Sprite* s = Sprite::create("Images/pic.png");
    ASSERT_FALSE(s->isPlaceholder());
    EXPECT_FLOAT_EQ(s->getContentSize().width, 8 / kScale);
    EXPECT_FLOAT_EQ(s->getContentSize().height, 4 / kScale);
    const auto& p = s->getTexture()->getPixels();
    EXPECT_EQ((Color4B{p[0], p[1], p[2], p[3]}), (Color4B{100, 50, 25, 128}));
    // Loaded once, shared.
    EXPECT_EQ(eng::TextureCache::getInstance()->addImage("Images/pic.png"), s->getTexture());
    Sprite::Quad q = s->getQuad();
    // Without a rect the quad spans the full image, from bottom left (0,1) to top right (1,0).
    EXPECT_EQ(q.uv[0], Vec2(0, 1));
    EXPECT_EQ(q.uv[3], Vec2(1, 0));
}

TEST_F(SpriteSheetTest, OnePixelImageStretchesCleanlyIntoABar) {
    writeImage("Images/square1px.png", 1, 1, {255, 255, 255, 255});
    // The rect is far larger than the image and is taken as the size to draw, in points: the
    // content size comes out as 169 x 300, not divided by kScale.
    Sprite* bar = Sprite::create("Images/square1px.png", Rect(0, 0, 169, 300));
    ASSERT_FALSE(bar->isPlaceholder());
    EXPECT_EQ(bar->getContentSize(), Size(169, 300));
    // The anchor is the centre and the position is the origin, so the box starts at -169/2 = -84.5
    // and -300/2 = -150.
    EXPECT_TRUE(bar->getBoundingBox().equals(Rect(-84.5f, -150, 169, 300)));
    Sprite::Quad q = bar->getQuad();
    EXPECT_EQ(q.pos[0], Vec2(0, 0));
    EXPECT_EQ(q.pos[3], Vec2(169, 300));
    // With all four corners on the middle of the single texel, the bar has one even colour at any
    // size, and filtering has no edge to blend in.
    for (const Vec2& uv : q.uv) EXPECT_EQ(uv, Vec2(0.5f, 0.5f));
    bar->setTextureRect(Rect(0, 0, 20, 2));
    EXPECT_EQ(bar->getContentSize(), Size(20, 2));
}

TEST_F(SpriteSheetTest, MissingImageShowsThePlaceholderAtItsRectOrASmallBox) {
    const std::string name = unique("Images/gone.png");
    Sprite* s = Sprite::create(name);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isPlaceholder());
    EXPECT_EQ(s->getContentSize(), Size(10, 10));
    // A given rect wins over the 10 x 10 fallback, so a bar with no image still takes up its
    // intended space.
    Sprite* bar = Sprite::create(name, Rect(0, 0, 50, 3));
    EXPECT_TRUE(bar->isPlaceholder());
    EXPECT_EQ(bar->getContentSize(), Size(50, 3));
    // Two sprites asked for the same missing name, which is still reported once.
    EXPECT_EQ(logLinesWith(name), 1);
    // An unreadable file is the same as a missing one.
    write("Images/notpng.png", "this is no image");
    EXPECT_TRUE(Sprite::create("Images/notpng.png")->isPlaceholder());
    EXPECT_EQ(logLinesWith("Images/notpng.png"), 1);
}

}  // namespace

// The asset tool's opaque interiors and turned shapes ride beside the
// frame; one that is not a list of rectangles (or fans) inside the frame is
// dropped with a line (so the frame hides nothing, or is drawn whole), and
// the frame itself still loads.
TEST_F(SpriteSheetTest, OpaqueInteriorsAndFansLoadOrAreDroppedWithALine) {
    // Each row puts one list under one key of an otherwise good 4x4 frame. A list stands or falls
    // whole: in the second row the first rect fits, but the other ends at 2 + 3 = 5, so none are
    // kept. In a fan the first point is the hub and the rest form the ring, which needs at least
    // three points.
    struct Case {
        const char* what;
        const char* key;
        const char* items;  // the <array> contents
        // Four ring points make four triangles, so two quads and 8 corners; three make three
        // triangles, which still take two quads and 8 corners.
        size_t loaded;      // rectangles, or quad corners
        int lines;
    } cases[] = {
        {"two inside", "opaqueRects", "<string>{{1,1},{2,2}}</string><string>{{0,2},{4,1}}</string>", 2, 0},
        {"one past the edge", "opaqueRects", "<string>{{1,1},{2,2}}</string><string>{{2,2},{3,1}}</string>",
         0, 1},
        {"garbled", "opaqueRects", "<string>{{1,1}}</string>", 0, 1},
        {"not a string", "opaqueRects", "<integer>3</integer>", 0, 1},
        // Two triangles a quad: a ring of four in two, of three in two with
        // the last one flat.
        {"a fan of four", "shapeFans", "<string>{{2,2},{0,0},{4,0},{4,4},{0,4}}</string>", 8, 0},
        {"a fan of three", "shapeFans", "<string>{{2,1.5},{0,0},{4,0},{2,4}}</string>", 8, 0},
        {"a fan past the edge", "shapeFans", "<string>{{2,2},{0,0},{4.5,0},{4,4}}</string>", 0, 1},
        {"a fan of two", "shapeFans", "<string>{{2,2},{0,0},{4,0}}</string>", 0, 1},
        {"half a point", "shapeFans", "<string>{{2,2},{0,0},{4,0},{4}}</string>", 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each row, so nothing remembered by path from one row can answer for the
        // next.
        const std::string plist = "Sheets/opaque" + std::to_string(n++) + ".plist";
        writeImage("Sheets/sheet.png", 16, 8, sheetPixels());
        write(plist,
              mediatest::plistDict(
                  std::string("<key>frames</key><dict>"
                              "<key>plain.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
                              "<key>") +
                  c.key + "</key><array>" + c.items +
                  "</array></dict></dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                  "<key>textureFileName</key><string>sheet.png</string></dict>"));
        SpriteFrameCache::getInstance()->removeAll();
        // Rows share a key, and lines from earlier rows stay in the log, so only the increase
        // belongs to this one.
        const int before = logLinesWith(c.key);
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist));
        eng::SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
        ASSERT_NE(f, nullptr);
        // The rect list counts whole rectangles, but the quad list counts corners, four to a quad.
        EXPECT_EQ(
            std::string(c.key) == "opaqueRects" ? f->getOpaqueRects().size() : f->getShapeQuads().size(),
            c.loaded);
        EXPECT_EQ(logLinesWith(c.key) - before, c.lines);
    }
}
