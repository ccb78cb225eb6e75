#pragma once
// Runs a quillop binary as a caller would: its exit code and everything it
// printed, stdout and stderr together.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;
    std::string output;
};

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `prefix` goes in front of the binary unquoted (env settings, xvfb-run).
inline RunResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& prefix = "") {
    std::string command = prefix + shellQuoted(binary);
    for (const auto& a : args) command.append(" ").append(shellQuoted(a));
    command += " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

inline size_t lineCount(const std::string& text) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
