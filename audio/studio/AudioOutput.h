#pragma once
// Where the mixed sound goes. A device that pulls (the desktop's sound card)
// calls the render function from its own thread; one that does not (the null
// device of headless runs, the browser's) leaves the mixing to the game's
// frame end and is handed each frame's mix.
#include <memory>
#include <string>

namespace studio {

class AudioOutput {
public:
    using RenderFn = void (*)(void* user, float* interleaved, int frames);

    virtual ~AudioOutput() = default;
    // Opens the device for 48 kHz stereo float. On failure returns false and
    // sets `error` to one line naming the problem.
    virtual bool open(RenderFn render, void* user, std::string& error) = 0;
    virtual void close() = 0;
    // True when the device calls the render function itself.
    virtual bool pulls() const = 0;
    // Frames per device buffer (the latency the device adds).
    virtual int bufferFrames() const = 0;
    virtual std::string describe() const = 0;
    // True for a device whose opening may take long (probing sound servers):
    // it is opened on a thread of its own while the game starts.
    virtual bool opensSlowly() const { return false; }
    // A device that does not pull: the frame's mix, just made, to play.
    virtual void submit(const float* /*interleaved*/, int /*frames*/) {}
};

class NullOutput : public AudioOutput {
public:
    bool open(RenderFn, void*, std::string&) override { return true; }
    void close() override {}
    bool pulls() const override { return false; }
    int bufferFrames() const override { return 800; }
    std::string describe() const override { return "null device"; }
};

}  // namespace studio
