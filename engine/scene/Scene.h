#pragma once
#include "engine/scene/Node.h"

namespace eng {

// Root of a tree the director runs. Anchor (0, 0), content size = visible size.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // Class name used in dumps ("HomeScene", "GameScene", ...).
    virtual const char* getSceneName() const { return "Scene"; }
    const char* getTypeName() const override { return "Scene"; }
};

}  // namespace eng
