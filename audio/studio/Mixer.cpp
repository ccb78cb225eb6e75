#include "audio/studio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/studio/EventDescription.h"
#include "audio/studio/Xorshift.h"

namespace studio {

namespace {

// Room kept in the notice queue so that every voice could end in one block.
constexpr size_t kNoticeReserve = Mixer::kSfxVoices + Mixer::kMusicVoices + 8;
constexpr float kDeclickSeconds = 0.0015f;
constexpr float kBusRampSeconds = 0.02f;
constexpr float kStealFadeSeconds = 0.004f;

}  // namespace

Mixer::Mixer(CommandQueue& commands, NoticeQueue& notices)
    : commands_(commands),
      notices_(notices),
      music_(std::make_unique<std::array<MusicSlot, kMusicVoices>>()) {}

namespace {

// Out of line on purpose: inlined into the block's loop, the compiler
// worked the curve out for every sample and kept it for the few above the
// threshold, a tanh for each of them.
[[gnu::noinline]] float clipAbove(float x) {
    constexpr float kRoom = Mixer::kClipCeiling - Mixer::kClipThreshold;
    return std::copysign(
        Mixer::kClipThreshold + kRoom * std::tanh((std::fabs(x) - Mixer::kClipThreshold) / kRoom), x);
}

}  // namespace

float Mixer::softClip(float x) {
    return std::fabs(x) <= kClipThreshold ? x : clipAbove(x);
}

bool Mixer::busSounding(int bus) const {
    for (const auto& s : sfx_) {
        if (s.active && s.bus == bus) return true;
    }
    for (const auto& s : tails_) {
        if (s.active && s.bus == bus) return true;
    }
    for (const auto& s : *music_) {
        if (s.active && s.bus == bus) return true;
    }
    return false;
}

int Mixer::activeSfxVoices() const {
    int n = 0;
    for (const auto& s : sfx_) n += s.active ? 1 : 0;
    return n;
}

int Mixer::activeVoices() const {
    int n = activeSfxVoices();
    for (const auto& s : *music_) n += s.active ? 1 : 0;
    return n;
}

float Mixer::sfxFrequency(uint32_t handle) const {
    for (const auto& s : sfx_) {
        if (s.active && s.handle == handle) return s.voice.frequency();
    }
    return 0.0f;
}

Mixer::Slot* Mixer::find(uint32_t handle) {
    for (auto& s : sfx_) {
        if (s.active && s.handle == handle) return &s;
    }
    for (auto& s : *music_) {
        if (s.active && s.handle == handle) return &s;
    }
    return nullptr;
}

void Mixer::finish(Slot& slot) {
    slot.active = false;
    if (slot.handle == 0) return;  // a tail: nobody waits for it
    // The reserve makes a full queue practically impossible; if it happens
    // anyway the instance lingers on the game side until the next voice ends
    // there, which is harmless.
    notices_.push(Notice{slot.handle, slot.serial});
}

void Mixer::steal(SfxSlot& victim) {
    ++stolen_;
    // The stolen sound fades out over a few milliseconds in a tail slot
    // instead of being cut, which would click.
    for (auto& tail : tails_) {
        if (tail.active) continue;
        const float level = victim.fading ? static_cast<float>(victim.fadeLeft) / victim.fadeTotal : 1.0f;
        tail = victim;
        tail.handle = 0;
        tail.fading = true;
        tail.fadeLeft = std::llround(kStealFadeSeconds * kSampleRate);
        tail.fadeTotal =
            std::max<int64_t>(tail.fadeLeft, std::llround(tail.fadeLeft / std::max(level, 1e-6f)));
        break;
    }
    finish(victim);
}

void Mixer::processCommands() {
    Command c;
    while (notices_.freeSpace() > kNoticeReserve && commands_.pop(c)) {
        switch (c.type) {
            case CommandType::Start:
                if (c.desc) start(c);
                break;
            case CommandType::Stop:
                if (Slot* s = find(c.handle)) {
                    const float seconds =
                        c.fade && s->desc ? std::max(s->desc->fadeOut(), kDeclickSeconds) : kDeclickSeconds;
                    const int64_t samples = std::max<int64_t>(1, std::llround(seconds * kSampleRate));
                    // A second stop may shorten a fade, never lengthen it; the
                    // new fade starts from the level the old one had reached.
                    if (!s->fading || samples < s->fadeLeft) {
                        const float level =
                            s->fading ? static_cast<float>(s->fadeLeft) / static_cast<float>(s->fadeTotal)
                                      : 1.0f;
                        s->fadeLeft = samples;
                        s->fadeTotal =
                            std::max<int64_t>(samples, std::llround(samples / std::max(level, 1e-6f)));
                    }
                    s->fading = true;
                }
                break;
            case CommandType::SetParam:
                for (auto& s : sfx_) {
                    if (s.active && s.handle == c.handle) s.voice.setParam(c.index, c.value);
                }
                for (auto& s : *music_) {
                    if (s.active && s.handle == c.handle) s.voice.setParam(c.index, c.value);
                }
                break;
            case CommandType::BusVolume:
                if (c.index < kBusCount) {
                    busTarget_[c.index] = std::max(0.0f, c.value);
                    // Ramps only matter while something sounds; otherwise the
                    // new volume holds from the very next sample.
                    if (!busSounding(c.index) && !muted_) busGain_[c.index] = busTarget_[c.index];
                }
                break;
            case CommandType::Suspend:
                suspended_ = true;
                break;
            case CommandType::Resume:
                suspended_ = false;
                break;
            case CommandType::Mute:
                muted_ = c.value != 0.0f;
                if (muted_) busGain_.fill(0.0f);  // muting never lets a ramp through
                break;
        }
    }
}

void Mixer::start(const Command& c) {
    const EventDescription& d = *c.desc;
    const uint32_t seed = xorshift(rng_);
    auto init = [&](Slot& s) {
        s.active = true;
        s.handle = c.handle;
        s.serial = c.serial;
        s.desc = c.desc;
        s.order = ++order_;
        s.priority = d.priority();
        s.bus = static_cast<uint8_t>(d.bus() == 0 ? kBusMusic : kBusSfx);
        s.fading = false;
        s.fadeLeft = 0;
        s.fadeTotal = 1;
    };
    if (d.isMusic()) {
        MusicSlot* slot = nullptr;
        for (auto& s : *music_) {
            if (s.active && s.handle == c.handle) slot = &s;  // restart in place
        }
        if (!slot) {
            for (auto& s : *music_) {
                if (!s.active) {
                    slot = &s;
                    break;
                }
            }
        }
        if (!slot) {
            slot =
                &*std::min_element(music_->begin(), music_->end(),
                                   [](const MusicSlot& a, const MusicSlot& b) { return a.order < b.order; });
            finish(*slot);
            ++stolen_;
        }
        init(*slot);
        slot->voice.start(*d.song(), c.params.data(), seed);
        return;
    }
    if (!d.sfx()) return;
    SfxSlot* slot = nullptr;
    for (auto& s : sfx_) {
        if (s.active && s.handle == c.handle) slot = &s;
    }
    if (slot && slot->serial != c.serial) {
        // Restarted before the old sound ended: the old start is over.
        Notice n{slot->handle, slot->serial};
        notices_.push(n);
    }
    if (!slot && d.maxInstances() > 0) {
        // Rapid repeats of one sound (hits) replace their oldest copy rather
        // than piling up into mush.
        int count = 0;
        SfxSlot* oldest = nullptr;
        for (auto& s : sfx_) {
            if (s.active && s.desc == c.desc && !s.fading) {
                ++count;
                if (!oldest || s.order < oldest->order) oldest = &s;
            }
        }
        if (count >= d.maxInstances() && oldest) {
            steal(*oldest);
            slot = oldest;
        }
    }
    if (!slot) {
        for (auto& s : sfx_) {
            if (!s.active) {
                slot = &s;
                break;
            }
        }
    }
    if (!slot) {
        // Steal: fading voices first, then the lowest priority, then the oldest.
        SfxSlot* victim = nullptr;
        auto worse = [](const SfxSlot& a, const SfxSlot& b) {
            if (a.fading != b.fading) return a.fading;
            if (a.priority != b.priority) return a.priority < b.priority;
            return a.order < b.order;
        };
        for (auto& s : sfx_) {
            if (!victim || worse(s, *victim)) victim = &s;
        }
        if (!victim->fading && victim->priority > d.priority()) {
            // Everything playing matters more than this sound: it is dropped.
            notices_.push(Notice{c.handle, c.serial});
            return;
        }
        steal(*victim);
        slot = victim;
    }
    init(*slot);
    slot->voice.start(*d.sfx(), c.params.data(), seed, kPlaceWidth * std::clamp(c.value, -1.0f, 1.0f));
}

template <typename S>
void Mixer::mixSlot(S& slot, float* busL, float* busR, int n, bool silent) {
    auto renderInto = [&](float* l, float* r) {
        if constexpr (std::is_same_v<S, SfxSlot>) {
            return slot.voice.render(l, r, n, silent);
        } else {
            slot.voice.render(l, r, n, silent);
            return true;
        }
    };
    if (!slot.fading) {
        if (!renderInto(busL, busR)) finish(slot);
        return;
    }
    if (silent) {
        bool alive = renderInto(busL, busR);
        slot.fadeLeft = std::max<int64_t>(0, slot.fadeLeft - n);
        if (slot.fadeLeft == 0) alive = false;
        if (!alive) finish(slot);
        return;
    }
    float vl[kBlock] = {}, vr[kBlock] = {};
    bool alive = renderInto(vl, vr);
    // Counted in samples so the fade ends exactly on time, at exactly 0.
    const float inv = 1.0f / static_cast<float>(slot.fadeTotal);
    for (int i = 0; i < n; ++i) {
        slot.fadeLeft = std::max<int64_t>(0, slot.fadeLeft - 1);
        const float g = static_cast<float>(slot.fadeLeft) * inv;
        busL[i] += vl[i] * g;
        busR[i] += vr[i] * g;
    }
    if (slot.fadeLeft == 0) alive = false;
    if (!alive) finish(slot);
}

bool Mixer::busSilent(int bus) const {
    // At gain 0 with nowhere else to go the bus multiplies everything by 0
    // for the whole block, so its voices only need to keep time.
    const float target = muted_ ? 0.0f : busTarget_[bus];
    return skipSilentBuses_ && busGain_[bus] == 0.0f && target == 0.0f;
}

void Mixer::renderBlock(float* out, int n) {
    float bus[kBusCount][2][kBlock];
    bool silent[kBusCount];
    for (int b = 0; b < kBusCount; ++b) {
        silent[b] = busSilent(b);
        // Voices on a silent bus add nothing; it is cleared if it is mixed.
        if (!silent[b]) std::memset(bus[b], 0, sizeof(bus[b]));
    }
    for (auto& s : *music_) {
        if (s.active) mixSlot(s, bus[s.bus][0], bus[s.bus][1], n, silent[s.bus]);
    }
    for (auto& s : sfx_) {
        if (s.active) mixSlot(s, bus[s.bus][0], bus[s.bus][1], n, silent[s.bus]);
    }
    for (auto& s : tails_) {
        if (s.active) mixSlot(s, bus[s.bus][0], bus[s.bus][1], n, silent[s.bus]);
    }
    if (silent[kBusSfx]) {
        sfxCompressor_.processSilence(n);
    } else {
        sfxCompressor_.process(bus[kBusSfx][0], bus[kBusSfx][1], n);
    }
    if (silent[kBusMusic] && silent[kBusSfx] && !limiter_.holdsSound()) {
        // Both gains stay at 0 through the block: every sample is 0 * 0.
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(n));
        limiter_.processSilence(n);
        if (tap_) {
            tap_->master.insert(tap_->master.end(), 2 * static_cast<size_t>(n), 0.0f);
            for (auto& b : tap_->bus) b.insert(b.end(), 2 * static_cast<size_t>(n), 0.0f);
        }
        return;
    }
    for (int b = 0; b < kBusCount; ++b) {
        if (silent[b]) std::memset(bus[b], 0, sizeof(bus[b]));
    }
    float g0[kBusCount], dg[kBusCount];
    const float maxStep = static_cast<float>(n) / (kBusRampSeconds * kSampleRate);
    for (int b = 0; b < kBusCount; ++b) {
        const float target = muted_ ? 0.0f : busTarget_[b];
        g0[b] = busGain_[b];
        const float delta = std::clamp(target - busGain_[b], -maxStep, maxStep);
        busGain_[b] = std::fabs(target - busGain_[b]) <= maxStep ? target : busGain_[b] + delta;
        dg[b] = (busGain_[b] - g0[b]) / static_cast<float>(n);
    }
    float mixL[kBlock], mixR[kBlock];
    for (int i = 0; i < n; ++i) {
        const float gm = g0[kBusMusic] + dg[kBusMusic] * static_cast<float>(i + 1);
        const float gs = g0[kBusSfx] + dg[kBusSfx] * static_cast<float>(i + 1);
        for (int c = 0; c < 2; ++c) {
            bus[kBusMusic][c][i] *= gm;
            bus[kBusSfx][c][i] *= gs;
        }
        mixL[i] = bus[kBusMusic][0][i] + bus[kBusSfx][0][i];
        mixR[i] = bus[kBusMusic][1][i] + bus[kBusSfx][1][i];
    }
    if (tap_) {
        for (int b = 0; b < kBusCount; ++b) {
            for (int i = 0; i < n; ++i) {
                tap_->bus[b].push_back(bus[b][0][i]);
                tap_->bus[b].push_back(bus[b][1][i]);
            }
        }
    }
    limiter_.process(mixL, mixR, n);
    for (int i = 0; i < n; ++i) {
        out[2 * i] = softClip(mixL[i]);
        out[2 * i + 1] = softClip(mixR[i]);
    }
    if (tap_) tap_->master.insert(tap_->master.end(), out, out + 2 * n);
}

void Mixer::render(float* interleaved, int frames) {
    processCommands();
    if (suspended_) {
        std::memset(interleaved, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    int done = 0;
    while (done < frames) {
        const int n = std::min(kBlock, frames - done);
        renderBlock(interleaved + 2 * done, n);
        done += n;
    }
}

}  // namespace studio
