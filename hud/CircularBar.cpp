/*
 * Shows a value as a ring of ticks that are created and placed once, after which setNewValue only
 * switches their visibility.
 */
#include "hud/CircularBar.h"

#include "common/Helpers.h"
#include "engine/scene/Sprite.h"
#include "hud/RingLayout.h"

CircularBar::CircularBar(eng::Node* layer) {
    screen_ = ScreenMetrics::current();
    const auto [W, H, ox, oy, m] = screen_;

    ticks_ = createRingTicks(layer, 14, myColor("pink"));
    for (size_t i = 90; i < ticks_.size(); ++i) ticks_[i]->setColor({225, 36, 39});

    radius_ = 0.05f * W;
    centre_ = {W + screen_.originX - radius_ - 0.5f * radius_ - 0.025f * W, H - 0.04f * H - 4 * 0.025f * W};
    layOut(centre_);
    value_ = 0;
}

void CircularBar::layOut(eng::Vec2 centre) {
    layOutRingTicks(ticks_, centre, radius_);
}

void CircularBar::setNewValue(unsigned value) {
    value_ = static_cast<int>(value);
    for (int i = 0; i < static_cast<int>(ticks_.size()); ++i) {
        // The comparison includes value_ itself, so 0 leaves one tick lit, 90 lights the first red
        // one and 99 lights all 100.
        ticks_[static_cast<size_t>(i)]->setVisible(i <= value_);
    }
}
