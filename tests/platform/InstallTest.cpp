// `cmake --install` into a temporary prefix: every file in its standard place,
// the desktop entry and the AppStream metainfo passing their validators, and
// the installed binary running headless from its prefix, also after the
// whole tree has moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/engine/store/TempFolderTest.h"
#include "tests/support/RunQuillop.h"

namespace {

namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) {
        return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | h[at + 2] << 8 | h[at + 3];
    };
    return {be(16), be(20)};
}

using InstallTest = TempFolderTest;

TEST_F(InstallTest, TheInstalledTreeHasItsDesktopFilesAndRunsFromItsPrefixWherever) {
    const fs::path prefix = dir_ / "prefix";
    RunResult install =
        runProgram(QUILLOP_CMAKE, {"--install", QUILLOP_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const fs::path share = prefix / "share";
    for (const fs::path& file :
         {prefix / "games/quillop", share / "applications/quillop.desktop",
          share / "metainfo/org.quillop.Quillop.metainfo.xml", share / "man/man6/quillop.6.gz",
          share / "doc/quillop/changelog.gz", share / "doc/quillop/copyright",
          share / "quillop/assets/Fonts/Jellee-Roman.ttf",
          share / "quillop/assets/SpriteSheets/spriteSheet-0.plist",
          share / "icons/hicolor/scalable/apps/quillop.svg"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    for (uint32_t px : {16u, 32u, 48u, 64u, 128u, 192u, 256u, 512u}) {
        const std::string size = std::to_string(px) + "x" + std::to_string(px);
        EXPECT_EQ(pngSize(share / "icons/hicolor" / size / "apps/quillop.png"), std::make_pair(px, px))
            << size;
    }

    RunResult desktop =
        runProgram("desktop-file-validate", {(share / "applications/quillop.desktop").string()});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
    RunResult meta =
        runProgram("appstreamcli",
                   {"validate", "--no-net", (share / "metainfo/org.quillop.Quillop.metainfo.xml").string()});
    EXPECT_EQ(meta.exitCode, 0) << meta.output;

    // Moved elsewhere, the tree still finds its assets from the binary.
    const fs::path moved = dir_ / "somewhere" / "else";
    fs::create_directories(moved.parent_path());
    fs::rename(prefix, moved);
    RunResult run =
        runProgram((moved / "games/quillop").string(),
                   {"--headless", "--frames", "30", "--store", ":memory:", "--dump", path("d.json")},
                   "env -u XDG_DATA_HOME HOME=" + shellQuoted(dir_.string()) + " ");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    nlohmann::json dump = nlohmann::json::parse(read(path("d.json")));
    EXPECT_EQ(dump["scene"], "HomeScene");
    EXPECT_FALSE(dump["labels"].empty());
    // And they are its own assets, not the build's.
    fs::remove_all(moved / "share/quillop/assets");
    RunResult lost = runProgram((moved / "games/quillop").string(), {"--headless", "--frames", "1"});
    EXPECT_EQ(lost.exitCode, 2);
    EXPECT_NE(lost.output.find("asset folder " + (moved / "share/quillop/assets").string() + " not found"),
              std::string::npos)
        << lost.output;
}

// The Debian package as the distribution's checker sees it: no error and no
// warning, pedantic ones included.
TEST_F(InstallTest, ThePackagePassesLintian) {
    if (std::system("command -v lintian >/dev/null 2>&1 && command -v cpack >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no lintian or cpack here";
    RunResult pack = runProgram(
        "cpack", {"--config", std::string(QUILLOP_BUILD_DIR) + "/CPackConfig.cmake", "-B", path("packages")});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    std::string deb;
    for (const auto& e : fs::directory_iterator(path("packages")))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << pack.output;
    RunResult check = runProgram("lintian", {"--pedantic", "--no-tag-display-limit", deb});
    std::istringstream lines(check.output);
    std::string complaints;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) complaints += line + "\n";
    EXPECT_EQ(complaints, "");
}

}  // namespace
