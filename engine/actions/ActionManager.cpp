#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/data/Log.h"
#include "engine/nodes/Node.h"

namespace engine {

ActionManager* ActionManager::create()
{
    return autoreleased(new ActionManager());
}

ActionManager::~ActionManager()
{
    removeAllActions();
    compactEntries();
    for (Entry* e : m_free) delete e;
}

ActionManager::Entry* ActionManager::findEntry(Node* target) const
{
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target) return;
    if (ActionManager* holder = action->m_manager) {
        if (action->getTarget()) {
            devLog("ActionManager: action %u is already running", action->getID());
            return;
        }
        // Stopped by someone else but not yet dropped: its old place goes first, or it would
        // be stepped twice a frame. Both are held, since the old place may be the last holder.
        action->retain();
        target->retain();
        holder->removeAction(action);
        if (!action->m_manager) addAction(action, target, paused);
        target->release();
        action->release();
        return;
    }
    Entry* entry = findEntry(target);
    if (!entry) {
        if (!m_free.empty()) {
            entry = m_free.back();
            m_free.pop_back();
        } else {
            entry = new Entry();
        }
        entry->target = target;
        entry->paused = paused;
        entry->dead = false;
        entry->live = 0;
        target->retain();
        m_byTarget.emplace(target, entry);
        m_entries.push_back(entry);
    }
    action->retain();
    action->m_manager = this;
    entry->slots.push_back({action, m_tick});
    ++entry->live;
    // Start state is captured now, even if the first step comes a frame later.
    action->startWithTarget(target);
}

void ActionManager::removeSlot(Entry* entry, size_t index)
{
    Action* action = entry->slots[index].action;
    if (!action) return;
    entry->slots[index].action = nullptr;
    action->m_manager = nullptr;
    --entry->live;
    dropEntryIfEmpty(entry);
    action->release();
}

void ActionManager::dropEntryIfEmpty(Entry* entry)
{
    // The entry being stepped outlives its last action until the step is over.
    if (entry->live != 0 || entry->dead || entry == m_current) return;
    Node* target = entry->target;
    m_byTarget.erase(target);
    entry->dead = true;
    entry->target = nullptr;
    ++m_deadEntries;
    target->release();
}

void ActionManager::removeAllActions()
{
    // Snapshot: releasing an action or a target may remove other entries.
    std::vector<Node*> targets;
    targets.reserve(m_entries.size());
    for (Entry* e : m_entries)
        if (!e->dead) targets.push_back(e->target);
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Entry* entry = findEntry(target);
    if (!entry) return;
    // Keep the target alive until every action has let go of it.
    target->retain();
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        if (entry->dead) break;
        removeSlot(entry, i);
    }
    target->release();
}

void ActionManager::removeAction(Action* action)
{
    if (!action) return;
    Node* target = action->getOriginalTarget();
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        if (entry->slots[i].action == action) {
            removeSlot(entry, i);
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Entry* entry = findEntry(target);
    if (!entry) return;
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        Action* a = entry->slots[i].action;
        if (a && a->getTag() == tag) {
            removeSlot(entry, i);
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, Node* target) const
{
    Entry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (const Slot& s : entry->slots)
        if (s.action && s.action->getTag() == tag) return s.action;
    return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(Node* target) const
{
    Entry* entry = findEntry(target);
    return entry ? entry->live : 0;
}

void ActionManager::pauseTarget(Node* target)
{
    if (Entry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Entry* entry = findEntry(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const
{
    Entry* entry = findEntry(target);
    return entry && entry->paused;
}

void ActionManager::compactSlots(Entry* entry)
{
    if (entry->live == entry->slots.size()) return;
    auto& s = entry->slots;
    s.erase(std::remove_if(s.begin(), s.end(), [](const Slot& x) { return x.action == nullptr; }), s.end());
}

void ActionManager::compactEntries()
{
    if (!m_deadEntries) return;
    size_t out = 0;
    for (Entry* e : m_entries) {
        if (e->dead) {
            e->slots.clear();
            m_free.push_back(e);
        } else {
            m_entries[out++] = e;
        }
    }
    m_entries.resize(out);
    m_deadEntries = 0;
}

void ActionManager::update(float dt)
{
    if (m_updating) return;
    // An action's callback may drop the last reference to a node-owned manager.
    retain();
    m_updating = true;
    ++m_tick;
    compactEntries();

    // Entries made during this loop are visited too, but their actions are all this tick's.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry* entry = m_entries[i];
        if (entry->dead) continue;
        if (entry->paused) {
            compactSlots(entry);
            continue;
        }
        Node* target = entry->target;
        target->retain();
        m_current = entry;
        // Slots may be appended while stepping; removed ones turn null but keep their place.
        for (size_t j = 0; j < entry->slots.size() && !entry->paused; ++j) {
            Slot slot = entry->slots[j];
            if (!slot.action || slot.addedTick == m_tick) continue;
            Action* action = slot.action;
            if (!action->getTarget()) {
                // Stopped by someone else: dropped without a step or a second stop.
                removeSlot(entry, j);
                continue;
            }
            action->retain();
            action->step(dt);
            if (action->isDone() && entry->slots[j].action == action) {
                if (action->getTarget()) action->stop();
                // stop() may itself have removed it.
                if (entry->slots[j].action == action) removeSlot(entry, j);
            }
            action->release();
        }
        m_current = nullptr;
        compactSlots(entry);
        dropEntryIfEmpty(entry);
        target->release();
    }

    m_updating = false;
    release();
}

}  // namespace engine
