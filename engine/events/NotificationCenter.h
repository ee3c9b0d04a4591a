#pragma once
// Synchronous named notifications delivered to observers in registration order.

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

// Posted by the host after the background handler, and after a return / a GL context rebuild.
constexpr const char kEventComeToBackground[] = "event_come_to_background";
constexpr const char kEventComeToForeground[] = "event_come_to_foreground";

// Neither observers nor filter objects are retained; an observer's destructor drops whatever it
// left registered.
class NotificationCenter {
public:
    static NotificationCenter* getInstance();

    // Calls target->selector(object) for posts of `name` whose object is `filter` (any object when
    // the filter is null). A second add of the same (target, name) is ignored.
    void addObserver(Object* target, SelCallO selector, const std::string& name, Object* filter = nullptr);
    // Takes effect at once, also during a post: a removed observer not yet called is skipped.
    void removeObserver(Object* target, const std::string& name);
    void removeAllObservers(Object* target);
    bool isObserving(Object* target, const std::string& name) const;

    // Delivers before returning, to the observers registered when the post began. Nested posts
    // are allowed.
    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Object* object);

    void resetForTests();

private:
    struct Observer {
        Object* target;
        SelCallO selector;
        Object* filter;
        unsigned refs;  // the list plus every post walking it
        bool dead;
    };

    NotificationCenter();
    static void forgetObject(Object* o);
    static void unref(Observer* o);
    void removeWhere(Object* target, const std::string* name);

    // Per name, in registration order.
    std::unordered_map<std::string, std::vector<Observer*>> m_byName;
    // Number of live registrations per target, so dying objects that observe nothing cost a lookup.
    std::unordered_map<Object*, unsigned> m_countByTarget;
    // Snapshot lists of the posts in progress (a deque keeps them in place as it grows).
    std::deque<std::vector<Observer*>> m_snapshots;
    size_t m_depth = 0;
};

}  // namespace engine
