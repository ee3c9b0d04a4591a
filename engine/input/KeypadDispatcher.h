#pragma once
// Back-key dispatch: every registered delegate gets the press, in registration order.
// Adds and removals made while dispatching take effect when it ends; a delegate removed
// meanwhile is not called afterwards.

#include <vector>

#include "engine/input/Touch.h"

namespace engine {

class KeypadDispatcher {
public:
    KeypadDispatcher() = default;
    ~KeypadDispatcher();
    KeypadDispatcher(const KeypadDispatcher&) = delete;
    KeypadDispatcher& operator=(const KeypadDispatcher&) = delete;

    // A second add of the same delegate is ignored. Engine objects are retained while
    // registered.
    void addDelegate(KeypadDelegate* delegate);
    void removeDelegate(KeypadDelegate* delegate);
    void removeAllDelegates();
    bool isRegistered(const KeypadDelegate* delegate) const;

    // Registered delegates in registration order.
    std::vector<KeypadDelegate*> delegates() const;

    // False when nothing was dispatched (disabled, or a scene transition runs).
    bool dispatchBackClicked();

    void setDispatchEvents(bool dispatch) { m_dispatchEvents = dispatch; }
    bool isDispatchEvents() const { return m_dispatchEvents; }

private:
    struct Entry {
        KeypadDelegate* delegate;
        Object* object;  // retained; may be null
        bool dead;
    };
    struct Change {
        bool add;
        KeypadDelegate* delegate;
        Object* object;  // retained while queued
    };
    void applyChanges();
    void doAdd(KeypadDelegate* delegate, Object* object);
    void doRemove(KeypadDelegate* delegate);

    std::vector<Entry> m_entries;
    std::vector<Change> m_changes;
    int m_dispatching = 0;
    bool m_dispatchEvents = true;
};

}  // namespace engine
