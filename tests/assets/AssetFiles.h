#pragma once
// Read-only view of a generated asset folder: the frames of its sprite sheets
// and the files it holds.
#include <map>
#include <string>
#include <vector>

namespace assettest {

struct SheetFrame {
    std::string sheet;
    int x = 0, y = 0, w = 0, h = 0;
    int sourceW = 0, sourceH = 0;
};

struct Sheet {
    std::string plist;
    std::string texture;  // path of the PNG under the asset root
    int width = 0, height = 0;
};

class AssetFiles {
public:
    // Loads the four sheet plists; problems are collected in errors().
    explicit AssetFiles(std::string root);

    bool hasFrame(const std::string& name) const { return frames_.count(name) > 0; }
    bool hasFile(const std::string& rel) const;
    const std::map<std::string, SheetFrame>& frames() const { return frames_; }
    const std::vector<Sheet>& sheets() const { return sheets_; }
    const std::vector<std::string>& errors() const { return errors_; }
    const std::string& root() const { return root_; }

    // Width and height of a PNG file, from its header; false when it is not a PNG.
    static bool pngSize(const std::string& path, int& w, int& h);

private:
    std::string root_;
    std::map<std::string, SheetFrame> frames_;
    std::vector<Sheet> sheets_;
    std::vector<std::string> errors_;
};

// "{{x,y},{w,h}}" or "{w,h}" -> the numbers in order.
std::vector<double> plistNumbers(const std::string& s);

}  // namespace assettest
