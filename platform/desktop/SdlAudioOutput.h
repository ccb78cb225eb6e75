#pragma once
// The desktop's sound card, through SDL2 audio. SDL calls the mixer from its
// own audio thread; the game thread only ever touches the lock-free queues.
#include <SDL.h>

#include "audio/studio/AudioOutput.h"

namespace platform {

class SdlAudioOutput : public studio::AudioOutput {
public:
    // 512 frames at 48 kHz: 10.7 ms per buffer. With SDL's own double
    // buffering a sound starts at most about 32 ms after the game asks.
    static constexpr int kBufferFrames = 512;

    ~SdlAudioOutput() override;
    bool open(RenderFn render, void* user, std::string& error) override;
    void close() override;
    bool pulls() const override { return true; }
    int bufferFrames() const override { return have_.samples ? have_.samples : kBufferFrames; }
    std::string describe() const override;
    bool opensSlowly() const override { return true; }

private:
    static void callback(void* userdata, Uint8* stream, int len);

    RenderFn render_ = nullptr;
    void* user_ = nullptr;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec have_{};
    bool subsystem_ = false;
    std::string driver_;
};

// Makes the sound card the output of non-headless runs.
void registerSdlAudioOutput();

}  // namespace platform
