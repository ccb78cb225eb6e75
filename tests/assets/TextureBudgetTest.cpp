// The generated textures must load on a phone: every sheet within 4096 x 4096
// and everything together within 64 MB as RGBA. The sheets and particle files
// must also be consistent with the pictures they point at.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

#include "AssetFiles.h"

namespace fs = std::filesystem;

namespace {

using assettest::AssetFiles;

const std::string kAssets = QUILLOP_ASSET_DIR;

// One full 4096 x 4096 sheet takes 4096 * 4096 * 4 bytes, exactly 64 MB, so a sheet at the size
// limit would use up the whole budget alone.
TEST(TextureBudget, SheetsAndImagesFitTheLimits) {
    AssetFiles files(kAssets);
    ASSERT_TRUE(files.errors().empty()) << files.errors().front();
    uint64_t bytes = 0;
    for (const auto& s : files.sheets()) {
        int w = 0, h = 0;
        // The size comes from the PNG's own header and is then held against the one the plist
        // states, since frame positions are given for that size.
        ASSERT_TRUE(AssetFiles::pngSize(kAssets + "/" + s.texture, w, h)) << s.texture << " is not a PNG";
        EXPECT_EQ(w, s.width) << s.plist << " gives a size other than its picture's";
        EXPECT_EQ(h, s.height) << s.plist << " gives a size other than its picture's";
        EXPECT_LE(w, 4096) << s.texture;
        EXPECT_LE(h, 4096) << s.texture;
        // Widened before multiplying. The size checks above do not stop the test, so an oversized
        // picture still gets here and could overflow an int.
        bytes += uint64_t(w) * h * 4;
    }
    // Standalone pictures: the images and the particle textures.
    for (const char* folder : {"Images", "Particles"}) {
        // A missing folder ends the test with its name; directory_iterator would throw instead.
        ASSERT_TRUE(fs::is_directory(kAssets + "/" + folder)) << folder;
        for (const auto& e : fs::directory_iterator(kAssets + "/" + folder)) {
            // Other files, such as the particle plists, take no texture memory here. Subfolders
            // are not entered.
            if (e.path().extension() != ".png") continue;
            int w = 0, h = 0;
            ASSERT_TRUE(AssetFiles::pngSize(e.path().string(), w, h)) << e.path();
            bytes += uint64_t(w) * h * 4;
        }
    }
    RecordProperty("textureBytes", std::to_string(bytes));
    std::printf("textures take %.1f MB as RGBA\n", bytes / (1024.0 * 1024.0));
    EXPECT_LE(bytes, 64ull * 1024 * 1024);
}

TEST(TextureBudget, FramesLieInsideTheirSheetWithoutOverlapping) {
    AssetFiles files(kAssets);
    ASSERT_TRUE(files.errors().empty()) << files.errors().front();
    // Holds pointers into files, as does bySheet below, so files must outlive both maps and stay
    // unchanged.
    std::map<std::string, const assettest::Sheet*> sheetOf;
    for (const auto& s : files.sheets()) sheetOf[s.plist] = &s;
    std::map<std::string, std::vector<std::pair<std::string, const assettest::SheetFrame*>>> bySheet;
    for (const auto& [name, f] : files.frames()) {
        // A frame names its sheet by the plist, hence the key. at() throws, and so fails the test,
        // if a frame names an unknown sheet.
        const auto* s = sheetOf.at(f.sheet);
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.w > 0 && f.h > 0 && f.x + f.w <= s->width &&
                    f.y + f.h <= s->height)
            << name << " lies outside " << f.sheet;
        // Trimming can only take pixels away, so the packed size may equal the source size but not
        // exceed it.
        EXPECT_TRUE(f.w <= f.sourceW && f.h <= f.sourceH) << name << " is larger than its untrimmed size";
        bySheet[f.sheet].push_back({name, &f});
    }
    // Frames are compared only within their own sheet, and j starts after i so that each pair is
    // checked once.
    for (const auto& [sheet, list] : bySheet)
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j) {
                const auto &a = *list[i].second, &b = *list[j].second;
                // Frames may share an edge: one at x 0 with width 10 and one at x 10 are apart.
                bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << list[i].first << " overlaps " << list[j].first << " in " << sheet;
            }
}

// The particle files: their texture must exist, and their timing must suit
// how the game uses them (the game removes one-shot effects after their
// particles' lifespan; continuous emitters run until stopped).
TEST(ParticleFiles, TexturesExistAndTimingsSuitTheirUse) {
    // What one particle file must satisfy. The lifespan limits are in seconds and inclusive;
    // continuous selects which duration check applies.
    struct Rule {
        const char* file;
        bool continuous;
        double minLife, maxLife;
    };
    const Rule rules[] = {
        {"HeroDust", true, 0.2, 1.0},
        {"Projectile_Slow_Tail", true, 0.2, 1.0},
        {"Projectile_Fast_Tail", true, 0.2, 1.0},
        {"BossBlobs", true, 0.5, 2.0},
        {"Sparkles", true, 0.3, 1.0},
        {"Confetti", false, 1.5, 2.5},
        {"Poff", false, 0.3, 0.6},
        {"PoffSmall", false, 0.3, 0.6},
        {"ShootPoff", false, 0.3, 0.6},
        {"GumPickup", false, 0.3, 0.6},
        {"PickupSparkle", false, 0.3, 0.8},
        {"SnakeHit", false, 0.3, 0.6},
        {"BossHit", false, 0.3, 0.6},
        {"BossBombed", false, 0.3, 1.0},
        {"BlowExplosion_Poff", false, 0.3, 0.8},
        {"BlowExplosion_Flame", false, 0.2, 0.8},
        {"BlowExplosion_Smoke", false, 0.3, 1.2},
    };
    AssetFiles files(kAssets);
    for (const Rule& r : rules) {
        // Adds the file's name to failures in this round, as the checks below mostly don't mention
        // it.
        SCOPED_TRACE(r.file);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kAssets + "/Particles/" + r.file + ".plist").c_str()));
        std::map<std::string, std::string> values;
        pugi::xml_node dict = doc.child("plist").child("dict");
        // In a plist dict each key element is followed by its value element. The plain
        // next_sibling() takes that value whatever its type, while next_sibling("key") steps over
        // it to the next key.
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
            values[k.text().get()] = k.next_sibling().text().get();
        const std::string texture = values["textureFileName"];
        EXPECT_TRUE(files.hasFile(texture) || files.hasFrame(texture)) << "texture " << texture;
        // at() and stod throw on a missing or non-numeric entry, which fails the test instead of
        // checking a made-up number.
        const double life = std::stod(values.at("particleLifespan"));
        const double duration = std::stod(values.at("duration"));
        EXPECT_GE(life, r.minLife);
        EXPECT_LE(life, r.maxLife);
        // A duration of -1 marks an emitter that runs until it is stopped. A burst needs a
        // positive duration shorter than the lifespan, for example 0.1 against 0.4, so that
        // emission is over before the first particles fade.
        if (r.continuous)
            EXPECT_EQ(duration, -1.0);
        else
            EXPECT_TRUE(duration > 0 && duration < life) << "a burst must end before its particles do";
        EXPECT_GT(std::stoi(values.at("maxParticles")), 0);
        // The barrel blast scales the flame's speed and count by 0.7 and truncates: keep them whole and
        // large.
        if (std::string(r.file) == "BlowExplosion_Flame") {
            // The product must reach 1 to survive truncation: a speed of 1 would give 0.7 and
            // become 0, while 2 gives 1.4 and stays at 1.
            EXPECT_GE(std::stod(values.at("speed")) * 0.7, 1.0);
            EXPECT_GE(std::stoi(values.at("maxParticles")) * 0.7, 1.0);
        }
    }
}

}  // namespace
