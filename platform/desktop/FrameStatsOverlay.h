#pragma once
// The frame-statistics corner: frame time and the draw calls and quads of
// the frame, in a small built-in bitmap font over the finished frame.
#include <string>

#include "engine/FrameInterval.h"

namespace eng {
class BatchingRenderer;
}

namespace platform {

class FrameStatsOverlay {
public:
    // Smoothed over the last frames so the numbers can be read.
    void addFrame(float seconds);
    void draw(eng::BatchingRenderer& renderer);
    std::string text(unsigned drawCalls, unsigned quads) const;

private:
    float averageSeconds_ = eng::kFrameInterval;
    bool first_ = true;
};

}  // namespace platform
