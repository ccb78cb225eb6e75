#pragma once
// The opaque interior of a frame: a rectangle whose every sample, with
// linear filtering, reads only fully opaque texels. The game leaves out what
// such an interior hides; headless runs know it without reading a pixel.
#include <cairo.h>

namespace assetgen {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class OpaqueArea {
public:
    // Texels kept between the opaque texels' edge and the interior, so that
    // a filtered sample inside never reaches a translucent neighbour.
    static constexpr int kMargin = 2;

    // The largest rectangle of fully opaque texels inside `box` of an ARGB32
    // surface, shrunk by kMargin on every side; empty (w = h = 0) when none
    // is left. Coordinates are the surface's.
    static PixelRect interior(cairo_surface_t* surface, const PixelRect& box);
};

}  // namespace assetgen
