/*
 * Turns the JSON of a bank into LayerRecipe, SfxRecipe and Song values, and maps event parameters
 * onto sound changes through evaluateMod. Effects, track instruments and drum pieces all pass
 * through parseLayer, so a layer field behaves the same in each. parseSong runs in passes that
 * depend on each other: tracks first, because patterns find them by name, then sections unrolled
 * into raw notes on absolute steps, then gate lengths, then events packed by step. Parsing carries
 * on after a reported problem, and the shared `errors` list collects one line for each. The only
 * static state is constant lookup tables.
 */
#include "audio/studio/Recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace studio {

using nlohmann::json;

// A step table takes precedence over the linear map. In the table form `out0` and `out1` are
// ignored.
float evaluateMod(const ParamMod& mod, float value) {
    if (!mod.steps.empty()) {
        const int n = static_cast<int>(mod.steps.size());
        // The value is rounded to a whole step counted from `in0` and held within the input range.
        // With in0 = 0, in1 = 10, steps {0, 2, 4, 7, 9} and value 7, k is 7, which gives steps[2]
        // + 12 = 16 semitones: the third entry, one octave up.
        int k = static_cast<int>(std::lround(value - mod.in0));
        const int maxK = static_cast<int>(std::lround(mod.in1 - mod.in0));
        k = std::clamp(k, 0, std::max(0, maxK));
        return mod.steps[k % n] + 12.0f * static_cast<float>(k / n);
    }
    const float span = mod.in1 - mod.in0;
    // An empty input range gives x = 0, hence `out0`, instead of a division by zero. A reversed
    // range works too: with in0 = 1 and in1 = 0, a value of 0.25 gives x = 0.75.
    float x = span != 0.0f ? (value - mod.in0) / span : 0.0f;
    x = std::clamp(x, 0.0f, 1.0f);
    return mod.out0 + (mod.out1 - mod.out0) * x;
}

namespace {

// Lenient read: a missing key or a value that is not a number gives the fallback and reports
// nothing.
float num(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    return it->get<float>();
}

// [from, to, time] or a bare number (constant).
void readSweep(const json& j, const char* key, float& from, float& to, float& time) {
    // A missing key or an unusable shape leaves the three outputs as they were, so callers set
    // their defaults before the call. Two numbers without a time give time 0.
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_number()) {
        from = to = it->get<float>();
        time = 0.0f;
    } else if (it->is_array() && it->size() >= 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        from = (*it)[0].get<float>();
        to = (*it)[1].get<float>();
        time = it->size() > 2 && (*it)[2].is_number() ? (*it)[2].get<float>() : 0.0f;
    }
}

// `wave` is written only on a match, so after an unknown name the layer keeps the wave it had.
bool waveFromName(const std::string& name, Wave& wave) {
    static const std::map<std::string, Wave> kWaves = {{"square", Wave::Square}, {"triangle", Wave::Triangle},
                                                       {"saw", Wave::Saw},       {"sine", Wave::Sine},
                                                       {"noise", Wave::Noise},   {"metal", Wave::MetalNoise}};
    auto it = kWaves.find(name);
    if (it == kWaves.end()) return false;
    wave = it->second;
    return true;
}

// The position in `names` is what recipes store in place of the name, so the list must keep its
// order for as long as the recipes are used. An unknown name gives -1.
int paramIndex(const std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

}  // namespace

// Accepts a letter in either case, one optional # or b, an optional minus and exactly one octave
// digit. `midi` is written only on success, so callers may preset it.
bool parseNoteName(const std::string& text, float& midi) {
    if (text.size() < 2) return false;
    // Semitones above C, because octave numbers change at C and not at A.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return false;
    int semis = kSemis[letter - 'A'];
    size_t i = 1;
    if (text[i] == '#') {
        ++semis;
        ++i;
    } else if (text[i] == 'b') {
        --semis;
        ++i;
    }
    if (i >= text.size()) return false;
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int octave = (text[i] - '0') * (negative ? -1 : 1);
    // Octave -1 starts at MIDI 0, hence the + 1: C4 is 12 * 5 + 0 = 60. An accidental may cross
    // the octave edge, so B#3 is 12 * 4 + 12 = 60 as well.
    midi = static_cast<float>(12 * (octave + 1) + semis);
    return true;
}

// Splits the text into a root of one letter plus an optional accidental, and a quality that must
// match the table exactly. "Bbm7" gives root "Bb" and quality "m7". A digit after the root belongs
// to the quality, so "C5" is a root with fifth and octave, not the note C in octave 5.
bool parseChordName(const std::string& text, float& rootMidi, std::vector<float>& tones) {
    if (text.empty()) return false;
    std::string rootText(1, text[0]);
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) rootText += text[i++];
    // The root is written before the quality is looked up. When the quality is unknown, `rootMidi`
    // has already changed while `tones` has not.
    if (!parseNoteName(rootText + "3", rootMidi)) return false;
    const std::string quality = text.substr(i);
    static const std::map<std::string, std::vector<float>> kQualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},   {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}}, {"aug", {0, 4, 8}},      {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},     {"5", {0, 7, 12}},  {"add9", {0, 4, 7, 14}}, {"m9", {0, 3, 7, 14}}};
    auto it = kQualities.find(quality);
    if (it == kQualities.end()) return false;
    tones = it->second;
    return true;
}

// Reads fields in an order that matters, since later ones build on earlier ones: the pitch slide
// needs the final frequency, and the clamps follow the values they limit. Absent fields keep the
// defaults of LayerRecipe.
LayerRecipe parseLayer(const json& j, std::vector<std::string>& errors, const std::string& where) {
    LayerRecipe r;
    if (!j.is_object()) {
        errors.push_back(where + ": a layer must be an object");
        // A silent placeholder is returned so that the layers after it keep their index, which
        // modulation layer lists refer to.
        r.gain = 0.0f;
        return r;
    }
    if (auto it = j.find("wave"); it != j.end()) {
        if (!it->is_string() || !waveFromName(it->get<std::string>(), r.wave)) {
            errors.push_back(where + ": unknown wave " + it->dump());
        }
    }
    r.freq = num(j, "freq", r.freq);
    // A valid note name overrides `freq`. The conversion is equal temperament around A4: "A3" is
    // MIDI 57, so 440 * 2^(-12/12) = 220 Hz.
    if (auto it = j.find("note"); it != j.end()) {
        float midi = 69;
        if (it->is_string() && parseNoteName(it->get<std::string>(), midi)) {
            r.freq = 440.0f * std::exp2((midi - 69.0f) / 12.0f);
        } else {
            errors.push_back(where + ": bad note " + it->dump());
        }
    }
    if (auto it = j.find("slide"); it != j.end() && it->is_array() && it->size() >= 2) {
        r.slideSemis = (*it)[0].get<float>();
        r.slideTime = (*it)[1].get<float>();
        if (it->size() > 2) r.slideCurve = std::clamp((*it)[2].get<int>(), 1, 4);
    }
    // The same glide given as a target in Hz, turned into semitones relative to the start
    // frequency: from 440 to 880 is 12 * log2(2) = 12. It is read after `slide` and so wins when
    // both are present. It needs a positive start frequency, as the logarithm of the ratio is
    // undefined otherwise.
    if (auto it = j.find("slideTo"); it != j.end() && it->is_array() && it->size() >= 2 && r.freq > 0) {
        const float to = (*it)[0].get<float>();
        if (to > 0) r.slideSemis = 12.0f * std::log2(to / r.freq);
        r.slideTime = (*it)[1].get<float>();
        if (it->size() > 2) r.slideCurve = std::clamp((*it)[2].get<int>(), 1, 4);
    }
    if (auto it = j.find("arp"); it != j.end() && it->is_array()) {
        for (const auto& v : *it) r.arp.push_back(v.get<float>());
    }
    r.arpRate = num(j, "arpRate", r.arpRate);
    r.arpLoop = j.value("arpLoop", false);
    if (auto it = j.find("vibrato"); it != j.end() && it->is_array() && it->size() >= 2) {
        r.vibDepth = (*it)[0].get<float>();
        r.vibRate = (*it)[1].get<float>();
        if (it->size() > 2) r.vibDelay = (*it)[2].get<float>();
    }
    r.duty = r.dutyEnd = 0.5f;
    readSweep(j, "duty", r.duty, r.dutyEnd, r.dutyTime);
    // Keeps both ends of the sweep away from 0 and 1, where a pulse wave would flatten into a
    // constant level.
    r.duty = std::clamp(r.duty, 0.02f, 0.98f);
    r.dutyEnd = std::clamp(r.dutyEnd, 0.02f, 0.98f);
    if (auto it = j.find("env"); it != j.end()) {
        if (it->is_array() && it->size() >= 3) {
            // The first three values are required. Without a fourth the sustain is 0, so the sound
            // dies away after the decay, and without a fifth the default release stays.
            const float v[5] = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(),
                                it->size() > 3 ? (*it)[3].get<float>() : 0.0f,
                                it->size() > 4 ? (*it)[4].get<float>() : r.env.release};
            r.env.attack = v[0];
            r.env.hold = v[1];
            r.env.decay = v[2];
            r.env.sustain = v[3];
            r.env.release = v[4];
        } else {
            errors.push_back(where + ": env must be [attack, hold, decay, sustain, release]");
        }
    }
    if (auto it = j.find("length"); it != j.end()) {
        if (it->is_string() && it->get<std::string>() == "hold") {
            // -1 is the marker for holding until stopped. When `length` is absent or is some other
            // string, the default of -2 remains and the length follows from the envelope times.
            r.env.length = -1.0f;
        } else if (it->is_number()) {
            r.env.length = it->get<float>();
        }
    }
    r.env.curve = std::clamp(j.value("curve", r.env.curve), 1, 4);
    // Applied after the array is read, so both given and default values pass through. Attack and
    // decay may be zero, but release stays at 1 ms or more.
    r.env.attack = std::max(r.env.attack, 0.0f);
    r.env.decay = std::max(r.env.decay, 0.0f);
    r.env.release = std::max(r.env.release, 0.001f);
    r.gain = num(j, "gain", r.gain);
    r.pan = std::clamp(num(j, "pan", r.pan), -1.0f, 1.0f);
    r.delay = std::max(0.0f, num(j, "delay", r.delay));
    r.detuneCents = num(j, "detune", r.detuneCents);
    readSweep(j, "lowpass", r.lpFrom, r.lpTo, r.lpTime);
    // The sweep is stored in octaves so that it can run evenly in pitch: 2000 to 500 Hz is
    // log2(0.25) = -2. With either end at zero or below the ratio has no logarithm, and the field
    // stays 0.
    if (r.lpFrom > 0.0f && r.lpTo > 0.0f) r.lpOctaves = std::log2(r.lpTo / r.lpFrom);
    r.lpPoles = std::clamp(j.value("poles", 1), 1, 2);
    r.hp = num(j, "highpass", r.hp);
    r.crush = std::max(0, j.value("crush", 0));
    r.fixedFreq = num(j, "fixed", 0.0f);
    return r;
}

// Layers are read before modulations, and a modulation with an unknown parameter or target is
// dropped whole while the rest of the effect is kept.
SfxRecipe parseSfx(const json& j, const std::vector<std::string>& paramNames,
                   std::vector<std::string>& errors, const std::string& where) {
    SfxRecipe s;
    s.gain = num(j, "gain", 1.0f);
    s.loopPeriod = std::max(0.0f, num(j, "loopPeriod", 0.0f));
    s.sustained = j.value("sustained", false);
    s.randomPitch = num(j, "randomPitch", 0.0f);
    s.randomGain = num(j, "randomGain", 0.0f);
    if (auto it = j.find("layers"); it != j.end() && it->is_array()) {
        int i = 0;
        for (const auto& l : *it)
            s.layers.push_back(parseLayer(l, errors, where + " layer " + std::to_string(i++)));
    }
    if (s.layers.empty()) errors.push_back(where + ": no layers");
    // ParamMod::layerMask has one bit per layer in 32 bits, so a layer beyond that could not be
    // addressed by a modulation.
    if (s.layers.size() > 32) s.layers.resize(32);
    if (auto it = j.find("mods"); it != j.end() && it->is_array()) {
        for (const auto& m : *it) {
            ParamMod mod;
            const std::string param = m.value("param", "");
            mod.param = paramIndex(paramNames, param);
            if (mod.param < 0) {
                errors.push_back(where + ": modulation names unknown parameter '" + param + "'");
                continue;
            }
            const std::string target = m.value("target", "pitch");
            static const std::map<std::string, ModTarget> kTargets = {{"pitch", ModTarget::Pitch},
                                                                      {"gain", ModTarget::Gain},
                                                                      {"period", ModTarget::Period},
                                                                      {"cutoff", ModTarget::Cutoff},
                                                                      {"duty", ModTarget::Duty}};
            auto t = kTargets.find(target);
            if (t == kTargets.end()) {
                errors.push_back(where + ": unknown modulation target '" + target + "'");
                continue;
            }
            mod.target = t->second;
            // Ranges count only as exact pairs. Otherwise the ParamMod defaults of 0 to 1 stay in
            // force.
            if (auto in = m.find("in"); in != m.end() && in->is_array() && in->size() == 2) {
                mod.in0 = (*in)[0].get<float>();
                mod.in1 = (*in)[1].get<float>();
            }
            if (auto out = m.find("out"); out != m.end() && out->is_array() && out->size() == 2) {
                mod.out0 = (*out)[0].get<float>();
                mod.out1 = (*out)[1].get<float>();
            }
            if (auto st = m.find("steps"); st != m.end() && st->is_array()) {
                for (const auto& v : *st) mod.steps.push_back(v.get<float>());
            }
            if (auto ls = m.find("layers"); ls != m.end() && ls->is_array()) {
                // The default mask selects every layer, so it is cleared once an explicit list is
                // present. [0, 2] gives binary 101, which is 5, and an empty list selects no
                // layer.
                mod.layerMask = 0;
                for (const auto& v : *ls) {
                    const int li = v.get<int>();
                    // The range check comes before the shift because shifting a 32-bit value by 32
                    // or more, or by a negative amount, is undefined.
                    if (li >= 0 && li < 32) mod.layerMask |= 1u << li;
                }
            }
            s.mods.push_back(std::move(mod));
        }
    }
    return s;
}

// ---- songs --------------------------------------------------------------

namespace {

// Splits on whitespace and drops a lone "|", so bar lines can be written for readability without
// taking up a step. A "|" attached to other characters stays part of that token.
std::vector<std::string> splitTokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        if (tok != "|") out.push_back(tok);
    }
    return out;
}

// The default is A minor (MIDI 57 is A3), the starting value for each span before its chord name
// is parsed.
struct ChordSpan {
    float root = 57;
    std::vector<float> tones{0, 3, 7};
};

// Chord-relative degree: "1" root, "3"/"5"/"7" the chord's own third, fifth and
// seventh, "2"/"4"/"6" scale steps above the root; each "+" or "-" an octave.
bool parseDegree(const std::string& tok, const ChordSpan& chord, int octave, float& midi) {
    if (tok.empty() || !std::isdigit(static_cast<unsigned char>(tok[0]))) return false;
    const int degree = tok[0] - '0';
    int shift = 0;
    for (size_t i = 1; i < tok.size(); ++i) {
        if (tok[i] == '+') {
            shift += 12;
        } else if (tok[i] == '-') {
            shift -= 12;
        } else {
            return false;
        }
    }
    // Thirds, fifths and sevenths are taken by position in the chord, not by interval. Where the
    // chord has too few tones a fixed interval stands in: "7" over a plain triad gives 10, a minor
    // seventh.
    const auto& t = chord.tones;
    float semis = 0;
    switch (degree) {
        case 1:
            semis = 0;
            break;
        case 2:
            semis = 2;
            break;
        case 3:
            semis = t.size() > 1 ? t[1] : 4;
            break;
        case 4:
            semis = 5;
            break;
        case 5:
            semis = t.size() > 2 ? t[2] : 7;
            break;
        case 6:
            semis = 9;
            break;
        case 7:
            semis = t.size() > 3 ? t[3] : 10;
            break;
        default:
            return false;
    }
    // Root placed in the track's octave (C-based), keeping the pitch class.
    const float rootPc = std::fmod(chord.root, 12.0f);
    // Example: "3+" over Am on a track in octave 3 has rootPc = 57 mod 12 = 9, so 12 * 4 + 9 + 3 +
    // 12 = 72, which is C5.
    midi = 12.0f * static_cast<float>(octave + 1) + rootPc + semis + static_cast<float>(shift);
    return true;
}

}  // namespace

// Tracks must be complete before any section is appended, and all sections before gates are worked
// out, because the length of a note depends on what follows it on its track.
Song parseSong(const json& j, const std::vector<std::string>& paramNames, std::vector<std::string>& errors,
               const std::string& where) {
    Song song;
    song.bpm = std::clamp(num(j, "bpm", 120.0f), 30.0f, 300.0f);
    song.swing = std::clamp(num(j, "swing", 0.0f), 0.0f, 0.5f);
    song.gain = num(j, "gain", 1.0f);
    // A step is a sixteenth note, a quarter of a beat: at 120 bpm it lasts 60 / 120 / 4 = 0.125 s.
    const float stepSeconds = 60.0f / song.bpm / 4.0f;
    if (auto e = j.find("echo"); e != j.end() && e->is_object()) {
        // The echo time is given in steps so that it follows the tempo: 3 steps at 120 bpm are
        // 0.375 s. The upper limit applies at slow tempos; at 60 bpm 3 steps would be 0.75 s and
        // are held at 0.5 s.
        song.echoTime = std::clamp(num(*e, "steps", 3.0f) * stepSeconds, 0.01f, 0.5f);
        // Feedback stays below 1 so that each repeat is quieter than the one before and the echo
        // dies out.
        song.echoFeedback = std::clamp(num(*e, "feedback", 0.3f), 0.0f, 0.9f);
        song.echoLowpass = num(*e, "lowpass", 3000.0f);
    }
    // Both are optional. A missing or unknown name gives -1 without an error, unlike the `gate` of
    // a track.
    song.stageParam = paramIndex(paramNames, j.value("stage", ""));
    song.fadeParam = paramIndex(paramNames, j.value("fade", ""));

    // These three belong to `song.tracks`: the map gives a track's index by name, and the two
    // vectors run parallel to it. They are needed only while parsing, since their effect ends up
    // in the notes and gates.
    std::map<std::string, int> trackIndex;
    std::vector<int> trackOctave;
    std::vector<float> trackGateFraction;
    if (auto ts = j.find("tracks"); ts != j.end() && ts->is_array()) {
        for (const auto& tj : *ts) {
            Track t;
            t.name = tj.value("name", "track" + std::to_string(song.tracks.size()));
            const std::string tw = where + " track " + t.name;
            const std::string kind = tj.value("kind", "melodic");
            if (kind == "melodic") {
                t.kind = TrackKind::Melodic;
            } else if (kind == "chord") {
                t.kind = TrackKind::Chord;
            } else if (kind == "drums") {
                t.kind = TrackKind::Drums;
            } else {
                errors.push_back(tw + ": unknown kind '" + kind + "'");
                // Leaves before anything is pushed, so the parallel vectors stay aligned. Patterns
                // written for this track are later reported as having no track.
                continue;
            }
            if (auto in = tj.find("instrument"); in != tj.end()) {
                t.instrument = parseLayer(*in, errors, tw);
                // For an instrument `freq` is a ratio to the played note, so the general default
                // of 440 would be far off. A ratio of 1 sounds the note as written.
                if (in->find("freq") == in->end()) t.instrument.freq = 1.0f;
            }
            if (auto kit = tj.find("kit"); kit != tj.end() && kit->is_object()) {
                for (auto it = kit->begin(); it != kit->end(); ++it) {
                    DrumPiece piece;
                    piece.token = it.key();
                    int li = 0;
                    for (const auto& l : it.value()) {
                        piece.layers.push_back(
                            parseLayer(l, errors, tw + " piece " + piece.token + " " + std::to_string(li++)));
                    }
                    t.kit.push_back(std::move(piece));
                }
            }
            t.gain = num(tj, "gain", 1.0f);
            t.pan = std::clamp(num(tj, "pan", 0.0f), -1.0f, 1.0f);
            t.echo = num(tj, "echo", 0.0f);
            t.glide = num(tj, "glide", 0.0f);
            if (auto sg = tj.find("stageGain"); sg != tj.end() && sg->is_array() && sg->size() == 4) {
                for (int i = 0; i < 4; ++i) t.stageGain[i] = (*sg)[i].get<float>();
            }
            if (auto g = tj.find("gate"); g != tj.end() && g->is_string()) {
                t.gateParam = paramIndex(paramNames, g->get<std::string>());
                if (t.gateParam < 0) errors.push_back(tw + ": gate names unknown parameter " + g->dump());
            }
            // Taken before the push, when the size equals the index the new track will have. If
            // two tracks share a name, patterns go to the later one.
            trackIndex[t.name] = static_cast<int>(song.tracks.size());
            trackOctave.push_back(tj.value("octave", 3));
            trackGateFraction.push_back(num(tj, "gateFraction", 0.9f));
            song.tracks.push_back(std::move(t));
        }
    }
    // The limit equals MusicVoice::kMaxTracks, the number of track states a playing song has, so
    // the two numbers belong together.
    if (song.tracks.empty() || song.tracks.size() > 16) {
        errors.push_back(where + ": a song needs 1 to 16 tracks");
        song.tracks.resize(std::min<size_t>(song.tracks.size(), 16));
    }

    // Flatten intro + order into one grid of steps.
    struct RawNote {
        // Counted from the start of the intro, not from the start of the section.
        int step;
        NoteEvent ev;
        // Marks an "x". It ends the note before it in the gate pass but is never stored as an
        // event.
        bool off;
    };
    std::vector<RawNote> raw;
    int totalSteps = 0;
    auto sections = j.find("sections");
    // Writes one pass of a section at the current end of the grid. A section named several times
    // is expanded again each time with new absolute steps. An unknown name is reported and takes
    // up no steps.
    auto appendSection = [&](const std::string& name) {
        if (sections == j.end() || !sections->contains(name)) {
            errors.push_back(where + ": unknown section '" + name + "'");
            return;
        }
        const json& sj = (*sections)[name];
        std::vector<std::vector<ChordSpan>> bars;
        // Each token is one bar, and commas divide a bar evenly: "Am F,G" is two bars, with G
        // starting at step 8 of the second. The number of bars sets the length of the section.
        for (const auto& barTok : splitTokens(sj.value("chords", "C"))) {
            std::vector<ChordSpan> spans;
            std::stringstream ss(barTok);
            std::string c;
            while (std::getline(ss, c, ',')) {
                ChordSpan span;
                if (!parseChordName(c, span.root, span.tones)) {
                    errors.push_back(where + " section " + name + ": bad chord '" + c + "'");
                }
                spans.push_back(span);
            }
            bars.push_back(spans.empty() ? std::vector<ChordSpan>{ChordSpan{}} : spans);
        }
        const int bars_n = static_cast<int>(bars.size());
        const int len = bars_n * song.stepsPerBar;
        auto chordAt = [&](int s) -> const ChordSpan& {
            const auto& spans = bars[s / song.stepsPerBar];
            const int within = s % song.stepsPerBar;
            // Integer division picks the chord. With 16 steps and three chords the changes fall on
            // steps 6 and 11, since 6 * 3 / 16 = 1 and 11 * 3 / 16 = 2.
            return spans[within * static_cast<int>(spans.size()) / song.stepsPerBar];
        };
        if (auto ps = sj.find("patterns"); ps != sj.end() && ps->is_object()) {
            for (auto it = ps->begin(); it != ps->end(); ++it) {
                auto ti = trackIndex.find(it.key());
                if (ti == trackIndex.end()) {
                    errors.push_back(where + " section " + name + ": no track '" + it.key() + "'");
                    continue;
                }
                const int track = ti->second;
                const Track& t = song.tracks[track];
                const auto tokens = splitTokens(it.value().get<std::string>());
                if (tokens.empty()) continue;
                // A pattern repeats until the section is full, so 16 tokens play four times in 64
                // steps. One that does not divide the length is reported but still used, and its
                // last repeat is cut short.
                if (len % static_cast<int>(tokens.size()) != 0) {
                    errors.push_back(where + " section " + name + ": the " + std::to_string(tokens.size()) +
                                     " steps of track '" + it.key() + "' do not fit its " +
                                     std::to_string(len) + " steps");
                }
                for (int s = 0; s < len; ++s) {
                    const std::string& tok = tokens[s % tokens.size()];
                    // A rest mark adds nothing, so on a pitched track the previous note keeps
                    // sounding through it. Silence needs an "x".
                    if (tok == ".") continue;
                    RawNote rn{totalSteps + s, NoteEvent{}, false};
                    rn.ev.track = static_cast<uint8_t>(track);
                    if (tok == "x") {
                        rn.off = true;
                        raw.push_back(rn);
                        continue;
                    }
                    if (t.kind == TrackKind::Drums) {
                        // Pieces joined by "+" strike together, each as an event of its own. "K+h"
                        // plays K at full velocity and H at half. Since a lower-case initial is
                        // raised before the lookup, kit names must not start with a lower-case
                        // letter.
                        std::stringstream ds(tok);
                        std::string piece;
                        while (std::getline(ds, piece, '+')) {
                            float vel = 1.0f;
                            std::string key = piece;
                            if (!key.empty() && std::islower(static_cast<unsigned char>(key[0]))) {
                                vel = 0.5f;
                                key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
                            }
                            auto pi = std::find_if(t.kit.begin(), t.kit.end(),
                                                   [&](const DrumPiece& p) { return p.token == key; });
                            if (pi == t.kit.end()) {
                                errors.push_back(where + " track " + t.name + ": no drum '" + key + "'");
                                continue;
                            }
                            RawNote d = rn;
                            d.ev.drum = static_cast<uint8_t>(pi - t.kit.begin());
                            d.ev.velocity = vel;
                            d.ev.count = 1;
                            raw.push_back(d);
                        }
                        continue;
                    }
                    std::string body = tok;
                    if (body.size() > 1 && body[0] == '~') {  // soft note
                        rn.ev.velocity = 0.6f;
                        body = body.substr(1);
                    }
                    const ChordSpan& chord = chordAt(s);
                    if (t.kind == TrackKind::Chord) {
                        if (body != "P" && body != "p") {
                            errors.push_back(where + " track " + t.name + ": chord tracks take P, p or x");
                            continue;
                        }
                        if (body == "p") rn.ev.velocity = 0.6f;
                        // The root keeps its pitch class but moves to the track's octave. F in
                        // octave 3 gives 12 * 4 + 5 = 53, and the triad is 53, 57, 60.
                        const float base =
                            12.0f * static_cast<float>(trackOctave[track] + 1) + std::fmod(chord.root, 12.0f);
                        // NoteEvent::midi has four slots, so a longer chord would lose its upper
                        // tones.
                        rn.ev.count = static_cast<uint8_t>(std::min<size_t>(4, chord.tones.size()));
                        for (int n = 0; n < rn.ev.count; ++n) rn.ev.midi[n] = base + chord.tones[n];
                        raw.push_back(rn);
                        continue;
                    }
                    float midi = 0;
                    // The two forms cannot be confused, as note names start with a letter and
                    // degrees with a digit. A note name is absolute, while a degree follows the
                    // current chord and the track's octave.
                    if (parseNoteName(body, midi) || parseDegree(body, chord, trackOctave[track], midi)) {
                        rn.ev.count = 1;
                        rn.ev.midi[0] = midi;
                        raw.push_back(rn);
                    } else {
                        errors.push_back(where + " track " + t.name + ": bad token '" + tok + "'");
                    }
                }
            }
        }
        // Advanced only after all patterns are written, because they share the same starting step.
        totalSteps += len;
    };
    if (auto intro = j.find("intro"); intro != j.end() && intro->is_array()) {
        for (const auto& s : *intro) appendSection(s.get<std::string>());
    }
    // Must be read between intro and order: it is the length of the intro, and so the first step
    // of the loop.
    song.loopFromStep = totalSteps;
    if (auto order = j.find("order"); order != j.end() && order->is_array()) {
        for (const auto& s : *order) appendSection(s.get<std::string>());
    }
    if (totalSteps == song.loopFromStep) {
        errors.push_back(where + ": the song has no looping sections");
        totalSteps = song.loopFromStep + song.stepsPerBar;  // one silent bar keeps it playable
    }

    // Gates: a note lasts until the next note or "x" of its track.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const RawNote& a, const RawNote& b) { return a.step < b.step; });
    const int loopLen = totalSteps - song.loopFromStep;
    for (size_t i = 0; i < raw.size(); ++i) {
        RawNote& rn = raw[i];
        if (rn.off) continue;
        const Track& t = song.tracks[rn.ev.track];
        if (t.kind == TrackKind::Drums) continue;
        int next = -1;
        for (size_t k = i + 1; k < raw.size(); ++k) {
            // The step must be strictly later, so other events of this track on the same step do
            // not cut the note to zero length. An "x" counts here too.
            if (raw[k].ev.track == rn.ev.track && raw[k].step > rn.step) {
                next = raw[k].step;
                break;
            }
        }
        if (next < 0) {  // wraps to the first event of the track in the loop
            // Used when the track has no event inside the loop: its last note rings until one bar
            // past the end of the song.
            next = totalSteps + song.stepsPerBar;
            for (const auto& r2 : raw) {
                if (r2.ev.track == rn.ev.track && r2.step >= song.loopFromStep) {
                    // The first event is moved one loop later to measure across the seam. In a
                    // 32-step loop without intro, a note at step 28 followed by one at step 0
                    // lasts 0 + 32 - 28 = 4 steps.
                    next = r2.step + loopLen;
                    break;
                }
            }
        }
        // A fraction below 1 leaves a small gap before the next note: 4 steps at 120 bpm with the
        // default 0.9 give 4 * 0.125 * 0.9 = 0.45 s. Drum events were skipped above and keep a
        // gate of 0.
        rn.ev.gate = static_cast<float>(next - rn.step) * stepSeconds * trackGateFraction[rn.ev.track];
    }
    // Counts are stored one slot late so that the running sum turns them into start offsets. Two
    // events on step 0, none on step 1 and one on step 2 give [0, 2, 2, 3]. The extra last entry
    // is the total, and Song::steps() relies on it.
    song.stepStart.assign(totalSteps + 1, 0);
    for (const auto& rn : raw) {
        if (rn.off) continue;
        song.stepStart[rn.step + 1]++;
    }
    for (int s = 0; s < totalSteps; ++s) song.stepStart[s + 1] += song.stepStart[s];
    song.events.resize(song.stepStart[totalSteps]);
    // A working copy of the offsets that moves on as events are placed, so `stepStart` itself
    // stays intact. The final total is left out because no step starts there.
    std::vector<uint32_t> fill(song.stepStart.begin(), song.stepStart.end() - 1);
    for (const auto& rn : raw) {
        if (rn.off) continue;
        song.events[fill[rn.step]++] = rn.ev;
    }
    return song;
}

}  // namespace studio
