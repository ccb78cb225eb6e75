// build/quillop: the window and play by default, or a headless run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/desktop/DesktopRunner.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/Options.h"
#include "platform/headless/Replay.h"
#include "platform/headless/UrlOpener.h"

namespace {

// What the command line names must be usable before a window opens, so a
// mistake is reported as such (exit 2) on any machine.
bool checkNamedFiles(const platform::Options& options, std::string& error) {
    if (!options.inputPath.empty() && !platform::InputScript::load(options.inputPath, error)) return false;
    if (!options.replayPath.empty() && !platform::Replay::load(options.replayPath, error)) return false;
    if (!options.assetDir.empty() && !std::filesystem::is_directory(options.assetDir)) {
        error = "asset folder " + options.assetDir + " not found";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<platform::Options> options = platform::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(platform::usageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", platform::versionText().c_str());
        return 0;
    }
    if (!checkNamedFiles(*options, error)) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        return 2;
    }
    if (options->headless) return platform::runHeadless(*options);
    platform::installDesktopUrlOpener();
    return platform::runDesktop(*options);
}
