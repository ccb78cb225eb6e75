// Every tonal voice of the bank, held at each pitch the game plays it at,
// keeps what folds back from above the Nyquist frequency at least 60 dB below
// itself: the energy between the harmonics, below 16 kHz, against the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "audio/studio/LayerVoice.h"
#include "audio/studio/Recipe.h"

namespace {

// Must be a power of two for fft(). At 48000 samples a second it gives bins about 1.46 Hz wide.
constexpr int kFft = 32768;
constexpr double kRate = studio::kSampleRate;

// In-place radix-2 transform. The size must be a power of two, since both the reordering and the
// passes work by halving and doubling.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the input in bit-reversed order. j counts along with i but with its bits mirrored, and
    // the test i < j swaps each pair once: for n = 8, index 1 trades with 4, and at 4 nothing
    // happens.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of half the length into one of length len, until a
    // single one spans the array.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The layer as a steady tone: no glides, no arpeggio or vibrato, the
// envelope held open, its tone shaping (duty, crush, filters) as written.
studio::LayerRecipe held(studio::LayerRecipe r) {
    // r is a copy, so the caller's recipe keeps its slide, which bankVoices() needs for the end
    // pitch.
    r.slideSemis = r.slideTime = 0.0f;
    r.arp.clear();
    r.vibDepth = 0.0f;
    r.dutyTime = 0.0f;
    r.lpTime = 0.0f;
    r.lpOctaves = 0.0f;
    r.delay = 0.0f;
    r.detuneCents = 0.0f;
    r.gain = 1.0f;
    r.pan = 0.0f;
    // Starts from a fresh envelope so that nothing of the written one remains, then sets full
    // level from the first sample on.
    r.env = studio::Envelope{};
    r.env.attack = 0.0f;
    r.env.hold = 0.0f;
    r.env.decay = 0.0f;
    r.env.sustain = 1.0f;
    r.env.length = -1.0f;
    return r;
}

// Energy between the harmonics of f0 below 16 kHz against all the energy, in dB.
double aliasDb(const studio::LayerRecipe& recipe, double f0) {
    studio::LayerVoice voice;
    voice.trigger(recipe, static_cast<float>(f0), -1.0f, 1.0f, 7);
    std::vector<float> signal;
    // The first 4096 samples are rendered but left out of the measurement, so that the onset and
    // the settling of the filters don't count as folded energy.
    const int warm = 4096;
    while (static_cast<int>(signal.size()) < warm + kFft) {
        float l[studio::kBlock] = {}, r[studio::kBlock] = {};
        voice.render(l, r, studio::kBlock, studio::LayerMods{});
        // One channel is enough, as held() has centred the voice.
        signal.insert(signal.end(), l, l + studio::kBlock);
    }
    std::vector<std::complex<double>> a(kFft);
    for (int i = 0; i < kFft; ++i) {
        // Blackman-Harris: leakage 92 dB down, far below what is measured.
        const double x = 2.0 * M_PI * i / kFft;
        // The weights run from 0.00006 at the start of the block to 1 in its middle, which removes
        // the jump where the transform wraps the block around.
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        a[i] = signal[warm + i] * w;
    }
    fft(a);
    const double binHz = kRate / kFft;
    double total = 0.0, alias = 0.0;
    // The input is real, so the upper half of the spectrum mirrors the lower and is skipped.
    for (int b = 0; b < kFft / 2; ++b) {
        const double p = std::norm(a[b]);
        total += p;
        const double f = b * binHz;
        // k is the number of the nearest harmonic; k = 0 makes a constant offset count as harmonic
        // too. The six bins on either side cover the window's main lobe, about four bins each way,
        // with some margin.
        const double k = std::round(f / f0);
        const bool harmonic = std::fabs(f - k * f0) <= 6.0 * binHz;
        if (!harmonic && f < 16000.0) alias += p;
    }
    // The floor of 1e-30 keeps the logarithm finite when nothing folds back. A silent voice has no
    // ratio to take and reports -300.
    return total > 0.0 ? 10.0 * std::log10(std::max(alias, 1e-30) / total) : -300.0;
}

// One case to measure: the recipe has already been through held(), and pitches are in Hz.
struct Voice {
    std::string name;
    studio::LayerRecipe recipe;
    std::vector<double> pitches;
};

// Noise has no harmonics to measure between, so those waves are left out.
bool tonal(const studio::LayerRecipe& r) {
    return r.wave != studio::Wave::Noise && r.wave != studio::Wave::MetalNoise;
}

// Every tonal layer of every effect at its start and end pitch, and every
// instrument at the lowest and highest note its song gives it.
std::vector<Voice> bankVoices() {
    std::ifstream in(std::string(QUILLOP_SOURCE_DIR) + "/assets/Audio/Mobile/MasterBank.bank");
    const nlohmann::json bank = nlohmann::json::parse(in);
    std::vector<Voice> out;
    std::vector<std::string> errors;
    for (const auto& e : bank["events"]) {
        const std::string name = e["name"];
        std::vector<std::string> params;
        for (const auto& p : e.value("parameters", nlohmann::json::array())) params.push_back(p["name"]);
        if (e.contains("sfx")) {
            const studio::SfxRecipe sfx = studio::parseSfx(e["sfx"], params, errors, name);
            for (size_t i = 0; i < sfx.layers.size(); ++i) {
                const studio::LayerRecipe& l = sfx.layers[i];
                if (!tonal(l)) continue;
                // Twelve semitones double the frequency: a layer at 220 Hz with a slide of 12 ends
                // at 440. Taken from l, because held(l) has no slide left.
                const double end = l.freq * std::exp2(l.slideSemis / 12.0);
                out.push_back({name + " layer " + std::to_string(i), held(l), {l.freq, end}});
            }
            continue;
        }
        const studio::Song song = studio::parseSong(e["song"], params, errors, name);
        for (size_t t = 0; t < song.tracks.size(); ++t) {
            const studio::Track& track = song.tracks[t];
            if (track.kind == studio::TrackKind::Drums) {
                for (const auto& piece : track.kit) {
                    for (const auto& l : piece.layers) {
                        if (!tonal(l)) continue;
                        const double end = l.freq * std::exp2(l.slideSemis / 12.0);
                        out.push_back({name + " " + track.name + " " + piece.token, held(l), {l.freq, end}});
                    }
                }
                continue;
            }
            if (!tonal(track.instrument)) continue;
            // Start values outside the MIDI range of 0 to 127, so the first note replaces both. If
            // hi is still negative afterwards, the track plays no note and is skipped.
            float lo = 200.0f, hi = -1.0f;
            for (const auto& ev : song.events) {
                if (ev.track != t) continue;
                // One event may hold several notes, and each counts towards the range.
                for (int k = 0; k < ev.count; ++k) {
                    lo = std::min(lo, ev.midi[k]);
                    hi = std::max(hi, ev.midi[k]);
                }
            }
            if (hi < 0.0f) continue;
            auto hz = [&](float midi) {
                // MIDI note 69 is 440 Hz and 81, an octave up, is 880. The instrument's freq acts
                // as a factor on the note's pitch.
                return 440.0 * std::exp2((midi - 69.0) / 12.0) * track.instrument.freq;
            };
            out.push_back({name + " " + track.name, held(track.instrument), {hz(lo), hz(hi)}});
        }
    }
    // Must be an EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return out;
}

}  // namespace

TEST(AudioAlias, EveryVoiceKeepsItsFoldedBackEnergySixtyDecibelsDown) {
    const auto voices = bankVoices();
    // Guards against a bank that parses to few or no voices, which would let the loop pass with
    // little measured.
    ASSERT_GT(voices.size(), 40u);
    double worst = -300.0;
    for (const auto& v : voices) {
        for (double f0 : v.pitches) {
            const double db = aliasDb(v.recipe, f0);
            worst = std::max(worst, db);
            // -60 dB is a millionth of the energy. The check does not end the test, so each voice
            // over the limit is named.
            EXPECT_LE(db, -60.0) << v.name << " at " << f0 << " Hz";
        }
    }
    std::printf("the grittiest voice folds back %.1f dB\n", worst);
}
