// build/quillop: the window and play by default, or a headless run.
#include <cstdio>
#include <string>

#include "platform/desktop/DesktopRunner.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Options.h"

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
    if (options->headless) return platform::runHeadless(*options);
    return platform::runDesktop(*options);
}
