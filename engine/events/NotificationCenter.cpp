/*
 * Keeps observer lists per notification name and calls the matching ones synchronously when a name
 * is posted. Registrations are reference counted: the list holds one reference and each running
 * post holds another, so callbacks may add or remove observers, or post again, while a post is
 * under way. A separate count per target lets removal stop early and lets a dying object be
 * dropped through the hook installed by the constructor.
 */
#include "engine/events/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter* NotificationCenter::getInstance()
{
    // Leaked on purpose: observers unregister from static destructors at exit.
    static auto* center = new NotificationCenter();
    return center;
}

NotificationCenter::NotificationCenter()
{
    detail::setForgetHook(Object::kObserving, &NotificationCenter::forgetObject);
}

void NotificationCenter::forgetObject(Object* o)
{
    NotificationCenter* self = getInstance();
    if (self->m_countByTarget.count(o)) self->removeAllObservers(o);
}

void NotificationCenter::unref(Observer* o)
{
    if (--o->refs == 0) delete o;
}

void NotificationCenter::addObserver(Object* target, SelCallO selector, const std::string& name, Object* filter)
{
    if (!target || !selector) return;
    auto& list = m_byName[name];
    // The target alone decides a duplicate within a name: a second add with another selector or
    // filter leaves the first registration unchanged.
    for (const Observer* o : list)
        if (o->target == target) return;
    list.push_back(new Observer{target, selector, filter, 1, false});
    ++m_countByTarget[target];
    // Marks the object with the same flag the constructor registered its forget hook for.
    target->markRegistered(Object::kObserving);
}

void NotificationCenter::removeWhere(Object* target, const std::string* name)
{
    auto count = m_countByTarget.find(target);
    if (count == m_countByTarget.end()) return;
    // At most one registration per (target, name).
    auto dropFrom = [&](std::vector<Observer*>& list) {
        auto it = std::find_if(list.begin(), list.end(), [target](const Observer* o) { return o->target == target; });
        if (it == list.end()) return;
        Observer* o = *it;
        // A post walking a snapshot skips it from now on.
        o->dead = true;
        list.erase(it);
        unref(o);
        --count->second;
    };
    if (name) {
        auto it = m_byName.find(*name);
        if (it != m_byName.end()) dropFrom(it->second);
    } else {
        for (auto& kv : m_byName) {
            dropFrom(kv.second);
            // The count tells when nothing is left to find, so a target with two registrations
            // ends the walk at the second one.
            if (count->second == 0) break;
        }
    }
    // Erased last, because dropFrom still decrements the count through this iterator.
    if (count->second == 0) m_countByTarget.erase(count);
}

void NotificationCenter::removeObserver(Object* target, const std::string& name) { removeWhere(target, &name); }

void NotificationCenter::removeAllObservers(Object* target) { removeWhere(target, nullptr); }

bool NotificationCenter::isObserving(Object* target, const std::string& name) const
{
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return false;
    for (const Observer* o : it->second)
        if (o->target == target) return true;
    return false;
}

void NotificationCenter::postNotification(const std::string& name) { postNotification(name, nullptr); }

void NotificationCenter::postNotification(const std::string& name, Object* object)
{
    auto it = m_byName.find(name);
    if (it == m_byName.end() || it->second.empty()) return;
    // Those registered now, held so that removals during the post only flag them. One scratch
    // list per nesting depth, reused, so frequent posts don't allocate.
    if (m_depth == m_snapshots.size()) m_snapshots.emplace_back();
    std::vector<Observer*>& snapshot = m_snapshots[m_depth++];
    // Copied because a callback may change the live list. Observers added during the post go there
    // and wait for the next one.
    snapshot.assign(it->second.begin(), it->second.end());
    for (Observer* o : snapshot) ++o->refs;
    for (Observer* o : snapshot) {
        if (o->dead) continue;
        // A null filter accepts every object; a set filter never matches a post made without an
        // object.
        if (o->filter && o->filter != object) continue;
        Object* target = o->target;
        SelCallO selector = o->selector;
        (target->*selector)(object);
    }
    // Frees the observers that were removed while this post held them.
    for (Observer* o : snapshot) unref(o);
    snapshot.clear();
    --m_depth;
}

void NotificationCenter::resetForTests()
{
    for (auto& kv : m_byName)
        for (Observer* o : kv.second) {
            // A post still in progress keeps its own references, so the flag makes it skip these
            // entries and its final unref deletes them.
            o->dead = true;
            unref(o);
        }
    m_byName.clear();
    m_countByTarget.clear();
}

}  // namespace engine
