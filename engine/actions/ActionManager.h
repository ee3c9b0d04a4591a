#pragma once
// Runs actions on nodes. A node has an entry from its first added action until its last one is
// removed; the entry retains the node, and an action is retained for the length of its step.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Action;
class Node;

class ActionManager : public Object {
public:
    static ActionManager* create();
    ActionManager() = default;
    ~ActionManager() override;

    // Starts the action on the target at once; it is first stepped in the next update. Joins the
    // target's entry (whose paused mark stays) or makes one paused as asked. An action held by a
    // manager and not stopped is running and refused; one that was removed, or stopped by someone
    // else, or only had its target named by hand, starts afresh.
    void addAction(Action* action, Node* target, bool paused);

    // Removal never calls stop(): only an action that finishes is stopped.
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first action of the target with that tag.
    void removeActionByTag(int tag, Node* target);

    // The first match, or null.
    Action* getActionByTag(int tag, Node* target) const;
    unsigned numberOfRunningActionsInTarget(Node* target) const;

    // Mark the target's entry; a target without actions is unaffected.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    // Steps every action added before this call, per target in the order they were added. Finished
    // actions are stopped and removed; actions stopped by someone else are dropped unstepped.
    void update(float dt) override;

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // A target's stepped actions sit together in m_stepped, in the order they were added, and
    // the targets follow each other in the order their entries were made: the frame's walk
    // reads both arrays straight through.
    struct Entry {
        Node* target = nullptr;  // null once dropped
        uint32_t first = 0;      // m_stepped[first, first + count)
        uint32_t count = 0;
        unsigned live = 0;       // actions held, stepped or waiting
        bool paused = false;
    };
    // Added since the last update began; folded into m_stepped when the next one begins, so
    // an action is first stepped in the update after it was added.
    struct Waiting {
        Action* action;  // null once removed
        uint32_t entry;
    };

    uint32_t findEntry(Node* target) const;
    // Take the action out and release it; may drop the entry.
    void removeStepped(uint32_t entry, uint32_t index);
    void removeWaiting(uint32_t index);
    void removeAt(uint32_t entry, uint32_t index, bool waiting);
    void forget(Action* action, uint32_t entry);
    // The entry's first action, in the order added, that is `action` (or, when that is null,
    // carries `tag`): its index in m_stepped, or in m_waiting when `waiting` is set.
    bool locate(uint32_t entry, const Action* action, int tag, uint32_t* index, bool* waiting) const;
    // Unlinks an entry without actions and releases its target (unless it is being stepped).
    void dropEntryIfEmpty(uint32_t entry);
    // Folds the waiting actions in and drops removed actions and entries.
    void compact();

    std::unordered_map<Node*, uint32_t> m_byTarget;
    std::vector<Entry> m_entries;    // in creation order; dropped ones wait for the next update
    std::vector<Action*> m_stepped;  // null once removed
    std::vector<Waiting> m_waiting;  // in the order added
    std::vector<Action*> m_scratch;  // compact()'s next m_stepped, kept for its capacity
    std::vector<uint32_t> m_waitingStart;  // compact()'s per-entry offsets into m_waitingSorted
    std::vector<Action*> m_waitingSorted;
    uint32_t m_current = kNone;  // the entry being stepped
    bool m_needsCompact = false;
    bool m_updating = false;
};

}  // namespace engine
