#pragma once
// The parts of a frame worth drawing: rectangles that hold every texel a
// filtered sample outside them could read as not fully transparent, so that
// a sprite drawn as these parts alone looks the same and rasterises fewer
// of its transparent texels.
#include <cairo.h>

#include <vector>

#include "OpaqueArea.h"

namespace assetgen {

// A piece of a frame drawn as a fan of triangles from `centre` to each pair
// of neighbours on the closed `ring` (surface coordinates, in order around).
struct ShapeFan {
    struct Point {
        double x = 0, y = 0;
    };
    Point centre;
    std::vector<Point> ring;
};

class FrameShape {
public:
    // Texels a filtered sample reaches beyond the one it falls in.
    static constexpr int kReach = 1;

    // Rectangles inside `box` of an ARGB32 surface (its coordinates), made
    // of square cells that hold a texel within kReach of a visible one; the
    // cells are as small as a handful of rectangles allow. Empty when they
    // would save little over the whole box.
    static std::vector<PixelRect> parts(cairo_surface_t* surface, const PixelRect& box);

    // The same cells held by fans, for a sprite drawn turned, where
    // rectangles would not meet edge to edge on screen: a fan's ring
    // vertices lie on rays from its centre to the edge of its box (the
    // corners among them), each as near the centre as the cells allow, and
    // rays that save less than a triangle's cost are left out. Cells far
    // apart get fans of their own where that is cheaper, no fan's box
    // holding a cell of another's, so that where two overlap only clear
    // texels are drawn twice. Empty when it would save little over the
    // whole box.
    static std::vector<ShapeFan> fans(cairo_surface_t* surface, const PixelRect& box);

    // How many texels along each edge a 45-degree cut may take off every
    // corner of `box` and leave every point a filtered sample reads a
    // visible texel at (a round particle's box less its clear corners).
    static int cornerCut(cairo_surface_t* surface, const PixelRect& box);
};

}  // namespace assetgen
