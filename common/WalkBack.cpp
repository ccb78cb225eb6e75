/*
 * Shifts the base point toward mid-width; the caller must keep both flags between calls, as they
 * remember its starting side.
 */
#include "common/WalkBack.h"

void walkBackToTheMiddle(eng::Vec2& b, float step, float W, bool& cameFromLeft, bool& cameFromRight) {
    if (!cameFromLeft) {
        if (b.x > 0.7f * W) cameFromRight = true;
        if (cameFromRight && b.x > 0.5f * W) b.x -= step;
    }
    if (!cameFromRight) {
        if (b.x < 0.3f * W) cameFromLeft = true;
        if (cameFromLeft && b.x < 0.5f * W) b.x += step;
    }
}
