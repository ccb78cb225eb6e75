#pragma once
// The databases every store and server test runs against: an SQLite file
// always; PostgreSQL when QUILLOP_BOARD_TEST_PG names a server to use
// (postgresql://...), whose harness gives each test a fresh database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef QUILLOP_BOARD_WITH_POSTGRES
#include "tests/board/PgTestDatabase.h"
#endif

namespace boardtest {

inline std::vector<std::string> storeBackends() {
    std::vector<std::string> backends = {"sqlite"};
    if (const char* pg = std::getenv("QUILLOP_BOARD_TEST_PG"); pg && *pg) backends.push_back("postgresql");
    return backends;
}

inline std::string backendName(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// A temporary folder of this test process, removed at exit. Made by mkdtemp,
// not named by the pid: a process killed by a timeout leaves its folder
// behind, and pids come round again on a long run.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "quillop-board-test-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + pattern);
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// A database no other test has touched, for `backend`.
inline std::string freshStoreUrl(const std::string& backend) {
    static std::atomic<int> counter{0};
    const int n = ++counter;
    if (backend == "postgresql") {
#ifdef QUILLOP_BOARD_WITH_POSTGRES
        return freshPgDatabase(std::getenv("QUILLOP_BOARD_TEST_PG"));
#else
        // openBoardStore says this build has no PostgreSQL.
        return std::getenv("QUILLOP_BOARD_TEST_PG");
#endif
    }
    return (scratchFolder() / ("board-" + std::to_string(n) + ".sqlite")).string();
}

}  // namespace boardtest
