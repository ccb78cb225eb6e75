// Images on disk: the build's raw sheet form against the PNG it sits beside,
// which of the two is read, and textures that read their pixels only when
// asked and give them up once the GPU has them.
#include <filesystem>
#include <fstream>

#include "MediaTestSupport.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

namespace {

namespace fs = std::filesystem;
using eng::ImageFile;

// Lowest byte first, whatever the machine's own order: 520 is written as 08 02 00 00.
void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A raw image file; `pixelBytes` may be short to make a truncated one.
std::string rawImage(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, size_t pixelBytes) {
    // The header is 16 bytes: four letters, then the version, the width and the height as 32-bit
    // numbers. The pixels follow it directly, four bytes each.
    std::string s = "QPMA";
    putU32(s, 1);
    putU32(s, w);
    putU32(s, h);
    for (size_t i = 0; i < pixelBytes; i += 4) s += std::string{char(r), char(g), char(b), char(a)};
    return s;
}

class ImageFileTest : public mediatest::MediaTest {
protected:
    // A 4 x 2 PNG of one straight-alpha colour.
    void png(const std::string& name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 8; ++i) px.insert(px.end(), {r, g, b, a});
        writeImage(name, 4, 2, px);
    }
    // Makes `name` older than everything written after it.
    void age(const std::string& name) {
        // A whole hour leaves no doubt even where the file system keeps coarse times and two quick
        // writes would get the same stamp.
        fs::last_write_time(path(name), fs::last_write_time(path(name)) - std::chrono::hours(1));
    }
    // Copies the first pixel out. getPixels reads the file when the pixels are not in memory, so
    // calling this also makes the texture hold them.
    static std::vector<uint8_t> first(const eng::Texture2D* t) {
        const auto& p = t->getPixels();
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(ImageFileTest, TheRawFormIsReadWhenItIsFreshAndWholeElseThePng) {
    struct Case {
        const char* what;
        std::string raw;  // empty: no raw file
        bool rawOlder;
        std::vector<uint8_t> pixel;
    };
    // The PNG's colours come back multiplied by alpha: 200 * 128 / 255 is 100, and 100 and 50
    // become 50 and 25. The raw form is handed over as stored, so the pixel tells which file was
    // read.
    const std::vector<uint8_t> fromPng = {100, 50, 25, 128};  // (200, 100, 50) at half alpha
    const std::vector<uint8_t> fromRaw = {10, 20, 30, 255};
    // The version case swaps the fifth byte, the lowest of the version number, for 2 and keeps the
    // rest intact. The cut header passes its length of 7 because the zeros inside the literal
    // would otherwise end the string early.
    const Case cases[] = {
        {"fresh raw form", rawImage(4, 2, 10, 20, 30, 255, 32), false, fromRaw},
        {"raw form older than the PNG", rawImage(4, 2, 10, 20, 30, 255, 32), true, fromPng},
        {"no raw form", "", false, fromPng},
        {"raw form of another version", "QPMA\x02" + rawImage(4, 2, 10, 20, 30, 255, 32).substr(5), false,
         fromPng},
        {"raw form of an impossible size", rawImage(0, 2, 10, 20, 30, 255, 32), false, fromPng},
        {"header cut short", std::string("QPMA\x01\0\0", 7), false, fromPng},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, so both the files and the cached texture of the case
        // before must go; a cached texture would be returned without looking at the disk.
        fs::remove_all(dir_);
        eng::TextureCache::getInstance()->removeAllTextures();
        if (!c.raw.empty()) write("Images/pic.pma", c.raw);
        // Aged before the PNG is written, so the raw form is clearly the older of the two.
        if (c.rawOlder) age("Images/pic.pma");
        png("Images/pic.png", 200, 100, 50, 128);
        // Here the PNG is pushed back instead. Left alone it would be the newer file, having been
        // written last, and the raw form would count as stale.
        if (!c.raw.empty() && !c.rawOlder) age("Images/pic.png");
        eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/pic.png");
        // A failed load gives the placeholder texture and not null, so this is the check that
        // something was read.
        ASSERT_NE(t, eng::Texture2D::placeholder());
        EXPECT_EQ(t->getPixelsWide(), 4);
        EXPECT_EQ(t->getPixelsHigh(), 2);
        EXPECT_EQ(first(t), c.pixel);
    }
}

TEST_F(ImageFileTest, ABuildMayShipTheRawFormAlone) {
    write("Sheets/only.pma", rawImage(2, 2, 1, 2, 3, 4, 16));
    // The caller still asks for the .png name; the .pma beside it answers even though no PNG
    // exists.
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Sheets/only.png");
    ASSERT_NE(t, eng::Texture2D::placeholder());
    EXPECT_EQ(first(t), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(ImageFileTest, PixelsAreReadWhenAskedForAndGivenUpWhenTheFileHasThem) {
    png("Images/pic.png", 200, 100, 50, 128);
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/pic.png");
    EXPECT_FALSE(t->holdsPixels()) << "the size alone is read at first";
    // The cache counts the pixel bytes held in memory, and none have been read yet.
    EXPECT_EQ(eng::TextureCache::getInstance()->totalBytes(), 0u);
    EXPECT_EQ(first(t), (std::vector<uint8_t>{100, 50, 25, 128}));
    EXPECT_TRUE(t->holdsPixels());
    t->releasePixels();
    EXPECT_FALSE(t->holdsPixels());
    EXPECT_EQ(first(t), (std::vector<uint8_t>{100, 50, 25, 128})) << "read again, as after a lost context";
    // Pixels the game changed exist nowhere else: they stay.
    t->mutablePixels()[0] = 7;
    t->releasePixels();
    EXPECT_TRUE(t->holdsPixels());
    EXPECT_EQ(t->getPixels()[0], 7);
}

TEST_F(ImageFileTest, ScreenSizedFramesOfARawSheetGetTexturesOfTheirOwn) {
    // A 520 x 520 sheet whose every pixel tells where it is.
    constexpr uint32_t kSide = 520;
    // Asks for no pixels, so this is the header alone; the loops append the pixels. A coordinate
    // up to 519 does not fit a byte, so red and green take the low bytes of x and y, and blue
    // takes the high parts, x in its low four bits and y in its high four. Pixel (514, 515) is
    // therefore 2, 3, 34.
    std::string raw = rawImage(kSide, kSide, 0, 0, 0, 0, 0);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            raw += std::string{char(x & 255), char(y & 255), char(x >> 8 | y >> 8 << 4), char(255)};
    write("Sheets/big.pma", raw);
    auto frame = [](const char* name, const char* rect) {
        return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
               "<key>sourceSize</key><string>{512,512}</string></dict>";
    };
    write("Sheets/big.plist",
          mediatest::plistDict("<key>frames</key><dict>" + frame("picture.png", "{{2,3},{512,512}}") +
                               frame("icon.png", "{{0,0},{2,2}}") +
                               "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                               "<key>textureFileName</key><string>big.png</string></dict>"));
    auto* cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("Sheets/big.plist"));
    eng::SpriteFrame* picture = cache->getSpriteFrameByName("picture.png");
    eng::SpriteFrame* icon = cache->getSpriteFrameByName("icon.png");
    ASSERT_TRUE(picture && icon);
    // The sheet is reached through the small frame, which still points at it.
    eng::Texture2D* sheet = icon->getTexture();
    EXPECT_EQ(sheet->getPixelsWide(), 520) << "small frames stay on the sheet";
    eng::Texture2D* own = picture->getTexture();
    ASSERT_NE(own, sheet);
    // The frame and the pixel beyond each of its edges.
    EXPECT_EQ(own->getPixelsWide(), 514);
    EXPECT_EQ(own->getPixelsHigh(), 514);
    // The rectangle is now counted in the frame's own texture: it begins at (1, 1), after the
    // border pixel, and no longer at the sheet's (2, 3).
    const eng::Rect r = picture->getRectInPixels();
    EXPECT_EQ((std::vector<float>{r.origin.x, r.origin.y, r.size.width, r.size.height}),
              (std::vector<float>{1, 1, 512, 512}));
    const auto& px = own->getPixels();
    auto at = [&](int x, int y) {
        // Rows are 514 pixels of four bytes. Alpha is left out, being 255 all over the sheet.
        const uint8_t* p = &px[(static_cast<size_t>(y) * 514 + static_cast<size_t>(x)) * 4];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    // Own (x, y) is therefore sheet (x + 1, y + 2), which takes (513, 513) to (514, 515).
    EXPECT_EQ(at(1, 1), (std::vector<uint8_t>{2, 3, 0})) << "the frame's first pixel is the sheet's (2, 3)";
    // The last row and column are the pixels beyond its far edges, (514, 515).
    EXPECT_EQ(at(513, 513), (std::vector<uint8_t>{514 & 255, 515 & 255, 2 | 2 << 4}));
    EXPECT_FALSE(sheet->holdsPixels()) << "the sheet itself is never read";
    eng::SpriteFrameCache::getInstance()->removeAll();
}

TEST_F(ImageFileTest, AFileThatStopsReadingIsDrawnMagentaNotCrashed) {
    write("Images/cut.pma", rawImage(4, 2, 1, 2, 3, 255, 32));
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/cut.pma");
    ASSERT_NE(t, eng::Texture2D::placeholder());
    // The header still promises 4 x 2 pixels, 32 bytes, but 12 follow. This must come before the
    // first request for pixels: until then the texture knows just its size, and pixels already in
    // memory would hide the damage.
    write("Images/cut.pma", rawImage(4, 2, 1, 2, 3, 255, 12));  // truncated under the game's feet
    // The first pixel is among the 12 bytes that remain, yet it is magenta too: a partial read is
    // not mixed into the picture.
    EXPECT_EQ(first(t), (std::vector<uint8_t>{255, 0, 255, 255}));
    // The buffer keeps its full size, so code that indexes it by width and height stays within
    // bounds.
    EXPECT_EQ(t->getPixels().size(), 4u * 2u * 4u);
    // The pixels have been asked for twice by now, but the failure is logged once.
    EXPECT_EQ(logLinesWith("no longer reads"), 1);
}

}  // namespace

namespace {

// A PNG's chunks up to its pixels (CRCs left zero: only the header is read).
std::string pngHead(uint8_t colourType, const std::vector<std::string>& chunksBeforePixels) {
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string c;
        for (int i = 3; i >= 0; --i) c.push_back(static_cast<char>(data.size() >> (8 * i)));
        return c + type + data + std::string(4, '\0');
    };
    std::string ihdr = {0, 0, 0, 1, 0, 0, 0, 1, 8, static_cast<char>(colourType), 0, 0, 0};
    std::string s = "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr);
    for (const std::string& type : chunksBeforePixels) s += chunk(type, std::string(6, '\0'));
    return s + chunk("IDAT", std::string(10, '\0')) + chunk("IEND", "");
}

// Opacity known from the header alone: what lets a headless run know that
// a bar cut from a one-pixel picture hides what lies under it.
TEST_F(ImageFileTest, APngWithoutAlphaIsKnownOpaqueFromItsHeader) {
    struct Case {
        const char* what;
        uint8_t colourType;
        std::vector<std::string> chunks;
        bool opaque;
    } cases[] = {
        {"RGB", 2, {}, true},
        {"grey, with a chunk before the pixels", 0, {"pHYs"}, true},
        {"RGB with a transparent colour", 2, {"pHYs", "tRNS"}, false},
        {"RGBA", 6, {}, false},
        {"palette", 3, {"PLTE"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Images/head" + std::to_string(n++) + ".png";
        write(name, pngHead(c.colourType, c.chunks));
        std::string why;
        auto image = ImageFile::probe(path(name), why);
        ASSERT_TRUE(image) << why;
        EXPECT_EQ(image->isOpaque(), c.opaque);
    }
}

// A palette PNG's PLTE and tRNS lie between its IHDR and its pixels, far
// past the first few bytes when the palette is full: optipng writes the
// game's small artwork so, and it must read as the same picture.
TEST_F(ImageFileTest, APalettePngReadsWithItsFullPaletteAndTransparency) {
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string c;
        for (int i = 3; i >= 0; --i) c.push_back(static_cast<char>(data.size() >> (8 * i)));
        return c + type + data + std::string(4, '\0');
    };
    // 2 x 1 pixels, indices 250 and 3; entry i is (i, 255 - i, 7), and only
    // entry 3 is less than opaque.
    std::string palette, alpha(4, '\xff');
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(255 - i), char(7)};
    alpha[3] = char(128);
    const std::string rows = {0, char(250), char(3)};  // filter byte, then the row
    uint32_t a = 1, b = 0;
    for (unsigned char c : rows) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    std::string zlib = {0x78, 0x01, 0x01, char(rows.size()), 0, char(~rows.size()), char(0xff)};
    zlib += rows;
    for (int i = 3; i >= 0; --i) zlib.push_back(static_cast<char>(adler >> (8 * i)));
    const std::string ihdr = {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0};
    write("Images/ball.png", "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("PLTE", palette) +
                                 chunk("tRNS", alpha) + chunk("IDAT", zlib) + chunk("IEND", ""));

    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/ball.png");
    ASSERT_NE(t, eng::Texture2D::placeholder()) << "a palette PNG is no missing image";
    EXPECT_EQ(t->getPixelsWide(), 2);
    EXPECT_EQ(t->getPixelsHigh(), 1);
    EXPECT_FALSE(t->isOpaque()) << "its tRNS gives it alpha";
    const auto& px = t->getPixels();
    ASSERT_EQ(px.size(), 8u);
    // Entry 3 at half alpha comes premultiplied: (3, 252, 7) * 128 / 255.
    EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.end())),
              (std::vector<uint8_t>{250, 5, 7, 255, 2, 126, 4, 128}));
    EXPECT_EQ(logLinesWith("ball.png"), 0);
}

// The browser writes a sheet's rows into its raw file as they arrive, after
// the game has made its textures: the texture and a frame cut from it read
// them again, the backend (which goes by the version) uploads them anew,
// and pixels of the game's own are left alone.
TEST_F(ImageFileTest, TexturesReadTheirFileAgainWhenItChanges) {
    write("Sheets/live.pma", rawImage(4, 2, 0, 0, 0, 0, 32));
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Sheets/live.png");
    ASSERT_NE(t, eng::Texture2D::placeholder());
    eng::Texture2D* frame = eng::Texture2D::createFromRegion(*t, 1, 1, 2, 1);
    ASSERT_TRUE(frame);
    frame->retain();
    EXPECT_EQ(first(t), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(first(frame), (std::vector<uint8_t>{0, 0, 0, 0}));
    const uint32_t before = t->getVersion(), frameBefore = frame->getVersion();

    write("Sheets/live.pma", rawImage(4, 2, 9, 8, 7, 255, 32));
    EXPECT_EQ(first(t), (std::vector<uint8_t>{0, 0, 0, 0})) << "nothing changes until the page says so";
    eng::ImageFile::fileChanged(path("Sheets/live.pma"));
    EXPECT_NE(t->getVersion(), before);
    EXPECT_NE(frame->getVersion(), frameBefore);
    EXPECT_EQ(first(t), (std::vector<uint8_t>{9, 8, 7, 255}));
    EXPECT_EQ(first(frame), (std::vector<uint8_t>{9, 8, 7, 255}));

    // Once the pixels are the texture's own, the file has no say.
    const uint32_t own = (t->mutablePixels()[0] = 1, t->getVersion());
    eng::ImageFile::fileChanged(path("Sheets/live.pma"));
    EXPECT_EQ(t->getVersion(), own);
    EXPECT_EQ(t->getPixels()[0], 1);
    frame->release();
}

}  // namespace
