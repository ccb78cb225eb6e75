/*
 * Packs a Cairo surface into one memory block and writes it to disk in a single call. The header
 * goes in first, then each row is reordered from Cairo's pixel words into R, G, B, A bytes. An
 * unusable surface is refused before the file is opened, so an existing one is left alone.
 */
#include "RawImage.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/base/LittleEndian.h"

namespace assetgen {

bool writeRawImage(cairo_surface_t* surface, const std::string& path) {
    // Reading the pixels directly needs any pending drawing finished first.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || w <= 0 || h <= 0) return false;
    std::vector<unsigned char> bytes(16 + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    std::memcpy(bytes.data(), "QPMA", 4);
    eng::putLe32(&bytes[4], 1);
    eng::putLe32(&bytes[8], static_cast<uint32_t>(w));
    eng::putLe32(&bytes[12], static_cast<uint32_t>(h));
    unsigned char* out = bytes.data() + 16;
    for (int y = 0; y < h; ++y) {
        // ARGB32 is one native-endian word a pixel: A in the top byte.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x, out += 4) {
            const uint32_t p = row[x];
            // Shifting the whole word gives the same bytes on either endianness: 0x80402010 is
            // stored as 40 20 10 80.
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out[3] = static_cast<unsigned char>(p >> 24);
        }
    }
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(o);
}

}  // namespace assetgen
