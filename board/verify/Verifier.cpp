#include "board/verify/Verifier.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace board {

namespace {

#if defined(__x86_64__)
#define QUILLOP_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define QUILLOP_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves terabytes of address space up front.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

}  // namespace

// Only async-signal-safe calls: it runs between fork and exec.
void Verifier::forbidSockets() {
#ifdef QUILLOP_AUDIT_ARCH
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, arch))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, QUILLOP_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
#endif
}

namespace {

bool isolateNetwork() {
    return unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

void limit(int resource, rlim_t value) {
    rlimit r{value, value};
    setrlimit(resource, &r);
}

}  // namespace

std::string Verifier::isolation() {
    // Asked once in a throwaway child, so the server itself keeps its network.
    static const std::string answer = [] {
        const pid_t pid = fork();
        if (pid == 0) _exit(isolateNetwork() ? 0 : 1);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return std::string("seccomp");
        return std::string(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "network namespace and seccomp"
                                                                         : "seccomp");
    }();
    return answer;
}

std::string Verifier::makeWorkRoot(const std::string& parent, std::string& error) {
    // The server's pid in the name tells a dead server's folder from a live
    // one's: several servers may share the parent.
    const std::string prefix = "quillop-board-";
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entry.is_directory(ec)) continue;
        const size_t from = prefix.size(), dash = name.find('-', from);
        if (dash == std::string::npos || dash == from || dash - from > 9) continue;
        const std::string digits = name.substr(from, dash - from);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t owner = static_cast<pid_t>(std::stol(digits));
        if (owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        fs::remove_all(entry.path(), ec);
    }
    std::string root = (fs::path(parent) / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(root.data())) {
        error = "cannot make a working folder in " + parent + ": " + std::strerror(errno);
        return "";
    }
    return root;
}

ChildOutcome Verifier::run(const std::string& replay) const {
    ChildOutcome outcome;
    std::error_code ec;
    // The server's pid in the name lets a later run tell a dead server's
    // folder from a live one's (several may share the work root).
    std::string folderTemplate =
        (fs::path(workRoot_) / ("job-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(folderTemplate.data())) {
        outcome.failure = std::string("cannot make a working folder: ") + std::strerror(errno);
        return outcome;
    }
    const fs::path folder = folderTemplate;
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{folder};
    {
        std::ofstream out(folder / "game.replay", std::ios::binary);
        out << replay;
        if (!out) {
            outcome.failure = "cannot write the replay for the child";
            return outcome;
        }
    }

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.failure = std::string("pipe: ") + std::strerror(errno);
        return outcome;
    }
    // Everything the child needs is made before fork: after it, a threaded
    // parent's child may only make system calls.
    const std::string folderText = folder.string();
    std::string arg0 = "quillop-board", arg1 = "--verify-child", arg2 = "game.replay", arg3 = assetDir_;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
    char* envp[] = {nullptr};
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        outcome.failure = std::string("fork: ") + std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // A server killed outright takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(folderText.c_str()) != 0) _exit(120);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        dup2(pipeFds[1], 3);  // dup2 clears close-on-exec on the copy
        for (int fd = 4; fd < 1024; ++fd) close(fd);
        limit(RLIMIT_CPU, static_cast<rlim_t>(limits_.cpuSeconds));
        if (kLimitAddressSpace) limit(RLIMIT_AS, static_cast<rlim_t>(limits_.addressSpaceMb) << 20);
        limit(RLIMIT_NOFILE, static_cast<rlim_t>(limits_.openFiles));
        limit(RLIMIT_FSIZE, rlim_t{1} << 20);
        limit(RLIMIT_CORE, 0);
        isolateNetwork();
        forbidSockets();
        execve(executable_.c_str(), argv, envp);
        _exit(121);
    }
    close(pipeFds[1]);

    std::string text;
    const auto deadline = started + std::chrono::seconds(limits_.wallSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > 65536) break;
    }
    close(pipeFds[0]);
    if (timedOut) kill(-pid, SIGKILL), kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // 120 and 121: the child could not enter its folder or start the program.
    const bool setupFailed = WIFEXITED(status) && (WEXITSTATUS(status) == 120 || WEXITSTATUS(status) == 121);
    outcome.started = timedOut || !setupFailed;
    if (timedOut) {
        outcome.overLimit = true;
        outcome.failure = "ran past its wall-clock deadline";
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        // The kernel ends a child past its CPU limit with SIGXCPU (SIGKILL at
        // the hard limit, with the seconds spent). A SIGKILL short of them
        // came from outside (an operator, the OOM killer): not the replay's
        // doing, so the job is tried again rather than refused.
        const bool cpuSpent = outcome.cpuSeconds + 0.5 >= static_cast<double>(limits_.cpuSeconds);
        outcome.overLimit = WTERMSIG(status) == SIGXCPU || (WTERMSIG(status) == SIGKILL && cpuSpent);
        outcome.failure = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
        if (WTERMSIG(status) == SIGKILL && !cpuSpent)
            outcome.started = false, outcome.killedFromOutside = true;
        return outcome;
    }
    // A complete report counts whatever the exit status said after it.
    nlohmann::json result = nlohmann::json::parse(text, nullptr, false);
    if (!result.is_object()) {
        outcome.failure = "exited with status " +
                          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + " and no result";
        return outcome;
    }
    outcome.ran = true;
    outcome.result = std::move(result);
    return outcome;
}

}  // namespace board
