/*
 * Sets up a node anchored at its lower-left corner and sized to the Director's visible area as
 * read during init.
 */
#include "engine/scene/Layer.h"

#include "engine/Director.h"

namespace eng {

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

bool Layer::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.f, 0.f});
    setContentSize(Director::getInstance()->getVisibleSize());
    return true;
}

}  // namespace eng
