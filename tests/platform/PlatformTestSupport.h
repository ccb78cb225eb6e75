/*
 * Gives a test a fixture whose SetUp makes a uniquely named directory and whose TearDown deletes
 * it with its contents; the helpers work between those two calls.
 */
#pragma once
// A private temporary folder per test, for dumps, traces, scripts and stores.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string, and dir_
        // can be set only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillop-platform-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code, a failed removal is ignored instead of thrown out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the path is returned.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    // Takes a full path, as path() and write() return it, not a bare name.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
};
