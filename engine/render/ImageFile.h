#pragma once
// An image on disk, read in two steps: its size at once (a header read, no
// pixels), its pixels when a texture first needs them. Two forms are read:
// PNG (any artwork) and the build's own raw sheet form, premultiplied RGBA8
// rows behind a 16-byte header, which needs no inflating and goes straight
// into the texture's buffer with one read:
//
//   "QPMA" | version u32 = 1 | width u32 | height u32   (little-endian)
//   width * height * 4 bytes, top row first
//
// The raw form sits beside the PNG as "name.pma"; it is used when it is at
// least as new as the PNG, so artwork dropped in as a PNG wins over a stale
// build output.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class ImageFile {
public:
    static constexpr char kRawMagic[4] = {'Q', 'P', 'M', 'A'};
    static constexpr uint32_t kRawVersion = 1;
    static constexpr size_t kRawHeaderBytes = 16;

    // Tells every image read from `fullPath` that its pixels changed there
    // (a page that streams a sheet's rows in after the game has started):
    // textures read from it read them again before they are next drawn.
    static void fileChanged(const std::string& fullPath);

    // The raw form's name for an image name ("a/b.png" -> "a/b.pma").
    static std::string rawNameFor(const std::string& name);
    // Reads the size of the image at `fullPath` (a PNG, or a .pma file),
    // choosing its raw sibling when that is fresh. nullopt with `why` set when
    // neither form can be read.
    static std::optional<ImageFile> probe(const std::string& fullPath, std::string& why);

    int width() const { return width_; }
    int height() const { return height_; }
    // The file actually read (the PNG or its raw sibling).
    const std::string& path() const { return path_; }
    bool isRaw() const { return raw_; }
    // Every pixel is opaque, as the file's header says (a PNG without alpha).
    bool isOpaque() const { return opaque_; }
    // How often the file was changed since it was probed (fileChanged).
    uint32_t generation() const { return *generation_; }
    // Premultiplied RGBA8, width * height * 4 bytes; nullopt when the file
    // no longer reads as the image probed.
    std::optional<std::vector<uint8_t>> readPixels() const;
    // Raw form only: the pixels of a rectangle (top-left origin), read a
    // band of rows at a time, so that a large picture can go to the GPU in
    // bands and a frame of a sheet can be read without the rest; nullopt for
    // a PNG, a rectangle outside the image or a short file.
    std::optional<std::vector<uint8_t>> readRegion(int x, int y, int w, int h) const;

private:
    ImageFile(std::string path, bool raw, int width, int height);
    // The file's counter in a registry that lives as long as the process.
    const uint32_t* generation_ = nullptr;
    std::string path_;
    bool raw_ = false;
    bool opaque_ = false;
    int width_ = 0, height_ = 0;
};

// Premultiplies straight-alpha RGBA8 in place, rounding to nearest.
void premultiplyAlpha(std::vector<uint8_t>& rgba);

}  // namespace eng
