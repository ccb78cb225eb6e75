// What the banks actually sound like through the null device: every event is
// audible, parameters move pitch and texture, music layers follow the game.
#include "audio/studio/LoudnessMeter.h"
#include "tests/audio/AudioTestSupport.h"

using audiotest::AudioTest;
using audiotest::dominantFrequency;
using audiotest::peak;
using audiotest::rms;

namespace {

// Samples per channel in one game frame. The mix is interleaved stereo, so a frame takes 2 *
// kFrame floats and every offset into a buffer needs that factor of 2.
constexpr int kFrame = kAudioFramesPerGameFrame;

// Starts an event with its parameters already in place, so that the first sample is made with
// them. The caller holds the returned instance and has to release it; an unknown path gives null.
studio::EventInstance* startWith(const std::string& path,
                                 const std::vector<std::pair<std::string, float>>& params) {
    studio::EventInstance* inst = FMODAudioEngine::getEvent(path);
    if (!inst) return nullptr;
    for (const auto& [name, value] : params) {
        // An event without this parameter skips it, which lets one list serve events of different
        // kinds.
        if (auto* p = inst->getParameter(name)) p->setValue(value);
    }
    inst->start();
    return inst;
}

}  // namespace

// Plays the events one at a time and waits for each to be freed, so a silent event cannot pass on
// the sound of the one before it.
TEST_F(AudioTest, EveryGameEventIsAudibleThroughTheNullDevice) {
    for (const auto& path : audiotest::gameEventPaths()) {
        SCOPED_TRACE(path);
        studio::EventInstance* inst =
            startWith(path, {{"HeroShootParameter", 50.0f}, {"ExtraGunIsOn", 1.0f}});
        ASSERT_NE(inst, nullptr);
        const auto out = frames(60);
        // The quietest are the hits that come many times a second, mixed to
        // sit under the music: their peaks are near -30 dBFS.
        EXPECT_GT(peak(out), 0.02f);
        EXPECT_LT(peak(out), 1.0f) << "the soft clipper keeps every sample inside full scale";
        EXPECT_GT(rms(out), 0.001);
        // Loops and songs would not end by themselves. Stopping without a fade lets two frames be
        // enough for the instance to be gone.
        inst->stop(studio::StopMode::Immediate);
        inst->release();
        frames(2);
        EXPECT_EQ(FMODAudioEngine::getStudioSystem()->instanceCount(), 0u);
    }
}

// Measures the pitch of the same hit at rising parameter values and compares each with the one
// before. The values skip some steps, so a rise is demanded over gaps of one step and more.
TEST_F(AudioTest, PitchParametersRaiseTheSoundStepByStep) {
    struct Case {
        const char* path;
        const char* param;
        std::vector<float> values;
    };
    const std::vector<Case> cases = {
        {"event:/Hits/BonusBoxHit", "BonusBoxPitch", {1, 2, 3, 5, 8, 12}},
        {"event:/Explosions/SnakeMiniExplode", "pitch", {1, 2, 4, 7, 10, 12}},
    };
    for (const auto& c : cases) {
        // Starting from 0 lets the first value pass with any positive frequency; the comparison
        // begins with the second.
        double previous = 0.0;
        for (float v : c.values) {
            SCOPED_TRACE(std::string(c.path) + " " + c.param + "=" + std::to_string(v));
            studio::EventInstance* inst = startWith(c.path, {{c.param, v}});
            ASSERT_NE(inst, nullptr);
            // Releasing a sound that has started does not cut it. It plays to its end and is then
            // freed, so the frames below still hear it.
            inst->release();
            const auto out = frames(6);
            // The first 40 ms: the tonal body of the hit.
            const double f = dominantFrequency(out, 96, 1824);
            // A semitone is a factor of about 1.0595. The limit of 1.05 sits just under it and
            // leaves room for the error of the measurement.
            EXPECT_GT(f, previous * 1.05) << "each step is at least a semitone higher";
            previous = f;
            // Half a second for this hit to die away, so that its tail does not enter the next
            // measurement.
            frames(30);
        }
    }
}

TEST_F(AudioTest, FirePowerThickensTheFiringLoop) {
    // Returns the level of two seconds of the loop. The parameter follows the start directly, with
    // no frame mixed between, and the 20 frames after stopping keep the fade out of the next run.
    auto loopLevel = [&](float power) {
        FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
        FMODAudioEngine::setHeroShootParameter("HeroShootParameter", power);
        const auto out = frames(120);
        FMODAudioEngine::stopHeroShoot();
        frames(20);
        return rms(out);
    };
    const double weak = loopLevel(0);
    const double mid = loopLevel(50);
    const double full = loopLevel(100);
    // A factor of 1.2 is about 1.6 dB. Both limits together ask full power for at least 1.44 times
    // the weakest level.
    EXPECT_GT(mid, weak * 1.2);
    EXPECT_GT(full, mid * 1.2);
}

TEST_F(AudioTest, MusicLayersFollowTheStageAndTheExtraGun) {
    // Loudness as heard, not the raw level: the layers that join (snare,
    // pad, hats) sit above the kick and the bass, where the raw level hardly
    // moves, and each stage is mixed to be fuller rather than much louder.
    auto musicLoudness = [&](float stage, float extraGun) {
        FMODAudioEngine::startBackgroundMusic("event:/Music/BackGroundMusic");
        FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
        FMODAudioEngine::setBackgroundMusicParam("stageparameter", stage);
        FMODAudioEngine::setBackgroundMusicParam("ExtraGunIsOn", extraGun);
        // Past the two-bar intro, into the first section.
        const auto out = frames(60 * 8);
        FMODAudioEngine::stopBackgroundMusic();
        // Lets the stopped song fade out before the next run, which would otherwise be measured
        // with two songs sounding.
        frames(120);
        studio::LoudnessMeter meter;
        // Skips the first four of the eight seconds: 2 * 800 * 240 = 384000 floats. The other
        // 384000 go to the meter as 192000 stereo frames, hence the division by 2 below.
        const size_t from = 2 * kFrame * 60 * 4;
        meter.add(out.data() + from, (out.size() - from) / 2);
        return meter.integrated();
    };
    const double s1 = musicLoudness(1, 0);
    const double s2 = musicLoudness(2, 0);
    const double s3 = musicLoudness(3, 0);
    const double s4 = musicLoudness(4, 0);
    // Compared with s1, which has the same stage, so the extra gun is the one thing that differs.
    const double lead = musicLoudness(1, 1);
    EXPECT_GT(s2, s1 + 0.4);
    EXPECT_GT(s3, s2 + 0.15);
    EXPECT_GT(s4, s3 + 0.15);
    // The three rises above add up to at least 0.7, so the last stage has to land between 0.7 and
    // 2 above the first.
    EXPECT_LT(s4, s1 + 2.0) << "the last stage stays near the loudness the mix is set for";
    EXPECT_GT(lead, s1 + 0.4) << "the lead voice joins while the extra gun flies";
}

TEST_F(AudioTest, FadeVolumeFadesTheMusicToSilence) {
    FMODAudioEngine::startBackgroundMusic("event:/Music/BossMusic");
    EXPECT_GT(peak(frames(120)), 0.05f);
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 50);
    // The offset skips the first of the two seconds, so the level is taken after the change of
    // volume and not during it.
    const double half = rms(frames(120), 2 * kFrame * 60);
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 0);
    frames(60);
    // Exact zero is expected, not merely a low level: at FadeVolume 0 the song still runs but adds
    // nothing to the mix.
    EXPECT_EQ(peak(frames(30)), 0.0f);
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
    const double full = rms(frames(120), 2 * kFrame * 60);
    EXPECT_GT(full, half * 1.5);
}

TEST_F(AudioTest, StoppingMusicWithFadeOutReachesSilenceWithinItsFadeTime) {
    for (const char* path :
         {"event:/Music/BackGroundMusic", "event:/Music/BackgroundMusic", "event:/Music/BossMusic"}) {
        SCOPED_TRACE(path);
        FMODAudioEngine::startBackgroundMusic(path);
        FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
        frames(240);
        // Has to be read before the stop, because stopping empties the slot and backgroundMusic()
        // then returns null.
        const float fadeSeconds = FMODAudioEngine::backgroundMusic()->getDescription()->fadeOut();
        ASSERT_GT(fadeSeconds, 0.0f);
        FMODAudioEngine::stopBackgroundMusic();
        // Rounded up to whole frames, so a fade that ends within a frame is covered: 1.01 s would
        // give 61 frames.
        const int fadeFrames = static_cast<int>(std::ceil(fadeSeconds * 60.0f));
        const auto fade = frames(fadeFrames);
        const size_t tenth = fade.size() / 10;
        // Compares the first tenth of the fade with the last. A factor of 4 is about 12 dB; a cut
        // would leave the first tenth mostly silent too.
        EXPECT_GT(rms(fade, 0, tenth), 4.0 * rms(fade, fade.size() - tenth)) << "it fades, it does not cut";
        // The master limiter's look-ahead hands on the fade's last samples late.
        EXPECT_EQ(peak(frames(30), 2 * studio::TruePeakLimiter::kDelay), 0.0f);
        EXPECT_EQ(FMODAudioEngine::getStudioSystem()->instanceCount(), 0u);
    }
}

// Far more sounds than voices, 40 in each of 250 frames. Sounds that lose their voice early must
// still give back their instance, or the count would grow with every flood.
TEST_F(AudioTest, TenThousandOneShotsLeaveNoInstanceBehind) {
    const auto& paths = audiotest::gameEventPaths();
    std::vector<std::string> oneShots;
    for (const auto& p : paths) {
        if (p.rfind("event:/Music/", 0) != 0 && p != "event:/Misc/HeroShoot") oneShots.push_back(p);
    }
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    studio::Mixer& mixer = sys->getCoreSystem()->mixer();
    int played = 0;
    int mostVoices = 0;
    while (played < 10000) {
        for (int i = 0; i < 40 && played < 10000; ++i, ++played) {
            FMODAudioEngine::playEvent(oneShots[played % oneShots.size()]);
        }
        frames(1);
        // Sampled after each frame, when that frame's new sounds have been given voices.
        mostVoices = std::max(mostVoices, mixer.activeVoices());
    }
    EXPECT_LE(mostVoices, studio::Mixer::kSfxVoices);
    EXPECT_GT(mixer.stolenVoices(), 0u) << "the flood had to steal voices";
    frames(60 * 4);  // the longest effect is under three seconds
    EXPECT_EQ(sys->instanceCount(), 0u);
    EXPECT_EQ(mixer.activeVoices(), 0);
    EXPECT_EQ(peak(frames(2)), 0.0f);
}

TEST_F(AudioTest, SequencerPlaysTheWrittenNotesOnTime) {
    // 120 BPM: a sixteenth is 0.125 s, so each note below lasts half a second.
    const char* bank = R"({"format": "quillop-bank", "version": 1,
        "buses": {"m": {"mix": "music"}},
        "events": {"song": {"bus": "m", "parameters": [{"name": "stageparameter", "min": 0, "max": 4, "default": 1}],
          "song": {"bpm": 120, "stage": "stageparameter",
            "tracks": [{"name": "tune", "kind": "melodic", "octave": 4, "gain": 0.5, "gateFraction": 1.0,
                        "instrument": {"wave": "sine", "env": [0.005, 0, 0.1, 1.0, 0.01]}}],
            "sections": {"A": {"chords": "Am", "patterns": {"tune": "A4 . . . C5 . . . 5 . . . 1+ . . ."}}},
            "order": ["A"]}}},
        "paths": {"event:/Test/Song": "song"}})";
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    // Adds a song beside the game's own banks, so the notes are known here and do not depend on
    // the game's music.
    ASSERT_NE(sys->loadBankMemory("song-test.bank", bank), nullptr);
    FMODAudioEngine::startBackgroundMusic("event:/Test/Song");
    const auto out = frames(150);  // 2.5 s: the bar and the start of its repeat
    // The chord is Am and the track sits in octave 4, so 5 is its fifth, E5 at 659.26 Hz, and 1+
    // the root an octave up, A5 at 880 Hz. The last entry is the first note again, after the loop.
    const double expected[] = {440.0, 523.25, 659.26, 880.0, 440.0};
    // Each window takes samples 6000 to 18000 of a note's 24000, away from its attack and release.
    // The last one ends at 4 * 24000 + 18000 = 114000, inside the 120000 mixed.
    for (int note = 0; note < 5; ++note) {
        SCOPED_TRACE(note);
        // The middle of each half-second note.
        const double f = dominantFrequency(out, static_cast<size_t>(note * 24000 + 6000), 12000, 200, 2000);
        // 1.5 percent is about a quarter of a semitone, so a neighbouring note cannot pass.
        EXPECT_NEAR(f, expected[note], expected[note] * 0.015);
    }
}
