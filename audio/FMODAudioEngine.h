#pragma once
// The game's only way to make sound: static operations over our event system.
// Events, parameters and buses are named by the paths the sound banks give
// them; a name the banks do not know is silent (and logged once).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace studio {
class CoreSystem;
class EventInstance;
class StudioSystem;
}  // namespace studio

// A new zero-filled 256-byte buffer holding "file:///android_asset/Audio/Mobile/"
// followed by `fileName` (cut to fit). The buffer joins the path list and
// stays allocated for the life of the process.
char* Common_MediaPath(const char* fileName);

class FMODAudioEngine {
public:
    // Starts the system and loads both banks on the first call.
    static studio::StudioSystem* getStudioSystem();
    // A new instance of the event, or nullptr when the banks lack it.
    static studio::EventInstance* getEvent(const std::string& path);
    // The per-frame step of the scenes that make sound.
    static void update();

    // `x` is where the sound happens, in the coordinates of the sound field
    // below; a sound without one plays in the middle.
    static void playEvent(const std::string& path, std::optional<float> x = std::nullopt);
    static void playEventWithParam(const std::string& path, const std::string& name, float value,
                                   std::optional<float> x = std::nullopt);
    // The span of x from the left edge of the screen to the right edge. Until
    // it is set every sound plays in the middle.
    static void setSoundField(float left, float right);

    static void startBackgroundMusic(const std::string& path);
    static void stopBackgroundMusic();
    static void setBackgroundMusicParam(const std::string& name, float value);

    static void startHeroShoot(const std::string& path);
    static void stopHeroShoot();
    static void setHeroShootParameter(const std::string& name, float value);

    // Only once the system exists: earlier changes are lost.
    static void setMusicVolume(float volume);
    static void setFXvolume(float volume);

    static void suspendMixer();
    static void resumeMixer();

    // ---- inspection (dump, trace, tests) ----
    struct Journal {
        std::map<std::string, int> eventCounts;    // one-shots played, by path
        std::vector<std::string> startedEvents;    // every start since the last take
        std::map<std::string, float> musicParams;  // set on the held music instance
    };
    static Journal& journal();
    // The system if it has been started, without starting it.
    static studio::StudioSystem* existingStudioSystem();
    static studio::CoreSystem* lowLevelSystem();
    static studio::EventInstance* backgroundMusic();
    static studio::EventInstance* heroShoot();
    static const std::vector<char*>& mediaPaths();
    // Forgets the system, the held instances and the journal (the path list
    // stays). Tests only: the game never ends its sound system.
    static void resetForTesting();
};
