// A shared replay is a stranger's file played on this machine, and the
// world board plays them unattended: whatever one holds, reading it and
// playing a few hundred frames of it, with the renderer's coverage counted
// as a dump counts it, ends cleanly. Each input's check line is made to
// match first; otherwise nearly every input would stop at the check and the
// fuzzer would only ever test that.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Replay.h"

namespace {

constexpr uint64_t kFramesPlayed = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogSink([](eng::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text = platform::Replay::resign(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    std::optional<platform::Replay> replay = platform::Replay::parse(text, "fuzz.replay", error);
    if (!replay) {
        // To see why a corpus file stops at the reader.
        if (std::getenv("QUILLOP_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }

    platform::Options options;
    options.headless = true;
    options.mute = true;
    options.storePath = ":memory:";
    options.replayPath = "fuzz.replay";
    options.frames = std::min(kFramesPlayed, replay->start().frames);
    platform::NamedFiles files;
    files.replay = std::move(replay);
    platform::FrameDriver driver(options, std::move(files));
    if (driver.start(error)) {
        if (eng::Renderer* renderer = eng::Director::getInstance()->getRenderer())
            renderer->setCountFill(true);
        while (!driver.finished()) driver.frame(eng::kFrameInterval);
        driver.finish();
    }
    return 0;
}
