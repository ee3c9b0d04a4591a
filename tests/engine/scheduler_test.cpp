// Scheduler: the tick's phase order, selector firing rules, duplicates, re-entrancy, retention,
// pause/resume, time scale, the delivery queue and the stand-alone timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/nodes/Node.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Records its updates and selector firings (with the dt it was handed) into a shared log.
class Probe : public Object {
public:
    // The log pointer is borrowed. The fixture's log outlives its probes, and a probe made by hand
    // in a test is destroyed before that test ends.
    Probe(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Probe() override
    {
        // Tells a test that the object is really gone. The flag has to outlive the probe, because
        // the destructor writes through the pointer.
        if (m_destroyed) *m_destroyed = true;
    }

    void update(float dt) override
    {
        m_log->push_back(m_name + ".update");
        updateDts.push_back(dt);
        // The hook runs after dt has been stored, so inside it updateDts.size() is 1 during the
        // first update. Tests use that as a "first call" guard.
        if (onUpdate) onUpdate(this);
    }
    void tick(float dt)
    {
        m_log->push_back(m_name + ".tick");
        tickDts.push_back(dt);
        // Last statement on purpose: the hook may drop the final reference to this probe, so no
        // member may be touched after it.
        if (onTick) onTick(this);
    }
    void other(float) { m_log->push_back(m_name + ".other"); }
    void call() { m_log->push_back(m_name + ".call"); }

    std::vector<float> updateDts;
    std::vector<float> tickDts;
    std::function<void(Probe*)> onUpdate;
    std::function<void(Probe*)> onTick;
    // Stays null for probes whose end is of no interest; the destructor checks it.
    bool* m_destroyed = nullptr;

private:
    Log* m_log;
    std::string m_name;
};

// Gives each test a fresh scheduler and a shared log. Time moves solely through explicit update()
// calls, so results do not depend on a real clock.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { sched = new Scheduler(); }
    void TearDown() override
    {
        // Probes go first, while the scheduler still exists. The pool is drained last, for objects
        // from create() calls that the tests do not release.
        for (Probe* p : probes) p->release();
        sched->release();
        AutoreleasePool::instance().drain();
    }

    // Owned by the fixture unless the test takes the reference.
    Probe* probe(const std::string& name)
    {
        // A new probe starts with one reference, which TearDown gives back. A test that releases a
        // probe itself must therefore not make it here, or it would be released twice.
        auto* p = new Probe(&log, name);
        probes.push_back(p);
        return p;
    }
    void steps(int n, float dt)
    {
        for (int i = 0; i < n; ++i) sched->update(dt);
    }
    // Matches whole entries, so "p.tick" does not count "p.update".
    size_t count(const std::string& entry) const { return static_cast<size_t>(std::count(log.begin(), log.end(), entry)); }

    Scheduler* sched = nullptr;
    Log log;
    std::vector<Probe*> probes;
};

// ---- firing rules -------------------------------------------------------------------------

struct FiringCase {
    const char* name;
    float interval;
    // Firings after the first one: 0 fires once, 2 fires three times, kRepeatForever has no end.
    unsigned repeat;
    // A delay above 0 replaces the interval for the first wait. With delay 0 the first firing
    // waits one interval.
    float delay;
    float dt;
    int steps;
    std::vector<int> firingSteps;  // 1-based step numbers
    // Must be as long as firingSteps, with one dt for each firing.
    std::vector<float> dts;        // what the selector was handed
};

class SchedulerFiring : public SchedulerTest, public ::testing::WithParamInterface<FiringCase> {};

TEST_P(SchedulerFiring, FiresAtTheExpectedStepsWithAccumulatedTime)
{
    const FiringCase& c = GetParam();
    Probe* p = probe("p");
    std::vector<int> fired;
    int current = 0;
    // Captures the step counter by reference, so a firing is stored under the step running at that
    // moment. The loop below has to advance this same variable and not one of its own.
    p->onTick = [&](Probe*) { fired.push_back(current); };
    sched->scheduleSelector(sel(&Probe::tick), p, c.interval, c.repeat, c.delay, false);
    for (current = 1; current <= c.steps; ++current) sched->update(c.dt);
    EXPECT_EQ(fired, c.firingSteps);
    // An assertion, because the loop after it indexes tickDts by the expected length.
    ASSERT_EQ(p->tickDts.size(), c.dts.size());
    for (size_t i = 0; i < c.dts.size(); ++i) EXPECT_FLOAT_EQ(p->tickDts[i], c.dts[i]) << "firing " << i;
}

// Worked through: delay_then_interval waits 2 x 0.125 = 0.25 s and fires at step 2, then needs
// four steps for each 0.5 s, giving 6 and 10, and stays silent up to step 16. In
// no_remainder_carried, 0.25 is short of 0.3 and 0.5 fires; carrying the spare 0.2 would make step
// 3 fire too, at 0.45. Steps of 0.125 and 0.25 add up exactly in binary, so no firing slips by a
// step through rounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerFiring,
    ::testing::Values(
        // 0.25 s, repeat 1: two firings, the first once 0.25 s have passed.
        FiringCase{"repeat1_interval025", 0.25f, 1, 0, 0.125f, 8, {2, 4}, {0.25f, 0.25f}},
        // Schedule once with delay 0: the first tick that runs it.
        FiringCase{"once_delay0", 0, 0, 0, 0.125f, 4, {1}, {0.125f}},
        FiringCase{"once_delay05", 0, 0, 0.5f, 0.125f, 8, {4}, {0.5f}},
        FiringCase{"every_tick", 0, kRepeatForever, 0, 0.125f, 3, {1, 2, 3}, {0.125f, 0.125f, 0.125f}},
        // Delay first, then the interval; repeat 2 = three firings.
        FiringCase{"delay_then_interval", 0.5f, 2, 0.25f, 0.125f, 16, {2, 6, 10}, {0.25f, 0.5f, 0.5f}},
        // The accumulator restarts at 0 after a firing: no remainder is carried.
        FiringCase{"no_remainder_carried", 0.3f, kRepeatForever, 0, 0.25f, 6, {2, 4, 6}, {0.5f, 0.5f, 0.5f}},
        // At most one firing per tick, however short the interval.
        FiringCase{"once_per_tick", 0.1f, kRepeatForever, 0, 0.25f, 3, {1, 2, 3}, {0.25f, 0.25f, 0.25f}}),
    [](const ::testing::TestParamInfo<FiringCase>& info) { return std::string(info.param.name); });

// The second call finds the same target and selector and merges with the waiting entry. Three
// ticks leave room for a duplicate to show itself, in the same tick or a later one.
TEST_F(SchedulerTest, SchedulingTwiceBeforeTheFirstFiringFiresOnce)
{
    Probe* p = probe("p");
    sched->scheduleSelector(sel(&Probe::tick), p, 0, 0, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), p, 0, 0, 0, false);
    steps(3, 0.125f);
    EXPECT_EQ(count("p.tick"), 1u);
}

TEST_F(SchedulerTest, SchedulingAgainUpdatesTheIntervalButKeepsTheAccumulatedTime)
{
    Probe* p = probe("p");
    sched->scheduleSelector(sel(&Probe::tick), p, 1.0f, false);
    steps(4, 0.125f);  // 0.5 s accumulated
    sched->scheduleSelector(sel(&Probe::tick), p, 0.75f, false);
    steps(1, 0.125f);
    EXPECT_EQ(count("p.tick"), 0u);
    steps(1, 0.125f);  // 0.75 s
    ASSERT_EQ(count("p.tick"), 1u);
    EXPECT_FLOAT_EQ(p->tickDts[0], 0.75f);
}

// Entries are not grouped by target: b's second selector waits until a's has run, because it was
// scheduled after it.
TEST_F(SchedulerTest, SelectorsFireInSchedulingOrderAcrossTargets)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    sched->scheduleSelector(sel(&Probe::tick), b, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), a, 0, false);
    sched->scheduleSelector(sel(&Probe::other), b, 0, false);
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"b.tick", "a.tick", "b.other"}));
}

// ---- the tick ----------------------------------------------------------------------------

TEST_F(SchedulerTest, OneTickRunsActionsThenUpdatesByPriorityThenSelectorsThenDeliveries)
{
    ActionManager* actions = new ActionManager();
    sched->setActionManager(actions);
    // The test gives up its own reference but goes on using the pointer, so the scheduler has to
    // hold the manager from setActionManager() on.
    actions->release();
    Node* node = new Node();

    Probe* u0 = probe("u0");
    Probe* um2 = probe("um2");
    Probe* s = probe("s");
    Probe* act = probe("act");
    // Registered against the expected order, so only sorting can put them right.
    sched->scheduleSelector(sel(&Probe::tick), s, 0, false);
    sched->scheduleUpdateForTarget(u0, 0, false);
    sched->scheduleUpdateForTarget(um2, -2, false);
    sched->performInMainThread([this] { log.push_back("delivery"); });
    actions->addAction(CallFunc::create(act, sel(&Probe::call)), node, false);

    // A single tick has to run all four phases, including the action added and the delivery queued
    // before it.
    steps(1, 1.f / 60);
    EXPECT_EQ(log, (Log{"act.call", "um2.update", "u0.update", "s.tick", "delivery"}));
    node->release();
}

// Actions are stepped before updates, so one added by an update has missed its phase. In the
// second tick it runs ahead of the update, which gives the order of the last two entries.
TEST_F(SchedulerTest, AnActionRunFromAnUpdateIsFirstSteppedInTheNextTick)
{
    ActionManager* actions = new ActionManager();
    sched->setActionManager(actions);
    actions->release();
    Node* node = new Node();
    Probe* u = probe("u");
    Probe* act = probe("act");
    u->onUpdate = [&](Probe* self) {
        // True in the first update alone, so just one action is added over the two ticks.
        if (self->updateDts.size() == 1) actions->addAction(CallFunc::create(act, sel(&Probe::call)), node, false);
    };
    sched->scheduleUpdateForTarget(u, 0, false);

    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"u.update"}));
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"u.update", "act.call", "u.update"}));
    node->release();
}

// The two extremes catch a comparison done by subtraction, since INT_MAX - INT_MIN overflows an
// int. The two zeros check that sorting keeps ties in the order they were registered.
TEST_F(SchedulerTest, UpdatesRunByAscendingPriorityWithTiesInRegistrationOrder)
{
    const std::vector<std::pair<std::string, int>> regs = {
        {"max", INT_MAX}, {"zeroA", 0}, {"min", INT_MIN}, {"m2", -2}, {"zeroB", 0}, {"group7", 7}};
    for (const auto& r : regs) sched->scheduleUpdateForTarget(probe(r.first), r.second, false);
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"min.update", "m2.update", "zeroA.update", "zeroB.update", "group7.update", "max.update"}));
}

// Had the second call's -5 been taken, a would run ahead of b. At its first priority of 5 it runs
// after b's 0.
TEST_F(SchedulerTest, SchedulingAnUpdateTwiceKeepsTheFirstPriority)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    sched->scheduleUpdateForTarget(a, 5, false);
    sched->scheduleUpdateForTarget(b, 0, false);
    sched->scheduleUpdateForTarget(a, -5, false);
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"b.update", "a.update"}));
}

// Both new entries belong to places this tick has yet to reach: INT_MAX sorts behind a, and
// selectors run after updates. They would run at once if they joined the live lists directly.
TEST_F(SchedulerTest, EntriesAddedDuringATickFirstRunInTheNextTick)
{
    Probe* a = probe("a");
    Probe* late = probe("late");
    a->onUpdate = [&](Probe* self) {
        // Adds the entries once; without the guard the second tick would schedule the one-shot
        // selector again.
        if (self->updateDts.size() != 1) return;
        sched->scheduleUpdateForTarget(late, INT_MAX, false);
        sched->scheduleSelector(sel(&Probe::tick), late, 0, 0, 0, false);  // schedule once, delay 0
    };
    sched->scheduleUpdateForTarget(a, 0, false);
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"a.update"}));
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"a.update", "a.update", "late.update", "late.tick"}));
}

// Priority 0 puts a ahead of b, so both removals happen before b's turn in either phase. In the
// second tick the hook unschedules entries that are already gone, which has to be harmless.
TEST_F(SchedulerTest, RemovingAnEntryNotYetRunInThisTickSkipsIt)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    a->onUpdate = [&](Probe*) {
        sched->unscheduleUpdateForTarget(b);
        sched->unscheduleSelector(sel(&Probe::tick), b);
    };
    sched->scheduleUpdateForTarget(a, 0, false);
    sched->scheduleUpdateForTarget(b, 1, false);
    sched->scheduleSelector(sel(&Probe::tick), b, 0, false);
    steps(2, 0.1f);
    EXPECT_EQ(log, (Log{"a.update", "a.update"}));
}

// Treated as a new entry, b would move behind c with priority 100 or sit out this tick. The second
// tick shows that its old place lasts beyond the tick of the change.
TEST_F(SchedulerTest, RescheduledInTheSameTickAnUpdateKeepsItsPriorityAndPlace)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    a->onUpdate = [&](Probe* self) {
        if (self->updateDts.size() != 1) return;
        sched->unscheduleUpdateForTarget(b);
        sched->scheduleUpdateForTarget(b, 100, false);  // cancels the removal; priority unchanged
    };
    for (Probe* p : {a, b, c}) sched->scheduleUpdateForTarget(p, 0, false);
    steps(2, 0.1f);
    EXPECT_EQ(log, (Log{"a.update", "b.update", "c.update", "a.update", "b.update", "c.update"}));
}

TEST_F(SchedulerTest, ASelectorMayUnscheduleItselfAndReleaseItsLastReference)
{
    bool destroyed = false;
    // Deliberately not made with probe(): the hook releases it, and TearDown would release it
    // again.
    auto* p = new Probe(&log, "p");  // the test's own reference is the only one
    p->m_destroyed = &destroyed;
    p->onTick = [&](Probe* self) {
        sched->unscheduleSelector(sel(&Probe::tick), self);
        // Nothing may use self after this line, as the release can delete it.
        self->release();
    };
    sched->scheduleSelector(sel(&Probe::tick), p, 0, false);
    sched->scheduleUpdateForTarget(p, 0, false);  // one more entry of the dying target
    // The update ran before the selector in the first tick. Ticks two and three would call into a
    // dead object if its update entry, which the test does not unschedule, were still live.
    steps(3, 0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (Log{"p.update", "p.tick"}));
}

TEST_F(SchedulerTest, ADestroyedTargetIsForgottenWithoutUnscheduling)
{
    bool destroyed = false;
    auto* p = new Probe(&log, "p");
    p->m_destroyed = &destroyed;
    // Its priority of -1 places it before p, so p dies with both of its entries still due in the
    // same tick.
    Probe* killer = probe("killer");
    // The scheduler does not retain: the last release deletes the target mid-tick.
    killer->onUpdate = [&](Probe* self) {
        // The guard matters for safety: p has one reference, and a second release would act on a
        // deleted object.
        if (self->updateDts.size() == 1) p->release();
    };
    sched->scheduleUpdateForTarget(killer, -1, false);
    sched->scheduleUpdateForTarget(p, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), p, 0, false);
    // Still 1 after two schedule calls, which proves that neither entry took a reference.
    EXPECT_EQ(p->retainCount(), 1u);
    steps(3, 0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (Log{"killer.update", "killer.update", "killer.update"}));

    // A newcomer (perhaps at the same address) starts clean.
    Probe* fresh = probe("fresh");
    sched->scheduleUpdateForTarget(fresh, 0, false);
    // A selector entry left under the old address would show up here if the allocator reused that
    // memory for fresh.
    EXPECT_FALSE(sched->isScheduled(sel(&Probe::tick), fresh));
    steps(1, 0.1f);
    EXPECT_EQ(count("fresh.update"), 1u);
}

// Probe b uses the same selector as a, so its survival shows that entries are matched by target as
// well as by selector.
TEST_F(SchedulerTest, UnscheduleAllForTargetDropsItsUpdateAndSelectors)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    sched->scheduleUpdateForTarget(a, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), a, 0, false);
    sched->scheduleSelector(sel(&Probe::other), a, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), b, 0, false);
    sched->unscheduleAllForTarget(a);
    EXPECT_FALSE(sched->hasUpdate(a));
    EXPECT_FALSE(sched->isScheduled(sel(&Probe::tick), a));
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"b.tick"}));
}

// ---- pause and resume ---------------------------------------------------------------------

TEST_F(SchedulerTest, PausedEntriesKeepTheirRemainingDelay)
{
    Probe* p = probe("p");
    sched->scheduleSelector(sel(&Probe::tick), p, 0, 0, 1.0f, false);  // once, after 1 s
    steps(4, 0.125f);                                                    // 0.5 s
    sched->pauseTarget(p);
    // Longer than the whole delay, so counting paused time would make the selector fire right
    // after the resume.
    steps(8, 0.125f);  // 1 s while paused
    sched->resumeTarget(p);
    // 0.5 + 3 x 0.125 = 0.875 s, one step short. The next step reaches 1.0, which is also the dt
    // handed over; the paused second is not in it.
    steps(3, 0.125f);
    EXPECT_EQ(count("p.tick"), 0u);
    steps(1, 0.125f);
    ASSERT_EQ(count("p.tick"), 1u);
    EXPECT_FLOAT_EQ(p->tickDts[0], 1.0f);
}

struct PauseCase {
    const char* name;
    bool pauseBefore;  // pause the target before it has any entry
    bool hasEntry;     // it has an update entry when the new selector comes
    bool pauseAfterEntry;
    // The paused argument passed along with the new selector. It decides the outcome if the target
    // has no entries yet.
    bool scheduledPaused;
    bool expectRuns;
};

class SchedulerPause : public SchedulerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(SchedulerPause, NewEntriesFollowTheTargetsPausedState)
{
    const PauseCase& c = GetParam();
    Probe* p = probe("p");
    // The order of these three conditions is what the fields describe: a pause before the update
    // entry exists finds nothing to pause, while one after it does.
    if (c.pauseBefore) sched->pauseTarget(p);
    if (c.hasEntry) sched->scheduleUpdateForTarget(p, 0, false);
    if (c.pauseAfterEntry) sched->pauseTarget(p);
    sched->scheduleSelector(sel(&Probe::tick), p, 0, c.scheduledPaused);
    steps(1, 0.1f);
    // Counts the selector alone, because the update entry of some cases writes to the log as well.
    EXPECT_EQ(count("p.tick"), c.expectRuns ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerPause,
    ::testing::Values(
        // Pausing a target without entries does nothing; the new entry takes its argument.
        PauseCase{"pause_without_entries_is_noop", true, false, false, false, true},
        PauseCase{"no_entries_takes_argument", false, false, false, true, false},
        // A target with paused entries starts new ones paused, whatever the argument.
        PauseCase{"paused_target_new_entry_paused", false, true, true, false, false},
        // A running target starts new ones running, whatever the argument.
        PauseCase{"running_target_new_entry_runs", false, true, false, true, true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// One resume undoes two pauses. A counted pause would leave the target paused and the update count
// at 0.
TEST_F(SchedulerTest, PauseIsNotCounted)
{
    Probe* p = probe("p");
    sched->scheduleUpdateForTarget(p, 0, false);
    sched->pauseTarget(p);
    sched->pauseTarget(p);
    EXPECT_TRUE(sched->isTargetPaused(p));
    steps(1, 0.1f);
    sched->resumeTarget(p);
    EXPECT_FALSE(sched->isTargetPaused(p));
    steps(1, 0.1f);
    EXPECT_EQ(count("p.update"), 1u);
}

// ---- time scale ----------------------------------------------------------------------------

TEST_F(SchedulerTest, TimeScaleAppliesToUpdatesSelectorsAndActions)
{
    ActionManager* actions = new ActionManager();
    sched->setActionManager(actions);
    actions->release();
    Node* node = new Node();
    actions->addAction(MoveBy::create(1.0f, Point(100, 0)), node, false);
    Probe* p = probe("p");
    sched->scheduleUpdateForTarget(p, 0, false);
    sched->scheduleSelector(sel(&Probe::tick), p, 0, false);

    // Each 0.0625 s step now counts as 0.25 s. Three steps bring the one-second move to 0.75 s,
    // still running, and the fourth finishes it.
    sched->setTimeScale(4);
    steps(3, 0.0625f);
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(node), 1u);
    steps(1, 0.0625f);  // 0.25 s of director time = 1 s of action time
    EXPECT_EQ(actions->numberOfRunningActionsInTarget(node), 0u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    // Updates and selectors receive the scaled time, not the 0.0625 passed to update().
    EXPECT_FLOAT_EQ(p->updateDts[0], 0.25f);
    EXPECT_FLOAT_EQ(p->tickDts[0], 0.25f);
    node->release();
}

// ---- delivery queue -------------------------------------------------------------------------

TEST_F(SchedulerTest, DeliveriesRunOnlyInTheTickInQueueOrder)
{
    std::vector<int> got;
    sched->performInMainThread([&] { got.push_back(1); });
    sched->performInMainThread([&] {
        got.push_back(2);
        // Queued during the delivery phase: next tick.
        sched->performInMainThread([&] { got.push_back(3); });
    });
    EXPECT_TRUE(got.empty());
    steps(1, 0.1f);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    steps(1, 0.1f);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST_F(SchedulerTest, DeliveriesFromWorkerThreadsArriveWhole)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Sized before the threads start, and filled by the deliveries during the later tick. The
    // workers share just the queue, so these vectors need no lock.
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // t and i are copied because the delivery runs after the worker's loop has ended; got
            // is taken by reference and is still in scope then.
            for (int i = 0; i < kEach; ++i) sched->performInMainThread([&got, t, i] { got[t].push_back(i); });
        });
    // Joining first means that all 2000 deliveries are queued before the tick, so one tick has to
    // hand over the lot.
    for (auto& w : workers) w.join();
    steps(1, 0.1f);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach));
        // Order between different workers depends on thread timing and is not checked.
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i);  // each worker's own order kept
    }
}

// ---- stand-alone timer ---------------------------------------------------------------------

TEST_F(SchedulerTest, StandAloneTimerFiresPerWholeIntervalAndKeepsTheRemainder)
{
    Probe* p = probe("p");
    Timer* timer = Timer::create(p, sel(&Probe::tick), 2.0f);
    ASSERT_NE(timer, nullptr);
    timer->update(1.5f);
    EXPECT_EQ(count("p.tick"), 0u);
    timer->update(0.75f);  // 2.25: one firing, 0.25 left
    EXPECT_EQ(count("p.tick"), 1u);
    EXPECT_FLOAT_EQ(timer->getElapsed(), 0.25f);
    // 0.25 left over plus 4.0 gives 4.25: two whole intervals of 2.0, with 0.25 left again.
    timer->update(4.0f);  // 4.25: two more
    EXPECT_EQ(count("p.tick"), 3u);
    EXPECT_FLOAT_EQ(timer->getElapsed(), 0.25f);
    EXPECT_EQ(p->retainCount(), 1u);  // not retained
}

}  // namespace
