/*
 * Loads four sprite sheet descriptions from a root folder and gathers their sizes, textures and
 * frames for tests to check. Problems are collected as messages instead of stopping the load, so
 * one bad sheet or frame does not hide the others. Separate helpers test whether a file exists and
 * read an image's size straight from its header.
 */
#include "AssetFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

namespace fs = std::filesystem;

namespace assettest {

// Treats anything but digits, minus and dot as a separator: "{{2,3},{40,50}}" yields 2, 3, 40, 50.
// Exponents are not understood, and a lone "-" makes std::stod throw.
std::vector<double> plistNumbers(const std::string& s) {
    std::vector<double> out;
    std::string cur;
    for (char c : s) {
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::stod(cur));
            cur.clear();
        }
    }
    // A number at the very end has no separator after it to push it.
    if (!cur.empty()) out.push_back(std::stod(cur));
    return out;
}

namespace {
// The value node following <key>name</key> in a plist dict.
pugi::xml_node valueOf(pugi::xml_node dict, const char* name) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (std::string(k.text().get()) == name) return k.next_sibling();
    // An empty node reads as empty text, so a missing key ends up as an empty number list.
    return {};
}
}  // namespace

AssetFiles::AssetFiles(std::string root) : root_(std::move(root)) {
    for (int s = 0; s < 4; ++s) {
        const std::string plist = "SpriteSheets/spriteSheet-" + std::to_string(s) + ".plist";
        pugi::xml_document doc;
        if (!doc.load_file((root_ + "/" + plist).c_str())) {
            errors_.push_back(plist + ": missing or not readable");
            continue;
        }
        pugi::xml_node top = doc.child("plist").child("dict");
        pugi::xml_node meta = valueOf(top, "metadata"), frames = valueOf(top, "frames");
        Sheet sheet;
        sheet.plist = plist;
        std::vector<double> size = plistNumbers(valueOf(meta, "size").text().get());
        if (size.size() == 2) {
            sheet.width = static_cast<int>(size[0]);
            sheet.height = static_cast<int>(size[1]);
        }
        sheet.texture = "SpriteSheets/" + std::string(valueOf(meta, "textureFileName").text().get());
        sheets_.push_back(sheet);
        for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
            pugi::xml_node d = k.next_sibling("dict");
            std::vector<double> r = plistNumbers(valueOf(d, "frame").text().get());
            std::vector<double> src = plistNumbers(valueOf(d, "sourceSize").text().get());
            // Also catches missing keys, and guards the indexing below.
            if (r.size() != 4 || src.size() != 2) {
                errors_.push_back(plist + ": frame " + k.text().get() + " has no readable rectangle");
                continue;
            }
            SheetFrame f{plist, int(r[0]), int(r[1]), int(r[2]), int(r[3]), int(src[0]), int(src[1])};
            // emplace keeps the first entry, so a repeated name is reported and its later
            // rectangle dropped.
            if (!frames_.emplace(k.text().get(), f).second)
                errors_.push_back(std::string("frame ") + k.text().get() + " is in two sheets");
        }
    }
}

bool AssetFiles::hasFile(const std::string& rel) const {
    return fs::is_regular_file(root_ + "/" + rel);
}

bool AssetFiles::pngSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24];
    // The 24 bytes cover the signature, the first chunk's length and type, then width and height.
    // A shorter file fails here, with w and h untouched.
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    for (int i = 0; i < 8; ++i)
        if (b[i] != sig[i]) return false;
    auto be32 = [&](int o) {
        // PNG stores integers high byte first: 0, 0, 8, 0 gives 2048. The top byte is widened to
        // unsigned so its shift cannot overflow an int.
        return int((uint32_t(b[o]) << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]);
    };
    w = be32(16);
    h = be32(20);
    return true;
}

}  // namespace assettest
