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
    struct Slot {
        Action* action;     // null once removed
        uint32_t addedTick; // stepped only in ticks after this one
    };
    struct Entry {
        Node* target = nullptr;
        std::vector<Slot> slots;
        unsigned live = 0;
        bool paused = false;
        bool dead = false;
    };

    Entry* findEntry(Node* target) const;
    // Takes the slot's action out and releases it; may drop the entry.
    void removeSlot(Entry* entry, size_t index);
    // Unlinks an entry without actions and releases its target (unless it is being stepped).
    void dropEntryIfEmpty(Entry* entry);
    void compactSlots(Entry* entry);
    void compactEntries();

    std::unordered_map<Node*, Entry*> m_byTarget;
    std::vector<Entry*> m_entries;  // in creation order; dead ones wait for the next update
    std::vector<Entry*> m_free;     // recycled entries keep their slot capacity
    Entry* m_current = nullptr;     // the entry being stepped
    size_t m_deadEntries = 0;
    uint32_t m_tick = 0;
    bool m_updating = false;
};

}  // namespace engine
