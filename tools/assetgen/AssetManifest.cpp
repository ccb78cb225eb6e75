/*
 * Reads the asset list line by line, drops what follows a '#', and expands index ranges into PNG
 * names.
 */
#include "AssetManifest.h"

#include <fstream>
#include <sstream>

namespace assetgen {

bool AssetManifest::load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the asset list " + file;
        return false;
    }
    // An unreadable file leaves the earlier names in place; a bad line leaves those read before
    // it.
    names_.clear();
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string name, extra;
        int first = 0, last = 0;
        if (!(words >> name)) continue;
        if (words >> first) {
            if (!(words >> last) || (words >> extra) || first > last || first < 0) {
                error =
                    file + ":" + std::to_string(n) + ": a family needs a prefix, a first and a last index";
                return false;
            }
            // Both ends are included: "walk 0 2" gives walk0.png, walk1.png and walk2.png.
            for (int i = first; i <= last; ++i) names_.push_back(name + std::to_string(i) + ".png");
        } else {
            names_.push_back(name);
        }
    }
    return true;
}

}  // namespace assetgen
