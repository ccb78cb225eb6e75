// The asset tool writes each sheet twice, as PNG and in the raw form the
// game reads; both must be the same picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/ImageFile.h"

namespace {

namespace fs = std::filesystem;
using eng::ImageFile;

// The asset tool writes each sheet twice; both forms must be the same picture.
TEST(GeneratedSheets, RawFormHoldsThePngsPixelsExactly) {
    const std::string sheet = std::string(QUILLOP_ASSET_DIR) + "/SpriteSheets/spriteSheet-1";
    const std::string copy = ::testing::TempDir() + "/quillop-sheet-1-png-only.png";
    fs::copy_file(sheet + ".png", copy, fs::copy_options::overwrite_existing);
    std::string why;
    auto raw = ImageFile::probe(sheet + ".png", why);
    auto png = ImageFile::probe(copy, why);
    ASSERT_TRUE(raw && png) << why;
    ASSERT_TRUE(raw->isRaw());
    ASSERT_FALSE(png->isRaw());
    EXPECT_EQ(raw->width(), png->width());
    EXPECT_EQ(raw->height(), png->height());
    auto a = raw->readPixels(), b = png->readPixels();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == *b);
    fs::remove(copy);
}

}  // namespace
