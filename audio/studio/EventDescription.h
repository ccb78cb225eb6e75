/*
 * Ties an event's path and playback settings to a sound effect recipe or a song, and makes
 * playable instances from them. Callers get read-only access to data the description owns. A
 * parameter's position in the list is also its index in the instances' values and in the commands
 * they post.
 */
#pragma once
// An event as the bank describes it: path, bus, parameters and the recipe that
// synthesizes it. Immutable once its bank has loaded.
#include <memory>
#include <string>
#include <vector>

#include "audio/studio/Recipe.h"

namespace studio {

class EventInstance;
class StudioSystem;

// min must not exceed max, because instances clamp to this range with std::clamp.
struct ParameterDesc {
    std::string name;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
};

class EventDescription {
public:
    EventInstance* createInstance();

    const std::string& getPath() const { return path_; }
    const std::string& getId() const { return id_; }
    bool isMusic() const { return song_ != nullptr; }
    const SfxRecipe* sfx() const { return sfx_.get(); }
    const Song* song() const { return song_.get(); }
    int bus() const { return bus_; }
    int priority() const { return priority_; }
    int maxInstances() const { return maxInstances_; }
    float fadeOut() const { return fadeOut_; }
    const std::vector<ParameterDesc>& parameters() const { return params_; }
    // EventInstance takes a negative result to mean the name is unknown.
    int parameterIndex(const std::string& name) const;

private:
    friend class StudioSystem;
    StudioSystem* system_ = nullptr;
    std::string id_;
    std::string path_;
    std::unique_ptr<SfxRecipe> sfx_;
    std::unique_ptr<Song> song_;
    int bus_ = 1;
    int priority_ = 0;
    int maxInstances_ = 0;
    float fadeOut_ = 0.05f;
    std::vector<ParameterDesc> params_;
};

}  // namespace studio
