// Images on disk: the build's raw sheet form against the PNG it sits beside,
// which of the two is read, and textures that read their pixels only when
// asked and give them up once the GPU has them.
#include <filesystem>
#include <fstream>

#include "MediaTestSupport.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Texture2D.h"

namespace {

namespace fs = std::filesystem;
using eng::ImageFile;

void putU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A raw image file; `pixelBytes` may be short to make a truncated one.
std::string rawImage(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, size_t pixelBytes) {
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
        fs::last_write_time(path(name), fs::last_write_time(path(name)) - std::chrono::hours(1));
    }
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
    const std::vector<uint8_t> fromPng = {100, 50, 25, 128};  // (200, 100, 50) at half alpha
    const std::vector<uint8_t> fromRaw = {10, 20, 30, 255};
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
        fs::remove_all(dir_);
        eng::TextureCache::getInstance()->removeAllTextures();
        if (!c.raw.empty()) write("Images/pic.pma", c.raw);
        if (c.rawOlder) age("Images/pic.pma");
        png("Images/pic.png", 200, 100, 50, 128);
        if (!c.raw.empty() && !c.rawOlder) age("Images/pic.png");
        eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/pic.png");
        ASSERT_NE(t, eng::Texture2D::placeholder());
        EXPECT_EQ(t->getPixelsWide(), 4);
        EXPECT_EQ(t->getPixelsHigh(), 2);
        EXPECT_EQ(first(t), c.pixel);
    }
}

TEST_F(ImageFileTest, ABuildMayShipTheRawFormAlone) {
    write("Sheets/only.pma", rawImage(2, 2, 1, 2, 3, 4, 16));
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Sheets/only.png");
    ASSERT_NE(t, eng::Texture2D::placeholder());
    EXPECT_EQ(first(t), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(ImageFileTest, PixelsAreReadWhenAskedForAndGivenUpWhenTheFileHasThem) {
    png("Images/pic.png", 200, 100, 50, 128);
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/pic.png");
    EXPECT_FALSE(t->holdsPixels()) << "the size alone is read at first";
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

TEST_F(ImageFileTest, AFileThatStopsReadingIsDrawnMagentaNotCrashed) {
    write("Images/cut.pma", rawImage(4, 2, 1, 2, 3, 255, 32));
    eng::Texture2D* t = eng::TextureCache::getInstance()->addImage("Images/cut.pma");
    ASSERT_NE(t, eng::Texture2D::placeholder());
    write("Images/cut.pma", rawImage(4, 2, 1, 2, 3, 255, 12));  // truncated under the game's feet
    EXPECT_EQ(first(t), (std::vector<uint8_t>{255, 0, 255, 255}));
    EXPECT_EQ(t->getPixels().size(), 4u * 2u * 4u);
    EXPECT_EQ(logLinesWith("no longer reads"), 1);
}

}  // namespace
