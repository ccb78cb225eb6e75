#pragma once
// A review page: every frame and image laid out in a grid with its name.
#include <string>
#include <vector>

#include "FrameRegistry.h"

namespace assetgen {

class ContactSheet {
public:
    // Frames whose names contain one of the comma-separated parts of `filter`
    // (all when empty), in cells of `cell` pixels (larger frames are scaled down).
    static bool write(const std::vector<RenderedFrame>& frames, const std::string& file,
                      const std::string& filter, int cell, std::string& error);
};

}  // namespace assetgen
