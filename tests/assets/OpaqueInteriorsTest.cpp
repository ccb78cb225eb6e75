// The asset tool marks each frame's opaque interior, and the renderer leaves
// out whatever such an interior hides: a texel under it, or next to it where
// filtering reaches, that is not fully opaque would show as a hole.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/render/ImageFile.h"

namespace {

TEST(GeneratedSheets, OpaqueInteriorsAreOpaqueWithAFilteringMargin) {
    int marked = 0;
    for (int s = 0; s < 4; ++s) {
        const std::string base =
            std::string(QUILLOP_ASSET_DIR) + "/SpriteSheets/spriteSheet-" + std::to_string(s);
        std::ifstream in(base + ".plist");
        std::stringstream text;
        text << in.rdbuf();
        std::string why;
        auto image = eng::ImageFile::probe(base + ".png", why);
        ASSERT_TRUE(image) << why;
        auto px = image->readPixels();
        ASSERT_TRUE(px);
        const int W = image->width();
        const std::regex frame(
            R"(<key>([^<]+)</key>\s*<dict>\s*<key>frame</key>\s*<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>)"
            R"([^]*?<key>sourceSize</key>\s*<string>[^<]*</string>\s*(<key>opaqueRects</key>\s*<array>([^]*?)</array>)?)");
        const std::regex rect(R"(<string>\{\{(\d+),(\d+)\},\{(\d+),(\d+)\}\}</string>)");
        const std::string plist = text.str();
        for (std::sregex_iterator it(plist.begin(), plist.end(), frame), end; it != end; ++it) {
            const std::smatch& m = *it;
            if (!m[6].matched) continue;
            SCOPED_TRACE(m[1].str());
            const int fx = std::stoi(m[2]), fy = std::stoi(m[3]), fw = std::stoi(m[4]), fh = std::stoi(m[5]);
            const std::string rects = m[7].str();
            for (std::sregex_iterator jt(rects.begin(), rects.end(), rect); jt != end; ++jt) {
                ++marked;
                const std::smatch& r = *jt;
                const int ox = std::stoi(r[1]), oy = std::stoi(r[2]), ow = std::stoi(r[3]),
                          oh = std::stoi(r[4]);
                ASSERT_TRUE(ox >= 1 && oy >= 1 && ox + ow + 1 <= fw && oy + oh + 1 <= fh);
                // One texel around the interior: what a filtered sample inside reads.
                int clear = 0;
                for (int y = oy - 1; y <= oy + oh; ++y)
                    for (int x = ox - 1; x <= ox + ow; ++x)
                        clear += (*px)[((static_cast<size_t>(fy + y)) * W + fx + x) * 4 + 3] != 255;
                EXPECT_EQ(clear, 0);
            }
        }
    }
    // The round characters and the backdrops have one at least.
    EXPECT_GT(marked, 50);
}

}  // namespace
