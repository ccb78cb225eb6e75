#pragma once
// What the play scene reads from the settings and goals panels of the
// menu box that the Hud owns: the control scheme, the finger distance, the
// developer switches and the goals. Without a menu box (never in a built
// game) they answer as freshly built panels would.
class Hud;

namespace panels {

bool devModeIsOn(const Hud& hud);
bool isInvincible(const Hud& hud);
bool offsetControlsOn(const Hud& hud);
float getFingerDistance(const Hud& hud);
void updateFMODvalues(Hud& hud);
bool isGoalReached(const Hud& hud, unsigned goal);
void checkGoals(Hud& hud, unsigned level, unsigned score, bool beatBoss, bool gotThemAll);

}  // namespace panels
