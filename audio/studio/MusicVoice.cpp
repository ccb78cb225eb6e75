/*
 * Plays a song as a step sequencer and adds the result to the caller's buffers. start() resets all
 * playing state, then render() cuts each request into spans at the step boundaries: fireStep()
 * triggers the notes due, and renderSpan() mixes the track voices, runs echo and room over them
 * and applies the fade. setParam() just stores a value; layer gains and the fade read it again at
 * the next step or span. A silent render produces no sound but keeps the sequencer, gains and fade
 * moving.
 */
#include "audio/studio/MusicVoice.h"

#include <algorithm>
#include <cmath>

#include "audio/studio/Xorshift.h"

namespace studio {

namespace {

constexpr int kEchoMax = kSampleRate / 2;
constexpr float kRoomWet = 0.45f;

// Note 69 is 440 Hz and 12 more doubles it; fractional notes work too.
inline float midiToHz(float midi) {
    return 440.0f * std::exp2((midi - 69.0f) * (1.0f / 12.0f));
}

}  // namespace

// Both lines get their full length here, so start() just clears them and picks how much to use.
MusicVoice::MusicVoice() : echoL_(kEchoMax, 0.0f), echoR_(kEchoMax, 0.0f) {}

// Keeps a pointer to the song, which must outlive its playback, and reads kMaxEventParams values
// from params.
void MusicVoice::start(const Song& song, const float* params, uint32_t seed) {
    song_ = &song;
    for (int i = 0; i < kMaxEventParams; ++i) params_[i] = params[i];
    // A xorshift generator never leaves state 0, so a zero seed is replaced.
    seed_ = seed ? seed : 0x2545f491u;
    for (auto& t : tracks_) {
        for (auto& v : t.voices) v.stop();
        // Negative means no earlier note, so the first one does not glide.
        t.lastMidi = -1.0f;
    }
    const int nTracks = std::min<int>(kMaxTracks, static_cast<int>(song.tracks.size()));
    // targetGain() reads song_ and params_, so both must be set by now.
    for (int i = 0; i < nTracks; ++i) tracks_[i].gain = targetGain(i);  // layers start where the game is
    songStep_ = 0;
    stepCount_ = 0;
    nextStepAt_ = 0.0;
    pos_ = 0;
    // Squared, so 50 gives 0.25. Starting on the target avoids a fade-in from an old level.
    fade_ =
        song.fadeParam >= 0 ? std::pow(std::clamp(params_[song.fadeParam] / 100.0f, 0.0f, 1.0f), 2.0f) : 1.0f;
    std::fill(echoL_.begin(), echoL_.end(), 0.0f);
    std::fill(echoR_.begin(), echoR_.end(), 0.0f);
    // At least 1, as echoPos_ is later taken modulo this length, and at most the buffer size.
    echoLen_ = std::clamp(static_cast<int>(song.echoTime * kSampleRate), 1, kEchoMax);
    echoPos_ = 0;
    echoLpL_ = echoLpR_ = 0.0f;
    room_.clear();
    roomEmpty_ = true;
}

void MusicVoice::setParam(int index, float value) {
    if (index >= 0 && index < kMaxEventParams) params_[index] = value;
}

// A gate parameter below 0.5 mutes the track. Stages 1 to 4 pick entries 0 to 3: 2.6 rounds to 3
// and picks entry 2. Without a stage parameter entry 0 applies.
float MusicVoice::targetGain(int track) const {
    const Track& t = song_->tracks[track];
    if (t.gateParam >= 0 && params_[t.gateParam] < 0.5f) return 0.0f;
    int stage = 0;
    if (song_->stageParam >= 0)
        stage = std::clamp(static_cast<int>(std::lround(params_[song_->stageParam])), 1, 4) - 1;
    return t.gain * t.stageGain[stage];
}

void MusicVoice::fireStep() {
    const Song& s = *song_;
    const float stepSeconds = 60.0f / s.bpm / 4.0f;
    // The events of step i lie between stepStart[i] and stepStart[i + 1], so the table needs one
    // entry more than there are steps.
    for (uint32_t e = s.stepStart[songStep_]; e < s.stepStart[songStep_ + 1]; ++e) {
        const NoteEvent& ev = s.events[e];
        if (ev.track >= kMaxTracks) continue;
        const Track& t = s.tracks[ev.track];
        TrackState& ts = tracks_[ev.track];
        if (targetGain(ev.track) <= 0.0f && ts.gain < 1e-4f) continue;  // a silent layer plays nothing
        switch (t.kind) {
            case TrackKind::Melodic: {
                const float midi = ev.midi[0];
                // Offset in semitones from the new note: going from 60 to 64 gives -4.
                const float glideFrom = t.glide > 0.0f && ts.lastMidi >= 0.0f ? ts.lastMidi - midi : 0.0f;
                ts.voices[0].trigger(t.instrument, midiToHz(midi) * t.instrument.freq, ev.gate, ev.velocity,
                                     xorshift(seed_), glideFrom, std::min(t.glide, stepSeconds), true);
                ts.lastMidi = midi;
                break;
            }
            case TrackKind::Chord:
                for (int n = 0; n < ev.count && n < 4; ++n) {
                    ts.voices[n].trigger(t.instrument, midiToHz(ev.midi[n]) * t.instrument.freq, ev.gate,
                                         ev.velocity, xorshift(seed_), 0.0f, 0.0f, true);
                }
                break;
            case TrackKind::Drums: {
                if (ev.drum >= t.kit.size()) break;
                const DrumPiece& piece = t.kit[ev.drum];
                const int nl = std::min<int>(3, static_cast<int>(piece.layers.size()));
                for (int l = 0; l < nl; ++l) {
                    // Each drum owns three neighbouring voices (drum 2 has 6 to 8), so a repeat
                    // reuses its own and leaves other drums ringing.
                    const int vi = ev.drum * 3 + l;
                    if (vi >= kTrackVoices) break;
                    ts.voices[vi].trigger(piece.layers[l], piece.layers[l].freq, -1.0f, ev.velocity,
                                          xorshift(seed_));
                }
                break;
            }
        }
    }
    ++songStep_;
    // The song position loops, but stepCount_ runs on because it times the steps.
    if (songStep_ >= s.steps()) songStep_ = s.loopFromStep;
    ++stepCount_;
    const double stepSamples = 60.0 / s.bpm / 4.0 * kSampleRate;
    // Worked out from the count, so rounding errors do not pile up. Odd steps come late: with
    // 6000-sample steps and a swing of 0.2, step 1 falls at 7200 and step 2 at 12000.
    nextStepAt_ =
        static_cast<double>(stepCount_) * stepSamples + ((stepCount_ & 1) ? s.swing * stepSamples : 0.0);
}

// n may not exceed kBlock, the size of the scratch buffers in renderSpan(), since a span can cover
// the whole request.
void MusicVoice::render(float* left, float* right, int n, bool silent) {
    if (!song_) return;
    int done = 0;
    while (done < n) {
        while (static_cast<double>(pos_) >= nextStepAt_) fireStep();
        // Rounds up so the span ends at or just past the step: from 5990 to 6000.5 is 11 samples,
        // and the step fires at 6001.
        const int until = static_cast<int>(std::ceil(nextStepAt_ - static_cast<double>(pos_)));
        const int span = std::clamp(until, 1, n - done);
        renderSpan(left + done, right + done, span, silent);
        done += span;
        pos_ += span;
    }
}

void MusicVoice::renderEcho(float* outL, float* outR, const float* send, int n) {
    // Ping-pong echo: the send enters on the left, each repeat swaps sides.
    const Song& s = *song_;
    const float fb = s.echoFeedback;
    const float lpA = 1.0f - std::exp(-6.2831853f * s.echoLowpass / kSampleRate);
    for (int i = 0; i < n; ++i) {
        // Reading before the write below makes the delay exactly echoLen_ samples.
        const float dl = echoL_[echoPos_];
        const float dr = echoR_[echoPos_];
        echoLpL_ += lpA * (dl - echoLpL_);
        echoLpR_ += lpA * (dr - echoLpR_);
        // The feedback is the filtered signal, so each repeat is duller than the last.
        echoL_[echoPos_] = send[i] + fb * echoLpR_;
        echoR_[echoPos_] = fb * echoLpL_;
        outL[i] += echoLpL_;
        outR[i] += echoLpR_;
        if (++echoPos_ >= echoLen_) echoPos_ = 0;
    }
}

void MusicVoice::renderSpan(float* left, float* right, int n, bool silent) {
    const Song& s = *song_;
    float outL[kBlock] = {}, outR[kBlock] = {}, send[kBlock] = {};
    const int nTracks = std::min<int>(kMaxTracks, static_cast<int>(s.tracks.size()));
    // Layers come and go over a quarter of a second: stage changes swell in.
    const float k = std::min(1.0f, static_cast<float>(n) / (0.25f * kSampleRate));
    static const float kChordSpread[4] = {-0.7f, 0.7f, 0.0f, -0.35f};
    for (int ti = 0; ti < nTracks; ++ti) {
        const Track& t = s.tracks[ti];
        TrackState& ts = tracks_[ti];
        const float target = targetGain(ti);
        // Closes a fraction of the gap per span and never quite reaches 0, hence the cut-off below
        // that snaps the gain and stops the voices.
        ts.gain += (target - ts.gain) * k;
        if (target <= 0.0f && ts.gain < 1e-4f) {
            ts.gain = 0.0f;
            for (auto& v : ts.voices) v.stop();
            continue;
        }
        float tl[kBlock] = {}, tr[kBlock] = {};
        bool any = false;
        for (int vi = 0; vi < kTrackVoices; ++vi) {
            LayerVoice& v = ts.voices[vi];
            if (!v.active()) continue;
            LayerMods mods;
            mods.gain = ts.gain;
            mods.pan = t.pan + (t.kind == TrackKind::Chord ? kChordSpread[vi & 3] : 0.0f);
            // Skipped voices still move on, so they are in the right place when the bus is heard
            // again.
            if (silent) {
                v.skip(n, mods);
            } else {
                v.render(tl, tr, n, mods);
            }
            any = true;
        }
        if (!any || silent) continue;
        for (int i = 0; i < n; ++i) {
            outL[i] += tl[i];
            outR[i] += tr[i];
        }
        if (t.echo > 0.0f) {
            // The send is mono and taken after the layer gain, so a layer fading out feeds the
            // echo less too.
            for (int i = 0; i < n; ++i) send[i] += (tl[i] + tr[i]) * 0.5f * t.echo;
        }
    }
    if (silent) {
        // Nobody hears the echo and the room of a silent bus: they empty
        // once and wait, the echo keeping its place.
        if (!roomEmpty_) {
            std::fill(echoL_.begin(), echoL_.end(), 0.0f);
            std::fill(echoR_.begin(), echoR_.end(), 0.0f);
            echoLpL_ = echoLpR_ = 0.0f;
            room_.clear();
            roomEmpty_ = true;
        }
        echoPos_ = (echoPos_ + n) % echoLen_;
    } else {
        // Runs even when no voice is active, so the tails ring out; the echo comes first and its
        // repeats pass through the room.
        renderEcho(outL, outR, send, n);
        room_.process(outL, outR, n, kRoomWet);
        roomEmpty_ = false;
    }
    const float fadeTarget =
        s.fadeParam >= 0 ? std::pow(std::clamp(params_[s.fadeParam] / 100.0f, 0.0f, 1.0f), 2.0f) : 1.0f;
    // "FadeVolume" glides linearly (a full fade in a quarter second) and
    // lands exactly on its target, so 0 is true silence.
    const float f0 = fade_;
    const float maxStep = static_cast<float>(n) / (0.25f * kSampleRate);
    fade_ += std::clamp(fadeTarget - fade_, -maxStep, maxStep);
    // Leaves after fade_ has moved, so the fade keeps time on a silent bus.
    if (silent) return;
    const float df = (fade_ - f0) / static_cast<float>(n);
    float g = f0;
    for (int i = 0; i < n; ++i) {
        left[i] += outL[i] * g * s.gain;
        right[i] += outR[i] * g * s.gain;
        // Stepping after use starts the span at f0 and brings g to fade_ at its end, where the
        // next span picks up without a jump.
        g += df;
    }
}

}  // namespace studio
