#pragma once
// The game's part of the state dump and the trace. The game scene registers a
// hook while it runs (and clears it when it goes) that fills the "game"
// object. Header-only so the game library does not depend on the platform.
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>

namespace platform {

using GameDumpHook = std::function<void(nlohmann::json&)>;

inline GameDumpHook& gameDumpHookSlot() {
    static GameDumpHook hook;
    return hook;
}

// nullptr (or an empty function) clears the hook.
inline void setGameDumpHook(GameDumpHook hook) {
    gameDumpHookSlot() = std::move(hook);
}
inline const GameDumpHook& gameDumpHook() {
    return gameDumpHookSlot();
}

}  // namespace platform

using platform::setGameDumpHook;
