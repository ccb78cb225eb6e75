// Runs build/quillop itself: the exit codes and messages a caller sees.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "tests/engine/store/TempFolderTest.h"
#include "tests/support/RunQuillop.h"

namespace {

using Result = RunResult;

Result runQuillop(const std::vector<std::string>& args) {
    return runProgram(QUILLOP_BINARY, args);
}

using BinaryTest = TempFolderTest;

TEST_F(BinaryTest, ProblemsEndWithOneLineAndExitCodeTwo) {
    const std::string badScript = write("bad.txt", "0 tap 10 10\n3 key-pressed F11\n");
    // Junk that would clear the screen, ring the bell and return the cursor
    // if it reached the terminal raw.
    const std::string junkScript = write("junk.bin", std::string("0 \x1b[2J\x07\xff\x00z\r1 2\n", 16));
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "--no-such-option"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        {{"--headless", "--frames", "many"}, "'many'"},
        {{"--headless", "--input", "/nonexistent/in.txt"}, "/nonexistent/in.txt"},
        {{"--headless", "--input", badScript}, badScript + ":2: unknown key 'F11'"},
        {{"--headless", "--input", path("folder")}, path("folder") + ": it is a folder"},
        {{"--headless", "--input", junkScript}, "unknown event '\\x1b[2J\\x07\\xff\\x00z'"},
        {{"--headless", "--assets", "/nonexistent/assets"}, "asset folder /nonexistent/assets not found"},
    };
    for (const auto& c : cases) {
        Result r = runQuillop(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(lineCount(r.output), 1u) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        for (char ch : r.output)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f))
                << "a raw byte " << int(ch) << " in the message";
    }
}

TEST_F(BinaryTest, HelpAndVersion) {
    Result version = runQuillop({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("quillop ") + QUILLOP_VERSION + "\n");
    Result help = runQuillop({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: quillop", 0), 0u);
}

TEST_F(BinaryTest, HeadlessRunWritesTheDump) {
    Result r = runQuillop({"--headless", "--frames", "10", "--store", ":memory:", "--dump", path("d.json")});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto dump = nlohmann::json::parse(read(path("d.json")));
    EXPECT_EQ(dump["frame"], 10);
    EXPECT_EQ(dump["scene"], "HomeScene");
}

}  // namespace
