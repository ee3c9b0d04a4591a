#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/data/Log.h"
#include "engine/nodes/Node.h"

namespace engine {

namespace {

constexpr uint32_t kPrefetchAhead = 4;

}  // namespace

ActionManager* ActionManager::create()
{
    return autoreleased(new ActionManager());
}

ActionManager::~ActionManager() { removeAllActions(); }

uint32_t ActionManager::findEntry(Node* target) const
{
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? kNone : it->second;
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
    uint32_t e = findEntry(target);
    if (e == kNone) {
        e = static_cast<uint32_t>(m_entries.size());
        Entry entry;
        entry.target = target;
        entry.first = static_cast<uint32_t>(m_stepped.size());  // empty until the next compact()
        entry.paused = paused;
        m_entries.push_back(entry);
        target->retain();
        m_byTarget.emplace(target, e);
    }
    action->retain();
    action->m_manager = this;
    m_waiting.push_back({action, e});
    ++m_entries[e].live;
    m_needsCompact = true;
    // Start state is captured now, even if the first step comes a frame later.
    action->startWithTarget(target);
}

void ActionManager::forget(Action* action, uint32_t entry)
{
    action->m_manager = nullptr;
    --m_entries[entry].live;
    m_needsCompact = true;
    dropEntryIfEmpty(entry);
    action->release();
}

void ActionManager::removeStepped(uint32_t entry, uint32_t index)
{
    Action* action = m_stepped[index];
    if (!action) return;
    m_stepped[index] = nullptr;
    forget(action, entry);
}

void ActionManager::removeWaiting(uint32_t index)
{
    const Waiting w = m_waiting[index];
    if (!w.action) return;
    m_waiting[index].action = nullptr;
    forget(w.action, w.entry);
}

void ActionManager::dropEntryIfEmpty(uint32_t entry)
{
    // The entry being stepped outlives its last action until the step is over.
    Entry& e = m_entries[entry];
    if (e.live != 0 || !e.target || entry == m_current) return;
    Node* target = e.target;
    m_byTarget.erase(target);
    e.target = nullptr;
    m_needsCompact = true;
    target->release();
}

bool ActionManager::locate(uint32_t entry, const Action* action, int tag, uint32_t* index, bool* waiting) const
{
    auto matches = [&](const Action* a) { return a && (action ? a == action : a->getTag() == tag); };
    const Entry& e = m_entries[entry];
    for (uint32_t i = e.first; i < e.first + e.count; ++i) {
        if (matches(m_stepped[i])) {
            *index = i;
            *waiting = false;
            return true;
        }
    }
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i].entry == entry && matches(m_waiting[i].action)) {
            *index = static_cast<uint32_t>(i);
            *waiting = true;
            return true;
        }
    }
    return false;
}

void ActionManager::removeAt(uint32_t entry, uint32_t index, bool waiting)
{
    if (waiting)
        removeWaiting(index);
    else
        removeStepped(entry, index);
}

void ActionManager::removeAllActions()
{
    // Snapshot: releasing an action or a target may remove other entries.
    std::vector<Node*> targets;
    targets.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        if (e.target) targets.push_back(e.target);
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    const uint32_t e = findEntry(target);
    if (e == kNone) return;
    // Keep the target alive until every action has let go of it.
    target->retain();
    const uint32_t first = m_entries[e].first, end = first + m_entries[e].count;
    for (uint32_t i = first; i < end && m_entries[e].target; ++i) removeStepped(e, i);
    for (size_t i = 0; i < m_waiting.size() && m_entries[e].target; ++i)
        if (m_waiting[i].entry == e) removeWaiting(static_cast<uint32_t>(i));
    target->release();
}

void ActionManager::removeAction(Action* action)
{
    if (!action) return;
    const uint32_t e = findEntry(action->getOriginalTarget());
    uint32_t index = 0;
    bool waiting = false;
    if (e != kNone && locate(e, action, 0, &index, &waiting)) removeAt(e, index, waiting);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    const uint32_t e = findEntry(target);
    uint32_t index = 0;
    bool waiting = false;
    if (e != kNone && locate(e, nullptr, tag, &index, &waiting)) removeAt(e, index, waiting);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const
{
    const uint32_t e = findEntry(target);
    uint32_t index = 0;
    bool waiting = false;
    if (e == kNone || !locate(e, nullptr, tag, &index, &waiting)) return nullptr;
    return waiting ? m_waiting[index].action : m_stepped[index];
}

unsigned ActionManager::numberOfRunningActionsInTarget(Node* target) const
{
    const uint32_t e = findEntry(target);
    return e == kNone ? 0 : m_entries[e].live;
}

void ActionManager::pauseTarget(Node* target)
{
    const uint32_t e = findEntry(target);
    if (e != kNone) m_entries[e].paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    const uint32_t e = findEntry(target);
    if (e != kNone) m_entries[e].paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const
{
    const uint32_t e = findEntry(target);
    return e != kNone && m_entries[e].paused;
}

void ActionManager::compact()
{
    if (!m_needsCompact) return;
    m_needsCompact = false;
    const size_t entries = m_entries.size();

    // The waiting actions grouped by entry, each group in the order added. Afterwards
    // m_waitingStart[e] is where entry e's group ends (and e + 1's begins).
    m_waitingStart.assign(entries + 1, 0);
    for (const Waiting& w : m_waiting)
        if (w.action) ++m_waitingStart[w.entry + 1];
    for (size_t e = 0; e < entries; ++e) m_waitingStart[e + 1] += m_waitingStart[e];
    m_waitingSorted.resize(m_waitingStart[entries]);
    for (const Waiting& w : m_waiting)
        if (w.action) m_waitingSorted[m_waitingStart[w.entry]++] = w.action;

    m_scratch.clear();
    m_scratch.reserve(m_stepped.size() + m_waitingSorted.size());
    uint32_t out = 0;
    for (uint32_t e = 0; e < entries; ++e) {
        Entry entry = m_entries[e];
        if (!entry.target) continue;  // dropped, so it holds no actions
        const auto first = static_cast<uint32_t>(m_scratch.size());
        for (uint32_t i = entry.first; i < entry.first + entry.count; ++i)
            if (Action* a = m_stepped[i]) m_scratch.push_back(a);
        for (uint32_t i = e == 0 ? 0 : m_waitingStart[e - 1]; i < m_waitingStart[e]; ++i)
            m_scratch.push_back(m_waitingSorted[i]);
        entry.first = first;
        entry.count = static_cast<uint32_t>(m_scratch.size()) - first;
        if (out != e) m_byTarget[entry.target] = out;
        m_entries[out++] = entry;
    }
    m_entries.resize(out);
    m_stepped.swap(m_scratch);
    m_waiting.clear();
}

void ActionManager::update(float dt)
{
    if (m_updating) return;
    // An action's callback may drop the last reference to a node-owned manager.
    retain();
    m_updating = true;
    compact();

    // Entries made during the walk hold waiting actions only, so it ends at today's last one.
    const auto entries = static_cast<uint32_t>(m_entries.size());
    const auto stepped = static_cast<uint32_t>(m_stepped.size());
    for (uint32_t e = 0; e < entries; ++e) {
        // The arrays are read in order, but the actions and targets they name lie anywhere:
        // fetching those a few places ahead hides most of the wait for memory.
        if (e + kPrefetchAhead < entries) __builtin_prefetch(m_entries[e + kPrefetchAhead].target);
        Node* target = m_entries[e].target;
        if (!target || m_entries[e].paused) continue;
        target->retain();
        m_current = e;
        // Removed actions turn null but keep their place until the next compact().
        const uint32_t first = m_entries[e].first, end = first + m_entries[e].count;
        for (uint32_t i = first; i < end && !m_entries[e].paused; ++i) {
            if (i + kPrefetchAhead < stepped) __builtin_prefetch(m_stepped[i + kPrefetchAhead]);
            Action* action = m_stepped[i];
            if (!action) continue;
            if (!action->getTarget()) {
                // Stopped by someone else: dropped without a step or a second stop.
                removeStepped(e, i);
                continue;
            }
            action->retain();
            action->step(dt);
            if (action->isDone() && m_stepped[i] == action) {
                if (action->getTarget()) action->stop();
                // stop() may itself have removed it.
                if (m_stepped[i] == action) removeStepped(e, i);
            }
            action->release();
        }
        m_current = kNone;
        dropEntryIfEmpty(e);
        target->release();
    }

    m_updating = false;
    release();
}

}  // namespace engine
