#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

// Runs every node's actions. The director steps it once per frame before
// the scheduled per-frame steps.
class ActionManager {
public:
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    void update(float dt);
    // Total running actions (benchmarks and leak checks).
    size_t totalActions() const;
    ~ActionManager();
    // Drops every action without stopping it (tear-down: targets may be half gone).
    void purge();

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void detach(Entry* entry, size_t index);
    void dropEntry(Entry* entry);
    void compact();
    // Entries in order of first use; removed ones stay as tombstones until
    // the next update compacts them, so removal never shifts the list.
    std::vector<Entry*> entries_;
    std::unordered_map<const Node*, Entry*> index_;
    std::vector<Entry*> dead_;
    uint64_t updateSerial_ = 0;
    bool updating_ = false;
    bool needsCompaction_ = false;
};

}  // namespace eng
