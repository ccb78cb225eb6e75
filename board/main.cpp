// quillop-board: the world board server. See board/README.md and board/API.md.
#include <sodium.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "board/core/TicketSigner.h"
#include "board/server/BoardApi.h"
#include "board/server/BoardOptions.h"
#include "board/server/HttpServer.h"
#include "board/server/Log.h"
#include "board/server/Metrics.h"
#include "board/store/BoardStore.h"
#include "board/verify/ReplayRun.h"
#include "board/verify/Verifier.h"
#include "board/verify/VerifierPool.h"

#ifndef QUILLOP_VERSION
#define QUILLOP_VERSION "unknown"
#endif
#ifndef QUILLOP_DEFAULT_ASSET_DIR
#define QUILLOP_DEFAULT_ASSET_DIR "assets"
#endif

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "quillop-board: %s\n", message.c_str());
    // main returns this value, so a start that fails here ends with exit status 2.
    return 2;
}

bool isUrl(const std::string& db) {
    return db.find("://") != std::string::npos;
}

// A folder given in the options wins. Next comes the one installed beside the program's own
// folder, so /usr/bin/quillop-board looks in /usr/share/quillop/assets, and the folder set at
// build time is the last resort.
std::string assetFolder(const board::BoardOptions& o, const fs::path& exe) {
    if (!o.assets.empty()) return o.assets;
    std::error_code ec;
    const fs::path installed = exe.parent_path().parent_path() / "share" / "quillop" / "assets";
    if (fs::is_directory(installed, ec)) return installed.string();
    return QUILLOP_DEFAULT_ASSET_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    // The same program file also serves as the verifier child, told apart by this flag, so the
    // test comes before the server's options are parsed.
    if (argc >= 2 && std::string(argv[1]) == "--verify-child") return board::verifyChildMain(argc, argv);
    // Has to run before the key is made or used. It returns 1 when the library is already set up,
    // so only a negative value is a failure.
    if (sodium_init() < 0) return fail("libsodium did not start");
    std::string error;
    std::optional<board::BoardOptions> parsed = board::parseBoardOptions(argc, argv, error);
    if (!parsed) return fail(error);
    // A copy that can be changed, since an empty keyFile is filled in below before the api and the
    // server get the options.
    board::BoardOptions options = *parsed;
    if (options.help) {
        std::fputs(board::boardUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quillop-board %s\n", QUILLOP_VERSION);
        return 0;
    }
    // Writing to a connection or pipe whose other end is closed then returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::error_code ec;
    // Asks the kernel for the program's path, because argv[0] may be relative or a bare name.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("cannot find its own program file to run verifiers: " + ec.message());
    // Absolute: each verifier child works in a folder of its own.
    const std::string assets = fs::absolute(assetFolder(options, exe), ec).string();
    if (!fs::is_directory(assets, ec)) return fail("asset folder " + assets + " not found (see --assets)");

    std::unique_ptr<board::BoardStore> store = board::openBoardStore(options.db, error);
    if (!store) return fail(error);
    store->setEvents([](const std::string& event, const std::string& detail) {
        board::Log::warn(event, {{"detail", detail}});
    });
    // With a database file the key sits beside it, so scores.db gets scores.db.key. A URL or an
    // in-memory database has no such place, and board.key in the working directory is used.
    if (options.keyFile.empty())
        options.keyFile = isUrl(options.db) || options.db == ":memory:" ? "board.key" : options.db + ".key";
    std::optional<board::TicketSigner> signer = board::TicketSigner::open(options.keyFile, error);
    if (!signer) return fail(error);

    const fs::path workParent =
        options.workDir.empty() ? fs::temp_directory_path(ec) : fs::path(options.workDir);
    const std::string workRoot = board::Verifier::makeWorkRoot(workParent.string(), error);
    if (workRoot.empty()) return fail(error);
    // hardware_concurrency may return 0 when the number is not known, hence the floor of 1.
    const int verifiers = options.verifiers > 0
                              ? options.verifiers
                              : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

    // The objects from here on are handed one another, so the order of declaration matters: locals
    // are destroyed in reverse, and each goes before the ones it was given.
    board::Metrics metrics;
    board::VerifierLimits limits{options.verifyCpuSeconds, options.verifyWallSeconds,
                                 static_cast<size_t>(options.verifyMemoryMb), 64};
    board::Verifier verifier(exe.string(), assets, workRoot, limits);
    // A lease outlives the longest verification, with room for the verdict.
    board::VerifierPool pool(*store, verifier, metrics, verifiers, options.verifyWallSeconds + 30);
    boost::asio::io_context io;
    board::BoardApi api(*store, *signer, options, metrics, [&pool] { pool.notify(); });
    board::HttpServer server(io, api, options, metrics);
    // Listening comes before pool.start(), so when the port cannot be had there is no pool to stop
    // and only the work folder to remove.
    if (!server.listen(options.listenHost, options.listenPort, error)) {
        fs::remove_all(workRoot, ec);
        return fail(error);
    }
    const std::string isolation = board::Verifier::isolation();
    pool.start();
    board::Log::info("listening", {{"host", options.listenHost},
                                   {"port", server.port()},
                                   {"db", store->backendName()},
                                   {"schema", store->schemaVersion()},
                                   {"verifiers", verifiers},
                                   {"isolation", isolation},
                                   {"version", QUILLOP_VERSION}});

    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&](const boost::system::error_code& e, int signal) {
        // A wait that is cancelled also ends up here, with e set, and is not a request to stop.
        if (e) return;
        board::Log::info("stopping", {{"signal", signal}});
        server.stop();
    });
    std::vector<std::thread> threads;
    // Counts from 1 because the main thread runs the loop as well: with ioThreads at 4, three more
    // are started.
    for (int i = 1; i < options.ioThreads; ++i) threads.emplace_back([&io] { io.run(); });
    // Blocks until the io_context is stopped or runs out of work, so the shutdown steps below come
    // after serving has ended.
    io.run();
    for (std::thread& t : threads) t.join();
    // Requests are answered; the verifiers finish the games they hold, and
    // whatever is still queued waits in the database for the next start.
    pool.stop();
    // Comes after pool.stop(), since the verifiers work in folders under this root until their
    // games are finished.
    fs::remove_all(workRoot, ec);
    board::Log::info("stopped", {{"queued", store->queueLength()}});
    return 0;
}
