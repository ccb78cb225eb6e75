#pragma once
// Per-frame steps. Update targets run in priority order (lower first), ties
// in order of registration; keyed callbacks run after them, every
// `interval` seconds (0 = every frame). Callbacks may schedule and
// unschedule anything, themselves included, while the scheduler runs.
// Timing: update targets run from the first update after they are scheduled;
// a keyed callback's first update only starts its clock, so an interval (or
// delay) of n seconds fires on the (60n + 1)-th update of 1/60 s.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    using Callback = std::function<void(float)>;

    void scheduleUpdate(Node* target, int priority, bool paused);
    void unscheduleUpdate(Node* target);
    // repeat: number of extra runs after the first (kRepeatForever for ever).
    static constexpr unsigned kRepeatForever = 0xffffffffu;
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // A system step that runs before every update target (the action
    // manager uses it).
    void setSystemStep(Callback step) { systemStep_ = std::move(step); }
    void update(float dt);
    // Drops everything without running it (tear-down).
    void purge();
    // Multiplies every dt (1 = normal).
    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

private:
    struct UpdateEntry {
        Node* target;
        int priority;
        bool paused;
        bool removed;
        unsigned order;
    };
    struct TimerEntry {
        Callback callback;
        void* target;
        float interval, delay;
        // Seconds since the last run; double so that frame-sized steps add
        // up to their interval on the frame they should.
        double elapsed;
        unsigned repeat, runs;
        bool paused, removed, useDelay, fresh;
        std::string key;
    };
    void insertUpdate(const UpdateEntry& entry);
    // How many entries of each target the four lists hold (marked removed
    // or not), so the pause, resume and clean-up of the many nodes that have
    // none (every node entering or leaving the scene asks) skip the scan.
    bool holds(const void* target) const { return entriesOf_.count(target) != 0; }
    void noteEntry(const void* target) { ++entriesOf_[target]; }
    void dropEntry(const void* target);
    // Pauses or resumes every step and timer of a target.
    void setTargetPaused(const void* target, bool paused);
    void flushPending();
    TimerEntry* findTimer(const std::string& key, const void* target);
    const TimerEntry* findTimer(const std::string& key, const void* target) const;
    std::vector<UpdateEntry> updates_;
    std::vector<UpdateEntry> updatesToAdd_;
    std::vector<TimerEntry> timers_;
    std::vector<TimerEntry> timersToAdd_;
    std::unordered_map<const void*, unsigned> entriesOf_;
    Callback systemStep_;
    float timeScale_ = 1.f;
    unsigned nextOrder_ = 0;
    bool updating_ = false;
    bool hasRemoved_ = false;
};

}  // namespace eng
