// The store survives being killed at any moment: a writer process (see
// StoreCrashWriter.cpp) is killed with SIGKILL after a random number of
// its progress lines (writes and flushes), 200 times over 20 files (each file is killed ten times, the writer
// carrying on from what the last kill left). After every kill the file opens
// through the store without being set aside as corrupt, passes
// PRAGMA integrity_check, and holds one whole commit no older than the last
// flush the writer reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <variant>

#include "engine/store/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20;
constexpr int kKillsPerFile = 10;

// Runs the writer on `path` and kills it once it has printed `progress`
// lines (0: at once, possibly before it opened the file). Returns the last
// flushed write number it reported, or -1 when it reported none.
int runAndKill(const fs::path& path, unsigned seed, int progress) {
    int out[2];
    if (pipe(out) != 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string seedText = std::to_string(seed);
        execl(QUILLOP_CRASH_WRITER, QUILLOP_CRASH_WRITER, path.c_str(), seedText.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    int lastFlushed = -1;
    char line[64];
    // The first line is the state the writer found on opening the file.
    for (int seen = 0; seen < progress && std::fgets(line, sizeof line, lines); ++seen) {
        int n = 0;
        if (std::sscanf(line, "flushed %d", &n) == 1) lastFlushed = n;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::fclose(lines);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself (status " << status << ")";
    return lastFlushed;
}

std::string integrityCheck(const fs::path& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
            result.clear();
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
        } else {
            result = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

bool setAside(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    }
    return false;
}

// The values must be exactly those of write number `last`, for some `last`
// no older than `flushed`.
void expectOneWholeCommit(const std::map<std::string, eng::StoreValue>& values, int flushed,
                          const std::string& where) {
    SCOPED_TRACE(where);
    if (flushed <= 0 && values.empty()) return;
    auto at = [&](const std::string& key) -> const eng::StoreValue* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };
    const eng::StoreValue* lastValue = at("last");
    ASSERT_NE(lastValue, nullptr) << "\"last\" is missing";
    ASSERT_TRUE(std::holds_alternative<int32_t>(*lastValue));
    const int32_t last = std::get<int32_t>(*lastValue);
    EXPECT_GE(last, flushed) << "a flushed write was lost";
    ASSERT_NE(at("even"), nullptr);
    EXPECT_EQ(std::get<bool>(*at("even")), last % 2 == 0);
    ASSERT_NE(at("third"), nullptr);
    EXPECT_EQ(std::get<float>(*at("third")), static_cast<float>(last) / 3.f);
    int numbered = 0;
    for (const auto& [key, value] : values) {
        if (key[0] != 'n') continue;
        ++numbered;
        const int n = std::stoi(key.substr(1));
        EXPECT_TRUE(n > last - 10 && n <= last) << key << " belongs to another commit than write " << last;
        EXPECT_EQ(std::get<int32_t>(value), n) << key;
    }
    EXPECT_EQ(numbered, std::min(last, 10)) << "numbered keys missing at write " << last;
}

TEST(StoreCrashSafety, KilledWritersNeverCorruptOrLoseFlushedValues) {
    const fs::path root = fs::temp_directory_path() / ("quillop-crash-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::mt19937 random(11);
    // About twenty writes between flushes: up to a dozen flushes before a kill.
    std::uniform_int_distribution<int> linesBeforeKill(0, 250);
    int kills = 0;
    for (int file = 0; file < kFiles; ++file) {
        const fs::path dir = root / std::to_string(file);
        fs::create_directories(dir);
        const fs::path path = dir / "store.sqlite";
        int flushed = 0;
        for (int k = 0; k < kKillsPerFile; ++k, ++kills) {
            const int reported = runAndKill(path, random(), linesBeforeKill(random));
            ASSERT_NE(reported, -2) << "no pipe";
            flushed = std::max(flushed, reported);
            const std::string where = "file " + std::to_string(file) + ", kill " + std::to_string(k) +
                                      ", last flush reported " + std::to_string(flushed);
            if (!fs::exists(path)) {
                ASSERT_LE(flushed, 0) << where << ": the file is gone";
                continue;
            }
            std::string problem;
            auto backend = eng::makeSqliteStoreBackend(path.string(), problem);
            ASSERT_NE(backend, nullptr) << where << ": " << problem;
            const auto values = backend->load();
            backend.reset();
            ASSERT_FALSE(setAside(dir)) << where << ": the store set the file aside as corrupt";
            ASSERT_EQ(integrityCheck(path), "ok") << where;
            expectOneWholeCommit(values, flushed, where);
            if (HasFatalFailure() || HasNonfatalFailure()) break;
            // Whatever the file holds now is what the next writer starts from.
            flushed = std::get<int32_t>(values.count("last") ? values.at("last") : eng::StoreValue{0});
        }
        if (HasFailure()) break;
    }
    EXPECT_EQ(kills, kFiles * kKillsPerFile);
    fs::remove_all(root);
}

}  // namespace
