/*
 * Runs per-frame callbacks, selector timers and queued functions from one tick. Scheduler::update
 * scales the time step, merges pending changes, then runs the action manager, the updates by
 * priority, the timers and the deliveries. A map holds one record per target, whose sequence
 * numbers lead to entries in sorted vectors. Callbacks may schedule and unschedule freely, because
 * additions wait in side lists and removals only set a dead flag until the next merge. Only the
 * delivery queue is locked, so the other calls belong on the thread that ticks. Timer is a
 * separate accumulator stepped through its own update.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"

namespace engine {

// ---- Timer ------------------------------------------------------------------------------

Timer* Timer::create(Object* target, SelSchedule selector, float interval)
{
    return createAutoreleased<Timer>(&Timer::init, target, selector, interval);
}

bool Timer::init(Object* target, SelSchedule selector, float interval)
{
    m_target = target;
    m_selector = selector;
    m_interval = interval;
    m_elapsed = 0;
    return true;
}

void Timer::update(float dt)
{
    m_elapsed += dt;
    // Locals for the call: GCC 12's vptr sanitizer miscompiles `(member->*memberFn)(...)`.
    Object* target = m_target;
    SelSchedule selector = m_selector;
    if (!target || !selector) return;
    // With no positive interval the selector runs on each update and gets the whole accumulated
    // time.
    if (m_interval <= 0) {
        float elapsed = m_elapsed;
        m_elapsed = 0;
        (target->*selector)(elapsed);
        return;
    }
    // Catches up on a long step: interval 0.5 and dt 1.2 give two calls of 0.5 and leave 0.2. The
    // interval is read again each round, so a callback that sets it to 0 ends the loop.
    while (m_interval > 0 && m_elapsed >= m_interval) {
        const float interval = m_interval;
        m_elapsed -= interval;
        (target->*selector)(interval);
    }
}

// ---- Scheduler --------------------------------------------------------------------------

namespace {

// Every live scheduler, so a dying object can be dropped from all of them. Leaked on purpose:
// objects die in static destructors at exit.
std::vector<Scheduler*>& liveSchedulers()
{
    static auto* list = new std::vector<Scheduler*>();
    return *list;
}

// Lower priority runs first and ties go by scheduling order: (-1, 9) comes before (0, 2), which
// comes before (0, 5).
bool keyLess(int pa, uint32_t sa, int pb, uint32_t sb)
{
    return pa < pb || (pa == pb && sa < sb);
}

}  // namespace

Scheduler* Scheduler::create()
{
    return autoreleased(new Scheduler());
}

Scheduler::Scheduler()
{
    detail::setForgetHook(Object::kScheduled, &Scheduler::forgetObject);
    liveSchedulers().push_back(this);
}

Scheduler::~Scheduler()
{
    // Must leave the list, or forgetObject would later call into a destroyed scheduler.
    auto& list = liveSchedulers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    safeRelease(m_actionManager);
}

void Scheduler::forgetObject(Object* o)
{
    for (Scheduler* s : liveSchedulers()) s->forget(o);
}

void Scheduler::forget(Object* target)
{
    // This records the update as removed, so the erase below has to come after it. The entries
    // stay in the vectors marked dead, and their target pointer is not followed again.
    unscheduleAllForTarget(target);
    // A dead object's update can't be revived by a newcomer at the same address.
    m_removedUpdates.erase(target);
}

// The paused argument counts only when the record is created. A target already known keeps its own
// state, so scheduling on a paused target with paused false stays paused.
Scheduler::TargetInfo& Scheduler::infoFor(Object* target, bool paused)
{
    auto it = m_targets.find(target);
    if (it != m_targets.end()) return it->second;
    target->markRegistered(Object::kScheduled);
    TargetInfo& info = m_targets[target];
    info.paused = paused;
    return info;
}

// Erasing the record also forgets the paused state and invalidates iterators and references to it,
// so callers must not touch them afterwards.
void Scheduler::dropInfoIfEmpty(Object* target)
{
    auto it = m_targets.find(target);
    if (it != m_targets.end() && !it->second.hasUpdate && it->second.timers.empty()) m_targets.erase(it);
}

// The merged vector is sorted by priority first, so the search needs the whole key and not just
// seq. Dead entries are found too, which reviving an update relies on. The pointer holds only
// until the vectors change.
Scheduler::UpdateEntry* Scheduler::findUpdate(const UpdateKey& key)
{
    auto it = std::lower_bound(m_updates.begin(), m_updates.end(), key, [](const UpdateEntry& e, const UpdateKey& k) {
        return keyLess(e.priority, e.seq, k.priority, k.seq);
    });
    if (it != m_updates.end() && it->seq == key.seq) return &*it;
    // Not merged yet: the new list is in seq order.
    auto jt = std::lower_bound(m_newUpdates.begin(), m_newUpdates.end(), key.seq,
                               [](const UpdateEntry& e, uint32_t seq) { return e.seq < seq; });
    if (jt != m_newUpdates.end() && jt->seq == key.seq) return &*jt;
    return nullptr;
}

Scheduler::TimerEntry* Scheduler::findTimer(uint32_t seq)
{
    auto byLess = [](const TimerEntry& e, uint32_t s) { return e.seq < s; };
    auto it = std::lower_bound(m_timers.begin(), m_timers.end(), seq, byLess);
    if (it != m_timers.end() && it->seq == seq) return &*it;
    auto jt = std::lower_bound(m_newTimers.begin(), m_newTimers.end(), seq, byLess);
    if (jt != m_newTimers.end() && jt->seq == seq) return &*jt;
    return nullptr;
}

void Scheduler::killUpdate(const UpdateKey& key)
{
    if (UpdateEntry* e = findUpdate(key)) {
        if (!e->dead) {
            // Flagged rather than erased, because update may be walking this vector by index. The
            // check above counts an entry once, and the count tells applyPendingChanges whether a
            // sweep is needed.
            e->dead = true;
            ++m_deadUpdates;
        }
    }
}

void Scheduler::killTimer(uint32_t seq)
{
    if (TimerEntry* e = findTimer(seq)) {
        if (!e->dead) {
            e->dead = true;
            ++m_deadTimers;
        }
    }
}

void Scheduler::scheduleSelector(SelSchedule selector, Object* target, float interval, unsigned repeat, float delay,
                                 bool paused)
{
    if (!selector || !target) return;
    TargetInfo& info = infoFor(target, paused);
    for (const TimerRef& ref : info.timers) {
        if (ref.selector != selector) continue;
        // Already scheduled: new parameters, same accumulated time.
        if (TimerEntry* e = findTimer(ref.seq)) {
            e->interval = interval;
            e->repeat = repeat;
            e->delay = delay;
            // The delay stands in for the first interval only, so once the timer has fired a new
            // delay has no effect. The fired count is kept as well: after 3 firings, a new repeat
            // of 1 makes the next one the last.
            e->useDelay = e->fired == 0 && delay > 0;
        }
        return;
    }
    uint32_t seq = m_nextSeq++;
    info.timers.push_back({selector, seq});
    // Takes the pause state from the record, not from the argument. Waiting in the new list keeps
    // m_timers from reallocating while runTimers holds a reference into it.
    m_newTimers.push_back(
        {target, selector, seq, interval, delay, 0.f, repeat, 0u, delay > 0, info.paused, false});
}

void Scheduler::scheduleSelector(SelSchedule selector, Object* target, float interval, bool paused)
{
    scheduleSelector(selector, target, interval, kRepeatForever, 0.f, paused);
}

void Scheduler::unscheduleSelector(SelSchedule selector, Object* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end() || !selector) return;
    auto& timers = it->second.timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        if (timers[i].selector != selector) continue;
        killTimer(timers[i].seq);
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        // May erase the record that owns the timers list, so the loop must end here. One match is
        // enough, since scheduleSelector keeps a single timer per selector and target.
        dropInfoIfEmpty(target);
        return;
    }
}

bool Scheduler::isScheduled(SelSchedule selector, Object* target) const
{
    auto it = m_targets.find(target);
    if (it == m_targets.end()) return false;
    for (const TimerRef& ref : it->second.timers)
        if (ref.selector == selector) return true;
    return false;
}

void Scheduler::scheduleUpdateForTarget(Object* target, int priority, bool paused)
{
    if (!target) return;
    auto existing = m_targets.find(target);
    // An update that is already scheduled keeps its priority; the new one is ignored.
    if (existing != m_targets.end() && existing->second.hasUpdate) return;
    TargetInfo& info = infoFor(target, paused);
    info.hasUpdate = true;

    // Unscheduled earlier in this tick: cancel the removal, keeping priority and place.
    auto removed = m_removedUpdates.find(target);
    // The removal record lasts until the next merge, so this also applies between ticks. An update
    // dropped at priority 0 and scheduled again at 5 before then stays at 0. If the current tick
    // has not reached the entry yet, it still runs in that tick.
    if (removed != m_removedUpdates.end()) {
        UpdateKey key = removed->second;
        m_removedUpdates.erase(removed);
        if (UpdateEntry* e = findUpdate(key)) {
            if (e->dead) {
                e->dead = false;
                --m_deadUpdates;
            }
            e->paused = info.paused;
            info.update = key;
            return;
        }
    }
    UpdateKey key{priority, m_nextSeq++};
    info.update = key;
    m_newUpdates.push_back({target, priority, key.seq, info.paused, false});
}

void Scheduler::unscheduleUpdateForTarget(Object* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end() || !it->second.hasUpdate) return;
    UpdateKey key = it->second.update;
    // Cleared before dropInfoIfEmpty, which would otherwise keep the record. The key was copied
    // first because the record may be gone by the end.
    it->second.hasUpdate = false;
    killUpdate(key);
    m_removedUpdates[target] = key;
    dropInfoIfEmpty(target);
}

bool Scheduler::hasUpdate(Object* target) const
{
    auto it = m_targets.find(target);
    return it != m_targets.end() && it->second.hasUpdate;
}

void Scheduler::unscheduleAllForTarget(Object* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end()) return;
    TargetInfo& info = it->second;
    if (info.hasUpdate) {
        killUpdate(info.update);
        m_removedUpdates[target] = info.update;
    }
    // Kills the timers directly: unscheduleSelector would erase from the list being walked and
    // could drop the record.
    for (const TimerRef& ref : info.timers) killTimer(ref.seq);
    m_targets.erase(it);
}

void Scheduler::unscheduleAll()
{
    // The merged vectors may be in use by a running tick, so their entries are only flagged. The
    // tick does not walk the new lists, so those can be emptied at once. Queued deliveries and the
    // action manager are left alone.
    for (UpdateEntry& e : m_updates) e.dead = true;
    for (TimerEntry& e : m_timers) e.dead = true;
    // Set to the full size rather than added to, since some entries may have been dead already.
    m_deadUpdates = m_updates.size();
    m_deadTimers = m_timers.size();
    m_newUpdates.clear();
    m_newTimers.clear();
    m_targets.clear();
    m_removedUpdates.clear();
}

void Scheduler::pauseTarget(Object* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end()) return;
    TargetInfo& info = it->second;
    // The flag is held twice: in the record, for entries added later, and in each entry, so the
    // tick needs no map lookup. A target with nothing scheduled has no record, and pausing it
    // leaves no trace.
    info.paused = true;
    if (info.hasUpdate)
        if (UpdateEntry* e = findUpdate(info.update)) e->paused = true;
    for (const TimerRef& ref : info.timers)
        if (TimerEntry* e = findTimer(ref.seq)) e->paused = true;
}

void Scheduler::resumeTarget(Object* target)
{
    auto it = m_targets.find(target);
    if (it == m_targets.end()) return;
    TargetInfo& info = it->second;
    // Paused timers keep their accumulated time: one stopped at 0.3 of a 1.0 interval needs
    // another 0.7 after resuming.
    info.paused = false;
    if (info.hasUpdate)
        if (UpdateEntry* e = findUpdate(info.update)) e->paused = false;
    for (const TimerRef& ref : info.timers)
        if (TimerEntry* e = findTimer(ref.seq)) e->paused = false;
}

bool Scheduler::isTargetPaused(Object* target) const
{
    auto it = m_targets.find(target);
    return it != m_targets.end() && it->second.paused;
}

void Scheduler::setActionManager(ActionManager* manager)
{
    assignRetained(m_actionManager, manager);
}

void Scheduler::performInMainThread(std::function<void()> fn)
{
    // Calling an empty std::function would throw in the middle of a tick, so it is dropped here.
    if (!fn) return;
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_deliveries.push_back(std::move(fn));
}

// Must not run while a tick is walking the vectors, since it moves and erases entries. Dead
// entries go first, from both lists, so none is merged.
void Scheduler::applyPendingChanges()
{
    if (m_deadUpdates) {
        auto dead = [](const UpdateEntry& e) { return e.dead; };
        m_updates.erase(std::remove_if(m_updates.begin(), m_updates.end(), dead), m_updates.end());
        m_newUpdates.erase(std::remove_if(m_newUpdates.begin(), m_newUpdates.end(), dead), m_newUpdates.end());
        m_deadUpdates = 0;
    }
    // The dead entries these keys pointed to have just been erased, so there is nothing left to
    // revive.
    if (!m_removedUpdates.empty()) m_removedUpdates.clear();
    if (!m_newUpdates.empty()) {
        auto less = [](const UpdateEntry& a, const UpdateEntry& b) {
            return keyLess(a.priority, a.seq, b.priority, b.seq);
        };
        std::sort(m_newUpdates.begin(), m_newUpdates.end(), less);
        // Marks where the old sorted run ends, so it is taken before the insert. Old (0, 1), (5,
        // 2) and new (-1, 8), (0, 7) merge to (-1, 8), (0, 1), (0, 7), (5, 2).
        size_t mid = m_updates.size();
        m_updates.insert(m_updates.end(), m_newUpdates.begin(), m_newUpdates.end());
        std::inplace_merge(m_updates.begin(), m_updates.begin() + static_cast<std::ptrdiff_t>(mid), m_updates.end(),
                           less);
        m_newUpdates.clear();
    }
    if (m_deadTimers) {
        auto dead = [](const TimerEntry& e) { return e.dead; };
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), dead), m_timers.end());
        m_newTimers.erase(std::remove_if(m_newTimers.begin(), m_newTimers.end(), dead), m_newTimers.end());
        m_deadTimers = 0;
    }
    if (!m_newTimers.empty()) {
        // Newer seqs than every merged timer, so appending keeps the order.
        m_timers.insert(m_timers.end(), m_newTimers.begin(), m_newTimers.end());
        m_newTimers.clear();
    }
}

void Scheduler::update(float dt)
{
    // A callback that calls update again gets nothing, and its dt is not added to a later tick.
    if (m_inTick) return;
    const float scaled = dt * m_timeScale;
    // Everything added since the last tick joins now; what is added during this tick waits in
    // the new lists, so the merged vectors keep their size (and addresses) until the next tick.
    applyPendingChanges();
    // A callback may drop the last reference to us; finish the tick first.
    retain();
    m_inTick = true;

    if (m_actionManager) {
        ActionManager* manager = m_actionManager;
        // An action may replace the manager through setActionManager, so it is held until its
        // update returns.
        manager->retain();
        manager->update(scaled);
        manager->release();
    }

    for (size_t i = 0, n = m_updates.size(); i < n; ++i) {
        const UpdateEntry& e = m_updates[i];
        // Checked just before each call, so a target unscheduled or paused by an earlier callback
        // is skipped in the same tick.
        if (e.dead || e.paused) continue;
        e.target->update(scaled);
    }

    runTimers(scaled);
    runDeliveries();
    m_inTick = false;
    // May delete this object, so no member can be used after it.
    release();
}

// Fires each timer at most once a tick, with all the time gathered: interval 0.5 and dt 1.2 give
// one call of 1.2, with no remainder kept. Timer::update would make two calls.
void Scheduler::runTimers(float dt)
{
    for (size_t i = 0, n = m_timers.size(); i < n; ++i) {
        TimerEntry& e = m_timers[i];
        if (e.dead || e.paused) continue;
        e.elapsed += dt;
        // With delay 2, interval 1 and ticks of 0.75, the first call comes at 2.25 and the next
        // after another 1.5.
        if (e.elapsed < (e.useDelay ? e.delay : e.interval)) continue;

        const float elapsed = e.elapsed;
        Object* target = e.target;
        SelSchedule selector = e.selector;
        // Settled before the call, so nothing here overwrites what the callback changes by
        // scheduling the same selector again.
        e.elapsed = 0;
        e.useDelay = false;
        ++e.fired;
        // Repeat counts the firings after the first: 0 fires once, and 2 fires three times, ending
        // when fired reaches 3.
        if (e.repeat != kRepeatForever && e.fired > e.repeat) {
            // Last firing: gone before the call, so the callback may schedule it afresh.
            unscheduleSelector(selector, target);
        }
        (target->*selector)(elapsed);
    }
}

void Scheduler::runDeliveries()
{
    {
        std::lock_guard<std::mutex> lock(m_deliveryMutex);
        if (m_deliveries.empty()) return;
        // Swapped out so the functions run without the lock; one that calls performInMainThread
        // would otherwise lock the same mutex twice.
        m_deliveryScratch.swap(m_deliveries);
    }
    // Queued while these run: next tick.
    for (auto& fn : m_deliveryScratch) fn();
    // The next swap hands this vector to the queue, so it must be empty or the functions would run
    // again.
    m_deliveryScratch.clear();
}

void Scheduler::resetForTests()
{
    unscheduleAll();
    // Inside a tick the flagged entries stay until the next update sweeps them.
    if (!m_inTick) applyPendingChanges();
    m_timeScale = 1;
    std::lock_guard<std::mutex> lock(m_deliveryMutex);
    m_deliveries.clear();
}

}  // namespace engine
