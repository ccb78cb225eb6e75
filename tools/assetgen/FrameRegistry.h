#pragma once
// Every picture the generator makes is declared here first (name, target, size
// in pixels and a drawing function), then drawn. Declaring before drawing lets
// us refuse the two mistakes that would otherwise slip into the game quietly:
// the same name drawn twice (one of them silently wins in the sheet) and art
// that spills over its declared size (it would be cut off in the game).
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameShape.h"
#include "OpaqueArea.h"

namespace assetgen {

// Where a picture ends up.
constexpr int kStandaloneImage = -1;
constexpr int kSheetCount = 4;

struct FrameSpec {
    std::string name;  // frame name ("Hero_Idle1.png") or file path ("Images/PlayButton.png")
    int sheet = 0;     // 0..3 for sprite-sheet frames, kStandaloneImage for files of their own
    int widthPx = 0;
    int heightPx = 0;
    // Full-screen art is clipped to its rectangle instead of checked for spill.
    bool clip = false;
    // Receives a context scaled to design points and the size in points.
    std::function<void(cairo_t*, double w, double h)> draw;
};

struct RenderedFrame {
    FrameSpec desc;
    std::shared_ptr<cairo_surface_t> surface;  // exactly widthPx x heightPx, premultiplied ARGB
    // Tight box of the non-transparent pixels (the whole frame when empty art is trimmed to nothing).
    int trimX = 0, trimY = 0, trimW = 0, trimH = 0;
    // Opaque interior (OpaqueArea), in the frame's pixels; empty when none.
    std::vector<PixelRect> opaque;
    // The parts worth drawing (FrameShape); empty: all of it.
    std::vector<PixelRect> shape;
    // The same drawn turned (FrameShape::fans); empty: all of it.
    std::vector<ShapeFan> fans;
};

class FrameRegistry {
public:
    // Refuses duplicate names and empty or oversized frames; the reason is in errors().
    bool add(FrameSpec desc);
    bool contains(const std::string& name) const;
    // Draws every declared frame on up to `threads` threads. Frames that draw
    // outside their declared size are reported in errors() and make it fail.
    bool render(int threads);

    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<RenderedFrame>& frames() const { return rendered_; }
    const std::vector<FrameSpec>& specs() const { return specs_; }

    // Transparent margin, in pixels, kept around each frame while drawing so
    // that spill can be seen.
    static constexpr int kSpillMargin = 8;
    static constexpr int kMaxSide = 4096;

private:
    std::string renderOne(const FrameSpec& desc, RenderedFrame& out) const;

    std::vector<FrameSpec> specs_;
    std::vector<RenderedFrame> rendered_;
    std::vector<std::string> errors_;
};

}  // namespace assetgen
