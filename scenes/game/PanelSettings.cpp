/*
 * Forwards each question or command from the play scene to a panel inside the menu box, so the
 * scene need not know how the panels are reached. Two lookups fetch the panel afresh on each call
 * and hold no pointer between calls. A null panel makes switches read as off and commands do
 * nothing.
 */
#include "scenes/game/PanelSettings.h"

#include "hud/Hud.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_Goals.h"
#include "menu/MenuBox_Settings.h"

namespace panels {

namespace {

// A fresh settings panel puts the finger-distance ball at the middle of its
// 0..50 point range.
constexpr float kDefaultFingerDistance = 25.f;

MenuBox_Settings* settings(const Hud& hud) {
    // The box is tested before it is asked for its panel, so callers have a single null to check.
    MenuBox* box = hud.getMenuBox();
    return box ? box->getSettings() : nullptr;
}

MenuBox_Goals* goals(const Hud& hud) {
    MenuBox* box = hud.getMenuBox();
    return box ? box->getGoals() : nullptr;
}

}  // namespace

bool devModeIsOn(const Hud& hud) {
    auto* s = settings(hud);
    return s && s->devModeIsOn();
}

bool isInvincible(const Hud& hud) {
    auto* s = settings(hud);
    return s && s->isInvincible();
}

bool offsetControlsOn(const Hud& hud) {
    auto* s = settings(hud);
    return s && s->offsetControlsOn();
}

float getFingerDistance(const Hud& hud) {
    auto* s = settings(hud);
    return s ? s->getFingerDistance() : kDefaultFingerDistance;
}

void updateFMODvalues(Hud& hud) {
    if (auto* s = settings(hud)) s->updateFMODvalues();
}

bool isGoalReached(const Hud& hud, unsigned goal) {
    auto* g = goals(hud);
    // Without a goals panel, each goal counts as reached, unlike the switches above, which answer
    // false.
    return !g || g->isGoalReached(goal);
}

void checkGoals(Hud& hud, unsigned level, unsigned score, bool beatBoss, bool gotThemAll) {
    if (auto* g = goals(hud)) g->checkGoals(level, score, beatBoss, gotThemAll);
}

}  // namespace panels
