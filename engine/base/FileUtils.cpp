#include "engine/base/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace eng {

namespace fs = std::filesystem;

namespace {

// A file's bytes by plain reads straight into the result: a stream's buffer
// copied them twice more, which a browser build (the file in memory already)
// paid for with most of a sheet's upload at start-up.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool ok() const { return fd_ >= 0; }

    std::optional<size_t> size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
        return static_cast<size_t>(st.st_size);
    }

    // Fills `bytes` from `offset`; false on an error or a file shorter than asked.
    bool readAt(size_t offset, std::vector<unsigned char>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Full paths are handed on to readers that look them up again, so a folder
// given relative to the working one is made absolute: joined to itself a
// second time it would name a folder that is not there.
std::string absoluteFolder(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    searchPaths_.clear();
    for (const std::string& path : paths) searchPaths_.push_back(absoluteFolder(path));
    found_.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    found_.clear();
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), absoluteFolder(path));
    } else {
        searchPaths_.push_back(absoluteFolder(path));
    }
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (auto it = found_.find(filename); it != found_.end()) return it->second;
    std::string full = lookUp(filename);
    if (!full.empty()) found_.emplace(filename, full);
    return full;
}

std::string FileUtils::lookUp(const std::string& filename) const {
    if (filename.empty()) return "";
    fs::path name(filename);
    if (name.is_absolute()) return isRegularFile(name) ? filename : "";
    for (const std::string& dir : searchPaths_) {
        // An empty search path leaves the name relative to the working folder.
        fs::path candidate = dir.empty() ? name : fs::path(dir) / name;
        if (isRegularFile(candidate)) return candidate.string();
    }
    // Without search paths, names are taken relative to the working folder.
    if (searchPaths_.empty() && isRegularFile(name)) return filename;
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    auto data = getDataFromFile(filename);
    if (!data) return "";
    return std::string(data->begin(), data->end());
}

std::optional<std::vector<unsigned char>> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string full = fullPathForFilename(filename);
    if (full.empty()) return std::nullopt;
    OpenFile in(full);
    if (!in.ok()) return std::nullopt;
    const std::optional<size_t> size = in.size();
    if (!size) return std::nullopt;
    std::vector<unsigned char> bytes(*size);
    if (!in.readAt(0, bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<unsigned char>> FileUtils::getDataFromFile(const std::string& filename,
                                                                     size_t offset, size_t maxBytes) const {
    std::string full = fullPathForFilename(filename);
    if (full.empty()) return std::nullopt;
    OpenFile in(full);
    if (!in.ok()) return std::nullopt;
    const std::optional<size_t> size = in.size();
    if (!size) return std::nullopt;
    std::vector<unsigned char> bytes(offset < *size ? std::min(maxBytes, *size - offset) : 0);
    if (!in.readAt(offset, bytes)) return std::nullopt;
    return bytes;
}

}  // namespace eng
