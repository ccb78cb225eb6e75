#pragma once
// The sheets' second form beside their PNG: premultiplied RGBA8 rows behind
// a 16-byte header ("QPMA", version 1, width, height; little-endian u32),
// which the game reads with one read and no inflating. Cairo's pixels are
// premultiplied already; the PNG holds the same picture with alpha undone,
// and premultiplying it again gives these bytes exactly.
#include <cairo.h>

#include <string>

namespace assetgen {

// Writes `surface` (ARGB32) to `path`; false when the file cannot be written.
bool writeRawImage(cairo_surface_t* surface, const std::string& path);

}  // namespace assetgen
