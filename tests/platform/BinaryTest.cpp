// Runs build/quillop itself: the exit codes and messages a caller sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "tests/engine/store/TempFolderTest.h"

namespace {

struct Result {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Result runQuillop(const std::vector<std::string>& args) {
    std::string command = quoted(QUILLOP_BINARY);
    for (const auto& a : args) command += " " + quoted(a);
    command += " 2>&1";
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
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
