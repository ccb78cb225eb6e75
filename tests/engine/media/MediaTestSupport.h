#pragma once
// Shared set-up of the media tests: a fresh director at the game's content
// scale, a private asset folder the test writes its fixtures into, and the
// log lines captured.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace mediatest {

// Straight RGBA8, rows top to bottom.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
bool writeText(const std::string& path, const std::string& text);
// A plist document around `body` (the XML of the root dictionary's entries).
std::string plistDict(const std::string& body);

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of a fixture file inside this test's asset folder.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) { ASSERT_TRUE(writeText(path(name), text)); }
    void writeImage(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
        ASSERT_TRUE(writePng(path(name), w, h, rgba));
    }
    // Lines logged so far that contain `needle`.
    int logLinesWith(const std::string& needle) const;
    // A name no other test uses, so "logged once" is checked afresh.
    std::string unique(const std::string& base) const;

    static constexpr float kScale = 750.f / 169.f;
    std::string dir_;
    std::vector<std::string> lines_;
};

}  // namespace mediatest
