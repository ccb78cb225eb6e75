#pragma once
// What crosses between the game thread and the mixer. Plain values only: the
// event description pointer stays valid because banks are never unloaded
// while a mixer runs.
#include <array>
#include <cstdint>

#include "audio/studio/Recipe.h"

namespace studio {

class EventDescription;

enum class CommandType : uint8_t { Start, Stop, SetParam, BusVolume, Suspend, Resume, Mute };

struct Command {
    CommandType type = CommandType::Start;
    uint8_t index = 0;    // parameter index, or bus index
    bool fade = false;    // Stop: with fade-out
    uint32_t handle = 0;  // event instance
    uint32_t serial = 0;  // which start of that instance
    const EventDescription* desc = nullptr;
    float value = 0.0f;  // Start: the place across the screen, -1 .. 1
    std::array<float, kMaxEventParams> params{};
};

// The mixer tells the game when a started instance has gone quiet for good.
struct Notice {
    uint32_t handle = 0;
    uint32_t serial = 0;
};

enum BusIndex : uint8_t { kBusMusic = 0, kBusSfx = 1, kBusCount = 2 };

}  // namespace studio
