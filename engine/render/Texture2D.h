#pragma once
// A texture: premultiplied RGBA8 pixels on the CPU side plus a handle the
// GPU backend fills in lazily. A texture from a file knows its size at once
// but reads its pixels only when someone asks for them (headless runs never
// do), and gives them up again once the GPU holds a copy: the file is read
// again if the GPU loses it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/ImageFile.h"

namespace eng {

class Texture2D : public Ref {
public:
    // From an image file (PNG, or the build's raw form beside it); reads
    // only its size. nullptr if the file is missing or unreadable.
    static Texture2D* createFromFile(const std::string& fullPath);
    // From raw RGBA8 pixels (already premultiplied when `premultiplied`).
    static Texture2D* createFromPixels(int width, int height, std::vector<uint8_t> rgba, bool premultiplied);
    // The magenta/black checker used for anything missing.
    static Texture2D* placeholder();

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in points at the content scale.
    Size getContentSize() const;
    // Reads them from the file when they are not held. A file that no longer
    // reads gives a magenta picture of the same size (logged once).
    const std::vector<uint8_t>& getPixels() const;
    // Changed pixels are the texture's own from then on: never given up.
    std::vector<uint8_t>& mutablePixels();
    // Whether the CPU side holds the pixels now.
    bool holdsPixels() const { return !pixels_.empty(); }
    // Frees the CPU-side pixels when the file can give them again; the
    // backend calls it once its copy is uploaded.
    void releasePixels();
    // True when the pixels are not held and the file gives them a band of
    // rows at a time: the backend then uploads them so, never holding the
    // whole picture beside its own copy.
    bool readsInBands() const { return pixels_.empty() && source_ && source_->isRaw(); }
    std::optional<std::vector<uint8_t>> readRows(int firstRow, int rows) const {
        if (!source_) return std::nullopt;
        return source_->readRegion(regionX_, regionY_ + firstRow, width_, rows);
    }
    // A texture of its own for a rectangle of `sheet` (pixels, top-left
    // origin), read from the sheet's file when first drawn; nullptr unless
    // the sheet comes from a file in the raw form.
    static Texture2D* createFromRegion(const Texture2D& sheet, int x, int y, int width, int height);
    // Bumped whenever the pixels change (here or in the file), so the
    // backend re-uploads.
    uint32_t getVersion() const { return version_ + (source_ ? source_->generation() : 0); }
    const std::string& getPath() const { return path_; }
    // Every texel is opaque, as the file's header says; false once the
    // pixels are the texture's own, or for a frame cut from a sheet.
    bool isOpaque() const { return source_ && source_->isOpaque() && regionX_ == 0 && regionY_ == 0; }
    // Grows or shrinks the pixel area, keeping the top-left pixels where they
    // are and clearing the rest (glyph atlases grow as text needs them).
    void resize(int width, int height);

    // Backend handle (0 = not uploaded). Owned by the backend.
    uint32_t backendHandle = 0;
    uint32_t backendVersion = 0;

private:
    friend class TextureCache;
    Texture2D() = default;
    int width_ = 0, height_ = 0;
    mutable std::vector<uint8_t> pixels_;
    // Set while the pixels are those of the file and can be read again.
    std::optional<ImageFile> source_;
    // Where this texture's pixels start in the file (a frame of a sheet).
    int regionX_ = 0, regionY_ = 0;
    uint32_t version_ = 1;
    // The file's generation the held pixels were read at.
    mutable uint32_t readGeneration_ = 0;
    std::string path_;
};

// Keeps textures by path so each file is loaded once.
class TextureCache {
public:
    static TextureCache* getInstance();
    // Looks `name` up through FileUtils; logs once and returns the
    // placeholder when it cannot be loaded. Never nullptr.
    Texture2D* addImage(const std::string& name);
    Texture2D* getTextureForKey(const std::string& name) const;
    // Caches the named images (their sizes; pixels come when first drawn);
    // names already cached or not found are skipped.
    void preloadImages(const std::vector<std::string>& names);
    void removeAllTextures();
    // Total bytes of pixels held on the CPU side now (for the memory checks).
    size_t totalBytes() const;
    size_t textureCount() const;
};

}  // namespace eng
