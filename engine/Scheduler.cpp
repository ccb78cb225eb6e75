/*
 * Runs per-frame steps and keyed timers from two live lists, with two pending lists for what is
 * added during an update. While updating_ is set, scheduling goes to the pending lists and
 * unscheduling only marks entries and sets hasRemoved_; flushPending then erases the marked ones
 * and merges the newcomers. Outside an update, removals flush at once. entriesOf_ counts a
 * target's entries over all four lists, so an insertion has to be paired with noteEntry and an
 * erasure with dropEntry.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace eng {

namespace {
// Frame deltas are floats; an interval reached within a microsecond fires on
// that frame rather than the next.
constexpr double kTimeEpsilon = 1e-6;

// Lower priority wins, then the earlier registration: (0, 7) comes before (1, 2), and (0, 3)
// before (0, 7).
bool before(int priorityA, unsigned orderA, int priorityB, unsigned orderB) {
    return priorityA != priorityB ? priorityA < priorityB : orderA < orderB;
}
}  // namespace

// The map entry must go when its count reaches zero, because holds() tests for presence and not
// for the number.
void Scheduler::dropEntry(const void* target) {
    auto it = entriesOf_.find(target);
    if (it != entriesOf_.end() && --it->second == 0) entriesOf_.erase(it);
}

void Scheduler::insertUpdate(const UpdateEntry& entry) {
    // The list is kept sorted, and a newcomer of the common priority sorts
    // last: most insertions are appends.
    if (updates_.empty() ||
        before(updates_.back().priority, updates_.back().order, entry.priority, entry.order)) {
        updates_.push_back(entry);
        return;
    }
    // upper_bound passes the new entry first and finds the first element that sorts after it: a
    // newcomer of priority 0 joining 0, 0, 5 goes in at index 2.
    auto it = std::upper_bound(updates_.begin(), updates_.end(), entry,
                               [](const UpdateEntry& a, const UpdateEntry& e) {
                                   return before(a.priority, a.order, e.priority, e.order);
                               });
    updates_.insert(it, entry);
}

// Keeps at most one unmarked step per target. The same priority again changes nothing, not even
// the paused state; another priority marks the old step and registers a new one, which then sorts
// last among its equals.
void Scheduler::scheduleUpdate(Node* target, int priority, bool paused) {
    if (!target) return;
    for (auto* list : {&updates_, &updatesToAdd_}) {
        if (!holds(target)) break;
        for (UpdateEntry& e : *list) {
            if (e.target != target || e.removed) continue;
            if (e.priority == priority) return;
            e.removed = true;
            hasRemoved_ = true;
        }
    }
    UpdateEntry entry{target, priority, paused, false, nextOrder_++};
    noteEntry(target);
    if (updating_) {
        updatesToAdd_.push_back(entry);
    } else {
        insertUpdate(entry);
    }
}

void Scheduler::unscheduleUpdate(Node* target) {
    if (!holds(target)) return;
    for (auto* list : {&updates_, &updatesToAdd_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target) e.removed = true;
        }
    }
    hasRemoved_ = true;
    if (!updating_) flushPending();
}

// A key only has meaning together with its target. The pointer returned is into a list, so it
// holds only until that list changes.
Scheduler::TimerEntry* Scheduler::findTimer(const std::string& key, const void* target) {
    if (!holds(target)) return nullptr;
    for (auto* list : {&timers_, &timersToAdd_}) {
        for (TimerEntry& t : *list) {
            if (!t.removed && t.target == target && t.key == key) return &t;
        }
    }
    return nullptr;
}

const Scheduler::TimerEntry* Scheduler::findTimer(const std::string& key, const void* target) const {
    return const_cast<Scheduler*>(this)->findTimer(key, target);
}

// Marked timers do not count as existing, so a callback can unschedule its own key and schedule it
// afresh. Negative intervals and delays are treated as 0.
void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!callback) return;
    if (TimerEntry* existing = findTimer(key, target)) {
        // Scheduling a key again only changes its interval.
        existing->interval = std::max(0.f, interval);
        return;
    }
    TimerEntry t;
    t.callback = std::move(callback);
    t.target = target;
    t.interval = std::max(0.f, interval);
    t.delay = std::max(0.f, delay);
    t.elapsed = 0.0;
    t.repeat = repeat;
    t.runs = 0;
    t.paused = paused;
    t.removed = false;
    t.useDelay = delay > 0.f;
    t.fresh = true;
    t.key = key;
    noteEntry(target);
    if (updating_) {
        timersToAdd_.push_back(std::move(t));
    } else {
        timers_.push_back(std::move(t));
    }
}

// During an update this may be the timer whose callback is running, so it is marked and not
// destroyed until flushPending.
void Scheduler::unschedule(const std::string& key, void* target) {
    if (TimerEntry* t = findTimer(key, target)) {
        t->removed = true;
        hasRemoved_ = true;
        if (!updating_) flushPending();
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!holds(target)) return;
    // holds() also counts entries already marked; `any` tells whether this call marked something
    // new and a flush is worthwhile.
    bool any = false;
    for (auto* list : {&updates_, &updatesToAdd_}) {
        for (UpdateEntry& e : *list) {
            if (e.target == target && !e.removed) e.removed = any = true;
        }
    }
    for (auto* list : {&timers_, &timersToAdd_}) {
        for (TimerEntry& t : *list) {
            if (t.target == target && !t.removed) t.removed = any = true;
        }
    }
    if (!any) return;
    hasRemoved_ = true;
    if (!updating_) flushPending();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

void Scheduler::setTargetPaused(const void* target, bool paused) {
    auto it = entriesOf_.find(target);
    if (it == entriesOf_.end()) return;
    // From the back, where a node that has just scheduled its step and is
    // now entering the scene finds its entries, and only until all of the
    // target's entries are seen: a blast that brings on hundreds of effects
    // would otherwise scan every step and timer for each of them.
    unsigned left = it->second;
    auto mark = [&](auto& list) {
        for (auto e = list.rbegin(); e != list.rend() && left > 0; ++e) {
            // Marked entries are not skipped here: `left` includes them, and passing them over
            // would keep it from reaching zero.
            if (e->target != target) continue;
            e->paused = paused;
            --left;
        }
    };
    mark(updatesToAdd_);
    mark(updates_);
    mark(timersToAdd_);
    mark(timers_);
}

void Scheduler::pauseTarget(void* target) {
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target) {
    setTargetPaused(target, false);
}

bool Scheduler::isTargetPaused(const void* target) const {
    if (!holds(target)) return false;
    for (const UpdateEntry& e : updates_) {
        if (e.target == target && !e.removed) return e.paused;
    }
    for (const TimerEntry& t : timers_) {
        if (t.target == target && !t.removed) return t.paused;
    }
    return false;
}

void Scheduler::update(float dt) {
    if (updating_) return;
    dt *= timeScale_;
    // Set before the system step, so what actions schedule there is also deferred and first looked
    // at on the next update.
    updating_ = true;
    if (systemStep_) systemStep_(dt);

    // Entries added meanwhile wait in the pending lists, so these vectors
    // never reallocate under a running callback.
    for (size_t i = 0; i < updates_.size(); ++i) {
        // The flags are read when the entry's turn comes, so a step removed or paused by an
        // earlier one no longer runs this frame.
        if (updates_[i].removed || updates_[i].paused) continue;
        Node* target = updates_[i].target;
        // A step that removes its own node must not free it mid-call.
        target->retain();
        target->update(dt);
        target->release();
    }

    for (size_t i = 0; i < timers_.size(); ++i) {
        TimerEntry& t = timers_[i];
        if (t.removed || t.paused) continue;
        // The first update after scheduling only starts the clock (so an
        // interval of n seconds fires on the (60n+1)-th step of 1/60 s).
        if (t.fresh) {
            t.fresh = false;
            continue;
        }
        t.elapsed += dt;
        // `repeat` counts the extra runs: with 2, the third run makes runs 3 > 2 and ends the
        // timer.
        auto exhausted = [&t] { return t.repeat != kRepeatForever && t.runs > t.repeat; };
        if (t.useDelay) {
            if (t.elapsed + kTimeEpsilon < t.delay) continue;
            // The delayed call counts as the first run, and time beyond the delay carries into the
            // first interval: a delay of 0.5 reached at 0.6 leaves 0.1.
            t.elapsed -= t.delay;
            t.useDelay = false;
            ++t.runs;
            t.callback(t.delay);
            if (!t.removed && exhausted()) {
                t.removed = true;
                hasRemoved_ = true;
            }
            continue;
        }
        // An interval of 0 takes all the elapsed time, giving one run per update with that time as
        // its argument.
        const double interval = t.interval > 0.f ? t.interval : t.elapsed;
        // Catches up after a long frame: an interval of 0.1 with 0.25 elapsed fires twice and
        // keeps 0.05. The flags are tested again each round because the callback may remove or
        // pause its own timer.
        while (!t.removed && !t.paused && t.elapsed + kTimeEpsilon >= interval) {
            ++t.runs;
            t.elapsed -= interval;
            t.callback(static_cast<float>(interval));
            if (!t.removed && exhausted()) {
                t.removed = true;
                hasRemoved_ = true;
                break;
            }
            if (t.interval <= 0.f || t.elapsed <= kTimeEpsilon) break;
        }
    }
    updating_ = false;
    flushPending();
}

void Scheduler::flushPending() {
    if (hasRemoved_) {
        hasRemoved_ = false;
        // remove_if calls this once per element, so each erased step lowers its target's count
        // exactly once.
        const auto removedUpdate = [this](const UpdateEntry& e) {
            if (e.removed) dropEntry(e.target);
            return e.removed;
        };
        updates_.erase(std::remove_if(updates_.begin(), updates_.end(), removedUpdate), updates_.end());
        updatesToAdd_.erase(std::remove_if(updatesToAdd_.begin(), updatesToAdd_.end(), removedUpdate),
                            updatesToAdd_.end());
        // Callbacks are destroyed outside the list: their captures may own
        // nodes whose destructors unschedule more.
        std::vector<TimerEntry> dropped;
        // Closes the gaps in place, `w` trailing `r`, so the remaining timers keep their order of
        // registration.
        size_t w = 0;
        for (size_t r = 0; r < timers_.size(); ++r) {
            if (timers_[r].removed) {
                dropEntry(timers_[r].target);
                dropped.push_back(std::move(timers_[r]));
            } else {
                // Moving an entry onto itself could lose its callback or key.
                if (w != r) timers_[w] = std::move(timers_[r]);
                ++w;
            }
        }
        timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(w), timers_.end());
        for (TimerEntry& t : timersToAdd_) {
            if (!t.removed) continue;
            dropEntry(t.target);
            dropped.push_back(std::move(t));
        }
        timersToAdd_.erase(std::remove_if(timersToAdd_.begin(), timersToAdd_.end(),
                                          [this](const TimerEntry& t) {
                                              // Marked entries were already counted off in the
                                              // loop above.
                                              if (!t.removed && !t.callback) dropEntry(t.target);
                                              return t.removed || !t.callback;
                                          }),
                           timersToAdd_.end());
        if (!dropped.empty()) {
            updating_ = true;  // re-entrant unscheduling only marks
            dropped.clear();
            updating_ = false;
        }
    }
    for (const UpdateEntry& e : updatesToAdd_) insertUpdate(e);
    updatesToAdd_.clear();
    for (TimerEntry& t : timersToAdd_) timers_.push_back(std::move(t));
    timersToAdd_.clear();
    // Destructors run by dropped.clear() may have marked further entries, some of them only just
    // merged into the live lists. Another pass erases those, until a pass marks nothing.
    if (hasRemoved_) flushPending();
}

void Scheduler::purge() {
    // Moved out first: destroying a callback can destroy a node that
    // unschedules itself.
    std::vector<TimerEntry> timers;
    timers.swap(timers_);
    std::vector<TimerEntry> pending;
    pending.swap(timersToAdd_);
    updates_.clear();
    updatesToAdd_.clear();
    // With the counts gone, a node that unschedules itself while the callbacks below are destroyed
    // returns at the holds() check.
    entriesOf_.clear();
    hasRemoved_ = false;
    updating_ = true;
    timers.clear();
    pending.clear();
    updating_ = false;
    updates_.clear();
    timers_.clear();
    updatesToAdd_.clear();
    timersToAdd_.clear();
}

}  // namespace eng
