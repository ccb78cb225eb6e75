// The event system underneath the service: bank parsing, the lock-free
// queue, the mixer's voice stealing and clipping, the WAV output, and the
// desktop path where a device thread pulls the mix.
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/studio/Recipe.h"
#include "audio/studio/SpscQueue.h"
#include "audio/studio/WavWriter.h"
#include "tests/audio/AudioTestSupport.h"

using audiotest::AudioTest;
using audiotest::peak;

namespace {

// Opened as binary so that the bytes and the size are those on disk. A file that cannot be opened
// gives an empty string, so callers check the size first where they index into it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first, whatever the byte order of the machine; at + 3 must lie inside
// the string. The casts to unsigned char matter because a signed char of 0x80 would spread its
// sign over the upper bits. For 48000 the bytes 80 BB 00 00 give 128 + 187 * 256.
uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// The running test's name goes into the path, which keeps tests from writing over each other's
// files. It works inside a test alone, since there is no current test elsewhere.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           name;
}

// A device that pulls like a sound card, driven by the test instead of a thread.
class PullingOutput : public studio::AudioOutput {
public:
    // Keeps the callback and its argument for pull(). Nothing is rendered here, so the test
    // decides when the first block is mixed.
    bool open(RenderFn render, void* user, std::string&) override {
        render_ = render;
        user_ = user;
        return true;
    }
    // After this pull() returns silence instead of calling into a system that may be gone.
    void close() override { render_ = nullptr; }
    // Tells the core that the device asks for the mix itself, in contrast to the null device,
    // which is advanced by game frames.
    bool pulls() const override { return true; }
    int bufferFrames() const override { return 512; }
    std::string describe() const override { return "test device"; }
    // Does the work of the device's callback on the calling thread. The buffer starts as zeros and
    // holds two floats per frame, so a closed device yields silence of the right length.
    std::vector<float> pull(int frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        if (render_) render_(user_, out.data(), frames);
        return out;
    }

private:
    // Set together with user_ by open(); null means that the device is not open.
    RenderFn render_ = nullptr;
    void* user_ = nullptr;
};

// Refuses to open and keeps no callback. The error text is what the test later looks for in the
// log.
class FailingOutput : public PullingOutput {
public:
    bool open(RenderFn, void*, std::string& error) override {
        error = "sound card 'test' is busy";
        return false;
    }
};

}  // namespace

TEST(AudioRecipe, NoteAndChordNames) {
    struct Note {
        const char* text;
        float midi;
    };
    // Note numbers are 12 * (octave + 1) plus the semitone above C. Bb2 is 12 * 3 + 10 = 46, and
    // E-1 shows that the octave may be negative: 12 * 0 + 4 = 4.
    for (const Note& n : {Note{"A4", 69}, Note{"C4", 60}, Note{"C#5", 73}, Note{"Bb2", 46}, Note{"G#4", 68},
                          Note{"E-1", 4}}) {
        float m = 0;
        EXPECT_TRUE(studio::parseNoteName(n.text, m)) << n.text;
        EXPECT_EQ(m, n.midi) << n.text;
    }
    // Covers an empty name, a letter that is no note, a note without an octave, an octave of two
    // digits, and the parts in the wrong order.
    for (const char* bad : {"", "H4", "A", "A#", "Ab45", "4A"}) {
        float m = 0;
        EXPECT_FALSE(studio::parseNoteName(bad, m)) << bad;
    }
    float root = 0;
    std::vector<float> tones;
    ASSERT_TRUE(studio::parseChordName("Am", root, tones));
    // A chord name has no octave, so its root is placed in octave 3: A3 is 57, and Bb3 below is
    // 58. The tones are semitones above that root, not note numbers.
    EXPECT_EQ(root, 57);
    EXPECT_EQ(tones, (std::vector<float>{0, 3, 7}));
    ASSERT_TRUE(studio::parseChordName("Bb7", root, tones));
    EXPECT_EQ(root, 58);
    EXPECT_EQ(tones, (std::vector<float>{0, 4, 7, 10}));
    EXPECT_FALSE(studio::parseChordName("Xm", root, tones));
    // An unknown ending makes the whole name invalid; it is not read as the C it begins with.
    EXPECT_FALSE(studio::parseChordName("Cmajor", root, tones));
}

// Parsing turns sections, chords and patterns into one list of notes, indexed by step. The intro
// takes steps 0 to 15, the Am bar 16 to 31 and the F bar 32 to 47.
TEST(AudioRecipe, SongPatternsFlattenIntoTimedNotes) {
    const auto j = nlohmann::json::parse(R"({
        "bpm": 120, "stage": "stageparameter",
        "tracks": [{"name": "bass", "kind": "melodic", "octave": 2, "gateFraction": 1.0},
                   {"name": "pad", "kind": "chord", "octave": 4},
                   {"name": "drums", "kind": "drums", "kit": {"K": [{"wave": "sine"}]}}],
        "sections": {"I": {"chords": "C", "patterns": {"drums": "K . . . k . . . K . . . k . . ."}},
                     "A": {"chords": "Am F", "patterns": {"bass": "1 . . . 5 . x . 1+ . . . . . . .",
                                                         "pad": "P . . . . . . . . . . . . . . ."}}},
        "intro": ["I"], "order": ["A"]})");
    std::vector<std::string> errors;
    const studio::Song song = studio::parseSong(j, {"stageparameter"}, errors, "test");
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Sixteen steps for each chord: one bar of intro and two bars of section A.
    EXPECT_EQ(song.steps(), 48);
    EXPECT_EQ(song.loopFromStep, 16) << "the intro plays once";
    // An index into the list of parameter names given to parseSong, where the name stands first.
    EXPECT_EQ(song.stageParam, 0);
    // Gives the notes that begin on a step. The notes of all steps lie in one array, and a step's
    // notes end where those of the next step begin, so an empty step has two equal offsets.
    auto at = [&](int step) {
        return std::vector<studio::NoteEvent>(song.events.begin() + song.stepStart[step],
                                              song.events.begin() + song.stepStart[step + 1]);
    };
    ASSERT_EQ(at(4).size(), 1u);
    EXPECT_EQ(at(4)[0].velocity, 0.5f) << "lower case is a ghost note";
    const auto first = at(16);
    ASSERT_EQ(first.size(), 2u);
    // The order of the notes within a step is not part of the contract, so they are told apart by
    // track; the bass is listed first and has index 0.
    const studio::NoteEvent& bass = first[0].track == 0 ? first[0] : first[1];
    const studio::NoteEvent& pad = first[0].track == 0 ? first[1] : first[0];
    EXPECT_EQ(bass.midi[0], 45) << "A2";
    EXPECT_FLOAT_EQ(bass.gate, 4 * 0.125f) << "held until the next note";
    ASSERT_EQ(pad.count, 3);
    // The pad's P plays the whole chord in octave 4: the root 69 plus 0, 3 and 7 gives 69, 72 and
    // 76.
    EXPECT_EQ(pad.midi[0], 69);
    EXPECT_EQ(pad.midi[1], 72);
    EXPECT_EQ(pad.midi[2], 76);
    ASSERT_EQ(at(20).size(), 1u);
    // The bass root is 45, and the fifth lies 7 semitones above it.
    EXPECT_EQ(at(20)[0].midi[0], 52) << "the fifth of A minor";
    // The note begins at step 4 of the bar and the x stands at step 6, which leaves two
    // sixteenths.
    EXPECT_FLOAT_EQ(at(20)[0].gate, 2 * 0.125f) << "cut by the x";
    // The bass pattern is one bar long and is played again for the second chord, so the 1+ at step
    // 8 is found at 32 + 8 too. There the root is F2, 41, and an octave more makes 53.
    ASSERT_EQ(at(32 + 8).size(), 1u);
    EXPECT_EQ(at(40)[0].midi[0], 53) << "the octave above F2 in the second bar";
}

// A bank that cannot be read as a whole is refused, while a fault within a single layer or event
// costs no more than that part. Either way the log must say what is wrong.
TEST_F(AudioTest, MalformedBanksAreRejectedWithAClearMessage) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"notjson.bank", "{ this is not", "not a JSON object"},
        {"format.bank", R"({"format": "other", "version": 1})", "unknown format"},
        {"version.bank", R"({"format": "quillop-bank", "version": 7})", "unsupported version"},
        {"types.bank",
         R"({"format": "quillop-bank", "version": 1, "events": {"e": {"sfx": {"layers": [{"slide": ["up", 1]}]}}}})",
         "type must be number"},
    };
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    for (const auto& c : cases) {
        EXPECT_EQ(sys->loadBankMemory(c.name, c.text), nullptr) << c.name;
        // The log has to name the bank as well as the problem, so that the message leads to the
        // file.
        EXPECT_EQ(logsContaining(c.name), 1) << c.name;
        EXPECT_EQ(logsContaining(c.message), 1) << c.name;
    }
    // A readable bank with a bad layer keeps the rest and names the problem.
    const char* partial = R"({"format": "quillop-bank", "version": 1,
        "events": {"e1": {"name": "Odd", "sfx": {"layers": [{"wave": "kazoo"}, {"wave": "sine"}]}}}})";
    // One layer has an unknown wave, the other is fine, and the event gives no bus. Both problems
    // are reported, yet the bank is returned.
    EXPECT_NE(sys->loadBankMemory("partial.bank", partial), nullptr);
    EXPECT_EQ(logsContaining("unknown wave \"kazoo\""), 1);
    EXPECT_EQ(logsContaining("unknown bus"), 1);
}

// All four places of the queue can be used, with none kept free to tell full from empty. A refused
// push must leave the waiting items as they were, so 99 may not turn up below.
TEST(AudioQueue, FullQueueRefusesAndKeepsOrder) {
    studio::SpscQueue<int, 4> q;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(99));
    int v = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(q.pop(v));
    EXPECT_TRUE(q.empty());
}

TEST(AudioQueue, TwoThreadsPassEveryItemInOrder) {
    studio::SpscQueue<uint64_t, 256> q;
    constexpr uint64_t kItems = 200000;
    std::thread producer([&] {
        for (uint64_t i = 0; i < kItems;) {
            // The counter moves on only after a successful push, so a full queue makes the
            // producer try the same value again.
            if (q.push(i)) ++i;
        }
    });
    uint64_t expected = 0;
    bool ordered = true;
    while (expected < kItems) {
        uint64_t v;
        if (q.pop(v)) {
            // The result is gathered in a flag and checked once at the end. Comparing with the
            // expected value catches lost, repeated and swapped items alike.
            ordered = ordered && v == expected;
            ++expected;
        }
    }
    // Joined after the queue has been read. With 256 places for 200000 items, a producer joined
    // earlier would wait for room for ever.
    producer.join();
    EXPECT_TRUE(ordered);
}

TEST(AudioMixer, SoftClipIsTransparentBelowTheKneeAndNeverReachesFullScale) {
    using studio::Mixer;
    // Compared for equality, not nearness: up to and including 0.75 the sample must pass through
    // unchanged.
    for (float x : {0.0f, 0.1f, -0.5f, 0.75f}) EXPECT_EQ(Mixer::softClip(x), x);
    float previous = Mixer::softClip(0.7f);
    // Steps of 5 percent go from the knee to 1000 in about 150 rounds, fine where the curve bends
    // and coarse far above it.
    for (float x = 0.71f; x < 1000.0f; x *= 1.05f) {
        const float y = Mixer::softClip(x);
        // Equal neighbours are allowed, because far above the knee the curve flattens until two
        // inputs round to the same float.
        EXPECT_GE(y, previous) << x;
        EXPECT_LE(y, Mixer::kClipCeiling) << x;
        EXPECT_EQ(Mixer::softClip(-x), -y);
        previous = y;
    }
    EXPECT_NEAR(Mixer::softClip(0.7501f), 0.7501f, 1e-4f) << "no step at the knee";
}

TEST_F(AudioTest, FullMixerStealsTheLeastImportantVoices) {
    // A bank of its own, so the rules show without the game's sound design.
    const char* bank = R"({"format": "quillop-bank", "version": 1,
        "buses": {"fx": {"mix": "sfx"}},
        "events": {
          "drone": {"bus": "fx", "priority": 3, "sfx": {"layers": [{"wave": "sine", "env": [0.01, 3, 0.1]}]}},
          "loop": {"bus": "fx", "priority": 8, "sfx": {"loopPeriod": 0.1, "layers": [{"wave": "square", "env": [0.001, 0, 0.05]}]}},
          "blip": {"bus": "fx", "priority": 0, "maxInstances": 2, "sfx": {"layers": [{"wave": "triangle", "env": [0.001, 1, 0.1]}]}}},
        "paths": {"event:/Test/Drone": "drone", "event:/Test/Loop": "loop", "event:/Test/Blip": "blip"}})";
    // A higher priority number wins a voice: the loop has 8, the drones 3 and the blip 0. The blip
    // also allows no more than two copies of itself.
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    ASSERT_NE(sys->loadBankMemory("steal-test.bank", bank), nullptr);
    studio::Mixer& mixer = sys->getCoreSystem()->mixer();
    FMODAudioEngine::startHeroShoot("event:/Test/Loop");
    // Commands take effect when a frame is mixed, so this gives the loop its voice before the
    // drones arrive.
    frames(1);
    for (int i = 0; i < 45; ++i) FMODAudioEngine::playEvent("event:/Test/Drone");
    frames(1);
    EXPECT_EQ(mixer.activeSfxVoices(), studio::Mixer::kSfxVoices);
    // 46 sounds want 32 voices, which makes 46 - 32 = 14 steals. The drones are equals, so later
    // ones take voices from earlier ones.
    EXPECT_EQ(mixer.stolenVoices(), 14u) << "45 drones and a loop in 32 voices";
    // A frequency above 0 for this handle shows that the loop still has a voice; the total alone
    // would not tell which sounds were stolen.
    EXPECT_GT(mixer.sfxFrequency(FMODAudioEngine::heroShoot()->handle()), 0.0f)
        << "the loop outranks the drones";
    // Something less important than everything playing is dropped.
    FMODAudioEngine::playEvent("event:/Test/Blip");
    frames(1);
    // A dropped newcomer takes no voice from anyone, so it does not count as stolen.
    EXPECT_EQ(mixer.stolenVoices(), 14u);
    EXPECT_EQ(mixer.activeSfxVoices(), studio::Mixer::kSfxVoices);
    // Once the drones are over, rapid repeats replace their own oldest copy.
    frames(60 * 4);
    // A drone lasts 0.01 + 3 + 0.1 = 3.11 s, so after four seconds the loop is alone.
    ASSERT_EQ(mixer.activeSfxVoices(), 1);
    for (int i = 0; i < 6; ++i) FMODAudioEngine::playEvent("event:/Test/Blip");
    frames(1);
    EXPECT_EQ(mixer.activeSfxVoices(), 1 + 2);
    // Six blips with room for two copies replace four. Free voices are plentiful here, so the
    // limit on copies is the cause and not a full mixer.
    EXPECT_EQ(mixer.stolenVoices(), 14u + 4u);
    FMODAudioEngine::stopHeroShoot();
    frames(60 * 2);
    EXPECT_EQ(sys->instanceCount(), 0u);
}

// Without a sound card each tick must add exactly one game frame to the file, sound or no sound,
// so that the recording keeps time with the game.
TEST_F(AudioTest, HeadlessTicksMixOneFrameEachIntoTheWavFile) {
    const std::string path = tempPath(".wav");
    audioConfigure(AudioConfig{true, path, false});
    for (int i = 0; i < 10; ++i) audioFrameTick();  // nothing asked for sound yet: silence, time kept
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    for (int i = 0; i < 50; ++i) audioFrameTick();
    audioShutdown();
    const std::string wav = readFile(path);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // In the 44-byte header the sample rate stands at byte 24 and the size of the sample data at
    // byte 40.
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(le32(wav, 40), 60u * 800u * 4u) << "60 frames of 800 stereo 16-bit samples";
    EXPECT_EQ(wav.size(), 44u + 60u * 800u * 4u);
    bool silentStart = true, soundLater = false;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) {
        const int16_t s = static_cast<int16_t>(static_cast<unsigned char>(wav[i]) | (wav[i + 1] << 8));
        // The ten ticks before the first sound fill 10 * 800 * 4 = 32000 bytes after the header,
        // and each sample there must be zero.
        if (i < 44 + 10 * 800 * 4) silentStart = silentStart && s == 0;
        // 1000 of 32767 is about 3 percent of full scale, enough to tell a real sound from
        // rounding noise.
        soundLater = soundLater || std::abs(s) > 1000;
    }
    EXPECT_TRUE(silentStart);
    EXPECT_TRUE(soundLater);
    std::remove(path.c_str());
}

// The file is opened when it is configured, so the report comes before any sound. The rest has
// nothing to compare: playing, ticking and shutting down simply have to get through.
TEST_F(AudioTest, UnwritableWavFileIsReportedAndTheGameGoesOn) {
    audioConfigure(AudioConfig{true, "/no/such/folder/out.wav", false});
    EXPECT_EQ(logsContaining("/no/such/folder/out.wav"), 1);
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    for (int i = 0; i < 5; ++i) audioFrameTick();
    audioShutdown();
}

TEST_F(AudioTest, PullingDeviceGetsCommandsThroughTheQueueAndIsRecorded) {
    auto device = std::make_unique<PullingOutput>();
    // The engine takes over the device, so the test keeps a plain pointer to drive it and uses it
    // no later than audioShutdown().
    PullingOutput* pulling = device.get();
    // The factory can hand out this device once, because it moves it away. It also refers to a
    // local variable, which is why the test clears the factory before it returns.
    audioSetOutputFactory([&device]() -> std::unique_ptr<studio::AudioOutput> { return std::move(device); });
    const std::string path = tempPath(".wav");
    audioConfigure(AudioConfig{false, path, false});
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    studio::CoreSystem* core = FMODAudioEngine::lowLevelSystem();
    // Asserted before pulling, as on the null device the callback would not be the one driving the
    // mix.
    ASSERT_TRUE(core->realtime());
    EXPECT_EQ(core->output().describe(), "test device");
    audioFrameTick();  // turns the recording on
    std::vector<float> played;
    for (int i = 0; i < 20; ++i) {
        // Pulling on the test's own thread, in turn with the ticks, makes the number of recorded
        // blocks exact.
        const auto block = pulling->pull(512);
        played.insert(played.end(), block.begin(), block.end());
        audioFrameTick();
    }
    EXPECT_GT(peak(played), 0.1f);
    audioShutdown();
    const std::string wav = readFile(path);
    // 20 blocks of 512 frames at 4 bytes each are 40960 bytes. Nothing was pulled before the
    // recording began, so played and recorded lengths agree.
    EXPECT_EQ(le32(wav, 40), 20u * 512u * 4u) << "what the device played is what the file holds";
    std::remove(path.c_str());
    audioSetOutputFactory(nullptr);
}

TEST_F(AudioTest, DeviceThatFailsToOpenFallsBackToTheNullDevice) {
    audioSetOutputFactory(
        []() -> std::unique_ptr<studio::AudioOutput> { return std::make_unique<FailingOutput>(); });
    audioConfigure(AudioConfig{false, "", false});
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    // The fallback is not driven by a device, so frames() can mix the sound that was asked for
    // before the failure was known.
    EXPECT_FALSE(FMODAudioEngine::lowLevelSystem()->realtime());
    EXPECT_EQ(logsContaining("sound card 'test' is busy"), 1);
    EXPECT_GT(peak(frames(10)), 0.05f);
    audioSetOutputFactory(nullptr);
}

// A sound card that takes its time to open, as one behind a sound server
// does; the test says when the opening ends and how.
class SlowOutput : public PullingOutput {
public:
    explicit SlowOutput(bool opens) : opens_(opens) {}
    // Blocks until release(), so it has to run on a thread other than the test's. The predicate
    // covers a release that comes before the wait, and on failure the base class is not called, so
    // pull() stays silent.
    bool open(RenderFn render, void* user, std::string& error) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        if (!opens_) {
            error = "sound server 'test' does not answer";
            return false;
        }
        return PullingOutput::open(render, user, error);
    }
    // Has the core open the device in the background; opened on the calling thread, the wait above
    // would hold up the test for good.
    bool opensSlowly() const override { return true; }
    void release() {
        // The flag changes under the same mutex the waiting thread checks it with, so the wake-up
        // cannot fall between its check and its sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const bool opens_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_. It stays true once set, so each pass of the test needs a new device.
    bool released_ = false;
};

// A sound asked for during the opening waits for whichever output comes of it: the device if it
// opens, the null device if it does not.
TEST_F(AudioTest, SoundsAskedForWhileTheDeviceOpensAreNotLost) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "the device opens" : "the device fails to open");
        // The system and its output last beyond one pass, so each pass starts from nothing and
        // opens its own device.
        audioResetForTesting();
        auto device = std::make_unique<SlowOutput>(opens);
        SlowOutput* slow = device.get();
        audioSetOutputFactory(
            [&device]() -> std::unique_ptr<studio::AudioOutput> { return std::move(device); });
        audioConfigure(AudioConfig{false, "", false});
        FMODAudioEngine::playEvent("event:/Misc/LevelUp");
        studio::CoreSystem* core = FMODAudioEngine::lowLevelSystem();
        // The game goes on while the device opens; nothing is mixed meanwhile.
        for (int i = 0; i < 5; ++i) audioFrameTick();
        // Neither state is settled yet: the device is not driving the mix, and the fallback has
        // not been chosen.
        EXPECT_TRUE(core->opening());
        EXPECT_FALSE(core->realtime());
        slow->release();
        // The opening ends on another thread at a moment the test cannot know, so it asks again
        // until then and yields the processor in between.
        while (core->opening()) {
            core->realtime();
            std::this_thread::yield();
        }
        if (opens) {
            ASSERT_TRUE(core->realtime());
            std::vector<float> played;
            for (int i = 0; i < 20; ++i) {
                const auto block = slow->pull(512);
                played.insert(played.end(), block.begin(), block.end());
            }
            EXPECT_GT(peak(played), 0.1f) << "the first sound plays once the device is open";
        } else {
            EXPECT_FALSE(core->realtime());
            EXPECT_GT(peak(frames(10)), 0.05f) << "the null device mixes the waiting sound";
        }
        audioShutdown();
        audioSetOutputFactory(nullptr);
    }
}

TEST_F(AudioTest, StolenVoicesFadeOutInsteadOfClicking) {
    // A 500 Hz tone: a frame (800 samples) ends a third of a cycle in, near
    // the crest, where cutting the tone would jump by most of its height.
    const char* bank = R"({"format": "quillop-bank", "version": 1,
        "buses": {"fx": {"mix": "sfx"}},
        "events": {"tone": {"bus": "fx", "maxInstances": 1, "sfx": {"layers": [
            {"wave": "sine", "freq": 500, "gain": 0.5, "env": [0.01, 2, 0.1]}]}}},
        "paths": {"event:/Test/Tone": "tone"}})";
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    ASSERT_NE(sys->loadBankMemory("click-test.bank", bank), nullptr);
    FMODAudioEngine::playEvent("event:/Test/Tone");
    auto out = frames(1);
    // With one copy allowed, this takes the voice from a tone that is still at full level, the
    // case where a click would be loudest.
    FMODAudioEngine::playEvent("event:/Test/Tone");  // replaces the first copy
    const auto after = frames(2);
    // Joined into one buffer so that the step across the frame border, where the change of voice
    // happens, is measured as well.
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_EQ(sys->getCoreSystem()->mixer().stolenVoices(), 1u);
    float jump = 0.0f;
    // Neighbouring samples of the left channel are two floats apart. A tone cut a third of a cycle
    // in would drop by 0.5 * sin(120 degrees), about 0.43, far over the limit below.
    for (size_t i = 2; i < out.size(); i += 2) jump = std::max(jump, std::fabs(out[i] - out[i - 2]));
    // The tone itself moves at most 0.5 * 2 pi * 500 / 48000 = 0.033 per sample.
    EXPECT_LT(jump, 0.05f);
}
