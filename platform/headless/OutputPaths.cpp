#include "platform/headless/OutputPaths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/store/KeyValueStore.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct Named {
    const char* what;
    std::string path;
};

// Two names of one file: through links when it exists, by their resolved
// paths when it does not yet.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
    const fs::path ra = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path rb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && ra == rb;
}

// Only a file that is kept can be lost: /dev/null, /dev/stdout or a pipe
// may well take two outputs at once.
bool isOrWillBeAFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !fs::exists(status) || fs::is_regular_file(status);
}

// Tried, not judged from permission bits: root, read-only mounts and
// access lists all answer here as they will at the end of the run. Nothing
// is changed: an existing file is opened without truncation, a probe made
// beside a new one is removed at once.
bool writable(const Named& out, std::string& error) {
    const std::string what = "cannot write " + std::string(out.what) + " " + out.path + ": ";
    std::error_code ec;
    if (fs::is_directory(out.path, ec)) {
        error = what + "it is a folder";
        return false;
    }
    if (fs::exists(out.path, ec)) {
        // A pipe or a device is left alone: a probe closing a named pipe
        // would end what reads from it.
        if (!fs::is_regular_file(out.path, ec)) return true;
        const int fd = ::open(out.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = what + std::strerror(errno);
            return false;
        }
        ::close(fd);
        return true;
    }
    fs::path folder = fs::path(out.path).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) {
        error = what + "its folder does not exist";
        return false;
    }
    std::string probe = (folder / ".quillop-write-test-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = what + "its folder cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

bool checkOutputPaths(const Options& options, std::string& error) {
    std::vector<Named> outputs;
    for (const Named& n : {Named{"--record", options.recordPath}, Named{"--trace", options.tracePath},
                           Named{"--dump", options.dumpPath}, Named{"--audio-out", options.audioOutPath},
                           Named{"--screenshot", options.screenshotPath}}) {
        if (!n.path.empty()) outputs.push_back(n);
    }
    if (outputs.empty()) return true;

    std::vector<Named> kept;
    const std::string store =
        options.storePath.empty() ? eng::KeyValueStore::defaultStorePath() : options.storePath;
    if (!store.empty() && store != ":memory:") kept.push_back({"the store file", store});
    if (!options.inputPath.empty()) kept.push_back({"the --input file", options.inputPath});
    if (!options.replayPath.empty()) kept.push_back({"the --replay file", options.replayPath});

    for (size_t i = 0; i < outputs.size(); ++i) {
        const Named& out = outputs[i];
        if (!isOrWillBeAFile(out.path)) continue;
        for (const Named& k : kept) {
            if (sameFile(out.path, k.path)) {
                error = std::string(out.what) + " " + out.path + " is " + k.what +
                        ": writing it there would destroy it (name another file)";
                return false;
            }
        }
        for (size_t j = 0; j < i; ++j) {
            if (sameFile(out.path, outputs[j].path)) {
                error = std::string(outputs[j].what) + " and " + out.what + " both name " + out.path +
                        ": each output needs a file of its own";
                return false;
            }
        }
    }
    for (const Named& out : outputs) {
        if (!writable(out, error)) return false;
    }
    return true;
}

}  // namespace platform
