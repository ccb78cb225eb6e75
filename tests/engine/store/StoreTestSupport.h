/*
 * Routes log lines of level Warning and Error into warnings_ as "tag: line", so a test can count
 * what the store reported.
 */
#pragma once
// A temporary folder for store files, and capture of the store's warnings.
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"
#include "tests/engine/store/TempFolderTest.h"

class StoreFolderTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        eng::setLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& line) {
            if (level == eng::LogLevel::Warning || level == eng::LogLevel::Error) {
                warnings_.push_back(tag + ": " + line);
            }
        });
    }
    // Destroying the store flushes it, so that comes before the sink and the folder are taken
    // away.
    void TearDown() override {
        eng::KeyValueStore::destroyInstance();
        eng::setLogSink(nullptr);
        TempFolderTest::TearDown();
    }

    std::vector<std::string> warnings_;
};
