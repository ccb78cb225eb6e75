/*
 * Keeps the one hook in a function-local static, built on first use and reached through slot().
 */
#include "engine/DumpHook.h"

#include <utility>

namespace eng {
namespace {
GameDumpHook& slot() {
    static GameDumpHook hook;
    return hook;
}
}  // namespace

void setGameDumpHook(GameDumpHook hook) {
    slot() = std::move(hook);
}

const GameDumpHook& gameDumpHook() {
    return slot();
}

}  // namespace eng
