#pragma once
// The opaque interior of a frame: rectangles whose every sample, with
// linear filtering, reads only fully opaque texels. The game leaves out what
// such an interior hides; headless runs know it without reading a pixel.
#include <cairo.h>

#include <vector>

namespace assetgen {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class OpaqueArea {
public:
    // Texels kept between the opaque texels' edge and the interior, so that
    // a filtered sample inside never reaches a translucent neighbour.
    static constexpr int kMargin = 2;
    // Bands of a tall frame grow so that it has about twice this many.
    static constexpr int kMaxRects = 24;

    // Rectangles inside `box` of an ARGB32 surface (its coordinates) at
    // least kMargin texels from any texel that is not fully opaque: for each
    // band of rows, the widest stretch of columns that holds over the whole
    // band; bands overlap, and alike ones merge. Empty when there are none.
    static std::vector<PixelRect> interior(cairo_surface_t* surface, const PixelRect& box);
};

}  // namespace assetgen
