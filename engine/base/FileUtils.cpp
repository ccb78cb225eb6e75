#include "engine/base/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace eng {

namespace fs = std::filesystem;

namespace {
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
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::vector<unsigned char>> FileUtils::getDataFromFile(const std::string& filename,
                                                                     size_t offset, size_t maxBytes) const {
    std::string full = fullPathForFilename(filename);
    if (full.empty()) return std::nullopt;
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const auto end = in.tellg();
    if (end < 0) return std::nullopt;
    const size_t size = static_cast<size_t>(end);
    std::vector<unsigned char> bytes(offset < size ? std::min(maxBytes, size - offset) : 0);
    in.seekg(static_cast<std::streamoff>(std::min(offset, size)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return std::nullopt;
    return bytes;
}

}  // namespace eng
