#pragma once
// Every setting of quillop-board, from its flag or, when the flag is not
// given, from the environment variable QUILLOP_BOARD_<FLAG> (--listen is
// QUILLOP_BOARD_LISTEN, --cors-origin QUILLOP_BOARD_CORS_ORIGIN, ...).
#include <optional>
#include <string>
#include <vector>

namespace board {

struct BoardOptions {
    std::string db = "board.sqlite";
    std::string listenHost = "127.0.0.1";
    unsigned short listenPort = 8080;
    std::string keyFile;  // "" = beside the SQLite file, or board.key here for a URL
    int verifiers = 0;    // 0 = one per core
    int ioThreads = 2;
    std::string assets;   // "" = the game's build or install folder
    std::string workDir;  // "" = the system's temporary folder
    std::vector<std::string> corsOrigins;
    std::vector<std::string> trustedProxies;
    int requestsPerMinute = 600;      // per address, every route
    int submissionsPerMinute = 20;    // per address
    int keySubmissionsPerMinute = 6;  // per player key
    int ticketsPerMinute = 60;        // per address
    int ticketLifetime = 6 * 3600;    // seconds
    int frameTolerance = 10;          // seconds of frames beyond the wall time
    int readTimeout = 10;             // seconds for a whole request to arrive
    int idleTimeout = 60;             // seconds a keep-alive connection may wait
    int maxConnections = 4096;
    int verifyCpuSeconds = 30;
    int verifyWallSeconds = 60;
    int verifyMemoryMb = 2048;
    bool help = false;
    bool version = false;
};

// nullopt with a line naming the problem in `error`. `env` looks a variable up.
std::optional<BoardOptions> parseBoardOptions(int argc, char** argv, std::string& error);
std::string boardUsage();

}  // namespace board
