#pragma once
// What the platform layer needs from the sound system: configuration before
// the first sound, the frame tick, shutdown, and the state for dumps and traces.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace studio {
class AudioOutput;
}

struct AudioConfig {
    bool headless = true;  // null device, mixed at each frame end
    std::string wavPath;   // --audio-out: also write the mix here
    bool mute = false;     // --mute: both buses silent
    // False where nobody listens and nothing is recorded (the board's
    // verifier): no sound system is made, so nothing is synthesised or
    // mixed; the journal of what the game asked for is kept all the same.
    bool synthesize = true;
};

using AudioOutputFactory = std::function<std::unique_ptr<studio::AudioOutput>()>;

// The desktop registers its sound-card output here; audio/ never sees SDL.
void audioSetOutputFactory(AudioOutputFactory factory);
// Once, before anything plays. A WAV file that cannot be opened is reported
// in one log line and the game goes on without it.
void audioConfigure(const AudioConfig& config);
// Once per game frame, after the frame's steps: headless runs mix one frame
// (800 samples at 48 kHz) now; the desktop sends what was queued.
void audioFrameTick();
// At exit: closes the device and completes the WAV file.
void audioShutdown();
// The dump's "audio" object.
nlohmann::json audioDumpState();
// Event paths started since the last call (one trace line per frame).
std::vector<std::string> audioTakeFrameEvents();

// Frames mixed per game frame by the null device.
constexpr int kAudioFramesPerGameFrame = 800;

// ---- used inside the sound service ----
std::unique_ptr<studio::AudioOutput> audioMakeOutput();
bool audioMuted();
bool audioSynthesizes();
// Tests: back to the state of a fresh process (no system, no WAV, defaults).
void audioResetForTesting();
