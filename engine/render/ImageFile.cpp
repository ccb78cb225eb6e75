#include "engine/render/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "engine/base/FileUtils.h"
#include "engine/base/LittleEndian.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include "stb_image.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// Larger than any texture a GL ES 2 device takes; guards the size product.
constexpr uint32_t kMaxSide = 16384;

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The raw sibling is taken only when it is at least as new as the PNG.
bool isFreshSibling(const std::string& raw, const std::string& png) {
    // The error codes keep a missing file from throwing. If either time cannot be read the sibling
    // is refused, so a raw file whose PNG is gone opens only under its own name.
    std::error_code ec1, ec2;
    const auto rawTime = fs::last_write_time(raw, ec1);
    const auto pngTime = fs::last_write_time(png, ec2);
    return !ec1 && !ec2 && rawTime >= pngTime;
}

bool readRawHeader(const std::string& path, int& w, int& h, std::string& why) {
    auto head = FileUtils::getInstance()->getDataFromFile(path, 0, ImageFile::kRawHeaderBytes);
    if (!head || head->size() < ImageFile::kRawHeaderBytes) {
        why = path + " is too short for a raw image";
        return false;
    }
    const unsigned char* p = head->data();
    if (std::memcmp(p, ImageFile::kRawMagic, 4) != 0 || readLe32(p + 4) != ImageFile::kRawVersion) {
        why = path + " is not a raw image of version " + std::to_string(ImageFile::kRawVersion);
        return false;
    }
    const uint32_t width = readLe32(p + 8), height = readLe32(p + 12);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        why = path + " has an impossible size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

// A PNG whose colour type has no alpha is opaque unless a tRNS chunk gives
// it some; that chunk comes before the pixels, so the chunks seen in `head`
// must reach IDAT without one. Anything else counts as not known opaque.
bool opaquePng(const std::vector<uint8_t>& head) {
    constexpr size_t kColourType = 25, kFirstChunk = 33;
    if (head.size() <= kColourType || (head[kColourType] != 0 && head[kColourType] != 2)) return false;
    for (size_t at = kFirstChunk; at + 8 <= head.size();) {
        const uint32_t length = (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
                                (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
        const std::string type(reinterpret_cast<const char*>(&head[at + 4]), 4);
        if (type == "IDAT") return true;
        if (type == "tRNS" || length > head.size()) return false;
        at += 12 + length;
    }
    return false;
}

// Everything the image library reads to know a PNG's size and form: the
// signature and every chunk before the first IDAT, with that chunk's own
// length and type. A palette image's PLTE (up to 780 bytes) and tRNS sit
// there, and the library will not name the form of one without them.
std::optional<std::vector<uint8_t>> readPngHead(const std::string& path) {
    constexpr size_t kSignature = 8, kChunkHead = 8, kChunkTail = 4;
    // Text and colour profiles may come first too; more than this before the
    // pixels is no PNG a game ships.
    constexpr size_t kMaxHead = size_t{1} << 20;
    FileUtils* files = FileUtils::getInstance();
    auto head = files->getDataFromFile(path, 0, kSignature);
    if (!head || head->size() != kSignature) return std::nullopt;
    for (size_t at = kSignature; at <= kMaxHead;) {
        auto chunk = files->getDataFromFile(path, at, kChunkHead);
        if (!chunk || chunk->size() != kChunkHead) return std::nullopt;
        head->insert(head->end(), chunk->begin(), chunk->end());
        const uint32_t length = (uint32_t{(*chunk)[0]} << 24) | (uint32_t{(*chunk)[1]} << 16) |
                                (uint32_t{(*chunk)[2]} << 8) | uint32_t{(*chunk)[3]};
        if (std::memcmp(chunk->data() + 4, "IDAT", 4) == 0) return head;
        if (length > kMaxHead) return std::nullopt;
        const size_t rest = size_t{length} + kChunkTail;
        auto body = files->getDataFromFile(path, at + kChunkHead, rest);
        if (!body || body->size() != rest) return std::nullopt;
        head->insert(head->end(), body->begin(), body->end());
        at += kChunkHead + rest;
    }
    return std::nullopt;
}

bool readPngHeader(const std::string& path, int& w, int& h, bool& opaque, std::string& why) {
    auto head = readPngHead(path);
    int channels = 0;
    if (!head || !stbi_info_from_memory(head->data(), static_cast<int>(head->size()), &w, &h, &channels) ||
        w <= 0 || h <= 0 || static_cast<uint32_t>(w) > kMaxSide || static_cast<uint32_t>(h) > kMaxSide) {
        why = path + " is not a readable PNG";
        return false;
    }
    opaque = opaquePng(*head);
    return true;
}

// One counter per file ever probed; map nodes never move, so images keep a
// pointer to theirs.
std::unordered_map<std::string, uint32_t>& generations() {
    static auto* counters = new std::unordered_map<std::string, uint32_t>();
    return *counters;
}

}  // namespace

ImageFile::ImageFile(std::string path, bool raw, int width, int height)
    : path_(std::move(path)), raw_(raw), width_(width), height_(height) {
    generation_ = &generations()[path_];
}

void ImageFile::fileChanged(const std::string& fullPath) {
    ++generations()[fullPath];
}

void premultiplyAlpha(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        // Adding 127 before dividing does the rounding: 200 at alpha 127 gives 25527 / 255 = 100,
        // where plain truncation gives 99.
        rgba[i] = static_cast<uint8_t>((rgba[i] * a + 127) / 255);
        rgba[i + 1] = static_cast<uint8_t>((rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = static_cast<uint8_t>((rgba[i + 2] * a + 127) / 255);
    }
}

std::string ImageFile::rawNameFor(const std::string& name) {
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of('/');
    // A dot before the last slash belongs to a directory, so "a.b/c" becomes "a.b/c.pma" and not
    // "a.pma".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".pma";
    return name.substr(0, dot) + ".pma";
}

std::optional<ImageFile> ImageFile::probe(const std::string& fullPath, std::string& why) {
    int w = 0, h = 0;
    if (endsWith(fullPath, ".pma")) {
        if (!readRawHeader(fullPath, w, h, why)) return std::nullopt;
        return ImageFile(fullPath, true, w, h);
    }
    const std::string raw = rawNameFor(fullPath);
    std::string rawWhy;
    if (isFreshSibling(raw, fullPath) && readRawHeader(raw, w, h, rawWhy)) return ImageFile(raw, true, w, h);
    bool opaque = false;
    if (!readPngHeader(fullPath, w, h, opaque, why)) return std::nullopt;
    ImageFile png(fullPath, false, w, h);
    png.opaque_ = opaque;
    return png;
}

std::optional<std::vector<uint8_t>> ImageFile::readRegion(int x, int y, int w, int h) const {
    if (!raw_ || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width_ || y + h > height_) return std::nullopt;
    FileUtils* files = FileUtils::getInstance();
    const size_t row = static_cast<size_t>(width_) * 4;
    auto rowsAt = [&](int first, int count) {
        const size_t bytes = row * static_cast<size_t>(count);
        auto px = files->getDataFromFile(path_, kRawHeaderBytes + row * static_cast<size_t>(first), bytes);
        return px && px->size() == bytes ? px : std::nullopt;
    };
    // Whole rows go straight into the buffer with one read.
    if (x == 0 && w == width_) return rowsAt(y, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    const size_t outRow = static_cast<size_t>(w) * 4;
    // Bands of about 1 MiB bound the temporary buffer: at width 1000 a row is 4000 bytes, so one
    // read takes 1048576 / 4000 = 262 rows.
    const int band = std::max(1, static_cast<int>((1u << 20) / row));
    for (int done = 0; done < h; done += band) {
        const int count = std::min(band, h - done);
        auto px = rowsAt(y + done, count);
        if (!px) return std::nullopt;
        for (int r = 0; r < count; ++r)
            std::copy_n(px->data() + static_cast<size_t>(r) * row + static_cast<size_t>(x) * 4, outRow,
                        out.data() + static_cast<size_t>(done + r) * outRow);
    }
    return out;
}

std::optional<std::vector<uint8_t>> ImageFile::readPixels() const {
    const size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (raw_) return readRegion(0, 0, width_, height_);
    auto file = FileUtils::getInstance()->getDataFromFile(path_);
    if (!file || file->empty()) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(file->data(), static_cast<int>(file->size()), &w, &h, &channels, 4);
    file.reset();
    if (!data) return std::nullopt;
    std::optional<std::vector<uint8_t>> pixels;
    // The file may have changed since probe. The copy length comes from the probed size, so a
    // smaller decoded image would be read past its end; on a mismatch pixels stays empty.
    if (w == width_ && h == height_) {
        pixels.emplace(data, data + bytes);
        premultiplyAlpha(*pixels);
    }
    stbi_image_free(data);
    return pixels;
}

}  // namespace eng
