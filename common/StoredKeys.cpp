/*
 * Answers whether motion should be reduced and lists the store keys a full reset works through.
 * The goal lookup and the reset list read the same table, so a goal's key cannot differ between
 * them. The system's preference is held in memory alone and has to be set again in each process.
 */
#include "common/StoredKeys.h"

#include "engine/store/KeyValueStore.h"

namespace {

// A goal's position is its index and its text is the store key itself, so rewording an entry would
// lose sight of what is stored under the old text.
const char* const kGoalKeys[14] = {
    "1.000 points",   "10.000 points",     "100.000 points",    "1.000.000 points",  "10.000.000 points",
    "Beat boss",      "Reach level 15",    "Reach level 25",    "Got them all",      "Reach level 30",
    "Reach level 40", "20.000.000 points", "30.000.000 points", "40.000.000 points",
};

bool gSystemPrefersReducedMotion = false;

}  // namespace

bool reduceMotionIsOn() {
    auto* store = eng::KeyValueStore::getInstance();
    // hasKey() is asked first because a stored false is a choice too, and must win over a system
    // preference of true.
    return store->hasKey(kReduceMotionKey) ? store->getBoolForKey(kReduceMotionKey)
                                           : gSystemPrefersReducedMotion;
}

void setSystemPrefersReducedMotion(bool prefers) {
    gSystemPrefersReducedMotion = prefers;
}

std::string getGoalsKeyString(unsigned index) {
    return index < 14 ? kGoalKeys[index] : std::string();
}

std::vector<std::string> allStoredKeysInResetOrder() {
    std::vector<std::string> keys = {"diamonds",         "score",     "bestCombo",
                                     "enemiesKilled",    "whatLevel", "gameDurationTime",
                                     "highestMultiplier"};
    for (int n = 0; n < 3; ++n) {
        keys.push_back("slider_ball_posX_" + std::to_string(n));
        keys.push_back("slider_hasBeenSetFirstTime_" + std::to_string(n));
    }
    for (const char* key : {"offsetControlsOn", "devModeIsOn", "isInvincible", "startLevel"})
        keys.emplace_back(key);
    for (int i = 0; i < 10; ++i) keys.push_back("highScoreList" + std::to_string(i));
    for (const char* key :
         {"whatMode", "isItAutoMode", "levelSlider_hasBeenSetFirstTime", "levelSlider_ball_posX",
          "highScoreListIsFormattedFirstTime", "showFps", "hasBeatGame"}) {
        keys.emplace_back(key);
    }
    for (unsigned i = 0; i < 14; ++i) keys.push_back(getGoalsKeyString(i));
    return keys;
}
