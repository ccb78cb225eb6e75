#pragma once
// The synthesis recipes stored in a bank. Everything here is built once when a
// bank loads and then only read, by the game thread and the mixer alike.
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace studio {

constexpr int kSampleRate = 48000;
constexpr int kMaxEventParams = 4;

enum class Wave : uint8_t { Square, Triangle, Saw, Sine, Noise, MetalNoise };

// Attack, hold, decay to the sustain level, then release once `length` has
// passed. A negative length holds the sustain until the voice is stopped.
struct Envelope {
    float attack = 0.002f;
    float hold = 0.0f;
    float decay = 0.1f;
    float sustain = 0.0f;
    float release = 0.03f;
    float length = -2.0f;  // -2: derive from attack+hold+decay, -1: hold for ever
    int curve = 2;         // 1 linear, 2..4 steeper (closer to an exponential fall)
};

// One oscillator with its envelopes. Sound effects stack a few of these;
// music instruments and drum pieces are one or a few each.
struct LayerRecipe {
    Wave wave = Wave::Square;
    float freq = 440.0f;      // Hz; for instruments a ratio to the played note
    float slideSemis = 0.0f;  // pitch glide over slideTime, in semitones
    float slideTime = 0.0f;
    int slideCurve = 1;      // >1: most of the glide happens early
    std::vector<float> arp;  // semitone offsets stepped every arpRate seconds
    float arpRate = 0.0f;
    bool arpLoop = false;
    float vibDepth = 0.0f;  // semitones
    float vibRate = 0.0f;   // Hz
    float vibDelay = 0.0f;
    float duty = 0.5f;
    float dutyEnd = 0.5f;
    float dutyTime = 0.0f;
    Envelope env;
    float gain = 1.0f;
    float pan = 0.0f;    // -1 left .. 1 right
    float delay = 0.0f;  // seconds after the trigger
    float detuneCents = 0.0f;
    float lpFrom = 0.0f;  // low-pass cutoff sweep (0: no filter)
    float lpTo = 0.0f;
    float lpTime = 0.0f;
    float lpOctaves = 0.0f;  // log2(lpTo / lpFrom), worked out once
    int lpPoles = 1;
    float hp = 0.0f;         // one-pole high-pass cutoff (0: none)
    int crush = 0;           // amplitude steps (0: smooth)
    float fixedFreq = 0.0f;  // instruments: ignore the note (noise hats)
};

enum class ModTarget : uint8_t { Pitch, Gain, Period, Cutoff, Duty };

// How one event parameter shapes the sound: a clamped linear map from the
// parameter range to the target, or a table of semitone steps (a scale that
// repeats every octave) for "step by step" pitch parameters.
struct ParamMod {
    int param = 0;
    ModTarget target = ModTarget::Pitch;
    uint32_t layerMask = 0xffffffffu;
    float in0 = 0, in1 = 1, out0 = 0, out1 = 1;
    std::vector<float> steps;
};

float evaluateMod(const ParamMod& mod, float value);

struct SfxRecipe {
    std::vector<LayerRecipe> layers;
    float gain = 1.0f;
    float loopPeriod = 0.0f;   // >0: the layers retrigger every period until stopped
    bool sustained = false;    // plays until stopped (layers hold their sustain)
    float randomPitch = 0.0f;  // +- semitones per instance
    float randomGain = 0.0f;   // +- fraction per instance
    std::vector<ParamMod> mods;
};

// ---- music --------------------------------------------------------------

enum class TrackKind : uint8_t { Melodic, Chord, Drums };

struct DrumPiece {
    std::string token;
    std::vector<LayerRecipe> layers;
};

struct Track {
    std::string name;
    TrackKind kind = TrackKind::Melodic;
    LayerRecipe instrument;
    std::vector<DrumPiece> kit;
    float gain = 1.0f;
    float pan = 0.0f;
    float echo = 0.0f;                           // send to the song's echo
    std::array<float, 4> stageGain{1, 1, 1, 1};  // by "stageparameter" 1..4
    int gateParam = -1;                          // track only sounds while this parameter >= 0.5
    float glide = 0.0f;                          // seconds of portamento between notes
};

struct NoteEvent {
    uint8_t track = 0;
    uint8_t count = 0;  // notes in a chord, or 1
    uint8_t drum = 0;   // piece index for drum tracks
    float velocity = 1.0f;
    float gate = 0.0f;  // seconds the note is held
    std::array<float, 4> midi{};
};

struct Song {
    float bpm = 120.0f;
    float swing = 0.0f;  // fraction of a step the off-beat sixteenths lag
    int stepsPerBar = 16;
    std::vector<Track> tracks;
    // The whole loop flattened: events of step s are events[stepStart[s] .. stepStart[s+1]).
    std::vector<NoteEvent> events;
    std::vector<uint32_t> stepStart;
    int loopFromStep = 0;  // where the loop returns after the last step (skips the intro)
    int stageParam = -1, fadeParam = -1;
    float echoTime = 0.3f, echoFeedback = 0.3f, echoLowpass = 3000.0f;
    float gain = 1.0f;
    int steps() const { return static_cast<int>(stepStart.size()) - 1; }
};

// Parsing. Problems are appended to `errors` (one line each); what can be
// read is kept, so a bad layer costs only that layer.
LayerRecipe parseLayer(const nlohmann::json& j, std::vector<std::string>& errors, const std::string& where);
SfxRecipe parseSfx(const nlohmann::json& j, const std::vector<std::string>& paramNames,
                   std::vector<std::string>& errors, const std::string& where);
Song parseSong(const nlohmann::json& j, const std::vector<std::string>& paramNames,
               std::vector<std::string>& errors, const std::string& where);

// "A4" -> 69, "C#5" -> 73, "Bb2" -> 46; false when it is not a note name.
bool parseNoteName(const std::string& text, float& midi);
// "Am", "F", "G7", "Bbmaj7", "Edim", "Dsus4", "C5": root (octave 3) and chord tones.
bool parseChordName(const std::string& text, float& rootMidi, std::vector<float>& tones);

}  // namespace studio
