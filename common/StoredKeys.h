#pragma once
// The keys of the stored records that more than one place of the game needs.
#include <string>
#include <vector>

// Store key (and display text) of goal `index` (0..13); "" above 13.
std::string getGoalsKeyString(unsigned index);

// The gentler-motion choice (no screen shakes, calmer flashes), set from the
// command line or the settings panel and kept; not a game record, so the full
// reset leaves it.
inline constexpr const char* kReduceMotionKey = "reduceMotion";
// The choice stored, or while the player has made none, what the system
// prefers (a browser asking for reduced motion).
bool reduceMotionIsOn();
void setSystemPrefersReducedMotion(bool prefers);

// Every key the full reset deletes, in the order it deletes them.
std::vector<std::string> allStoredKeysInResetOrder();
