// build/quillop: the window and play by default, or a headless run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/desktop/DesktopRunner.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/InputScript.h"
#include "platform/headless/Options.h"
#include "platform/headless/OutputPaths.h"
#include "platform/headless/Replay.h"
#include "platform/headless/UrlOpener.h"

namespace {

// What the command line names must be usable before a window opens, so a
// mistake is reported as such (exit 2) on any machine; what is read here is
// what the run plays, each file read once.
std::optional<platform::NamedFiles> checkNamedFiles(const platform::Options& options, std::string& error) {
    if (!platform::checkOutputPaths(options, error)) return std::nullopt;
    std::optional<platform::NamedFiles> files = platform::readNamedFiles(options, error);
    if (!files) return std::nullopt;
    if (!options.assetDir.empty() && !std::filesystem::is_directory(options.assetDir)) {
        error = "asset folder " + options.assetDir + " not found";
        return std::nullopt;
    }
    return files;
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
    std::optional<platform::NamedFiles> files = checkNamedFiles(*options, error);
    if (!files) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        return 2;
    }
    if (options->headless) return platform::runHeadless(*options, std::move(*files));
    // A replay plays someone's taps again; it opens nothing on this machine.
    platform::installDesktopUrlOpener(!options->replayPath.empty());
    return platform::runDesktop(*options, std::move(*files));
}
