#pragma once
// One playing (or ready to play) copy of an event, as the game holds it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "audio/studio/Recipe.h"

namespace studio {

class EventDescription;
class EventInstance;
class StudioSystem;

enum class StopMode { AllowFadeOut, Immediate };

// A parameter of one instance, found by name.
class Parameter {
public:
    // Clamped to the parameter's range, as the bank declares it.
    void setValue(float value);
    float getValue() const;
    const std::string& getName() const;

private:
    friend class EventInstance;
    EventInstance* owner_ = nullptr;
    int index_ = 0;
};

class EventInstance {
public:
    void start();
    // Where the sound happens across the screen, -1 (left edge) to 1 (right
    // edge); read when the instance starts. Sounds without a place play in
    // the middle.
    void setPlace(float across) { place_ = std::clamp(across, -1.0f, 1.0f); }
    void stop(StopMode mode);
    // The instance frees itself once it has gone quiet (at once if it is not playing).
    void release();
    // nullptr (and one log line naming it) when the event has no such parameter.
    Parameter* getParameter(const std::string& name);
    float getParameterValue(int index) const { return values_[index]; }
    // True from start until the mixer reports the sound over.
    bool isPlaying() const { return playing_; }
    bool isReleased() const { return released_; }
    const EventDescription* getDescription() const { return desc_; }
    uint32_t handle() const { return handle_; }

private:
    friend class Parameter;
    friend class StudioSystem;
    EventInstance(StudioSystem* system, const EventDescription* desc, uint32_t handle);
    void setParameterAt(int index, float value);

    StudioSystem* system_;
    const EventDescription* desc_;
    uint32_t handle_;
    uint32_t serial_ = 0;
    bool playing_ = false;
    bool released_ = false;
    float place_ = 0.0f;
    std::array<float, kMaxEventParams> values_{};
    std::array<Parameter, kMaxEventParams> params_{};
};

}  // namespace studio
