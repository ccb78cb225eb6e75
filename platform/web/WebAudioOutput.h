#pragma once
// The mixer's output played through Web Audio. A script processor node asks
// for a buffer at a time on the page's thread, which is also the game's, so
// the mixer is called just as the desktop's sound card calls it. Browsers
// keep an audio context silent until the page's first touch, click or key:
// until then (and while the context is stopped) the game's frames mix and
// drop their share, so the mixer keeps time and no backlog of sounds plays
// all at once when sound starts.
#include "audio/studio/AudioOutput.h"

namespace platform {

class WebAudioOutput : public studio::AudioOutput {
public:
    // 2048 frames at 48 kHz: 43 ms per buffer, long enough that a busy frame
    // on the page's thread does not starve the sound.
    static constexpr int kBufferFrames = 2048;

    ~WebAudioOutput() override;
    bool open(RenderFn render, void* user, std::string& error) override;
    void close() override;
    bool pulls() const override { return true; }
    int bufferFrames() const override { return kBufferFrames; }
    std::string describe() const override;

    // From the page's input: starts or resumes the context.
    static void userGesture();
    // Once per game frame: mixes and drops a frame's sound while the
    // context does not play.
    static void frameTick();
    // The node's buffer request (JavaScript calls it through quillop_audio_render).
    static void render(float* interleaved, int frames);

private:
    RenderFn render_ = nullptr;
    void* user_ = nullptr;
    bool open_ = false;
};

// Makes Web Audio the output of the page's game.
void registerWebAudioOutput();

}  // namespace platform
