#pragma once
// The fill a quad costs: the area of a quad (bl, br, tl, tr) inside an
// axis-aligned rectangle (the screen, or the scissor), in design points.
// The fill the dump and the benchmarks show; a corner that is not finite
// makes it 0.
#include "engine/base/Types.h"
#include "engine/render/Renderer.h"

namespace eng {

double clippedArea(const Vertex* v, const Rect& clip);

}  // namespace eng
