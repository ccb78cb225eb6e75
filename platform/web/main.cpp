// The browser's entry point. The same program runs in three places: the
// page (the game in its canvas), a worker (nothing starts; the page's
// window.quillop.run() calls quillop_run there) and node (the command line,
// headless, for the parity test).
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/headless/FrameDriver.h"
#include "platform/headless/Options.h"
#include "platform/web/WebRunner.h"

namespace {

enum class Host { Page, Worker, Node };

Host host() {
    const int kind = EM_ASM_INT({
        if (typeof window == 'object') return 0;
        if (typeof importScripts == 'function') return 1;
        return 2;
    });
    return kind == 0 ? Host::Page : kind == 1 ? Host::Worker : Host::Node;
}

}  // namespace

int main(int argc, char** argv) {
    const Host where = host();
    if (where == Host::Worker) return 0;
    std::string error;
    std::optional<platform::Options> options = platform::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        // The page keeps its runtime alive; only a real exit tells it the
        // game will not start (it shows this line instead).
        if (where == Host::Page) emscripten_force_exit(2);
        return 2;
    }
    if (where == Host::Node) {
        // Relative paths on the command line are the shell's, as natively.
        EM_ASM({ FS.chdir(process.cwd()); });
        // The asset search path is joined to names by the engine; make it
        // absolute so it does not depend on what the runtime thinks the
        // current folder is later.
        if (!options->assetDir.empty())
            options->assetDir = std::filesystem::absolute(options->assetDir).string();
        if (options->help) {
            std::fputs(platform::usageText().c_str(), stdout);
            return 0;
        }
        options->headless = true;
        return platform::runHeadless(*options);
    }
    return platform::runWeb(*options);
}
