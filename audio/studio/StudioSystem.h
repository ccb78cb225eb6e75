#pragma once
// The event system the game's sound service stands on: banks, event
// descriptions and instances, the buses, and the low-level system below.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/studio/Bus.h"
#include "audio/studio/Commands.h"
#include "audio/studio/CoreSystem.h"
#include "audio/studio/EventDescription.h"
#include "audio/studio/EventInstance.h"

namespace studio {

struct Bank {
    std::string file;
    std::vector<std::string> eventIds;
    size_t pathCount = 0;
};

class StudioSystem {
public:
    static constexpr unsigned kHeaderVersion = 0x11001;

    // A new, uninitialised system with its low-level system.
    static std::unique_ptr<StudioSystem> create(unsigned headerVersion);
    ~StudioSystem();

    CoreSystem* getCoreSystem() { return core_.get(); }
    // Opens `output` (the null device when empty).
    void initialize(int maxChannels, unsigned studioFlags, unsigned coreFlags, void* extraDriverData,
                    std::unique_ptr<AudioOutput> output = nullptr);
    // "file:///android_asset/..." names are looked up in the game's asset
    // folders. nullptr (logged once) when the bank is missing or unreadable.
    Bank* loadBankFile(const char* path, unsigned flags);
    // Loads a bank from text (tests, tools). `name` is used in messages.
    Bank* loadBankMemory(const std::string& name, const std::string& text);
    // nullptr (logged once) when no loaded bank has the event / bus.
    EventDescription* getEvent(const std::string& path);
    Bus* getBus(const std::string& path);
    // Per-frame: sends queued commands and frees instances whose sound ended.
    void update();

    size_t instanceCount() const { return instances_.size(); }
    std::vector<std::string> eventPaths() const;
    const std::vector<std::unique_ptr<Bank>>& banks() const { return banks_; }

    // Used by descriptions and instances.
    EventInstance* createInstance(const EventDescription* desc);
    void destroyInstance(uint32_t handle);
    void post(const Command& c) { core_->post(c); }

private:
    StudioSystem();
    bool parseBank(Bank& bank, const std::string& text, std::string& error);
    void linkPaths();
    template <typename T>
    T* lookup(const std::unordered_map<std::string, std::unique_ptr<T>>& byId, const std::string& path,
              const char* what) const;

    std::unique_ptr<CoreSystem> core_;
    bool initialized_ = false;
    std::vector<std::unique_ptr<Bank>> banks_;
    std::unordered_map<std::string, std::unique_ptr<EventDescription>> events_;  // by id
    std::unordered_map<std::string, std::unique_ptr<Bus>> buses_;                // by id
    std::map<std::string, std::string> paths_;                                   // path -> id
    std::unordered_map<uint32_t, std::unique_ptr<EventInstance>> instances_;
    uint32_t nextHandle_ = 1;
};

}  // namespace studio
