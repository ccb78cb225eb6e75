#pragma once
// The program's icon for desktops and the web page: the hero in front of the
// title screen's sky, on a rounded tile, drawn once as vector art and written
// at every size a desktop theme or a web manifest asks for.
#include <string>
#include <vector>

namespace assetgen {

class AppIcon {
public:
    // The square pixel sizes written as PNG (192 is the web manifest's).
    static const std::vector<int>& sizes();

    // Writes DIR/hicolor/NxN/apps/NAME.png for every size and
    // DIR/hicolor/scalable/apps/NAME.svg, and the web manifest's maskable
    // DIR/NAME-maskable-512.png (the scene to its edges); false with `error` set on the first failure.
    static bool write(const std::string& dir, const std::string& name, std::string& error);
};

}  // namespace assetgen
