/*
 * Gives each media test a new Director, emptied frame and texture caches, and a temporary folder
 * of its own as the engine's one search path. Tests write their fixtures into that folder and the
 * engine finds them by relative name. Log lines gather in lines_ from the end of SetUp() until
 * TearDown() detaches the sink, and logLinesWith() counts them.
 */
#include "MediaTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace mediatest {

namespace fs = std::filesystem;

// The caller must supply width * height * 4 bytes: the row stride is width * 4 and the vector's
// length is not checked.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    fs::create_directories(fs::path(path).parent_path());
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string plistDict(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

void MediaTest::SetUp() {
    eng::Director::destroyInstance();
    eng::Director::getInstance()->setContentScaleFactor(kScale);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running side by side apart, and suite plus test name, as
    // in LabelTest.TextIsReadAsUtf8, keeps tests apart within one.
    dir_ = (fs::temp_directory_path() / ("quillop-media-" + std::to_string(::getpid())) /
            (std::string(info->test_suite_name()) + "." + info->name()))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    eng::FileUtils::getInstance()->setSearchPaths({dir_});
    eng::SpriteFrameCache::getInstance()->removeAll();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::setLogSink(
        [this](eng::LogLevel, const std::string&, const std::string& line) { lines_.push_back(line); });
}

void MediaTest::TearDown() {
    // The sink captures this, so it must go before the fixture does; whatever the steps below log
    // is not recorded.
    eng::setLogSink(nullptr);
    eng::AutoreleasePool::instance().clear();
    eng::Director::destroyInstance();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::remove(fs::path(dir_).parent_path(), ec);  // once this process's last test has gone
}

int MediaTest::logLinesWith(const std::string& needle) const {
    int n = 0;
    for (const std::string& l : lines_)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

// The prefix goes before the whole path, so "Fonts/Nope.otf" changes its folder too:
// "MissingFontUsesFallbackMetricsAndLogsOnce_Fonts/Nope.otf".
std::string MediaTest::unique(const std::string& base) const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->name()) + "_" + base;
}

}  // namespace mediatest
