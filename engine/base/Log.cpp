/*
 * Formats printf-style messages and hands the finished line to the installed sink, or to stderr
 * when there is none. The public logging calls build their text first and meet in emit, which
 * alone picks the destination. One mutex guards the sink, the keys already seen and the writes to
 * stderr. It is not recursive, so a caller must let go of it before entering emit.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace eng {

namespace {

// The mixer thread of the sound system may log too.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
bool gVerbose = false;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

std::string formatV(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the va_list it reads, so the first pass takes a copy and leaves args for
    // the second.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return format;
    // n leaves out the terminator: 511 characters still fit in small, 512 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

void emit(LogLevel level, const std::string& tag, const std::string& line) {
    // The sink is copied under the lock but called outside it, so a sink may itself log or install
    // another one without deadlock.
    LogSink current;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        current = sink();
    }
    if (current) {
        current(level, tag, line);
        return;
    }
    // The verbose flag filters stderr only; an installed sink has already received its Debug lines
    // above.
    if (level == LogLevel::Debug && !gVerbose) return;
    std::lock_guard<std::mutex> lock(logMutex());
    if (level == LogLevel::Info && tag.empty()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    } else if (tag.empty()) {
        std::fprintf(stderr, "%s: %s\n", levelName(level), line.c_str());
    } else {
        std::fprintf(stderr, "[%s] %s: %s\n", tag.c_str(), levelName(level), line.c_str());
    }
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatV(format, args);
    va_end(args);
    emit(LogLevel::Info, "", line);
}

void logTagged(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatV(format, args);
    va_end(args);
    emit(level, tag ? tag : "", line);
}

void logOnce(const std::string& key, const std::string& message) {
    static std::unordered_set<std::string> seen;
    {
        std::lock_guard<std::mutex> lock(logMutex());
        if (!seen.insert(key).second) return;
    }
    emit(LogLevel::Warning, "", message);
}

void setLogSink(LogSink s) {
    std::lock_guard<std::mutex> lock(logMutex());
    sink() = std::move(s);
}

void setLogVerbose(bool verbose) {
    gVerbose = verbose;
}

}  // namespace eng
