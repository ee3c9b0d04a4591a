#pragma once
// The frame scheduler: per-frame updates by priority, custom selectors with interval, repeat and
// delay, the main-thread delivery queue, and a stand-alone timer driven by its owner.

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class ActionManager;

// Repeat count meaning "endless".
constexpr unsigned kRepeatForever = 0xfffffffe;

// Calls target's selector each time `interval` seconds have accumulated in update(dt), keeping
// the remainder. Not registered anywhere: its owner drives it. Does not retain the target.
class Timer : public Object {
public:
    static Timer* create(Object* target, SelSchedule selector, float interval);
    bool init(Object* target, SelSchedule selector, float interval);

    // Adds dt; fires once for every whole interval accumulated (with interval 0: once per call).
    void update(float dt) override;

    Object* getTarget() const { return m_target; }
    SelSchedule getSelector() const { return m_selector; }
    float getInterval() const { return m_interval; }
    void setInterval(float interval) { m_interval = interval; }
    float getElapsed() const { return m_elapsed; }

protected:
    Object* m_target = nullptr;
    SelSchedule m_selector = nullptr;
    float m_interval = 0;
    float m_elapsed = 0;
};

// One tick runs, in this order: the action manager, per-frame updates by ascending priority (ties
// in registration order), custom selectors in scheduling order, then the delivery queue.
// Entries added during a tick first run in the next tick; removals take effect at once.
// Targets are not retained: a dying object's entries are dropped by its destructor.
class Scheduler : public Object {
public:
    static Scheduler* create();
    Scheduler();
    ~Scheduler() override;

    // Interval 0: every tick. Repeat n: n + 1 firings (kRepeatForever: endless). With a delay the
    // first firing comes once `delay` has accumulated, otherwise once `interval` has. The selector
    // gets the time accumulated since its previous firing. Scheduling a (target, selector) again
    // updates interval, repeat and delay without resetting the accumulated time.
    void scheduleSelector(SelSchedule selector, Object* target, float interval, unsigned repeat, float delay,
                          bool paused);
    void scheduleSelector(SelSchedule selector, Object* target, float interval, bool paused);
    void unscheduleSelector(SelSchedule selector, Object* target);
    bool isScheduled(SelSchedule selector, Object* target) const;

    // Calls target->update(dt) every tick. A target that already has one keeps it (and its priority).
    void scheduleUpdateForTarget(Object* target, int priority, bool paused);
    void unscheduleUpdateForTarget(Object* target);
    bool hasUpdate(Object* target) const;

    void unscheduleAllForTarget(Object* target);
    // Every selector and update of every target; the action manager and the queue stay.
    void unscheduleAll();

    // Marks the target's existing entries; a target without entries is unaffected. Not counted.
    void pauseTarget(Object* target);
    void resumeTarget(Object* target);
    bool isTargetPaused(Object* target) const;

    // Scales every dt handed to actions, updates and selectors. Default 1.
    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // Stepped first in every tick. Retained.
    void setActionManager(ActionManager* manager);
    ActionManager* getActionManager() const { return m_actionManager; }

    // Thread-safe. Runs in the delivery phase of the next tick, in the order queued.
    void performInMainThread(std::function<void()> fn);

    // One tick with dt (before the time scale).
    void update(float dt) override;

    // Drops every entry and queued delivery and restores the time scale.
    void resetForTests();

private:
    struct UpdateEntry {
        Object* target;
        int priority;
        uint32_t seq;
        bool paused;
        bool dead;
    };
    struct TimerEntry {
        Object* target;
        SelSchedule selector;
        uint32_t seq;
        float interval;
        float delay;
        float elapsed;
        unsigned repeat;
        unsigned fired;
        bool useDelay;
        bool paused;
        bool dead;
    };
    struct TimerRef {
        SelSchedule selector;
        uint32_t seq;
    };
    struct UpdateKey {
        int priority;
        uint32_t seq;
    };
    // What the scheduler knows of one target; exists while the target has a live entry.
    struct TargetInfo {
        bool paused = false;
        bool hasUpdate = false;
        UpdateKey update{0, 0};
        std::vector<TimerRef> timers;
    };

    static void forgetObject(Object* o);
    void forget(Object* target);
    TargetInfo& infoFor(Object* target, bool paused);
    void dropInfoIfEmpty(Object* target);
    UpdateEntry* findUpdate(const UpdateKey& key);
    TimerEntry* findTimer(uint32_t seq);
    void killUpdate(const UpdateKey& key);
    void killTimer(uint32_t seq);
    void applyPendingChanges();
    void runTimers(float dt);
    void runDeliveries();

    std::unordered_map<Object*, TargetInfo> m_targets;
    // Updates unscheduled since the last tick began; scheduling again revives them in place.
    std::unordered_map<Object*, UpdateKey> m_removedUpdates;
    std::vector<UpdateEntry> m_updates;     // sorted by (priority, seq)
    std::vector<UpdateEntry> m_newUpdates;  // added since the last tick began, in seq order
    std::vector<TimerEntry> m_timers;       // sorted by seq
    std::vector<TimerEntry> m_newTimers;
    size_t m_deadUpdates = 0;
    size_t m_deadTimers = 0;
    uint32_t m_nextSeq = 1;
    bool m_inTick = false;
    float m_timeScale = 1;
    ActionManager* m_actionManager = nullptr;

    std::mutex m_deliveryMutex;
    std::vector<std::function<void()>> m_deliveries;
    std::vector<std::function<void()>> m_deliveryScratch;
};

}  // namespace engine
