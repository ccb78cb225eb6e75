#pragma once
// The parts of a frame worth drawing: rectangles that hold every texel a
// filtered sample outside them could read as not fully transparent, so that
// a sprite drawn as these parts alone looks the same and rasterises fewer
// of its transparent texels.
#include <cairo.h>

#include <vector>

#include "OpaqueArea.h"

namespace assetgen {

class FrameShape {
public:
    // Texels a filtered sample reaches beyond the one it falls in.
    static constexpr int kReach = 1;

    // Rectangles inside `box` of an ARGB32 surface (its coordinates), made
    // of square cells that hold a texel within kReach of a visible one; the
    // cells are as small as a handful of rectangles allow. Empty when they
    // would save little over the whole box.
    static std::vector<PixelRect> parts(cairo_surface_t* surface, const PixelRect& box);
};

}  // namespace assetgen
