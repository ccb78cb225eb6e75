#pragma once
// A review page: every frame and image laid out in a grid with its name.
#include <string>
#include <vector>

#include "FrameRegistry.h"

namespace assetgen {

class ContactSheet {
public:
    // Frames whose names contain `filter` (all when empty), cells of `cell` pixels.
    static bool write(const std::vector<RenderedFrame>& frames, const std::string& file,
                      const std::string& filter, int cell, std::string& error);
};

}  // namespace assetgen
