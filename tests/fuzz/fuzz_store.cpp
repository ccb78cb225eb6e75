// Whatever lies at the store's path (a damaged file, another program's
// data), opening it must give a working store.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    // A memory file system when there is one: SQLite syncs every commit, and
    // the fuzzer is after the reader, not the disk.
    static const std::filesystem::path root = [] {
        std::error_code ec;
        return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                             : std::filesystem::temp_directory_path();
    }();
    const auto dir = root / ("quillop-fuzz-store-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto path = dir / "store.sqlite";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (auto backend = eng::makeSqliteStoreBackend(path.string())) {
        auto values = backend->load();
        std::vector<eng::StoreBackend::Change> changes{{"k", false, eng::StoreValue{int32_t{1}}}};
        backend->commit(changes);
        (void)values;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
