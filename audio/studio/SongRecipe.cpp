// The songs of a bank: tempo, tracks and the patterns written in note names or
// chord degrees, read once when the bank loads.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "audio/studio/Recipe.h"
#include "audio/studio/RecipeFields.h"

namespace studio {

using nlohmann::json;

namespace {

// Turns a song's JSON into a flat grid of timed events. Tracks are read first, because the
// patterns find their track by name and use its kind, kit and octave. The intro sections and then
// the looping sections are expanded into raw notes on absolute steps, and a later pass works out
// how long each pitched note lasts. The notes are finally packed into one event array with a start
// index per step. Problems are added to the error list while parsing goes on, so the caller has to
// look at that list to know whether the song was read in full.
std::vector<std::string> splitTokens(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        if (tok != "|") out.push_back(tok);
    }
    return out;
}

// The chord that holds over part of a bar. Tones are semitones above the root, so the defaults
// spell A minor from MIDI note 57: 57, 60, 64.
struct ChordSpan {
    float root = 57;
    std::vector<float> tones{0, 3, 7};
};

// Chord-relative degree: "1" root, "3"/"5"/"7" the chord's own third, fifth and
// seventh, "2"/"4"/"6" scale steps above the root; each "+" or "-" an octave.
bool parseDegree(const std::string& tok, const ChordSpan& chord, int octave, float& midi) {
    // The digit must come first and only "+" or "-" may follow, so "10" is refused at its second
    // character. The cast matters because isdigit is undefined for negative char values. On
    // failure midi is left untouched.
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
    // The third, fifth and seventh follow the chord where it has them. Otherwise a major third
    // (4), a perfect fifth (7) or a minor seventh (10) stands in, so "7" over a plain triad still
    // sounds.
    const auto& t = chord.tones;
    float semis = 0;
    switch (degree) {
        case 1:
            semis = 0;
            break;
        // Degrees 2, 4 and 6 are fixed distances of 2, 5 and 9 semitones, whether the chord is
        // major or minor.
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
    // With octave 3, root 57 and tones 0, 3, 7, the token "3+" gives 12 * 4 + 9 + 3 + 12 = 72. The
    // root's own octave drops out, since only its pitch class is used.
    midi = 12.0f * static_cast<float>(octave + 1) + rootPc + semis + static_cast<float>(shift);
    return true;
}

}  // namespace

Song parseSong(const json& j, const std::vector<std::string>& paramNames, std::vector<std::string>& errors,
               const std::string& where) {
    Song song;
    // The lower bound also keeps the tempo above zero for the division that gives the step length.
    song.bpm = std::clamp(num(j, "bpm", 120.0f), 30.0f, 300.0f);
    song.swing = std::clamp(num(j, "swing", 0.0f), 0.0f, 0.5f);
    song.gain = num(j, "gain", 1.0f);
    // Four steps to a beat: at 120 bpm a step lasts 60 / 120 / 4 = 0.125 s.
    const float stepSeconds = 60.0f / song.bpm / 4.0f;
    if (auto e = j.find("echo"); e != j.end() && e->is_object()) {
        // The echo is written in steps so that it follows the tempo. Three steps at 120 bpm are
        // 0.375 s; at 60 bpm they would be 0.75 s and are held to 0.5.
        song.echoTime = std::clamp(num(*e, "steps", 3.0f) * stepSeconds, 0.01f, 0.5f);
        song.echoFeedback = std::clamp(num(*e, "feedback", 0.3f), 0.0f, 0.9f);
        song.echoLowpass = num(*e, "lowpass", 3000.0f);
    }
    // An unknown name here just leaves -1; only a track's gate reports one as an error.
    song.stageParam = paramIndex(paramNames, j.value("stage", ""));
    song.fadeParam = paramIndex(paramNames, j.value("fade", ""));

    std::map<std::string, int> trackIndex;
    // These two run parallel to song.tracks and are indexed by track number, so each accepted
    // track must push to both.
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
                // Skipped before anything is registered, so a pattern written for this track will
                // later be reported as having no track.
                continue;
            }
            if (auto in = tj.find("instrument"); in != tj.end()) {
                t.instrument = parseLayer(*in, errors, tw);
                // Replaces whatever frequency parseLayer settled on when the instrument does not
                // state one itself.
                if (in->find("freq") == in->end()) t.instrument.freq = 1.0f;
            }
            if (auto kit = tj.find("kit"); kit != tj.end() && kit->is_object()) {
                // The order of the kit matters after this: a drum event stores its piece as an
                // index into it.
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
            // Taken only as a complete set of four; any other length leaves the track's default
            // gains.
            if (auto sg = tj.find("stageGain"); sg != tj.end() && sg->is_array() && sg->size() == 4) {
                for (int i = 0; i < 4; ++i) t.stageGain[i] = (*sg)[i].get<float>();
            }
            if (auto g = tj.find("gate"); g != tj.end() && g->is_string()) {
                t.gateParam = paramIndex(paramNames, g->get<std::string>());
                if (t.gateParam < 0) errors.push_back(tw + ": gate names unknown parameter " + g->dump());
            }
            // When two tracks share a name, patterns go to the later one.
            trackIndex[t.name] = static_cast<int>(song.tracks.size());
            trackOctave.push_back(tj.value("octave", 3));
            trackGateFraction.push_back(num(tj, "gateFraction", 0.9f));
            song.tracks.push_back(std::move(t));
        }
    }
    if (song.tracks.empty() || song.tracks.size() > 16) {
        errors.push_back(where + ": a song needs 1 to 16 tracks");
        song.tracks.resize(std::min<size_t>(song.tracks.size(), 16));
    }

    // Flatten intro + order into one grid of steps.
    struct RawNote {
        // Counted from the start of the whole song, not of the section.
        int step;
        NoteEvent ev;
        // Marks an "x": it ends the note before it but never becomes an event itself.
        bool off;
    };
    std::vector<RawNote> raw;
    int totalSteps = 0;
    auto sections = j.find("sections");
    // Expands one section at the current end of the grid. A section named twice is written out
    // twice, and an unknown one adds no steps.
    auto appendSection = [&](const std::string& name) {
        if (sections == j.end() || !sections->contains(name)) {
            errors.push_back(where + ": unknown section '" + name + "'");
            return;
        }
        const json& sj = (*sections)[name];
        std::vector<std::vector<ChordSpan>> bars;
        for (const auto& barTok : splitTokens(sj.value("chords", "C"))) {
            std::vector<ChordSpan> spans;
            std::stringstream ss(barTok);
            std::string c;
            // Commas divide a bar among chords: "Am,F" gives each half of it.
            while (std::getline(ss, c, ',')) {
                ChordSpan span;
                if (!parseChordName(c, span.root, span.tones)) {
                    errors.push_back(where + " section " + name + ": bad chord '" + c + "'");
                }
                // A bad chord still takes its place, so the other chords of the bar keep their
                // share of the steps.
                spans.push_back(span);
            }
            bars.push_back(spans.empty() ? std::vector<ChordSpan>{ChordSpan{}} : spans);
        }
        const int bars_n = static_cast<int>(bars.size());
        // The chords alone decide how long a section is; patterns are fitted to that length.
        const int len = bars_n * song.stepsPerBar;
        auto chordAt = [&](int s) -> const ChordSpan& {
            const auto& spans = bars[s / song.stepsPerBar];
            const int within = s % song.stepsPerBar;
            // Integer division shares out the bar. With 16 steps and two chords, step 7 gives 14 /
            // 16 = 0 and step 8 gives 1; three chords would get 6, 5 and 5 steps.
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
                // A pattern shorter than the section repeats, so 16 tokens play twice over 32
                // steps. One that does not divide evenly is reported but still laid out, its last
                // repeat cut off at the section's end.
                if (len % static_cast<int>(tokens.size()) != 0) {
                    errors.push_back(where + " section " + name + ": the " + std::to_string(tokens.size()) +
                                     " steps of track '" + it.key() + "' do not fit its " +
                                     std::to_string(len) + " steps");
                }
                for (int s = 0; s < len; ++s) {
                    const std::string& tok = tokens[s % tokens.size()];
                    // A rest adds nothing, so the note before it keeps sounding; only "x" or
                    // another note ends it.
                    if (tok == ".") continue;
                    RawNote rn{totalSteps + s, NoteEvent{}, false};
                    rn.ev.track = static_cast<uint8_t>(track);
                    if (tok == "x") {
                        rn.off = true;
                        raw.push_back(rn);
                        continue;
                    }
                    if (t.kind == TrackKind::Drums) {
                        std::stringstream ds(tok);
                        std::string piece;
                        // "K+h" makes two events on the same step: piece K at full velocity and
                        // piece H at half. Lower case means a soft hit, so a kit token starting
                        // with a lower-case letter can never match.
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
                    // The length check leaves a lone "~" as it is instead of stripping it to
                    // nothing.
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
                        // Set, not multiplied: "~p" is as loud as "p" or "~P".
                        if (body == "p") rn.ev.velocity = 0.6f;
                        const float base =
                            12.0f * static_cast<float>(trackOctave[track] + 1) + std::fmod(chord.root, 12.0f);
                        // Tones past the fourth are dropped. The root is placed as in parseDegree,
                        // so degree 1 on a track of the same octave matches the chord's root when
                        // its first tone is 0.
                        rn.ev.count = static_cast<uint8_t>(std::min<size_t>(4, chord.tones.size()));
                        for (int n = 0; n < rn.ev.count; ++n) rn.ev.midi[n] = base + chord.tones[n];
                        raw.push_back(rn);
                        continue;
                    }
                    float midi = 0;
                    // Note names are tried first and ignore the chord; only what is not a note
                    // name is read as a degree of the chord at this step.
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
        // Moved on only after all patterns are placed, since each of them counts from the
        // section's first step.
        totalSteps += len;
    };
    if (auto intro = j.find("intro"); intro != j.end() && intro->is_array()) {
        for (const auto& s : *intro) appendSection(s.get<std::string>());
    }
    // Taken between the two lists: steps before it belong to the intro, steps from it on to the
    // loop.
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
            // The notes are in step order by now, so the first later entry of the same track is
            // the nearest. Entries for "x" are still in the list and count here.
            if (raw[k].ev.track == rn.ev.track && raw[k].step > rn.step) {
                next = raw[k].step;
                break;
            }
        }
        if (next < 0) {  // wraps to the first event of the track in the loop
            // Stays in force only for a track with no entry in the loop: its last intro note is
            // measured to one bar past the end.
            next = totalSteps + song.stepsPerBar;
            for (const auto& r2 : raw) {
                if (r2.ev.track == rn.ev.track && r2.step >= song.loopFromStep) {
                    // The first loop entry as met on the next pass. With a loop from step 32 to
                    // 96, a note at 90 and a first entry at 36, next is 36 + 64 = 100, ten steps
                    // on. A track's only loop note finds itself and spans the whole loop.
                    next = r2.step + loopLen;
                    break;
                }
            }
        }
        // Ten steps of 0.125 s at the default fraction of 0.9 give 1.125 s, leaving a short gap
        // before the next note.
        rn.ev.gate = static_cast<float>(next - rn.step) * stepSeconds * trackGateFraction[rn.ev.track];
    }
    // The extra entry gives the last step an end as well: the events of step s run from
    // stepStart[s] up to stepStart[s + 1].
    song.stepStart.assign(totalSteps + 1, 0);
    for (const auto& rn : raw) {
        if (rn.off) continue;
        // Counted one place ahead so that the running sum turns counts into starts. Steps with 2,
        // 0 and 1 events give 0, 2, 0, 1 and then 0, 2, 2, 3.
        song.stepStart[rn.step + 1]++;
    }
    for (int s = 0; s < totalSteps; ++s) song.stepStart[s + 1] += song.stepStart[s];
    song.events.resize(song.stepStart[totalSteps]);
    // A write position per step, copied so that stepStart itself stays intact while the events are
    // filled in.
    std::vector<uint32_t> fill(song.stepStart.begin(), song.stepStart.end() - 1);
    for (const auto& rn : raw) {
        if (rn.off) continue;
        // The sort was stable, so events sharing a step keep the order in which the patterns
        // produced them. Entries skipped here must be the same ones skipped in the count, or the
        // positions would drift.
        song.events[fill[rn.step]++] = rn.ev;
    }
    return song;
}

}  // namespace studio
