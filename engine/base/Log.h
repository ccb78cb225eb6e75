#pragma once
// The engine's log. Lines go to stderr (and to any sink a test installs).
#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logTagged(LogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Logs `message` only the first time `key` is seen in this process: missing
// assets are reported once, not every frame.
void logOnce(const std::string& key, const std::string& message);

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& line)>;
// Replaces the output (nullptr restores stderr). Tests use it to capture lines.
void setLogSink(LogSink sink);
// Silences Debug lines on stderr (headless runs keep them off unless asked).
void setLogVerbose(bool verbose);

}  // namespace eng
