#pragma once
// Finds the asset names written as string literals in the game's code.
#include <string>
#include <vector>

namespace assettest {

struct AssetLiteral {
    std::string name;
    std::string where;  // "file:line"
};

// Literals of one source text that name an asset: ".png", ".plist", ".fsh",
// ".otf" or ".ttf" files, or paths under Images/, Particles/, Shaders/, Fonts/
// or SpriteSheets/. Comments are skipped; bare suffixes such as "1.png" and
// prefixes without an extension such as "Images/" or "SpriteSheets/sheet-"
// are not names.
std::vector<AssetLiteral> assetLiterals(const std::string& text, const std::string& file);

// The same over every .cpp/.h/.hpp file below the given folders.
std::vector<AssetLiteral> assetLiteralsIn(const std::vector<std::string>& folders);

}  // namespace assettest
