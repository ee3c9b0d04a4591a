/*
 * Passes a back press on to the registered delegates, holding changes to the list back while
 * m_dispatching is above zero. In that state adds and removals go into m_changes, and
 * applyChanges() replays them through doAdd() and doRemove() once the outermost dispatch ends.
 * Delegates that are also Objects are retained, once per entry and once per queued add.
 */
#include "engine/input/KeypadDispatcher.h"

#include <algorithm>

#include "engine/director/Director.h"

namespace engine {

KeypadDispatcher::~KeypadDispatcher()
{
    for (Entry& e : m_entries) safeRelease(e.object);
    for (Change& c : m_changes) safeRelease(c.object);
}

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate)
{
    if (!delegate) return;
    // Null when the delegate is not an Object. Nothing here keeps such a delegate alive, so it
    // must be removed before it is destroyed.
    Object* object = dynamic_cast<Object*>(delegate);
    if (m_dispatching) {
        safeRetain(object);
        m_changes.push_back({true, delegate, object});
        return;
    }
    doAdd(delegate, object);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate)
{
    if (!delegate) return;
    if (m_dispatching) {
        // The flag stops further calls at once; the entry stays in place so the indexes of the
        // running loop hold.
        for (Entry& e : m_entries)
            if (e.delegate == delegate) e.dead = true;
        m_changes.push_back({false, delegate, nullptr});
        return;
    }
    doRemove(delegate);
}

void KeypadDispatcher::removeAllDelegates()
{
    if (m_dispatching) {
        for (Entry& e : m_entries) removeDelegate(e.delegate);
        return;
    }
    std::vector<Entry> doomed;
    // The list is emptied first because a release may run a destructor that calls back into this
    // dispatcher.
    doomed.swap(m_entries);
    for (Entry& e : doomed) safeRelease(e.object);
}

bool KeypadDispatcher::isRegistered(const KeypadDelegate* delegate) const
{
    for (const Entry& e : m_entries)
        if (e.delegate == delegate && !e.dead) return true;
    return false;
}

std::vector<KeypadDelegate*> KeypadDispatcher::delegates() const
{
    std::vector<KeypadDelegate*> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        if (!e.dead) out.push_back(e.delegate);
    return out;
}

void KeypadDispatcher::doAdd(KeypadDelegate* delegate, Object* object)
{
    if (isRegistered(delegate)) return;
    safeRetain(object);
    m_entries.push_back({delegate, object, false});
}

void KeypadDispatcher::doRemove(KeypadDelegate* delegate)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [delegate](const Entry& e) { return e.delegate == delegate; });
    if (it == m_entries.end()) return;
    Object* object = it->object;
    m_entries.erase(it);
    safeRelease(object);  // may free the delegate
}

void KeypadDispatcher::applyChanges()
{
    std::vector<Change> changes;
    changes.swap(m_changes);
    for (Change& c : changes) {
        if (c.add)
            doAdd(c.delegate, c.object);
        else
            doRemove(c.delegate);
        // The entry holds its own reference by now, so dropping the queue's cannot free a delegate
        // just added.
        safeRelease(c.object);
    }
}

bool KeypadDispatcher::dispatchBackClicked()
{
    if (!m_dispatchEvents || Director::getInstance()->isTransitionRunning()) return false;
    ++m_dispatching;
    // Entries only change when the outermost dispatch ends; new ones are not called now.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].dead) m_entries[i].delegate->keyBackClicked();
    if (--m_dispatching == 0) applyChanges();
    return true;
}

}  // namespace engine
