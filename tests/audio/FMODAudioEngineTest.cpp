// The sound service as the game calls it: start on first use, the two held
// slots, parameters and buses, and what the dump reports.
#include <cstring>
#include <functional>

#include "tests/audio/AudioTestSupport.h"

using audiotest::AudioTest;
using audiotest::peak;

namespace {

// The background and after-boss paths differ in the case of one letter, BackGround against
// Background. Keep both spellings as they are, since the tests compare these paths exactly.
const char* kMusic = "event:/Music/BackGroundMusic";
const char* kBossMusic = "event:/Music/BossMusic";
const char* kAfterBossMusic = "event:/Music/BackgroundMusic";

}  // namespace

TEST_F(AudioTest, MediaPathIsAZeroFilled256ByteBufferKeptInThePathList) {
    // The list may already hold paths from earlier calls, so the test looks at how much it grows.
    const size_t before = FMODAudioEngine::mediaPaths().size();
    char* p = Common_MediaPath("MasterBank.bank");
    EXPECT_STREQ(p, "file:///android_asset/Audio/Mobile/MasterBank.bank");
    for (size_t i = std::strlen(p); i < 256; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
    ASSERT_EQ(FMODAudioEngine::mediaPaths().size(), before + 1);
    // Compares pointers, not text: the list must hold the very buffer the caller was given.
    EXPECT_EQ(FMODAudioEngine::mediaPaths().back(), p);

    // A name longer than the room left is cut, never written past the buffer.
    const std::string longName(400, 'x');
    // The folder prefix takes 35 characters, so 220 of the 400 fit before the terminator in the
    // last byte: 35 + 220 + 1 = 256.
    char* cut = Common_MediaPath(longName.c_str());
    EXPECT_EQ(std::strlen(cut), 255u);
    EXPECT_EQ(cut[255], 0);
}

// The call to update alone must create the system. existingStudioSystem just looks, which is why
// it can be asked beforehand without spoiling the test.
TEST_F(AudioTest, FirstUseStartsTheSystemAndLoadsBothBanksThroughTheAssetFolder) {
    EXPECT_EQ(FMODAudioEngine::existingStudioSystem(), nullptr);
    const size_t pathsBefore = FMODAudioEngine::mediaPaths().size();
    FMODAudioEngine::update();
    studio::StudioSystem* sys = FMODAudioEngine::existingStudioSystem();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(FMODAudioEngine::getStudioSystem(), sys) << "later calls return the same system";
    const auto& paths = FMODAudioEngine::mediaPaths();
    // Each bank asks for one path, the main bank before its strings bank; the index checks below
    // rely on that order.
    ASSERT_EQ(paths.size(), pathsBefore + 2);
    EXPECT_STREQ(paths[pathsBefore], "file:///android_asset/Audio/Mobile/MasterBank.bank");
    EXPECT_STREQ(paths[pathsBefore + 1], "file:///android_asset/Audio/Mobile/MasterBank.strings.bank");
    EXPECT_EQ(sys->banks().size(), 2u);
    for (const auto& path : audiotest::gameEventPaths()) EXPECT_NE(sys->getEvent(path), nullptr) << path;
    EXPECT_NE(sys->getBus("bus:/Music"), nullptr);
    EXPECT_NE(sys->getBus("bus:/Sound FX"), nullptr);
}

// A parameter is tried first without a system and then with one that holds no music, because each
// case could go wrong in its own way: by starting the system, or by making an instance.
TEST_F(AudioTest, MusicParameterWithoutMusicDoesNothingAndStartsNoMusic) {
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
    EXPECT_EQ(FMODAudioEngine::existingStudioSystem(), nullptr)
        << "a parameter alone does not start the system";

    FMODAudioEngine::update();
    FMODAudioEngine::setBackgroundMusicParam("stageparameter", 3);
    FMODAudioEngine::setHeroShootParameter("HeroShootParameter", 50);
    EXPECT_EQ(FMODAudioEngine::backgroundMusic(), nullptr);
    EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);
    EXPECT_EQ(FMODAudioEngine::getStudioSystem()->instanceCount(), 0u);
    EXPECT_TRUE(audioDumpState()["musicParams"].empty());
    EXPECT_EQ(peak(frames(10)), 0.0f);
}

// A volume set too early is dropped, not kept until the start: playEvent creates the system, and
// both buses then stand at 1. Code that wants a volume to hold must start the system first.
TEST_F(AudioTest, BusVolumesBeforeAnySoundAreLost) {
    FMODAudioEngine::setMusicVolume(0.0f);
    FMODAudioEngine::setFXvolume(0.0f);
    EXPECT_EQ(FMODAudioEngine::existingStudioSystem(), nullptr) << "volumes must not start the system";

    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    studio::StudioSystem* sys = FMODAudioEngine::existingStudioSystem();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->getBus("bus:/Music")->getVolume(), 1.0f);
    EXPECT_EQ(sys->getBus("bus:/Sound FX")->getVolume(), 1.0f);
    EXPECT_GT(peak(frames(30)), 0.1f) << "the earlier volume 0 was not applied";

    // Once the system exists the same calls take effect.
    FMODAudioEngine::setMusicVolume(0.25f);
    FMODAudioEngine::setFXvolume(0.5f);
    const auto buses = audioDumpState()["buses"];
    EXPECT_FLOAT_EQ(buses["bus:/Music"].get<float>(), 0.25f);
    EXPECT_FLOAT_EQ(buses["bus:/Sound FX"].get<float>(), 0.5f);
}

TEST_F(AudioTest, BossMusicReplacesTheBackgroundMusicAndTheBossDeathBringsTheOtherOne) {
    FMODAudioEngine::startBackgroundMusic(kMusic);
    // Set so that the swap below has something to drop: the boss music must begin with no
    // parameters of its own.
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
    studio::EventInstance* first = FMODAudioEngine::backgroundMusic();
    ASSERT_NE(first, nullptr);
    frames(30);

    FMODAudioEngine::startBackgroundMusic(kBossMusic);
    studio::EventInstance* boss = FMODAudioEngine::backgroundMusic();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->getDescription()->getPath(), kBossMusic);
    EXPECT_TRUE(audioDumpState()["musicParams"].empty())
        << "parameters belong to the instance they were set on";
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    // The slot already points at the boss music while the old instance lives on outside it, so the
    // slot and instanceCount tell different stories until the fade ends.
    EXPECT_EQ(sys->instanceCount(), 2u) << "the old music fades out before it is freed";
    frames(120);  // longer than the music's fade-out
    EXPECT_EQ(sys->instanceCount(), 1u);
    EXPECT_EQ(sys->getCoreSystem()->mixer().activeVoices(), 1);

    // Boss destroyed: stop, then the after-boss music with its parameters.
    FMODAudioEngine::stopBackgroundMusic();
    EXPECT_EQ(FMODAudioEngine::backgroundMusic(), nullptr);
    FMODAudioEngine::startBackgroundMusic(kAfterBossMusic);
    FMODAudioEngine::setBackgroundMusicParam("stageparameter", 4);
    FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
    // Gives the stopped boss music time to fade out, so that one instance and one voice are left
    // to count.
    frames(120);
    ASSERT_NE(FMODAudioEngine::backgroundMusic(), nullptr);
    EXPECT_EQ(FMODAudioEngine::backgroundMusic()->getDescription()->getPath(), kAfterBossMusic);
    EXPECT_EQ(sys->instanceCount(), 1u);
    EXPECT_EQ(sys->getCoreSystem()->mixer().activeVoices(), 1);

    const auto dump = audioDumpState();
    EXPECT_EQ(dump["music"], kAfterBossMusic);
    EXPECT_EQ(dump["musicParams"]["stageparameter"], 4.0f);
    EXPECT_EQ(dump["musicParams"]["FadeVolume"], 100.0f);
}

TEST_F(AudioTest, HeroShootSlotHoldsOneLoopAtATime) {
    FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
    FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
    // Goes to the loop of the second start, the one now in the slot.
    FMODAudioEngine::setHeroShootParameter("HeroShootParameter", 80);
    ASSERT_NE(FMODAudioEngine::heroShoot(), nullptr);
    EXPECT_FLOAT_EQ(FMODAudioEngine::heroShoot()->getParameterValue(0), 80.0f);
    studio::StudioSystem* sys = FMODAudioEngine::getStudioSystem();
    // The voices are counted after these 30 frames, so a short release of the replaced loop would
    // not count against it.
    const auto loud = frames(30);
    EXPECT_GT(peak(loud), 0.05f);
    EXPECT_EQ(sys->getCoreSystem()->mixer().activeSfxVoices(), 1) << "the first loop was stopped";
    EXPECT_TRUE(audioDumpState()["heroShoot"].get<bool>());

    FMODAudioEngine::stopHeroShoot();
    EXPECT_EQ(FMODAudioEngine::heroShoot(), nullptr);
    EXPECT_FALSE(audioDumpState()["heroShoot"].get<bool>());
    // The slot is empty at once, but the test lets frames run before it expects the instance
    // itself to be gone.
    frames(30);
    EXPECT_EQ(sys->instanceCount(), 0u);
    EXPECT_EQ(peak(frames(5)), 0.0f);
    FMODAudioEngine::stopHeroShoot();  // stopping nothing is harmless
}

// Taking the frame's events hands them over in call order, repeats included, and empties the list;
// the counts in the dump are separate and survive it. Held music appears in the frame's list but
// not among the counts.
TEST_F(AudioTest, OneShotsAreCountedAndReportedPerFrame) {
    FMODAudioEngine::playEvent("event:/Pickups/Diamond_1_Pickup");
    FMODAudioEngine::playEvent("event:/Pickups/Diamond_1_Pickup");
    FMODAudioEngine::playEventWithParam("event:/Hits/BonusBoxHit", "BonusBoxPitch", 3);
    FMODAudioEngine::startBackgroundMusic(kMusic);
    EXPECT_EQ(audioTakeFrameEvents(),
              (std::vector<std::string>{"event:/Pickups/Diamond_1_Pickup", "event:/Pickups/Diamond_1_Pickup",
                                        "event:/Hits/BonusBoxHit", kMusic}));
    EXPECT_TRUE(audioTakeFrameEvents().empty());
    const auto dump = audioDumpState();
    EXPECT_EQ(dump["eventCounts"]["event:/Pickups/Diamond_1_Pickup"], 2);
    EXPECT_EQ(dump["eventCounts"]["event:/Hits/BonusBoxHit"], 1);
    EXPECT_FALSE(dump["eventCounts"].contains(kMusic)) << "music is held, not a one-shot";
    EXPECT_EQ(dump["music"], kMusic);
    EXPECT_FALSE(dump["heroShoot"].get<bool>());
}

TEST_F(AudioTest, MissingNamesAreSilentAndLoggedOnceByName) {
    struct Case {
        const char* what;
        // Wrapped in a function so that the table can be built without making a sound; the loop
        // decides when and how often it runs.
        std::function<void()> call;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"event", [] { FMODAudioEngine::playEvent("event:/Misc/NoSuchSound"); }, "event:/Misc/NoSuchSound"},
        {"music", [] { FMODAudioEngine::startBackgroundMusic("event:/Music/NoSuchSong"); },
         "event:/Music/NoSuchSong"},
        {"parameter",
         [] { FMODAudioEngine::playEventWithParam("event:/Pickups/HeartPickup", "NoSuchKnob", 1); },
         "NoSuchKnob"},
    };
    for (const auto& c : cases) {
        c.call();
        // The second call must add no log line, so a missing sound that the game asks for again
        // and again does not flood the log.
        c.call();
        EXPECT_EQ(logsContaining(c.logged), 1) << c.what;
    }
    EXPECT_EQ(FMODAudioEngine::backgroundMusic(), nullptr) << "a missing song holds nothing";
    // The heart still plays without the unknown parameter.
    EXPECT_GT(peak(frames(20)), 0.05f);
}

TEST_F(AudioTest, MissingBanksLeaveEverySoundSilent) {
    // Must come before the first sound, because the banks are loaded when the system starts.
    eng::FileUtils::getInstance()->setSearchPaths({audiotest::kAssetDir + "/no-such-folder"});
    FMODAudioEngine::startBackgroundMusic(kMusic);
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    FMODAudioEngine::setMusicVolume(0.5f);
    EXPECT_EQ(FMODAudioEngine::backgroundMusic(), nullptr);
    EXPECT_EQ(peak(frames(20)), 0.0f);
    // Several calls have been made since the banks failed to load, yet each bank may be reported
    // once.
    EXPECT_EQ(logsContaining("Audio/Mobile/MasterBank.bank"), 1);
    EXPECT_EQ(logsContaining("Audio/Mobile/MasterBank.strings.bank"), 1);
    EXPECT_EQ(logsContaining("bus:/Music"), 1) << "the bus is missing with its bank";
    EXPECT_TRUE(audioDumpState()["buses"].empty());
}

TEST_F(AudioTest, SuspendedMixerIsSilentAndResumesWhereItWas) {
    FMODAudioEngine::suspendMixer();  // before the system exists: nothing to suspend
    FMODAudioEngine::startBackgroundMusic(kMusic);
    EXPECT_GT(peak(frames(60)), 0.01f);
    FMODAudioEngine::suspendMixer();
    EXPECT_EQ(peak(frames(30)), 0.0f);
    // No event is started again after this: the music heard next must come from the instance that
    // was playing before the suspension.
    FMODAudioEngine::resumeMixer();
    EXPECT_GT(peak(frames(60)), 0.01f);
}

TEST_F(AudioTest, BusVolumeZeroGivesDigitalSilence) {
    // Creates the system first, because volumes set without one are lost and the test would then
    // hear everything at full level.
    FMODAudioEngine::update();
    FMODAudioEngine::setMusicVolume(0.0f);
    FMODAudioEngine::setFXvolume(0.0f);
    FMODAudioEngine::startBackgroundMusic(kMusic);
    FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
    for (const auto& path : audiotest::gameEventPaths()) {
        // A search with rfind at position 0 is a prefix test, so this plays the listed events
        // outside event:/Music/. Music already sounds through the held slot.
        if (path.rfind("event:/Music/", 0) != 0) FMODAudioEngine::playEvent(path);
    }
    const auto out = frames(180);
    EXPECT_EQ(peak(out), 0.0f);
    // Looks at each sample by itself, so a NaN, which equals nothing, fails here too.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(AudioTest, MuteSilencesBothBusesButKeepsTheGameVolumes) {
    // Applied before the first sound, so the system starts under this configuration.
    audioConfigure(AudioConfig{true, "", true});
    FMODAudioEngine::startBackgroundMusic(kMusic);
    FMODAudioEngine::playEvent("event:/Misc/LevelUp");
    // Set while muted, so that the dump can show the game's 0.8 although nothing is heard: the
    // mute has to act apart from the stored volume.
    FMODAudioEngine::setFXvolume(0.8f);
    EXPECT_EQ(peak(frames(60)), 0.0f);
    const auto dump = audioDumpState();
    EXPECT_TRUE(dump["muted"].get<bool>());
    EXPECT_FLOAT_EQ(dump["buses"]["bus:/Sound FX"].get<float>(), 0.8f);
}

// The verifier's runs: whatever the game asks for, no system is made (its
// banks and mixing are most of a run's sound cost), and the trace's record of
// what was asked for is the same as with sound.
TEST_F(AudioTest, WithoutSynthesisNothingIsMadeButEveryRequestIsJournalled) {
    // The fourth value, left out in the mute test, is false here and is what turns synthesis off.
    audioConfigure({true, "", true, false});
    FMODAudioEngine::startBackgroundMusic(kMusic);
    FMODAudioEngine::setBackgroundMusicParam("stageparameter", 3);
    FMODAudioEngine::startHeroShoot("event:/Misc/HeroShoot");
    FMODAudioEngine::playEvent("event:/Explosions/FlockSmallExplode", 10.0f);
    FMODAudioEngine::update();
    // The per-frame calls are included because they too must not create a system.
    audioFrameTick();
    FMODAudioEngine::stopHeroShoot();
    FMODAudioEngine::stopBackgroundMusic();
    EXPECT_EQ(FMODAudioEngine::existingStudioSystem(), nullptr);
    // The two starts and the one-shot are listed in call order; the parameter, the frame calls and
    // the stops add nothing.
    EXPECT_EQ(audioTakeFrameEvents(), (std::vector<std::string>{kMusic, "event:/Misc/HeroShoot",
                                                                "event:/Explosions/FlockSmallExplode"}));
    // The journal is read directly and works without a system. If the event was not counted, at
    // throws, which fails the test as well.
    EXPECT_EQ(FMODAudioEngine::journal().eventCounts.at("event:/Explosions/FlockSmallExplode"), 1);
}
