/*
 * Plays the game's sounds through one process-wide state that holds the event system, the two
 * long-running instances (music and hero shooting) and a journal of what was asked for. The system
 * is created on first need, by the per-frame update or by an event lookup, and not at all when
 * synthesis is off. One-shots are started and released at once, whereas the two held instances
 * stay in their slots until they are replaced or stopped. Starts are journalled before the event
 * is looked up, so the trace is the same with or without sound.
 */
#include "audio/FMODAudioEngine.h"

#include <cstring>
#include <memory>

#include "audio/AudioPlatform.h"
#include "audio/studio/StudioSystem.h"

namespace {

constexpr size_t kMediaPathBytes = 256;
constexpr size_t kMaxStartedEvents = 4096;  // kept for the trace; nobody taking them must not grow memory

// `studio` owns the system; `lowLevel` is borrowed from it and is null until the system exists.
// The two instance pointers are null when nothing is held. `pathList` points into the buffers that
// `pathBuffers` owns.
struct ServiceState {
    std::unique_ptr<studio::StudioSystem> studio;
    studio::CoreSystem* lowLevel = nullptr;
    studio::EventInstance* backgroundMusic = nullptr;
    studio::EventInstance* heroShoot = nullptr;
    std::vector<std::unique_ptr<char[]>> pathBuffers;
    std::vector<char*> pathList;
    FMODAudioEngine::Journal journal;
    float fieldLeft = 0.0f;
    float fieldWidth = 0.0f;  // 0: no field yet, everything in the middle
};

// Process-wide and never destroyed: sounds may still be asked for while the
// process winds down, after static destructors would have run.
ServiceState& service() {
    static ServiceState* state = new ServiceState();
    return *state;
}

void noteStarted(const std::string& path) {
    auto& started = service().journal.startedEvents;
    // At 4096 entries the older 2048 go in one step, leaving 2049 after the push. Dropping half at
    // a time avoids shifting the whole vector on each later start.
    if (started.size() >= kMaxStartedEvents)
        started.erase(started.begin(), started.begin() + kMaxStartedEvents / 2);
    started.push_back(path);
}

void placeAt(studio::EventInstance& inst, std::optional<float> x) {
    const ServiceState& s = service();
    if (!x || s.fieldWidth <= 0.0f) return;
    // Maps the field to -1 at the left edge, 0 in the middle and 1 at the right edge. With left
    // 100 and width 800, x = 700 gives 2 * 600 / 800 - 1 = 0.5.
    inst.setPlace(2.0f * (*x - s.fieldLeft) / s.fieldWidth - 1.0f);
}

// Takes the slot by reference so that it can be emptied: after release the instance is no longer
// ours to touch, and a second call finds null and does nothing.
void stopAndRelease(studio::EventInstance*& slot) {
    if (!slot) return;
    slot->stop(studio::StopMode::AllowFadeOut);
    slot->release();
    slot = nullptr;
}

}  // namespace

char* Common_MediaPath(const char* fileName) {
    static const char kPrefix[] = "file:///android_asset/Audio/Mobile/";
    auto buffer = std::make_unique<char[]>(kMediaPathBytes);  // zero-filled
    std::strncpy(buffer.get(), kPrefix, kMediaPathBytes - 1);
    // The prefix takes 35 characters, so up to 220 of the file name fit and the last byte stays
    // the terminator. A null name yields the prefix alone.
    std::strncat(buffer.get(), fileName ? fileName : "", kMediaPathBytes - 1 - std::strlen(buffer.get()));
    char* raw = buffer.get();
    service().pathBuffers.push_back(std::move(buffer));
    // The raw pointer stays good when `pathBuffers` grows, because only the owning pointers move,
    // not the characters.
    service().pathList.push_back(raw);
    return raw;
}

studio::StudioSystem* FMODAudioEngine::getStudioSystem() {
    ServiceState& s = service();
    if (!s.studio) {
        s.studio = studio::StudioSystem::create(studio::StudioSystem::kHeaderVersion);
        s.lowLevel = s.studio->getCoreSystem();
        s.studio->initialize(30, 0, 0, nullptr, audioMakeOutput());
        // Our system writes nothing but its one-line problem reports, so
        // there is no debug output to switch off here.
        s.studio->loadBankFile(Common_MediaPath("MasterBank.bank"), 0);
        s.studio->loadBankFile(Common_MediaPath("MasterBank.strings.bank"), 0);
        // audioConfigure usually runs before there is a mixer to mute, so the configured mute has
        // to be applied here.
        if (audioMuted()) s.lowLevel->setMuted(true);
    }
    return s.studio.get();
}

// The caller must release the instance it gets, as playEvent does right after starting it and
// stopAndRelease does for the held ones.
studio::EventInstance* FMODAudioEngine::getEvent(const std::string& path) {
    // Every caller takes "no such event" in its stride, and the game reads
    // nothing back from a sound.
    if (!audioSynthesizes()) return nullptr;
    studio::EventDescription* desc = getStudioSystem()->getEvent(path);
    return desc ? desc->createInstance() : nullptr;
}

void FMODAudioEngine::update() {
    if (!audioSynthesizes()) return;
    getStudioSystem()->update();
}

void FMODAudioEngine::playEvent(const std::string& path, std::optional<float> x) {
    ++service().journal.eventCounts[path];
    noteStarted(path);
    if (studio::EventInstance* inst = getEvent(path)) {
        placeAt(*inst, x);
        inst->start();
        inst->release();
    }
}

void FMODAudioEngine::playEventWithParam(const std::string& path, const std::string& name, float value,
                                         std::optional<float> x) {
    ++service().journal.eventCounts[path];
    noteStarted(path);
    if (studio::EventInstance* inst = getEvent(path)) {
        // Parameter and place are set before start(), so the sound begins with them. A parameter
        // the event lacks is skipped and the sound still plays.
        if (studio::Parameter* p = inst->getParameter(name)) p->setValue(value);
        placeAt(*inst, x);
        inst->start();
        inst->release();
    }
}

// Starting the same path again restarts it on a new instance. If the event is not found the slot
// stays null, and later parameter changes are ignored.
void FMODAudioEngine::startBackgroundMusic(const std::string& path) {
    ServiceState& s = service();
    stopAndRelease(s.backgroundMusic);
    // These values belonged to the instance just stopped; kept, the dump would show them for the
    // new music.
    s.journal.musicParams.clear();
    noteStarted(path);
    s.backgroundMusic = getEvent(path);
    if (s.backgroundMusic) s.backgroundMusic->start();
}

void FMODAudioEngine::stopBackgroundMusic() {
    stopAndRelease(service().backgroundMusic);
    service().journal.musicParams.clear();
}

void FMODAudioEngine::setBackgroundMusicParam(const std::string& name, float value) {
    ServiceState& s = service();
    if (!s.backgroundMusic) return;
    if (studio::Parameter* p = s.backgroundMusic->getParameter(name)) {
        p->setValue(value);
        // Records the value read back from the parameter rather than the argument, so the dump
        // shows what the parameter holds.
        s.journal.musicParams[name] = p->getValue();
    }
}

// Works like the music slot, but its parameter changes are not journalled.
void FMODAudioEngine::startHeroShoot(const std::string& path) {
    ServiceState& s = service();
    stopAndRelease(s.heroShoot);
    noteStarted(path);
    s.heroShoot = getEvent(path);
    if (s.heroShoot) s.heroShoot->start();
}

void FMODAudioEngine::stopHeroShoot() {
    stopAndRelease(service().heroShoot);
}

void FMODAudioEngine::setHeroShootParameter(const std::string& name, float value) {
    ServiceState& s = service();
    if (!s.heroShoot) return;
    if (studio::Parameter* p = s.heroShoot->getParameter(name)) p->setValue(value);
}

// If `right` is not greater than `left`, the width is zero or negative and placeAt leaves sounds
// in the middle.
void FMODAudioEngine::setSoundField(float left, float right) {
    service().fieldLeft = left;
    service().fieldWidth = right - left;
}

void FMODAudioEngine::setMusicVolume(float volume) {
    ServiceState& s = service();
    if (!s.studio) return;
    if (studio::Bus* bus = s.studio->getBus("bus:/Music")) bus->setVolume(volume);
}

void FMODAudioEngine::setFXvolume(float volume) {
    ServiceState& s = service();
    if (!s.studio) return;
    if (studio::Bus* bus = s.studio->getBus("bus:/Sound FX")) bus->setVolume(volume);
}

void FMODAudioEngine::suspendMixer() {
    if (service().lowLevel) service().lowLevel->mixerSuspend();
}

void FMODAudioEngine::resumeMixer() {
    if (service().lowLevel) service().lowLevel->mixerResume();
}

FMODAudioEngine::Journal& FMODAudioEngine::journal() {
    return service().journal;
}
studio::StudioSystem* FMODAudioEngine::existingStudioSystem() {
    return service().studio.get();
}
studio::CoreSystem* FMODAudioEngine::lowLevelSystem() {
    return service().lowLevel;
}
studio::EventInstance* FMODAudioEngine::backgroundMusic() {
    return service().backgroundMusic;
}
studio::EventInstance* FMODAudioEngine::heroShoot() {
    return service().heroShoot;
}
const std::vector<char*>& FMODAudioEngine::mediaPaths() {
    return service().pathList;
}

void FMODAudioEngine::resetForTesting() {
    ServiceState& s = service();
    // The borrowed pointers are cleared along with the system they point into, so nothing here
    // refers to it once it is destroyed.
    s.backgroundMusic = nullptr;
    s.heroShoot = nullptr;
    s.lowLevel = nullptr;
    s.studio.reset();
    s.journal = Journal{};
    s.fieldLeft = s.fieldWidth = 0.0f;
}
