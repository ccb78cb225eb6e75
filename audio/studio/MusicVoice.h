#pragma once
// A playing song: the step sequencer, one synth per track, the stage layers,
// the fade parameter and a ping-pong echo.
#include <array>
#include <cstdint>
#include <vector>

#include "audio/studio/LayerVoice.h"
#include "audio/studio/StereoRoom.h"

namespace studio {

class MusicVoice {
public:
    static constexpr int kMaxTracks = 16;
    static constexpr int kTrackVoices = 24;

    MusicVoice();
    void start(const Song& song, const float* params, uint32_t seed);
    void setParam(int index, float value);
    // Adds n samples (n <= kBlock). Songs loop, so it never ends by itself.
    // `silent` keeps the song's place exactly without making the notes: the
    // echo hears nothing new and nothing is added.
    void render(float* left, float* right, int n, bool silent = false);
    float trackGain(int track) const { return tracks_[track].gain; }
    int step() const { return songStep_; }

private:
    struct TrackState {
        std::array<LayerVoice, kTrackVoices> voices;
        float gain = 0.0f;
        float lastMidi = -1.0f;
    };
    void fireStep();
    void renderSpan(float* left, float* right, int n, bool silent);
    void renderEcho(float* outL, float* outR, const float* send, int n);
    float targetGain(int track) const;

    const Song* song_ = nullptr;
    std::array<float, kMaxEventParams> params_{};
    std::array<TrackState, kMaxTracks> tracks_;
    int songStep_ = 0;
    int64_t stepCount_ = 0;
    double nextStepAt_ = 0.0;
    int64_t pos_ = 0;
    float fade_ = 0.0f;
    uint32_t seed_ = 1;
    std::vector<float> echoL_, echoR_;
    int echoPos_ = 0;
    int echoLen_ = 1;
    float echoLpL_ = 0.0f, echoLpR_ = 0.0f;
    StereoRoom room_;
    bool roomEmpty_ = true;  // the echo and the room hold nothing
};

}  // namespace studio
