#pragma once
// The renderer of headless runs: no GPU, but the same batching, so the
// dump's draw-call and sprite counts match what the GL backend would draw.
#include "engine/render/BatchingRenderer.h"

namespace eng {

class NullRenderer : public BatchingRenderer {
public:
    // Counting needs only the batch boundaries, never the vertices.
    bool needsVertices() const override { return false; }
};

}  // namespace eng
