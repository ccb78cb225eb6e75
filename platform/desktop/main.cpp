// build/quillop: the window and play by default, or a headless run.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/WorldBoard.h"
#include "engine/store/KeyValueStore.h"
#include "platform/desktop/CurlHttpClient.h"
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

// --watch: the game is fetched before anything starts, then played as a
// replay. A replay this build cannot play is said so in one line.
bool fetchWatched(platform::Options& options, std::string& error) {
    const std::string storePath =
        options.storePath.empty() ? eng::KeyValueStore::defaultStorePath() : options.storePath;
    eng::KeyValueStore::openFile(storePath);
    WorldBoard& board = WorldBoard::get();
#ifdef QUILLOP_BOARD_ADDRESS
    board.setDefaultAddress(QUILLOP_BOARD_ADDRESS);
#endif
    if (!options.boardAddress.empty()) board.setDefaultAddress(options.boardAddress);
    if (board.address().empty() && options.watch.rfind("http", 0) != 0) {
        error = "option --watch: no board address (give --board URL, or the replay's full address)";
        eng::KeyValueStore::destroyInstance();
        return false;
    }
    bool done = false, ok = false;
    std::string text;
    board.fetchReplay(options.watch, [&](bool fetched, const std::string& answer) {
        done = true;
        ok = fetched;
        text = answer;
    });
    if (!done) eng::httpClient()->settle(30000);
    eng::KeyValueStore::destroyInstance();
    WorldBoard::resetForTesting();
    if (!done || !ok) {
        error = "cannot watch " + options.watch + ": " + (done ? text : "the board did not answer in time");
        return false;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillop-watch-" + std::to_string(::getpid()) + ".replay"))
            .string();
    if (!platform::Replay::parse(text, options.watch, error)) return false;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        if (out) std::fclose(out);
        error = "cannot write " + path;
        return false;
    }
    std::fclose(out);
    options.replayPath = path;
    return true;
}

int run(platform::Options& options) {
    std::string error;
    if (!options.watch.empty()) {
        if (!fetchWatched(options, error)) {
            std::fprintf(stderr, "quillop: %s\n", error.c_str());
            return 2;
        }
    }
    std::optional<platform::NamedFiles> files = checkNamedFiles(options, error);
    if (!options.watch.empty()) std::filesystem::remove(options.replayPath);
    if (!files) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        return 2;
    }
    if (options.headless) return platform::runHeadless(options, std::move(*files));
    // A replay plays someone's taps again; it opens nothing on this machine.
    platform::installDesktopUrlOpener(!options.replayPath.empty());
    return platform::runDesktop(options, std::move(*files));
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
    // The network's worker thread goes before the program does.
    eng::setHttpClient(std::make_unique<CurlHttpClient>());
    const int code = run(*options);
    eng::setHttpClient(nullptr);
    return code;
}
