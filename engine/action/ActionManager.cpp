/*
 * Keeps the running actions of many nodes and steps them together once per update. An entry per
 * node holds its actions in the order they were added; a list gives the stepping order and a hash
 * index finds the entry for a node. Removal during an update only empties slots and marks entries,
 * so the loops in progress keep their positions, and a compaction pass afterwards closes the gaps
 * and lets go of the targets. The manager holds one reference on each action it lists and one on
 * each node that has a live entry.
 */
#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

// Allocated on the heap and reached by pointer, so an entry stays put when entries_ grows during
// an update.
struct ActionManager::Entry {
    Node* target = nullptr;
    std::vector<Action*> actions;
    bool paused = false;
    // Set once the entry has left index_; it then only waits in entries_ for compact() to delete
    // it.
    bool removed = false;
    bool holes = false;       // null slots left by removals during an update
    bool holdsTarget = true;  // the entry's reference on the target
};

ActionManager::~ActionManager() {
    purge();
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

// The pause flag is applied before the duplicate check, so adding an action that is already listed
// changes nothing except that it can still pause the node.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->getTarget() && action->getTarget() != target) {
        // One action object drives one node; clone() it for another.
        logTagged(LogLevel::Error, "action",
                  "an action already running on a node cannot run on a second one");
        return;
    }
    Entry* e = find(target);
    if (!e) {
        e = new Entry();
        e->target = target;
        e->paused = paused;
        // Keeps the node alive while it has actions: a call-back may remove
        // it from its parent in the middle of its own step.
        target->retain();
        entries_.push_back(e);
        index_.emplace(target, e);
    } else if (paused) {
        // Pausing works on the whole node: adding one paused action halts the others too. Adding
        // an unpaused action to a paused node does not resume it.
        e->paused = true;
    }
    if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) return;
    action->retain();
    // Serials start at 1 in the first update, so 0 marks an action added between updates, which
    // the very next update may step. One added during update 7 carries 7 and is skipped until
    // update 8.
    action->addedInUpdate_ = updating_ ? updateSerial_ : 0;
    e->actions.push_back(action);
    action->startWithTarget(target);
}

// The slot is emptied before stop() runs, so a call back into the manager no longer finds this
// action. The list's reference is given up last, because stop() still needs the object.
void ActionManager::detach(Entry* e, size_t index) {
    Action* a = e->actions[index];
    if (updating_) {
        e->actions[index] = nullptr;
        e->holes = true;
        needsCompaction_ = true;
    } else {
        e->actions.erase(e->actions.begin() + static_cast<std::ptrdiff_t>(index));
    }
    a->stop();
    a->release();
}

// Once out of index_, the node counts as having no actions, and a later addAction() builds a new
// entry while the old one still waits in entries_. A second call does nothing.
void ActionManager::dropEntry(Entry* e) {
    if (e->removed) return;
    e->removed = true;
    index_.erase(e->target);
    needsCompaction_ = true;
    // While updating, the target stays alive until the update is over.
    if (!updating_ && e->holdsTarget) {
        e->holdsTarget = false;
        e->target->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // The entry is found through the action's own target, so an action that was stopped, and has
    // none, is ignored.
    Entry* e = find(action->getTarget());
    if (!e) return;
    auto it = std::find(e->actions.begin(), e->actions.end(), action);
    if (it == e->actions.end()) return;
    detach(e, static_cast<size_t>(it - e->actions.begin()));
    if (!updating_ && e->actions.empty() && !e->removed) dropEntry(e);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    // Take the actions out first; stopping one may run new ones on the target.
    const size_t n = e->actions.size();
    // The bound is taken beforehand, so actions appended by a stop() call are left running. That
    // is why emptiness is tested afresh below instead of being assumed.
    for (size_t i = 0; i < n; ++i) {
        Action* a = e->actions[i];
        if (!a) continue;
        e->actions[i] = nullptr;
        a->stop();
        a->release();
    }
    e->holes = true;
    needsCompaction_ = true;
    if (e->removed) return;
    bool empty = std::all_of(e->actions.begin(), e->actions.end(), [](Action* a) { return a == nullptr; });
    if (!updating_) {
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        e->holes = false;
    }
    if (empty) dropEntry(e);
}

// Removes only the first match in the order of adding; others with the same tag keep running.
void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            detach(e, i);
            if (!updating_ && e->actions.empty() && !e->removed) dropEntry(e);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) return a;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    if (!e) return 0;
    // Empty slots left by removals during an update are not counted.
    return static_cast<size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* e = find(target);
    return e && e->paused;
}

size_t ActionManager::totalActions() const {
    size_t total = 0;
    for (const Entry* e : entries_) {
        if (e->removed) continue;
        for (Action* a : e->actions) total += a ? 1 : 0;
    }
    return total;
}

void ActionManager::update(float dt) {
    // A call from inside a step returns at once, so actions are not advanced twice in a frame.
    if (updating_) return;
    updating_ = true;
    ++updateSerial_;
    // Entries and actions added by call-backs during this update wait for
    // the next one: an action started in frame N gets its first delta in N+1.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries_[i];
        if (e->removed || e->paused) continue;
        // The size is read again on each round because a step may append to this list.
        for (size_t k = 0; k < e->actions.size(); ++k) {
            Action* a = e->actions[k];
            if (!a || a->addedInUpdate_ == updateSerial_) continue;
            // A step may remove its own action and drop the list's reference; this extra one keeps
            // the object alive for the checks that follow.
            a->retain();
            a->step(dt);
            // The slot is compared again because the step may have removed the action, in which
            // case it has already been stopped and released.
            if (k < e->actions.size() && e->actions[k] == a && a->isDone()) {
                e->actions[k] = nullptr;
                e->holes = true;
                needsCompaction_ = true;
                a->stop();
                a->release();
            }
            a->release();
            // A step that removes or pauses its node also ends the turn of the actions after it in
            // this frame.
            if (e->removed || e->paused) break;
        }
        if (!e->removed && e->holes &&
            std::all_of(e->actions.begin(), e->actions.end(), [](Action* a) { return a == nullptr; })) {
            dropEntry(e);
        }
    }
    // Cleared before compacting, so that destructors run by compact() remove actions directly
    // instead of leaving new holes.
    updating_ = false;
    if (needsCompaction_) compact();
}

// Live entries slide down over the removed ones and keep their order: with A and C removed, [A, B,
// C, D] becomes [B, D].
void ActionManager::compact() {
    needsCompaction_ = false;
    dead_.clear();
    size_t w = 0;
    for (size_t r = 0; r < entries_.size(); ++r) {
        Entry* e = entries_[r];
        if (e->removed) {
            dead_.push_back(e);
            continue;
        }
        if (e->holes) {
            e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
            e->holes = false;
        }
        entries_[w++] = e;
    }
    entries_.resize(w);
    // The lists are consistent again; releasing targets may now run
    // destructors that call back into the manager.
    for (size_t i = 0; i < dead_.size(); ++i) {
        Entry* e = dead_[i];
        if (e->holdsTarget) {
            // Cleared before the release, so the reference cannot be given back twice.
            e->holdsTarget = false;
            e->target->release();
        }
    }
    for (size_t i = 0; i < dead_.size(); ++i) delete dead_[i];
    dead_.clear();
}

// The list is moved to a local and the index emptied first, so a destructor that calls back finds
// no entries. All actions are released before the first target is.
void ActionManager::purge() {
    std::vector<Entry*> entries;
    entries.swap(entries_);
    index_.clear();
    for (Entry* e : entries) {
        for (Action* a : e->actions) {
            if (a) a->release();
        }
        e->actions.clear();
    }
    for (Entry* e : entries) {
        // An entry dropped between updates has already released its target but stays listed until
        // compaction, hence the test.
        if (e->holdsTarget) e->target->release();
        delete e;
    }
    needsCompaction_ = false;
}

}  // namespace eng
