// How the verifier tells a child that ran out of its limits (the replay's
// doing: refused) from one killed from outside (an operator, the OOM killer:
// tried again). Stand-in children, shell scripts in place of the board's
// binary, die each way at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/verify/Verifier.h"
#include "tests/board/StoreTargets.h"

namespace {

std::string script(const std::string& name, const std::string& body) {
    const std::filesystem::path path = boardtest::scratchFolder() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path.string();
}

TEST(VerifierSignals, ALimitRefusesAKillFromOutsideTriesAgain) {
    struct Case {
        const char* name;
        const char* body;
        bool theReplays;  // the outcome is the replay's doing (else: tried again)
        bool overLimit;
        bool killedFromOutside;  // tried again, but only so many times
    } cases[] = {
        {"killed-from-outside", "kill -9 $$", false, false, true},
        {"past-its-cpu-seconds", "while :; do :; done", true, true, false},
        {"crashed", "kill -11 $$", true, false, false},
    };
    for (const Case& c : cases) {
        board::VerifierLimits limits;
        limits.cpuSeconds = 1;
        limits.wallSeconds = 20;
        board::Verifier verifier(script(c.name, c.body), ".", boardtest::scratchFolder().string(), limits);
        const board::ChildOutcome outcome = verifier.run("# quillop replay 1\n");
        EXPECT_FALSE(outcome.ran) << c.name;
        EXPECT_EQ(outcome.started, c.theReplays) << c.name << ": " << outcome.failure;
        EXPECT_EQ(outcome.overLimit, c.overLimit) << c.name << ": " << outcome.failure;
        EXPECT_EQ(outcome.killedFromOutside, c.killedFromOutside) << c.name;
    }
}

TEST(VerifierSignals, ADeadServersWorkingFolderIsSweptAndALiveOnesKept) {
    const std::filesystem::path parent = boardtest::scratchFolder() / "work";
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);  // a pid nobody holds now
    const std::string dead = "quillop-board-" + std::to_string(gone) + "-abc123";
    const std::vector<std::string> kept = {"quillop-board-" + std::to_string(getpid()) + "-abc123",
                                           "quillop-board-" + std::to_string(getppid()) + "-abc123",
                                           "quillop-board-abc123", "kept"};
    for (const std::string& folder : kept) std::filesystem::create_directories(parent / folder / "job-x");
    std::filesystem::create_directories(parent / dead / "job-x");
    std::ofstream(parent / dead / "job-x" / "game.replay") << "# quillop replay 1\n";

    std::string error;
    const std::string root = board::Verifier::makeWorkRoot(parent.string(), error);
    ASSERT_FALSE(root.empty()) << error;
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_FALSE(std::filesystem::exists(parent / dead));
    for (const std::string& folder : kept)
        EXPECT_TRUE(std::filesystem::exists(parent / folder / "job-x")) << folder;

    EXPECT_TRUE(board::Verifier::makeWorkRoot((parent / "missing").string(), error).empty());
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
