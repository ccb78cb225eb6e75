#pragma once
// The low-level half of the sound system: the output device, the mixer and
// the two queues between the game thread and the mixer thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/studio/AudioOutput.h"
#include "audio/studio/Mixer.h"

namespace studio {

class CoreSystem {
public:
    CoreSystem();
    ~CoreSystem();
    CoreSystem(const CoreSystem&) = delete;
    CoreSystem& operator=(const CoreSystem&) = delete;

    // Opens `output`; a device that fails to open is replaced by the null
    // device (the failure is logged), so the game always has a mixer. A
    // device that opens slowly is opened on a thread: until it is open,
    // nothing is mixed and the game's commands wait in the queue, so the
    // first sounds are late by the opening time but never lost.
    void init(std::unique_ptr<AudioOutput> output);
    // Closes the device. Later commands are dropped.
    void shutdown();

    // ---- game thread; none of these blocks ----
    void post(const Command& c);
    // Sends commands that found the queue full earlier.
    void flush();
    // Hands every notice from the mixer to `sink`.
    template <typename F>
    void drainNotices(F&& sink) {
        Notice n;
        while (notices_.pop(n)) sink(n);
    }
    void mixerSuspend();
    void mixerResume();
    void setMuted(bool muted);

    // True when the device's own thread runs the mixer (false while a
    // device is still opening).
    bool realtime();
    // True while a slow device is being opened.
    bool opening() const { return opener_.joinable(); }
    // Non-realtime devices: mixes `frames` frames on the calling thread.
    void mixNow(float* interleaved, int frames);
    // Non-realtime devices: hands them what mixNow made, to play.
    void submitMix(const float* interleaved, int frames);
    // Realtime devices: copies of what the device played, for --audio-out.
    void enableCapture(bool on) { capture_.store(on, std::memory_order_release); }
    // Moves captured frames into `out` (appending); returns frames moved.
    int takeCaptured(std::vector<float>& out);
    uint64_t captureOverruns() const { return captureOverruns_.load(std::memory_order_relaxed); }

    const AudioOutput& output() const { return *output_; }
    // The mixer itself: only for code on the mixing thread (tests, benchmark).
    Mixer& mixer() { return mixer_; }
    size_t pendingCommands() const { return pending_.size(); }

private:
    static void renderCallback(void* user, float* interleaved, int frames);
    // Takes over `output`, opened or not (a failure falls back to null).
    void adopt(std::unique_ptr<AudioOutput> output, bool opened, const std::string& error);
    // Adopts a slow device once its thread is done (`wait`: until then).
    void settleOpening(bool wait);
    static constexpr size_t kMaxPending = 16384;

    struct CaptureChunk {
        int frames = 0;
        float samples[2 * 512];
    };

    CommandQueue commands_;
    NoticeQueue notices_;
    Mixer mixer_;
    std::unique_ptr<AudioOutput> output_;
    // A slow device being opened on opener_; the game thread touches it
    // only once openDone_ is set.
    std::unique_ptr<AudioOutput> opening_;
    std::thread opener_;
    std::atomic<bool> openDone_{false};
    bool openOk_ = false;
    std::string openError_;
    std::deque<Command> pending_;
    bool realtime_ = false;
    bool closed_ = false;
    std::atomic<bool> capture_{false};
    std::atomic<uint64_t> captureOverruns_{0};
    std::unique_ptr<SpscQueue<CaptureChunk, 256>> captured_;
};

}  // namespace studio
