#pragma once
// The committed list of names the game reads (families.txt), expanded.
#include <string>
#include <vector>

namespace assetgen {

class AssetManifest {
public:
    // Reads the list; false with a message naming the file and line on a bad line.
    bool load(const std::string& file, std::string& error);
    // Every name, families expanded to prefix + index + ".png".
    const std::vector<std::string>& names() const { return names_; }

    static bool isFrameName(const std::string& name) { return name.find('/') == std::string::npos; }

private:
    std::vector<std::string> names_;
};

}  // namespace assetgen
