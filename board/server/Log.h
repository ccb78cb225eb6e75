#pragma once
// One JSON object per line on stderr: time, level, event, and the event's own
// fields. Never a key, a ticket or a database password.
#include <nlohmann/json.hpp>
#include <string>

namespace board {

class Log {
public:
    static void info(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    static void warn(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    static void error(const std::string& event, nlohmann::json fields = nlohmann::json::object());
    // Tests and the verify child keep quiet.
    static void setQuiet(bool quiet);

private:
    static void write(const char* level, const std::string& event, nlohmann::json fields);
};

}  // namespace board
