/*
 * Builds layer and sound-effect recipes from JSON, reads note and chord names, and maps a
 * parameter value through a modulation. parseSfx hands its layers to parseLayer and then resolves
 * its modulations against the list of parameter names. Both start from the defaults in the recipe
 * structs, so an absent key leaves its default, and both append complaints to one errors list,
 * prefixed with the caller's `where`. Inside parseLayer the order of the reads matters, because
 * later keys override or build on earlier ones.
 */
#include "audio/studio/Recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "audio/studio/RecipeFields.h"

namespace studio {

using nlohmann::json;

// A non-empty step table takes precedence over the linear map, and out0 and out1 are then ignored.
// With steps {0, 2, 4, 5, 7, 9, 11}, in0 = 0 and in1 = 14, a value of 9 gives k = 9, so steps[2] +
// 12 = 16 semitones.
float evaluateMod(const ParamMod& mod, float value) {
    if (!mod.steps.empty()) {
        const int n = static_cast<int>(mod.steps.size());
        int k = static_cast<int>(std::lround(value - mod.in0));
        const int maxK = static_cast<int>(std::lround(mod.in1 - mod.in0));
        // k has to be non-negative for the index and the octave count below. The inner max keeps
        // the upper bound from falling under the lower one, which std::clamp does not allow; a
        // reversed range therefore always picks the first step.
        k = std::clamp(k, 0, std::max(0, maxK));
        return mod.steps[k % n] + 12.0f * static_cast<float>(k / n);
    }
    const float span = mod.in1 - mod.in0;
    // An empty input range yields out0 instead of dividing by zero. A reversed range works: in0 =
    // 10, in1 = 0 and value 2 give x = 0.8.
    float x = span != 0.0f ? (value - mod.in0) / span : 0.0f;
    x = std::clamp(x, 0.0f, 1.0f);
    return mod.out0 + (mod.out1 - mod.out0) * x;
}

namespace {

// [from, to, time] or a bare number (constant).
void readSweep(const json& j, const char* key, float& from, float& to, float& time) {
    // A missing key or an unsuitable shape leaves all three outputs untouched, so callers set
    // their defaults beforehand. A pair without a time sets the time to 0.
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

// Matching is case-sensitive, and `wave` keeps its old value when the name is not found.
bool waveFromName(const std::string& name, Wave& wave) {
    static const std::map<std::string, Wave> kWaves = {{"square", Wave::Square}, {"triangle", Wave::Triangle},
                                                       {"saw", Wave::Saw},       {"sine", Wave::Sine},
                                                       {"noise", Wave::Noise},   {"metal", Wave::MetalNoise}};
    auto it = kWaves.find(name);
    if (it == kWaves.end()) return false;
    wave = it->second;
    return true;
}

}  // namespace

// The letter may be in either case, followed by at most one accidental and a single octave digit
// with an optional minus. "A-1" gives 12 * 0 + 9 = 9, while "C10" is rejected. `midi` is written
// only on success.
bool parseNoteName(const std::string& text, float& midi) {
    if (text.size() < 2) return false;
    // Semitones above C, since octave numbers change at C; that is why A and B hold the highest
    // values. A flat may go below the octave: "Cb4" is 12 * 5 - 1 = 59.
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
    // The digit must be the last character. The length test comes first, so a name ending in the
    // minus sign is rejected before text[i] is examined.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int octave = (text[i] - '0') * (negative ? -1 : 1);
    midi = static_cast<float>(12 * (octave + 1) + semis);
    return true;
}

// Splits off the root with its accidental and looks up the rest as the quality. "Bbmaj7" becomes
// "Bb3" = 58 with tones 0, 4, 7, 11. rootMidi is already written when an unknown quality returns
// false, so go by the result, not by the outputs.
bool parseChordName(const std::string& text, float& rootMidi, std::vector<float>& tones) {
    if (text.empty()) return false;
    std::string rootText(1, text[0]);
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) rootText += text[i++];
    if (!parseNoteName(rootText + "3", rootMidi)) return false;
    const std::string quality = text.substr(i);
    // Offsets are semitones above the root. No entry has more than four tones, the size of
    // NoteEvent::midi.
    static const std::map<std::string, std::vector<float>> kQualities = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},   {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"dim", {0, 3, 6}}, {"aug", {0, 4, 8}},      {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},     {"5", {0, 7, 12}},  {"add9", {0, 4, 7, 14}}, {"m9", {0, 3, 7, 14}}};
    auto it = kQualities.find(quality);
    if (it == kQualities.end()) return false;
    tones = it->second;
    return true;
}

LayerRecipe parseLayer(const json& j, std::vector<std::string>& errors, const std::string& where) {
    LayerRecipe r;
    if (!j.is_object()) {
        errors.push_back(where + ": a layer must be an object");
        // The muted layer is still returned and keeps its place in the list, so the indices in a
        // modulation's "layers" still point at the right neighbours.
        r.gain = 0.0f;
        return r;
    }
    if (auto it = j.find("wave"); it != j.end()) {
        if (!it->is_string() || !waveFromName(it->get<std::string>(), r.wave)) {
            errors.push_back(where + ": unknown wave " + it->dump());
        }
    }
    r.freq = num(j, "freq", r.freq);
    // Read after "freq", so a valid note wins over it; a bad one is reported and leaves the
    // frequency as it was. "C5" is 72, giving 440 * 2^(3/12), about 523 Hz.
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
    // Converts a target in Hz to semitones, so it must follow "freq" and "note". It also overrides
    // "slide". From 440 Hz, a target of 110 gives 12 * log2(0.25) = -24. A target of zero or less
    // has no logarithm, so only the time and curve are taken.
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
    // A pulse at duty 0 or 1 would be a constant level, so both ends of the sweep stay clear of
    // those limits.
    r.duty = std::clamp(r.duty, 0.02f, 0.98f);
    r.dutyEnd = std::clamp(r.dutyEnd, 0.02f, 0.98f);
    if (auto it = j.find("env"); it != j.end()) {
        // Three values are enough: a missing sustain becomes 0, and a missing release keeps the
        // struct's default.
        if (it->is_array() && it->size() >= 3) {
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
    // Without this key, or with any other type, length keeps -2 and is derived from the envelope
    // stages.
    if (auto it = j.find("length"); it != j.end()) {
        if (it->is_string() && it->get<std::string>() == "hold") {
            r.env.length = -1.0f;
        } else if (it->is_number()) {
            r.env.length = it->get<float>();
        }
    }
    r.env.curve = std::clamp(j.value("curve", r.env.curve), 1, 4);
    r.env.attack = std::max(r.env.attack, 0.0f);
    r.env.decay = std::max(r.env.decay, 0.0f);
    r.env.release = std::max(r.env.release, 0.001f);
    r.gain = num(j, "gain", r.gain);
    r.pan = std::clamp(num(j, "pan", r.pan), -1.0f, 1.0f);
    r.delay = std::max(0.0f, num(j, "delay", r.delay));
    r.detuneCents = num(j, "detune", r.detuneCents);
    readSweep(j, "lowpass", r.lpFrom, r.lpTo, r.lpTime);
    // Both ends must be positive for the ratio and its logarithm to be finite. A sweep from 4000
    // to 1000 Hz gives -2 octaves; a bare number gives 0.
    if (r.lpFrom > 0.0f && r.lpTo > 0.0f) r.lpOctaves = std::log2(r.lpTo / r.lpFrom);
    r.lpPoles = std::clamp(j.value("poles", 1), 1, 2);
    r.hp = num(j, "highpass", r.hp);
    r.crush = std::max(0, j.value("crush", 0));
    r.fixedFreq = num(j, "fixed", 0.0f);
    return r;
}

// A modulation with an unknown parameter or target is reported and skipped, while the rest are
// kept. An effect without layers is reported too, yet still returned.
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
    // layerMask has 32 bits, one per layer. The cut comes after parsing, so errors in the surplus
    // layers are still reported.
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
            // Anything but exactly two entries leaves the range at 0..1.
            if (auto in = m.find("in"); in != m.end() && in->is_array() && in->size() == 2) {
                mod.in0 = (*in)[0].get<float>();
                mod.in1 = (*in)[1].get<float>();
            }
            if (auto out = m.find("out"); out != m.end() && out->is_array() && out->size() == 2) {
                mod.out0 = (*out)[0].get<float>();
                mod.out1 = (*out)[1].get<float>();
            }
            // A step table also needs "in" to span its steps: with the default 0..1, evaluateMod
            // reaches only the first two entries.
            if (auto st = m.find("steps"); st != m.end() && st->is_array()) {
                for (const auto& v : *st) mod.steps.push_back(v.get<float>());
            }
            if (auto ls = m.find("layers"); ls != m.end() && ls->is_array()) {
                // An explicit list starts from no layers, whereas leaving the key out applies the
                // modulation to all of them. [0, 2] gives mask 5, and an empty list selects
                // nothing.
                mod.layerMask = 0;
                for (const auto& v : *ls) {
                    const int li = v.get<int>();
                    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined,
                    // so indices outside the mask are ignored.
                    if (li >= 0 && li < 32) mod.layerMask |= 1u << li;
                }
            }
            s.mods.push_back(std::move(mod));
        }
    }
    return s;
}

}  // namespace studio
