/*
 * Builds textures from image files, sheet regions or raw pixels, and keeps those from files in a
 * cache keyed by resolved path. A texture with a source_ holds just its size at first; getPixels
 * reads the picture when asked, and releasePixels drops it again once it can be re-read. Changing
 * or resizing the pixels cuts the tie to the file, and from then on pixels_ is the sole copy. The
 * version number, which adds the file's generation while there is a file, tells the backend when
 * its copy is out of date. The cache holds a reference of its own to each texture it lists, and
 * hands out a shared placeholder when loading fails.
 */
#include "engine/render/Texture2D.h"

#include <unordered_map>

#include "engine/Director.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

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

// Empty when neither the name itself nor its raw form is found; callers take that as a missing
// image.
std::string fullImagePath(const std::string& name) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(name);
    // A build may ship a sheet in its raw form only.
    if (full.empty()) full = fu->fullPathForFilename(ImageFile::rawNameFor(name));
    return full;
}

}  // namespace

Texture2D* Texture2D::createFromFile(const std::string& fullPath) {
    std::string why;
    std::optional<ImageFile> file = ImageFile::probe(fullPath, why);
    if (!file) return nullptr;
    auto* t = new Texture2D();
    // The size is taken before the move below, which leaves `file` without its contents.
    t->width_ = file->width();
    t->height_ = file->height();
    t->path_ = fullPath;
    t->source_ = std::move(file);
    t->autorelease();
    return t;
}

// The region must lie wholly inside the sheet: on a 256 wide sheet, x = 200 with width 56 passes
// and width 57 gives nullptr. A sheet whose pixels were changed or resized has no source_ any
// more, so it cannot be cut either.
Texture2D* Texture2D::createFromRegion(const Texture2D& sheet, int x, int y, int width, int height) {
    if (!sheet.source_ || !sheet.source_->isRaw() || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > sheet.width_ || y + height > sheet.height_)
        return nullptr;
    auto* t = new Texture2D();
    t->width_ = width;
    t->height_ = height;
    t->path_ = sheet.path_ + "#" + std::to_string(x) + "," + std::to_string(y);
    // The frame gets its own ImageFile and does not refer to the sheet texture, which may be
    // released first.
    t->source_ = sheet.source_;
    t->regionX_ = x;
    t->regionY_ = y;
    t->autorelease();
    return t;
}

// An empty pixels_ means "not held", so dropping stale pixels is enough to bring on a new read.
// The members involved are mutable because this const getter fills them on demand.
const std::vector<uint8_t>& Texture2D::getPixels() const {
    if (source_ && !pixels_.empty() && readGeneration_ != source_->generation()) pixels_.clear();
    if (!pixels_.empty() || !source_) return pixels_;
    // Noted before the read: should the file's generation move on meanwhile, the next call sees
    // the difference and reads again.
    readGeneration_ = source_->generation();
    auto px =
        source_->isRaw() ? source_->readRegion(regionX_, regionY_, width_, height_) : source_->readPixels();
    if (px) {
        pixels_ = std::move(*px);
    } else {
        logOnce("image-pixels:" + path_, "image " + source_->path() + " no longer reads: drawing it magenta");
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        // Red, blue and alpha become 255 and green stays 0. source_ is kept, so these pixels can
        // be released and the file tried again later.
        for (size_t i = 0; i < pixels_.size(); i += 4) pixels_[i] = pixels_[i + 2] = pixels_[i + 3] = 255;
    }
    return pixels_;
}

// The version moves when this is called, not when the pixels are written: whoever keeps the
// reference and writes again later must call again for the backend to notice.
std::vector<uint8_t>& Texture2D::mutablePixels() {
    getPixels();
    // The version must not fall back when the file's generation leaves it.
    version_ = getVersion() + 1;
    source_.reset();
    return pixels_;
}

void Texture2D::releasePixels() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Textures without a file keep their pixels, as nothing else could restore them.
    if (source_) std::vector<uint8_t>().swap(pixels_);
}

Texture2D* Texture2D::createFromPixels(int width, int height, std::vector<uint8_t> rgba, bool premultiplied) {
    if (width <= 0 || height <= 0) return nullptr;
    // Short input is padded with transparent black and surplus bytes are cut, so pixels_ always
    // fits the size.
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (!premultiplied) premultiplyAlpha(rgba);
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
                // Halving the coordinates makes the 2x2 cells: (1, 0) gives 0 + 0, magenta, and
                // (2, 0) gives 1 + 0, black.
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
    // The file's pixels must be in memory before source_ goes, since the copy below reads them
    // from pixels_.
    getPixels();
    version_ = getVersion();
    source_.reset();
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    int rows = std::min(height, height_), cols = std::min(width, width_);
    for (int y = 0; y < rows; ++y) {
        // Old and new rows differ in length, so each row is copied on its own: the source steps by
        // the old width, the target by the new one.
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
    std::string full = fullImagePath(name);
    if (full.empty()) {
        logOnce("image:" + name, "missing image \"" + name + "\": showing the placeholder");
        return Texture2D::placeholder();
    }
    // Names that resolve to the same file share one texture. Failures are not entered, so a later
    // call tries the file again.
    if (auto it = d.byPath.find(full); it != d.byPath.end()) return it->second;
    Texture2D* t = Texture2D::createFromFile(full);
    if (!t) {
        logOnce("image:" + name,
                "image \"" + name + "\" (" + full + ") is not a readable PNG: showing the placeholder");
        return Texture2D::placeholder();
    }
    // The cache's own reference; the one from creation is given up through autorelease.
    t->retain();
    d.byPath[full] = t;
    return t;
}

void TextureCache::preloadImages(const std::vector<std::string>& names) {
    TextureCacheData& d = cacheData();
    for (const auto& name : names) {
        std::string full = fullImagePath(name);
        if (full.empty() || d.byPath.count(full)) continue;
        // addImage reports it when the image is asked for
        if (Texture2D* t = Texture2D::createFromFile(full)) {
            t->retain();
            d.byPath[full] = t;
        }
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& name) const {
    TextureCacheData& d = cacheData();
    // A key that is already a full path is found without a search. Nothing is loaded here: an
    // image not yet cached gives nullptr.
    if (auto it = d.byPath.find(name); it != d.byPath.end()) return it->second;
    std::string full = fullImagePath(name);
    if (full.empty()) return nullptr;
    auto it = d.byPath.find(full);
    return it == d.byPath.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() {
    TextureCacheData& d = cacheData();
    // Gives up just the cache's references; a texture retained elsewhere lives on, but addImage
    // will then make a second one for its path.
    for (auto& [path, tex] : d.byPath) tex->release();
    d.byPath.clear();
}

size_t TextureCache::totalBytes() const {
    size_t n = 0;
    // Reads pixels_ directly, because getPixels would load the very pixels being counted.
    for (auto& [path, tex] : cacheData().byPath) n += tex->pixels_.size();
    return n;
}

size_t TextureCache::textureCount() const {
    return cacheData().byPath.size();
}

}  // namespace eng
