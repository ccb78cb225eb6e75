#pragma once
// A texture: premultiplied RGBA8 pixels kept on the CPU side (so headless
// runs, tests and the asset check can read them) plus a handle the GPU
// backend fills in lazily.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Texture2D : public Ref {
public:
    // From an image file (PNG via stb_image); premultiplies alpha.
    // nullptr if the file is missing or unreadable.
    static Texture2D* createFromFile(const std::string& fullPath);
    // From raw RGBA8 pixels (already premultiplied when `premultiplied`).
    static Texture2D* createFromPixels(int width, int height, std::vector<uint8_t> rgba, bool premultiplied);
    // The magenta/black checker used for anything missing.
    static Texture2D* placeholder();

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in points at the content scale.
    Size getContentSize() const;
    const std::vector<uint8_t>& getPixels() const { return pixels_; }
    std::vector<uint8_t>& mutablePixels() {
        ++version_;
        return pixels_;
    }
    // Bumped whenever the pixels change, so the backend re-uploads.
    uint32_t getVersion() const { return version_; }
    const std::string& getPath() const { return path_; }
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
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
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
    // Decodes the named images side by side on worker threads and caches
    // them; names already cached or not found are skipped.
    void preloadImages(const std::vector<std::string>& names);
    void removeAllTextures();
    // Total bytes of pixels held (for the memory budget checks).
    size_t totalBytes() const;
    size_t textureCount() const;
};

}  // namespace eng
