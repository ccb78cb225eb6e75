/*
 * Checks the engine's base services: finding and reading files through search paths, the log sink,
 * the clock source and the URL opener. The file tests share a fixture that builds two small folder
 * trees on disk and points the shared FileUtils instance at them. These services keep process-wide
 * state, so whatever a test installs is taken out again, by TearDown or by passing nullptr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/OpenUrl.h"

namespace fs = std::filesystem;
using eng::FileUtils;

namespace {

// Both folders hold an a.png with different text and only the second holds b.png, so the text that
// comes back tells which folder answered.
class FileLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid keeps test processes running side by side apart; the removal clears what an
        // earlier process with the same pid may have left.
        root_ = fs::temp_directory_path() / ("quillop-files-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        write("first/Images/a.png", "first");
        write("second/Images/a.png", "second");
        write("second/Images/b.png", "only-second");
        // A folder with an image's name: a lookup that asked only whether the path exists would
        // take it for a file.
        fs::create_directories(root_ / "first/Images/folder.png");
        // Must be read before the next line replaces the list, as TearDown puts it back.
        saved_ = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({(root_ / "first").string(), (root_ / "second").string()});
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(saved_);
        fs::remove_all(root_);
    }
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((root_ / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before anything reads it.
        std::ofstream(root_ / name) << text;
    }
    fs::path root_;
    std::vector<std::string> saved_;
};

TEST_F(FileLookup, SearchPathsAreTriedInOrder) {
    auto* files = FileUtils::getInstance();
    EXPECT_EQ(files->getStringFromFile("Images/a.png"), "first");
    EXPECT_EQ(files->getStringFromFile("Images/b.png"), "only-second");
    // The folder is already second in the list; adding it at the front must still change the
    // answer for a.png, which was looked up just before.
    files->addSearchPath((root_ / "second").string(), true);
    EXPECT_EQ(files->getStringFromFile("Images/a.png"), "second");
    const std::string absolute = (root_ / "first/Images/a.png").string();
    EXPECT_EQ(files->fullPathForFilename(absolute), absolute);
}

TEST_F(FileLookup, AFolderGivenRelativeToTheWorkingOneFindsItsFilesAgainByTheirFullPaths) {
    auto* files = FileUtils::getInstance();
    files->setSearchPaths({fs::relative(root_ / "second", fs::current_path()).string()});
    const std::string full = files->fullPathForFilename("Images/b.png");
    ASSERT_FALSE(full.empty());
    // Readers are given the full path and look it up once more.
    EXPECT_EQ(files->fullPathForFilename(full), full);
    EXPECT_EQ(files->getStringFromFile(full), "only-second");
}

TEST_F(FileLookup, MissingFilesAndFoldersReadAsNothing) {
    auto* files = FileUtils::getInstance();
    for (const char* name : {"Images/missing.png", "Images/folder.png", "", "/no/such/file"}) {
        EXPECT_EQ(files->fullPathForFilename(name), "") << name;
        EXPECT_FALSE(files->isFileExist(name)) << name;
        EXPECT_FALSE(files->getDataFromFile(name).has_value()) << name;
        EXPECT_EQ(files->getStringFromFile(name), "") << name;
    }
}

// The image readers take a sheet's header, then rows from the middle, by
// offset; a read past the end gives what there is, never more.
TEST_F(FileLookup, ARegionReadGivesTheBytesFromItsOffsetUpToTheEnd) {
    auto* files = FileUtils::getInstance();
    const std::string text = "only-second";
    struct Case {
        size_t offset, most;
        std::string expected;
    };
    // The file holds 11 bytes: from offset 5, a request for 100 gives the 6 left. Offsets 11 and
    // 40 give an empty vector, not nullopt, which is kept for what cannot be read.
    const Case cases[] = {
        {0, 4, "only"}, {5, 3, "sec"}, {5, 100, "second"}, {11, 1, ""}, {40, 5, ""}, {0, 0, ""},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<unsigned char>> bytes =
            files->getDataFromFile("Images/b.png", c.offset, c.most);
        ASSERT_TRUE(bytes.has_value()) << c.offset << "+" << c.most;
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.expected) << c.offset << "+" << c.most;
    }
    std::optional<std::vector<unsigned char>> whole = files->getDataFromFile("Images/b.png");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(std::string(whole->begin(), whole->end()), text);
    EXPECT_FALSE(files->getDataFromFile("Images/folder.png", 0, 4).has_value());
}

TEST(EngineLog, OnceMeansOncePerKeyAndTheSinkSeesTaggedLines) {
    std::vector<std::string> lines;
    eng::setLogSink([&](eng::LogLevel, const std::string& tag, const std::string& line) {
        lines.push_back(tag + "|" + line);
    });
    for (int i = 0; i < 3; ++i) eng::logOnce("base-test:missing", "missing \"x.png\"");
    eng::logOnce("base-test:other", "missing \"y.png\"");
    eng::logTagged(eng::LogLevel::Warning, "store", "value %d of %s", 3, "four");
    // The sink holds a reference to the local lines, so it must go before the test returns.
    eng::setLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"|missing \"x.png\"", "|missing \"y.png\"",
                                               "store|value 3 of four"}));
}

TEST(EngineServices, ClockSourceAndUrlOpener) {
    eng::setClockSource([] { return int64_t{1234}; });
    EXPECT_EQ(eng::nowMilliseconds(), 1234);
    eng::setClockSource(nullptr);
    int64_t a = eng::nowMilliseconds(), b = eng::nowMilliseconds();
    // Equal is allowed: both calls can fall in the same millisecond.
    EXPECT_LE(a, b);

    std::vector<std::string> asked;
    eng::setUrlOpener([&](const std::string& url) {
        asked.push_back(url);
        return true;
    });
    // The record may already hold URLs from earlier in the process, so only its growth is checked.
    const size_t before = eng::openedUrls().size();
    EXPECT_TRUE(eng::openURL("https://example.org/a"));
    eng::setUrlOpener(nullptr);
    EXPECT_FALSE(eng::openURL("https://example.org/b"));  // nothing to open it with
    EXPECT_EQ(asked, (std::vector<std::string>{"https://example.org/a"}));
    // Both URLs are recorded, though the opener saw just the first.
    ASSERT_EQ(eng::openedUrls().size(), before + 2);
    EXPECT_EQ(eng::openedUrls().back(), "https://example.org/b");
}

}  // namespace
