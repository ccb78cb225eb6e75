#pragma once
#include "engine/scene/Node.h"

namespace eng {

// A full-screen container. Anchor (0, 0), content size = visible size.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }
};

}  // namespace eng
