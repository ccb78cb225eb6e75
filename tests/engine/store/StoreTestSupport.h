#pragma once
// A private folder per test for store files, and capture of the store's
// warnings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

class StoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillop-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        eng::setLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& line) {
            if (level == eng::LogLevel::Warning || level == eng::LogLevel::Error)
                warnings_.push_back(tag + ": " + line);
        });
    }
    void TearDown() override {
        eng::KeyValueStore::destroyInstance();
        eng::setLogSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Files in the folder whose names start with `prefix`.
    std::vector<std::filesystem::path> filesStartingWith(const std::string& prefix) const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
        }
        return found;
    }

    std::filesystem::path dir_;
    std::vector<std::string> warnings_;
};
