// Sound banks are data files beside the game; a damaged one must leave the
// game silent, not crashed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/studio/StudioSystem.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto system = studio::StudioSystem::create(studio::StudioSystem::kHeaderVersion);
    const std::string text(reinterpret_cast<const char*>(data), size);
    system->loadBankMemory("fuzz.bank", text);
    for (const auto& path : system->eventPaths()) {
        if (auto* description = system->getEvent(path)) (void)description;
    }
    return 0;
}
