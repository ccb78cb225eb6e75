/*
 * Turns each event into a line of JSON and writes it to stderr. The level methods all go through
 * write(), which formats without the lock and takes it only to print, so lines from several
 * threads do not mix. The quiet flag is atomic and read first, so a silenced log does no
 * formatting.
 */
#include "board/server/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace board {

namespace {
std::mutex gMutex;
std::atomic<bool> gQuiet{false};
}  // namespace

void Log::setQuiet(bool quiet) {
    gQuiet = quiet;
}

void Log::info(const std::string& event, nlohmann::json fields) {
    write("info", event, std::move(fields));
}
void Log::warn(const std::string& event, nlohmann::json fields) {
    write("warn", event, std::move(fields));
}
void Log::error(const std::string& event, nlohmann::json fields) {
    write("error", event, std::move(fields));
}

void Log::write(const char* level, const std::string& event, nlohmann::json fields) {
    if (gQuiet) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // strftime() has no milliseconds, so they are taken apart: 1234567 ms since the epoch leaves
    // 567.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", stamp, static_cast<int>(ms));
    nlohmann::json line = {{"time", full}, {"level", level}, {"event", event}};
    // Merged last, so a field named like one of the three above replaces it; anything but an
    // object is dropped.
    if (fields.is_object()) line.update(fields);
    // Replace: a line is never lost to a stray byte in a field.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(gMutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace board
