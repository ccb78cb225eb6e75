/*
 * Turns JSON sound banks into tables of buses, events and paths, and owns the instances and the
 * low-level system that plays them. Bank text goes through loadBankMemory() and parseBank(), then
 * linkPaths() ties paths to objects. getEvent() and getBus() resolve a path to an id and the id to
 * an object. Instances are kept under numeric handles, which lets update() match end notices from
 * the mixer to them without holding pointers.
 */
#include "audio/studio/StudioSystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace studio {

using nlohmann::json;

namespace {

// Bank names arrive as the phone build would write them; on every other
// platform the part after the asset prefix is a path in the asset folders.
std::string assetRelativePath(const std::string& path) {
    static const std::string kAssetPrefix = "file:///android_asset/";
    static const std::string kFilePrefix = "file://";
    // The longer prefix has to be tested first: it also begins with the shorter one, which would
    // leave "/android_asset/" at the front of the result.
    if (path.rfind(kAssetPrefix, 0) == 0) return path.substr(kAssetPrefix.size());
    if (path.rfind(kFilePrefix, 0) == 0) return path.substr(kFilePrefix.size());
    return path;
}

}  // namespace

int EventDescription::parameterIndex(const std::string& name) const {
    for (size_t i = 0; i < params_.size(); ++i) {
        if (params_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

EventInstance* EventDescription::createInstance() {
    return system_->createInstance(this);
}

// Negative volumes become 0 and there is no upper limit. The command names the bus only by index_,
// which parseBank() sets to music or sfx, so two buses with the same mix send commands that can't
// be told apart.
void Bus::setVolume(float volume) {
    volume_ = std::max(0.0f, volume);
    Command c;
    c.type = CommandType::BusVolume;
    c.index = static_cast<uint8_t>(index_);
    c.value = volume_;
    system_->post(c);
}

StudioSystem::StudioSystem() : core_(std::make_unique<CoreSystem>()) {}

StudioSystem::~StudioSystem() {
    // The device thread must stop before the descriptions it reads go away.
    core_->shutdown();
}

std::unique_ptr<StudioSystem> StudioSystem::create(unsigned headerVersion) {
    // A version mismatch is only logged; the system is created all the same.
    if (headerVersion != kHeaderVersion) {
        eng::logOnce("audio:version", "audio: sound system built for version " +
                                          std::to_string(headerVersion) + ", running " +
                                          std::to_string(kHeaderVersion));
    }
    return std::unique_ptr<StudioSystem>(new StudioSystem());
}

void StudioSystem::initialize(int maxChannels, unsigned, unsigned, void*,
                              std::unique_ptr<AudioOutput> output) {
    // A second call changes nothing, and the output passed with it is destroyed on return.
    if (initialized_) return;
    initialized_ = true;
    (void)maxChannels;  // the mixer always has its own fixed voice count
    core_->init(std::move(output));
}

Bank* StudioSystem::loadBankFile(const char* path, unsigned) {
    const std::string name = path ? path : "";
    // Loading a file again returns the bank already held. Names are compared as given, prefix
    // included, and a null path counts as an empty name.
    for (auto& b : banks_) {
        if (b->file == name) return b.get();
    }
    const std::string relative = assetRelativePath(name);
    auto* files = eng::FileUtils::getInstance();
    const std::string text =
        files->isFileExist(relative) ? files->getStringFromFile(relative) : std::string();
    if (text.empty()) {
        eng::logOnce("audio:bank:" + name, "audio: sound bank '" + relative +
                                               "' not found in the asset folders; its sounds stay silent");
        return nullptr;
    }
    return loadBankMemory(name, text);
}

Bank* StudioSystem::loadBankMemory(const std::string& name, const std::string& text) {
    auto bank = std::make_unique<Bank>();
    bank->file = name;
    std::string error;
    if (!parseBank(*bank, text, error)) {
        eng::logOnce("audio:bank:" + name, "audio: sound bank '" + name + "' is unreadable: " + error);
        return nullptr;
    }
    // The vector holds pointers, so a Bank* handed out earlier stays valid when it grows.
    banks_.push_back(std::move(bank));
    // Relinks everything, not just this bank, because a path and the object it names may come from
    // different banks loaded in either order.
    linkPaths();
    return banks_.back().get();
}

bool StudioSystem::parseBank(Bank& bank, const std::string& text, std::string& error) {
    // With exceptions turned off, malformed text yields a discarded value, which the next check
    // catches.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    const std::string format = j.value("format", "");
    if (format != "quillop-bank" && format != "quillop-strings") {
        error = "unknown format '" + format + "'";
        return false;
    }
    // A missing version reads as 0 and is refused, with null shown in the message.
    if (j.value("version", 0) != 1) {
        error = "unsupported version " + j.value("version", json()).dump();
        return false;
    }
    std::vector<std::string> problems;
    try {
        // Buses are read before events because each event looks up its bus in buses_, where those
        // of earlier banks are found too.
        if (auto bs = j.find("buses"); bs != j.end() && bs->is_object()) {
            for (auto it = bs->begin(); it != bs->end(); ++it) {
                auto bus = std::make_unique<Bus>();
                bus->system_ = this;
                bus->id_ = it.key();
                const std::string mix = it.value().value("mix", "sfx");
                // Any mix other than "music" plays through the sfx bus.
                bus->index_ = mix == "music" ? kBusMusic : kBusSfx;
                buses_[it.key()] = std::move(bus);
            }
        }
        if (auto es = j.find("events"); es != j.end() && es->is_object()) {
            for (auto it = es->begin(); it != es->end(); ++it) {
                const json& ej = it.value();
                const std::string where = bank.file + " event " + ej.value("name", it.key());
                auto d = std::make_unique<EventDescription>();
                d->system_ = this;
                d->id_ = it.key();
                const std::string busId = ej.value("bus", "");
                auto bus = buses_.find(busId);
                if (bus == buses_.end()) {
                    // The event is still kept, with the bus_ it was constructed with.
                    problems.push_back(where + ": unknown bus '" + busId + "'");
                } else {
                    d->bus_ = bus->second->index_;
                }
                d->priority_ = ej.value("priority", 0);
                d->maxInstances_ = std::max(0, ej.value("maxInstances", 0));
                d->fadeOut_ = std::max(0.0f, ej.value("fadeOut", 0.05f));
                std::vector<std::string> names;
                if (auto ps = ej.find("parameters"); ps != ej.end() && ps->is_array()) {
                    for (const auto& pj : *ps) {
                        ParameterDesc p;
                        p.name = pj.value("name", "");
                        p.min = pj.value("min", 0.0f);
                        // Raising max to at least min gives std::clamp the ordered range it
                        // requires. With min 2 and no max given, max becomes 2 and so does the
                        // default.
                        p.max = std::max(p.min, pj.value("max", 1.0f));
                        p.defaultValue = std::clamp(pj.value("default", p.min), p.min, p.max);
                        if (d->params_.size() >= kMaxEventParams) {
                            problems.push_back(where + ": more than 4 parameters");
                            break;
                        }
                        // Filled in step with params_, so a name's position here is also its
                        // parameter index, as parameterIndex() would return it.
                        names.push_back(p.name);
                        d->params_.push_back(p);
                    }
                }
                // A song wins when an event has both. With neither, the event is dropped and its
                // id is not listed in the bank.
                if (auto s = ej.find("song"); s != ej.end()) {
                    d->song_ = std::make_unique<Song>(parseSong(*s, names, problems, where));
                } else if (auto f = ej.find("sfx"); f != ej.end()) {
                    d->sfx_ = std::make_unique<SfxRecipe>(parseSfx(*f, names, problems, where));
                } else {
                    problems.push_back(where + ": neither sfx nor song");
                    continue;
                }
                bank.eventIds.push_back(it.key());
                events_[it.key()] = std::move(d);
            }
        }
        if (auto ps = j.find("paths"); ps != j.end() && ps->is_object()) {
            for (auto it = ps->begin(); it != ps->end(); ++it) {
                if (it.value().is_string()) paths_[it.key()] = it.value().get<std::string>();
            }
            bank.pathCount = ps->size();
        }
    } catch (const json::exception& e) {
        // A value of the wrong type inside these sections ends up here and fails the whole bank,
        // unlike the collected problems, which are logged while the bank still loads.
        error = e.what();
        return false;
    }
    for (const auto& p : problems) eng::logOnce("audio:bankproblem:" + p, "audio: " + p);
    return true;
}

void StudioSystem::linkPaths() {
    // paths_ is sorted, so when several paths share an id, the last in order becomes the object's
    // path_.
    for (const auto& [path, id] : paths_) {
        if (auto e = events_.find(id); e != events_.end()) e->second->path_ = path;
        if (auto b = buses_.find(id); b != buses_.end()) b->second->path_ = path;
    }
}

// Fails the same way whether the path is unknown or its id has no object of this type. The log key
// includes both what and path, so each miss is reported once for its kind.
template <typename T>
T* StudioSystem::lookup(const std::unordered_map<std::string, std::unique_ptr<T>>& byId,
                        const std::string& path, const char* what) const {
    if (auto p = paths_.find(path); p != paths_.end()) {
        if (auto it = byId.find(p->second); it != byId.end()) return it->second.get();
    }
    eng::logOnce(std::string("audio:") + what + ":" + path,
                 std::string("audio: no ") + what + " '" + path + "' in the loaded banks");
    return nullptr;
}

EventDescription* StudioSystem::getEvent(const std::string& path) {
    return lookup(events_, path, "sound event");
}

Bus* StudioSystem::getBus(const std::string& path) {
    return lookup(buses_, path, "mixer bus");
}

std::vector<std::string> StudioSystem::eventPaths() const {
    std::vector<std::string> out;
    for (const auto& [path, id] : paths_) {
        if (events_.count(id)) out.push_back(path);
    }
    return out;
}

EventInstance* StudioSystem::createInstance(const EventDescription* desc) {
    uint32_t handle = nextHandle_++;
    // Handle 0 is never given out: after 4294967295 the counter wraps to 0 and this draws 1
    // instead.
    if (handle == 0) handle = nextHandle_++;
    auto inst = std::unique_ptr<EventInstance>(new EventInstance(this, desc, handle));
    EventInstance* raw = inst.get();
    instances_[handle] = std::move(inst);
    return raw;
}

void StudioSystem::destroyInstance(uint32_t handle) {
    instances_.erase(handle);
}

void StudioSystem::update() {
    core_->flush();
    core_->drainNotices([this](const Notice& n) {
        auto it = instances_.find(n.handle);
        // The instance may have been destroyed while its notice was still on the way.
        if (it == instances_.end()) return;
        EventInstance& inst = *it->second;
        if (inst.serial_ != n.serial) return;  // an older start of a restarted instance
        inst.playing_ = false;
        // Unreleased instances stay for another start. A released one is freed here, so its
        // pointer must not be used after update(), and inst is dangling from this point.
        if (inst.released_) instances_.erase(it);
    });
}

}  // namespace studio
