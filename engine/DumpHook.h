#pragma once
// The running game's part of the state dump and the trace. The engine knows
// nothing of what is in it: the game scene registers a hook while it runs (and
// clears it when it goes) that fills the "game" object, and every platform
// that writes a dump only calls it.
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace eng {

using GameDumpHook = std::function<void(nlohmann::json&)>;

// nullptr (or an empty function) clears the hook.
void setGameDumpHook(GameDumpHook hook);
// The hook in place, empty when none is.
const GameDumpHook& gameDumpHook();

}  // namespace eng
