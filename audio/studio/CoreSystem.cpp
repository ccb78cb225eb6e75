/*
 * Owns the output device and decides which thread runs the mixer: the device's own thread when it
 * pulls, otherwise the game thread through mixNow. Commands go through a bounded queue, with a
 * backlog on the game thread for when that queue is full. A slow device is opened on a helper
 * thread and adopted by a later game-thread call; until then mixNow gives silence, so two threads
 * never render at once.
 */
#include "audio/studio/CoreSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"

namespace studio {

CoreSystem::CoreSystem()
    : mixer_(commands_, notices_),
      output_(std::make_unique<NullOutput>()),
      captured_(std::make_unique<SpscQueue<CaptureChunk, 256>>()) {}

CoreSystem::~CoreSystem() {
    // Must come before the members go: it joins the opening thread, since destroying a joinable
    // std::thread ends the process, and closes the device that was given `this`.
    shutdown();
}

void CoreSystem::init(std::unique_ptr<AudioOutput> output) {
    if (!output) output = std::make_unique<NullOutput>();
    // Finishes any earlier opening first, because assigning to `opener_` while it is joinable
    // would end the process.
    settleOpening(true);
    if (output->opensSlowly()) {
        // Probing sound servers takes a tenth of a second or more on some
        // machines; start-up goes on meanwhile.
        opening_ = std::move(output);
        openDone_.store(false, std::memory_order_relaxed);
        opener_ = std::thread([this] {
            openOk_ = opening_->open(&CoreSystem::renderCallback, this, openError_);
            // The release store publishes `openOk_` and `openError_`; settleOpening reads the flag
            // with acquire before it uses them.
            openDone_.store(true, std::memory_order_release);
        });
        return;
    }
    std::string error;
    const bool opened = output->open(&CoreSystem::renderCallback, this, error);
    adopt(std::move(output), opened, error);
}

void CoreSystem::adopt(std::unique_ptr<AudioOutput> output, bool opened, const std::string& error) {
    if (!opened) {
        eng::logOnce("audio:device", "audio: " + error + "; the game runs without sound");
        output = std::make_unique<NullOutput>();
        std::string ignored;
        output->open(&CoreSystem::renderCallback, this, ignored);
    }
    output_ = std::move(output);
    realtime_ = output_->pulls();
}

void CoreSystem::settleOpening(bool wait) {
    if (!opener_.joinable()) return;
    if (!wait && !openDone_.load(std::memory_order_acquire)) return;
    // Joining also makes opening() false, as that state is simply whether the thread is joinable.
    opener_.join();
    adopt(std::move(opening_), openOk_, openError_);
}

// More than a getter: it may adopt a device that has just finished opening, so the answer can
// change from one call to the next.
bool CoreSystem::realtime() {
    settleOpening(false);
    return realtime_;
}

void CoreSystem::shutdown() {
    if (closed_) return;
    settleOpening(true);
    closed_ = true;
    if (output_) output_->close();
    realtime_ = false;
}

void CoreSystem::post(const Command& c) {
    if (closed_) return;
    // Once anything is pending, new commands must line up behind it even if the queue has room
    // again; otherwise a Stop could overtake its own Start.
    if (pending_.empty() && commands_.push(c)) return;
    if (pending_.size() >= kMaxPending) {
        // Only a device that has stopped pulling gets here; never let the
        // backlog grow without bound.
        eng::logOnce("audio:backlog", "audio: the sound device stopped taking sound; new sounds are dropped");
        return;
    }
    pending_.push_back(c);
}

void CoreSystem::flush() {
    while (!pending_.empty() && commands_.push(pending_.front())) pending_.pop_front();
}

void CoreSystem::mixerSuspend() {
    Command c;
    c.type = CommandType::Suspend;
    post(c);
}

void CoreSystem::mixerResume() {
    Command c;
    c.type = CommandType::Resume;
    post(c);
}

void CoreSystem::setMuted(bool muted) {
    Command c;
    c.type = CommandType::Mute;
    c.value = muted ? 1.0f : 0.0f;
    post(c);
}

void CoreSystem::mixNow(float* interleaved, int frames) {
    settleOpening(false);
    // While a device opens, the commands wait for it.
    if (realtime_ || closed_ || opening()) {
        // The caller uses the buffer either way, so it must hold silence rather than the previous
        // frame's sound.
        std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    // Moves the backlog into the queue first, so that this mix can already act on it.
    flush();
    mixer_.render(interleaved, frames);
}

void CoreSystem::submitMix(const float* interleaved, int frames) {
    if (realtime_ || closed_ || opening() || !output_) return;
    output_->submit(interleaved, frames);
}

void CoreSystem::renderCallback(void* user, float* interleaved, int frames) {
    auto* self = static_cast<CoreSystem*>(user);
    self->mixer_.render(interleaved, frames);
    if (!self->capture_.load(std::memory_order_acquire)) return;
    int done = 0;
    while (done < frames) {
        CaptureChunk chunk;
        // Splits the block to fit the chunks: 1200 frames become 512, 512 and 176.
        chunk.frames = std::min(512, frames - done);
        std::memcpy(chunk.samples, interleaved + 2 * done,
                    sizeof(float) * 2 * static_cast<size_t>(chunk.frames));
        // With the queue full the chunk is dropped and counted; the device thread never waits for
        // the game thread.
        if (!self->captured_->push(chunk)) self->captureOverruns_.fetch_add(1, std::memory_order_relaxed);
        done += chunk.frames;
    }
}

int CoreSystem::takeCaptured(std::vector<float>& out) {
    CaptureChunk chunk;
    int total = 0;
    while (captured_->pop(chunk)) {
        out.insert(out.end(), chunk.samples, chunk.samples + 2 * chunk.frames);
        total += chunk.frames;
    }
    // Counts frames, not floats: each frame adds two samples to `out`.
    return total;
}

}  // namespace studio
