#pragma once
// The sideways walk back to the middle that every wanderer does: once its
// base point has been seen beyond 0.7 W (or short of 0.3 W) it moves `step`
// points a frame toward 0.5 W, and the other side's test is off from then on.
#include "engine/base/Types.h"

void walkBackToTheMiddle(eng::Vec2& basePoint, float step, float width, bool& cameFromLeft,
                         bool& cameFromRight);
