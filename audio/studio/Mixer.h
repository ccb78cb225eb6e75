#pragma once
// The mixer: voices, buses, voice stealing, the master limiter and the soft
// clipper behind it. It runs on
// whatever thread renders (the device callback on the desktop, the game thread
// at frame end in headless runs) and only ever talks to the game through the
// two lock-free queues.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/studio/Commands.h"
#include "audio/studio/Compressor.h"
#include "audio/studio/MusicVoice.h"
#include "audio/studio/SfxVoice.h"
#include "audio/studio/SpscQueue.h"
#include "audio/studio/TruePeakLimiter.h"

namespace studio {

using CommandQueue = SpscQueue<Command, 4096>;
using NoticeQueue = SpscQueue<Notice, 4096>;

class Mixer {
public:
    static constexpr int kSfxVoices = 32;
    static constexpr int kMusicVoices = 3;
    // The limiter keeps every peak, between samples too, 1.5 dB below full
    // scale; the clipper behind it is only a safety for what no game sends.
    static constexpr float kLimitCeiling = 0.841f;
    static constexpr float kClipThreshold = 0.9f;  // the clipper leaves everything below alone
    static constexpr float kClipCeiling = 0.98f;   // and never goes past this
    // How far an effect at the edge of the screen pans: the middle of the
    // field stays in the middle and nothing leaves one speaker silent.
    static constexpr float kPlaceWidth = 0.8f;

    Mixer(CommandQueue& commands, NoticeQueue& notices);

    // Renders `frames` interleaved stereo float frames.
    void render(float* interleaved, int frames);

    // Inspection for tests and the benchmark (same thread as render only).
    int activeVoices() const;
    int activeSfxVoices() const;
    float sfxFrequency(uint32_t handle) const;
    uint64_t stolenVoices() const { return stolen_; }
    bool suspended() const { return suspended_; }

    static float softClip(float x);

    // Tests compare the silent-bus shortcut with full synthesis.
    void setSkipSilentBuses(bool on) { skipSilentBuses_ = on; }

    // Tests listen to each bus alone as it enters the master (after its
    // volume, before the limiter) beside the master's own output.
    struct Tap {
        std::vector<float> master, bus[kBusCount];
    };
    void setTap(Tap* tap) { tap_ = tap; }

private:
    struct Slot {
        bool active = false;
        bool endPending = false;  // ended, waiting for room in the notice queue
        uint32_t handle = 0;
        uint32_t serial = 0;
        const EventDescription* desc = nullptr;
        uint64_t order = 0;
        int priority = 0;
        uint8_t bus = kBusSfx;
        bool fading = false;
        int64_t fadeLeft = 0;  // samples of fade-out still to go
        int64_t fadeTotal = 1;
    };
    struct SfxSlot : Slot {
        SfxVoice voice;
    };
    struct MusicSlot : Slot {
        MusicVoice voice;
    };

    void processCommands();
    void start(const Command& c);
    Slot* find(uint32_t handle);
    bool busSounding(int bus) const;
    void finish(Slot& slot);
    void steal(SfxSlot& victim);
    void renderBlock(float* out, int n);
    bool busSilent(int bus) const;
    template <typename S>
    void mixSlot(S& slot, float* busL, float* busR, int n, bool silent);

    CommandQueue& commands_;
    NoticeQueue& notices_;
    std::array<SfxSlot, kSfxVoices> sfx_;
    std::array<SfxSlot, 8> tails_;  // stolen sounds fading out
    std::unique_ptr<std::array<MusicSlot, kMusicVoices>> music_;
    std::array<float, kBusCount> busGain_{1.0f, 1.0f};
    std::array<float, kBusCount> busTarget_{1.0f, 1.0f};
    bool muted_ = false;
    bool suspended_ = false;
    bool skipSilentBuses_ = true;
    uint64_t order_ = 0;
    uint64_t stolen_ = 0;
    uint32_t rng_ = 0x1234567u;
    Compressor sfxCompressor_{0.5f, 3.0f, 0.002f, 0.15f};
    TruePeakLimiter limiter_{kLimitCeiling};
    Tap* tap_ = nullptr;
};

}  // namespace studio
