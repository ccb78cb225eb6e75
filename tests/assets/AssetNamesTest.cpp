// Every asset the game asks for must exist in the generated folder: the names
// written in the game's code, and the families and names on the committed list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <pugixml.hpp>

#include "AssetFiles.h"
#include "AssetManifest.h"
#include "SourceScan.h"

namespace {

using assettest::AssetFiles;

const std::string kAssets = QUILLOP_ASSET_DIR;
const std::string kSource = QUILLOP_SOURCE_DIR;

// Frames come from the sheets; files from the asset folder, and hand-written
// shaders also from the repository's assets/ (the build copies them over).
bool assetExists(const AssetFiles& files, const std::string& name) {
    // A name with a slash is never looked up as a frame: "Fonts/Jellee-Roman.ttf" goes straight to
    // the file check, while "Hero_Idle1.png" tries the sheets first.
    if (name.find('/') == std::string::npos && files.hasFrame(name)) return true;
    if (files.hasFile(name)) return true;
    // Searching back from position 0 can match only at the very start, so this is a prefix test.
    return name.rfind("Shaders/", 0) == 0 && std::filesystem::is_regular_file(kSource + "/assets/" + name);
}

TEST(AssetNames, GameCodeAsksOnlyForAssetsThatExist) {
    AssetFiles files(kAssets);
    // Stops here because a sheet that failed to load would make its frames look missing; front()
    // is evaluated only when the list has an entry.
    ASSERT_TRUE(files.errors().empty()) << files.errors().front();
    std::vector<std::string> folders;
    for (const char* f : {"app", "common", "scenes", "entities", "hud", "audio"})
        folders.push_back(kSource + "/" + f);
    // Gaps are gathered into one string so that a single run reports them all.
    std::string missing;
    for (const auto& lit : assettest::assetLiteralsIn(folders))
        if (!assetExists(files, lit.name)) missing += "\n  \"" + lit.name + "\" asked for at " + lit.where;
    EXPECT_TRUE(missing.empty()) << "assets the game asks for but nobody made:" << missing;
}

TEST(AssetNames, EveryNameAndFamilyOnTheListExists) {
    AssetFiles files(kAssets);
    ASSERT_TRUE(files.errors().empty()) << files.errors().front();
    assetgen::AssetManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.load(QUILLOP_ASSET_LIST, error)) << error;
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(manifest.names().empty());
    std::string missing;
    for (const auto& name : manifest.names())
        if (!assetExists(files, name)) missing += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << "missing from " << kAssets << ":" << missing;
}

TEST(AssetNames, ScannerFindsNamesAndSkipsSuffixesAndComments) {
    // The raw string ends at the first closing parenthesis followed by a double quote, so added
    // sample lines must not contain that pair. The lone quote character in the sample must not be
    // taken for the start of a string, or the names after it would be misread.
    const std::string code = R"(
        auto* s = Sprite::createWithSpriteFrameName("Hero_Idle1.png");
        frame = prefix + std::to_string(i) + ".png";   // "Commented.png"
        other = prefix + "1.png";
        /* "Blocked.png" */
        load("SpriteSheets/spriteSheet-0.plist");
        load("SpriteSheets/spriteSheet-" + std::to_string(i) + ".plist");
        auto dir = "Images/";
        const char q = '"';
        emitter = ParticleSystem::create("Particles/Poff.plist");
        label("Fonts/Jellee-Roman.ttf", "Touch screen");
    )";
    std::vector<std::string> names;
    for (const auto& lit : assettest::assetLiterals(code, "x.cpp")) names.push_back(lit.name);
    // Compares order and count too, so a repeated or extra name fails. Pieces such as "1.png" and
    // "Images/" must be absent, since they are only parts of names built at run time.
    EXPECT_EQ(names, (std::vector<std::string>{"Hero_Idle1.png", "SpriteSheets/spriteSheet-0.plist",
                                               "Particles/Poff.plist", "Fonts/Jellee-Roman.ttf"}));
}

}  // namespace
