/*
 * Connects the game loop to the sound system: it keeps the start-up configuration, picks the
 * output device, moves each frame's sound into the optional WAV file and reports the sound state
 * as JSON. Configuration has to come first, because the output is chosen from it when the sound
 * system starts. From then on the frame tick either mixes on the calling thread or collects what a
 * pulling device has played. The tick, the dump and shutdown look the system up without starting
 * it.
 */
#include "audio/AudioPlatform.h"

#include <vector>

#include "audio/FMODAudioEngine.h"
#include "audio/studio/AudioOutput.h"
#include "audio/studio/StudioSystem.h"
#include "audio/studio/WavWriter.h"
#include "engine/base/Log.h"

namespace {

struct PlatformState {
    AudioConfig config;
    AudioOutputFactory factory;
    studio::WavWriter wav;
    bool captureOn = false;
    // Reused by each tick: 800 stereo frames are 1600 interleaved floats, a sixtieth of a second
    // at 48 kHz.
    std::vector<float> frame = std::vector<float>(2 * kAudioFramesPerGameFrame, 0.0f);
    std::vector<float> captured;
};

PlatformState& platform() {
    static PlatformState* state = new PlatformState();
    return *state;
}

}  // namespace

// The factory is only stored here; it runs when audioMakeOutput needs a device, so setting one
// after the system has started leaves its output as it is.
void audioSetOutputFactory(AudioOutputFactory factory) {
    platform().factory = std::move(factory);
}

void audioConfigure(const AudioConfig& config) {
    PlatformState& p = platform();
    p.config = config;
    p.wav.close();
    if (!config.wavPath.empty()) {
        std::string error;
        if (!p.wav.open(config.wavPath, studio::kSampleRate, 2, error))
            eng::logOnce("audio:wav", "audio: " + error);
    }
    // Before the system exists there is nothing to mute; getStudioSystem then applies the stored
    // flag when it creates one.
    if (studio::CoreSystem* core = FMODAudioEngine::lowLevelSystem()) core->setMuted(config.mute);
}

std::unique_ptr<studio::AudioOutput> audioMakeOutput() {
    PlatformState& p = platform();
    if (!p.config.headless) {
        if (p.factory) {
            if (auto out = p.factory()) return out;
        }
        eng::logOnce("audio:nodevice", "audio: no sound device available; mixing silently");
    }
    return std::make_unique<studio::NullOutput>();
}

bool audioMuted() {
    return platform().config.mute;
}

void audioFrameTick() {
    PlatformState& p = platform();
    studio::StudioSystem* sys = FMODAudioEngine::existingStudioSystem();
    if (!sys) {
        // Nothing has asked for sound yet: the recording still keeps time.
        if (p.wav.isOpen() && p.config.headless) {
            std::fill(p.frame.begin(), p.frame.end(), 0.0f);
            p.wav.write(p.frame.data(), kAudioFramesPerGameFrame);
        }
        return;
    }
    sys->update();
    studio::CoreSystem* core = sys->getCoreSystem();
    if (!core->realtime()) {
        // While a slow device is still opening, this fills the buffer with silence, so the
        // recording still grows by 800 frames per tick.
        core->mixNow(p.frame.data(), kAudioFramesPerGameFrame);
        if (p.wav.isOpen()) p.wav.write(p.frame.data(), kAudioFramesPerGameFrame);
        core->submitMix(p.frame.data(), kAudioFramesPerGameFrame);
        sys->update();  // frees what ended in this mix
        return;
    }
    if (p.wav.isOpen()) {
        if (!p.captureOn) {
            core->enableCapture(true);
            p.captureOn = true;
        }
        // takeCaptured appends, so without this the previous tick's sound would be written again.
        p.captured.clear();
        const int frames = core->takeCaptured(p.captured);
        p.wav.write(p.captured.data(), frames);
    }
}

void audioShutdown() {
    PlatformState& p = platform();
    if (studio::StudioSystem* sys = FMODAudioEngine::existingStudioSystem()) {
        studio::CoreSystem* core = sys->getCoreSystem();
        // Read before shutdown(), which resets it to false; read later, the blocks still in the
        // capture queue would never reach the file.
        const bool realtime = core->realtime();
        core->shutdown();
        if (realtime && p.wav.isOpen()) {
            p.captured.clear();
            const int frames = core->takeCaptured(p.captured);
            p.wav.write(p.captured.data(), frames);
        }
        if (core->captureOverruns() > 0) {
            eng::logOnce("audio:overrun", "audio: the recording missed " +
                                              std::to_string(core->captureOverruns()) +
                                              " blocks the game thread did not collect in time");
        }
    }
    p.wav.close();
}

// Builds the dump from the journal and the live system. Without a system "buses" is an empty
// object and "instances" is absent, while the event counts are still filled.
nlohmann::json audioDumpState() {
    using nlohmann::json;
    json out = json::object();
    studio::StudioSystem* sys = FMODAudioEngine::existingStudioSystem();
    const auto& journal = FMODAudioEngine::journal();
    out["started"] = sys != nullptr;
    studio::EventInstance* music = FMODAudioEngine::backgroundMusic();
    out["music"] = music ? json(music->getDescription()->getPath()) : json(nullptr);
    out["heroShoot"] = FMODAudioEngine::heroShoot() != nullptr;
    json params = json::object();
    for (const auto& [name, value] : journal.musicParams) params[name] = value;
    out["musicParams"] = params;
    json buses = json::object();
    if (sys) {
        for (const char* path : {"bus:/Music", "bus:/Sound FX"}) {
            if (studio::Bus* bus = sys->getBus(path)) buses[path] = bus->getVolume();
        }
    }
    out["buses"] = buses;
    out["muted"] = platform().config.mute;
    json counts = json::object();
    for (const auto& [path, n] : journal.eventCounts) counts[path] = n;
    out["eventCounts"] = counts;
    if (sys) out["instances"] = sys->instanceCount();
    return out;
}

std::vector<std::string> audioTakeFrameEvents() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands the paths over without a copy and leaves the journal
    // empty for the next frame.
    out.swap(FMODAudioEngine::journal().startedEvents);
    return out;
}

void audioResetForTesting() {
    FMODAudioEngine::resetForTesting();
    PlatformState& p = platform();
    p.wav.close();
    p.config = AudioConfig{};
    p.captureOn = false;
    p.captured.clear();
}
