#include "engine/render/Texture2D.h"

#include <future>
#include <optional>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"

namespace eng {

namespace {

void premultiplyInPlace(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        rgba[i] = static_cast<uint8_t>((rgba[i] * a + 127) / 255);
        rgba[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
    }
}

// Keyed by full path: the same name may resolve elsewhere once the search
// paths change.
struct TextureCacheData {
    std::unordered_map<std::string, Texture2D*> byPath;  // retained
};

TextureCacheData& cacheData() {
    // Never destroyed: textures may still be referenced by nodes torn down at exit.
    static auto* data = new TextureCacheData();
    return *data;
}

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // premultiplied
};

// Reads and decodes a PNG; touches no shared state, so images can be decoded
// on several threads at once.
std::optional<DecodedImage> decodePng(const std::string& fullPath) {
    auto bytes = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (!bytes || bytes->empty()) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    stbi_uc* data =
        stbi_load_from_memory(bytes->data(), static_cast<int>(bytes->size()), &w, &h, &channels, 4);
    if (!data) return std::nullopt;
    if (w <= 0 || h <= 0) {
        stbi_image_free(data);
        return std::nullopt;
    }
    DecodedImage image{
        w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    stbi_image_free(data);
    premultiplyInPlace(image.rgba);
    return image;
}

}  // namespace

Texture2D* Texture2D::createFromFile(const std::string& fullPath) {
    std::optional<DecodedImage> image = decodePng(fullPath);
    if (!image) return nullptr;
    Texture2D* t = createFromPixels(image->width, image->height, std::move(image->rgba), true);
    if (t) t->path_ = fullPath;
    return t;
}

Texture2D* Texture2D::createFromPixels(int width, int height, std::vector<uint8_t> rgba, bool premultiplied) {
    if (width <= 0 || height <= 0) return nullptr;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (!premultiplied) premultiplyInPlace(rgba);
    auto* t = new Texture2D();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->autorelease();
    return t;
}

Texture2D* Texture2D::placeholder() {
    // 8x8 cells of 2x2 pixels, magenta and black: unmistakable on screen.
    static Texture2D* tex = [] {
        constexpr int kSide = 16;
        std::vector<uint8_t> px(kSide * kSide * 4);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                bool magenta = ((x / 2) + (y / 2)) % 2 == 0;
                uint8_t* p = &px[static_cast<size_t>(y * kSide + x) * 4];
                p[0] = magenta ? 255 : 0;
                p[1] = 0;
                p[2] = magenta ? 255 : 0;
                p[3] = 255;
            }
        }
        auto* t = new Texture2D();
        t->width_ = kSide;
        t->height_ = kSide;
        t->pixels_ = std::move(px);
        t->path_ = "<placeholder>";
        return t;  // keeps its first reference for the life of the process
    }();
    return tex;
}

Size Texture2D::getContentSize() const {
    float scale = Director::getInstance()->getContentScaleFactor();
    if (scale <= 0.f) scale = 1.f;
    return {width_ / scale, height_ / scale};
}

void Texture2D::resize(int width, int height) {
    if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    int rows = std::min(height, height_), cols = std::min(width, width_);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) * 4];
        std::copy(src, src + static_cast<size_t>(cols) * 4,
                  &px[static_cast<size_t>(y) * static_cast<size_t>(width) * 4]);
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(px);
    ++version_;
}

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

Texture2D* TextureCache::addImage(const std::string& name) {
    TextureCacheData& d = cacheData();
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(name);
    if (full.empty()) {
        logOnce("image:" + name, "missing image \"" + name + "\": showing the placeholder");
        return Texture2D::placeholder();
    }
    if (auto it = d.byPath.find(full); it != d.byPath.end()) return it->second;
    Texture2D* t = Texture2D::createFromFile(full);
    if (!t) {
        logOnce("image:" + name,
                "image \"" + name + "\" (" + full + ") is not a readable PNG: showing the placeholder");
        return Texture2D::placeholder();
    }
    t->retain();
    d.byPath[full] = t;
    return t;
}

void TextureCache::preloadImages(const std::vector<std::string>& names) {
    TextureCacheData& d = cacheData();
    FileUtils* fu = FileUtils::getInstance();
    std::vector<std::string> paths;
    for (const auto& name : names) {
        std::string full = fu->fullPathForFilename(name);
        if (!full.empty() && !d.byPath.count(full)) paths.push_back(std::move(full));
    }
    // Decoding is the slow part of start-up; the textures themselves are
    // made here, on the game's thread.
    std::vector<std::future<std::optional<DecodedImage>>> jobs;
    for (const auto& path : paths) jobs.push_back(std::async(std::launch::async, decodePng, path));
    for (size_t i = 0; i < paths.size(); ++i) {
        std::optional<DecodedImage> image = jobs[i].get();
        if (!image) continue;  // addImage reports it when the image is asked for
        Texture2D* t = Texture2D::createFromPixels(image->width, image->height, std::move(image->rgba), true);
        if (!t) continue;
        t->path_ = paths[i];
        t->retain();
        d.byPath[paths[i]] = t;
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
    TextureCacheData& d = cacheData();
    if (auto it = d.byPath.find(name); it != d.byPath.end()) return it->second;
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) return nullptr;
    auto it = d.byPath.find(full);
    return it == d.byPath.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() {
    TextureCacheData& d = cacheData();
    for (auto& [path, tex] : d.byPath) tex->release();
    d.byPath.clear();
}

size_t TextureCache::totalBytes() const {
    size_t n = 0;
    for (auto& [path, tex] : cacheData().byPath) n += tex->getPixels().size();
    return n;
}

size_t TextureCache::textureCount() const {
    return cacheData().byPath.size();
}

}  // namespace eng
