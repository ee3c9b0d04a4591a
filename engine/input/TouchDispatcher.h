#pragma once
// Touch dispatch to targeted (one-by-one) and standard (whole-set) handlers.
//
// Targeted handlers are asked in ascending priority; of two with the same priority the
// one registered later is asked first, so a popup stacked at the covered popup's menu
// priority takes the touch. A claimer gets the touch's moved/ended/cancelled; a swallowing
// claimer hides it from every handler after it, standard ones included. Adds, removals and
// priority changes made while dispatching take effect when the dispatch ends; a handler
// removed meanwhile gets nothing further.

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/input/Touch.h"

namespace engine {

class TouchDispatcher {
public:
    enum Phase { kBegan, kMoved, kEnded, kCancelled };
    static constexpr int kMaxTouches = 10;

    TouchDispatcher() = default;
    ~TouchDispatcher();
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    // Adding a registered handler is ignored (remove, then add, to change it). Handlers that
    // are engine objects are retained while registered.
    void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallows);
    void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
    // No-op for a handler that is not registered.
    void removeDelegate(TargetedTouchDelegate* delegate);
    void removeDelegate(StandardTouchDelegate* delegate);
    void removeAllDelegates();
    // Keeps the handler's place among equal priorities.
    void setPriority(int priority, TargetedTouchDelegate* delegate);
    void setPriority(int priority, StandardTouchDelegate* delegate);

    bool isRegistered(const TargetedTouchDelegate* delegate) const;
    bool isRegistered(const StandardTouchDelegate* delegate) const;
    // 0 when not registered.
    int getPriority(const TargetedTouchDelegate* delegate) const;

    // Off: events are dropped (also while a scene transition runs).
    void setDispatchEvents(bool dispatch) { m_dispatchEvents = dispatch; }
    bool isDispatchEvents() const { return m_dispatchEvents; }

    // Host entry points: window pixels, y down; converted through the director's GL view.
    void handleTouchesBegin(int n, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int n, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int n, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int n, const int ids[], const float xs[], const float ys[]);
    // Locations already in design points, with their window pixels.
    void handleTouches(Phase phase, int n, const int ids[], const Point locations[], const Point inView[]);

    // Touches currently down, ascending id.
    std::vector<Touch*> activeTouches() const;
    // Drops every touch without telling anyone (tests, between runs).
    void resetTouches();

private:
    struct Handler {
        TargetedTouchDelegate* targeted = nullptr;
        StandardTouchDelegate* standard = nullptr;
        Object* object = nullptr;  // the handler as an engine object, retained; may be null
        int priority = 0;
        bool swallows = false;
        bool dead = false;
        uint64_t order = 0;          // registration sequence
        std::vector<int> claims;     // ids of the touches it claimed
        bool hasClaim(int id) const;
        void dropClaim(int id);
    };
    struct Change {
        enum Kind { kAdd, kRemove, kPriority } kind;
        bool targeted;
        void* delegate;
        Object* object;  // retained while queued
        int priority;
        bool swallows;
    };

    void add(bool targeted, void* delegate, Object* object, int priority, bool swallows);
    void remove(bool targeted, void* delegate);
    void changePriority(bool targeted, void* delegate, int priority);
    void applyChanges();
    void sortHandlers(std::vector<Handler*>& list);
    Handler* find(bool targeted, const void* delegate) const;
    std::vector<Handler*>& listFor(bool targeted) { return targeted ? m_targeted : m_standard; }
    void dispatch(Phase phase, std::vector<Touch*>& touches);
    void pixelsToTouches(Phase phase, int n, const int ids[], const float xs[], const float ys[]);
    static void destroy(Handler* h);

    std::vector<Handler*> m_targeted;
    std::vector<Handler*> m_standard;
    std::vector<Change> m_changes;
    std::vector<Touch*> m_touches;  // down right now, ascending id; owned
    uint64_t m_nextOrder = 0;
    int m_dispatching = 0;
    bool m_dispatchEvents = true;
    // Scratch sets reused by each event so dispatching does not allocate.
    std::vector<Touch*> m_eventTouches;
    std::vector<Touch*> m_standardSet;
};

}  // namespace engine
