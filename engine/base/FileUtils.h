#pragma once
// File lookup in the asset folders. Names are relative ("Images/x.png");
// search paths are tried in order.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();

    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Full path of the first search path holding `filename`; an absolute
    // existing path is returned as it is; "" when nothing matches. A name
    // found is remembered until the search paths change (effects ask for the
    // same few files many times a second); a name not found is looked for
    // again next time.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    // Empty string / empty vector when the file cannot be read.
    std::string getStringFromFile(const std::string& filename) const;
    std::optional<std::vector<unsigned char>> getDataFromFile(const std::string& filename) const;
    // At most `maxBytes` from `offset` on, with one read (a header, or pixels
    // straight into their buffer); nullopt when the file cannot be read.
    std::optional<std::vector<unsigned char>> getDataFromFile(const std::string& filename, size_t offset,
                                                              size_t maxBytes) const;
    // Directory where the game may write (the store's home).
    std::string getWritablePath() const { return writablePath_; }
    void setWritablePath(std::string path) { writablePath_ = std::move(path); }

private:
    std::string lookUp(const std::string& filename) const;

    std::vector<std::string> searchPaths_;
    mutable std::unordered_map<std::string, std::string> found_;
    std::string writablePath_;
};

}  // namespace eng
