#pragma once
// The mixer's output played through Web Audio. The game mixes each frame's
// sound at the frame's end, exactly as a headless run does for --audio-out,
// and hands it to js/quillop-audio.js, which queues it for an AudioWorklet
// on the browser's audio thread: a busy page thread then delays what comes
// next instead of losing or repeating a buffer, and the queue is kept short
// (it plays from the first buffer, and a backlog left by a stall's catch-up
// is shed by the game letting time go) so a sound is heard soon after its
// event.
// Browsers keep an audio context silent until the page's first touch, click
// or key; until then (and while the page is hidden) the frames' mixes are
// dropped, so the mixer keeps time and no backlog plays all at once.
#include "audio/studio/AudioOutput.h"

namespace platform {

class WebAudioOutput : public studio::AudioOutput {
public:
    ~WebAudioOutput() override;
    bool open(RenderFn render, void* user, std::string& error) override;
    void close() override;
    bool pulls() const override { return false; }
    int bufferFrames() const override;
    std::string describe() const override;
    void submit(const float* interleaved, int frames) override;

    // From the page's input: starts or resumes the context.
    static void userGesture();
    // Steps of game time the page should let go, as after a stall, so the
    // backlog a catch-up left in the sound's queue drains (none is lost).
    static int takeStepsToLetGo();
    // The page hidden and shown again: the context stops while nobody
    // hears it and comes back if it played before.
    static void pageHidden();
    static void pageShown();

private:
    bool open_ = false;
};

// Makes Web Audio the output of the page's game.
void registerWebAudioOutput();

}  // namespace platform
