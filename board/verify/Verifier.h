#pragma once
// Plays one replay in a child process of its own: the board's binary run
// again as `--verify-child`, with an empty environment, a fresh working
// folder, no network, and limits on CPU seconds, address space, open files,
// file size and wall time. A hostile replay can at worst fail its own check.
#include <nlohmann/json.hpp>
#include <string>

namespace board {

struct VerifierLimits {
    int cpuSeconds = 30;
    int wallSeconds = 60;
    size_t addressSpaceMb = 2048;
    int openFiles = 64;
};

struct ChildOutcome {
    // The outcome is the replay's doing; false for our own trouble (no fork,
    // no exec, a child killed from outside): the job is tried again.
    bool started = false;
    bool ran = false;        // the child reported a result
    nlohmann::json result;   // what it reported (see ReplayRun.h)
    std::string failure;     // otherwise: what happened to it, for the log
    bool overLimit = false;  // it ran out of CPU or wall time
    double cpuSeconds = 0;   // the child's user + system time
    // Not started because something outside killed it (an operator, the OOM
    // killer): unlike a failed fork, this can be the replay's doing too (one
    // that swells until the machine kills it), so it counts as an attempt.
    bool killedFromOutside = false;
};

class Verifier {
public:
    Verifier(std::string executable, std::string assetDir, std::string workRoot, VerifierLimits limits)
        : executable_(std::move(executable)),
          assetDir_(std::move(assetDir)),
          workRoot_(std::move(workRoot)),
          limits_(limits) {}

    ChildOutcome run(const std::string& replay) const;
    // The working folder of a server's run, `quillop-board-PID-XXXXXX` in
    // `parent`, made after removing those that servers killed outright left
    // there (their children's replays); live servers' folders stay. Empty,
    // with `error` set, when none can be made.
    static std::string makeWorkRoot(const std::string& parent, std::string& error);

    // How children are kept off the network on this machine, for the log:
    // "network namespace" where the kernel lets us make one, else "seccomp".
    static std::string isolation();
    // Makes socket(2) fail with EACCES in this process and what it runs,
    // whatever namespaces allow: a replay has no business with the network.
    static void forbidSockets();

private:
    std::string executable_;
    std::string assetDir_;
    std::string workRoot_;
    VerifierLimits limits_;
};

}  // namespace board
