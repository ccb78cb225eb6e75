/*
 * Derives the layout margin from the director's current visible area: a width of 800 gives 20.
 */
#include "common/ScreenMetrics.h"

#include "engine/Director.h"

ScreenMetrics ScreenMetrics::current() {
    const auto* director = eng::Director::getInstance();
    const eng::Size size = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    return {size.width, size.height, origin.x, origin.y, 0.025f * size.width};
}
