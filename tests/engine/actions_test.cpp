// Actions and the action manager: stepping rules, retention, removal without stop, the built-in
// actions' exact semantics (stackable moves, sequences firing instants once, overflow carried by
// repeat-forever, speed, targeted, spline, blink, animate, fades and tints) and the eases.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/base/Value.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/NodeRGBA.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Callback target for the call actions.
class Recorder : public Object {
public:
    // The log is borrowed. It belongs to the fixture or test and must outlive the recorder, which
    // actions may keep alive by retaining it.
    explicit Recorder(Log* log) : m_log(log) {}
    void a() { push("a"); }
    void b() { push("b"); }
    void c() { push("c"); }
    void withNode(Node* n)
    {
        push("node");
        nodes.push_back(n);
    }
    void withObject(Object* o)
    {
        push("object");
        objects.push_back(o);
    }
    // Plain pointers, not retained: they serve for comparing identity and may dangle once a node
    // has been freed.
    std::vector<Node*> nodes;
    std::vector<Object*> objects;
    // Lets a test act in the middle of a manager update, from inside the callback of a running
    // action. Unset, it does nothing.
    std::function<void()> onA;

private:
    void push(const char* what)
    {
        m_log->push_back(what);
        // Matches exactly the one-letter name "a". The entry is logged before the hook runs, so
        // whatever the hook causes appears after it in the log.
        if (what[0] == 'a' && what[1] == 0 && onA) onA();
    }
    Log* m_log;
};

// Reports its own destruction through an outside flag, because a freed node can no longer be
// asked. The flag must outlive the node.
class TrackedNode : public Node {
public:
    explicit TrackedNode(bool* destroyed) : m_destroyed(destroyed) {}
    ~TrackedNode() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// Counts what the manager does to it.
class ProbeAction : public ActionInterval {
public:
    // Follows the engine's create pattern: the result is autoreleased, so a test that reads the
    // counters later takes a reference of its own.
    static ProbeAction* create(float d)
    {
        auto* p = new ProbeAction();
        p->initWithDuration(d);
        p->autorelease();
        return p;
    }
    // Counts the call and then passes it on, so the action keeps its normal timing and still
    // finishes by itself.
    void step(float dt) override
    {
        ++steps;
        ActionInterval::step(dt);
    }
    void stop() override
    {
        ++stops;
        ActionInterval::stop();
    }
    int steps = 0;
    int stops = 0;
};

// Holds a manager and a scheduler of its own, with no game loop behind them: time passes only when
// a test calls steps() or update(). Objects made with new here start with one reference, which
// TearDown gives back.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        am = new ActionManager();
        sched = new Scheduler();
        rec = new Recorder(&log);
    }
    void TearDown() override
    {
        // Actions go first, because manager entries retain their targets and call actions retain
        // the recorder. The pool is drained last, which lets go of autoreleased actions and
        // whatever they still hold.
        am->removeAllActions();
        for (Node* n : nodes) n->release();
        rec->release();
        am->release();
        sched->release();
        AutoreleasePool::instance().drain();
    }

    // A node on the test's own manager and scheduler, owned by the fixture.
    template <class N = Node>
    N* node(Point p = Point())
    {
        auto* n = new N();
        adopt(n);
        n->setPosition(p);
        // The list keeps the reference that came from new. A parent takes one more, so such a node
        // outlives its removal from the parent until TearDown.
        nodes.push_back(n);
        return n;
    }
    void adopt(Node* n)
    {
        // Without this a node would not reach the test's manager, and calls made through the node,
        // such as cleanup(), would leave am's actions running.
        n->setActionManager(am);
        n->setScheduler(sched);
    }
    // The false asks for an entry that is not paused. It matters only for a new entry; joining an
    // existing one leaves its pause mark as it is.
    void run(Action* a, Node* n) { am->addAction(a, n, false); }
    void steps(int count, float dt)
    {
        for (int i = 0; i < count; ++i) am->update(dt);
    }

    ActionManager* am = nullptr;
    Scheduler* sched = nullptr;
    Recorder* rec = nullptr;
    Log log;
    std::vector<Node*> nodes;
};

// ---- the manager ---------------------------------------------------------------------------

TEST_F(ActionsTest, AnActionIsStartedAtOnceButFirstSteppedInTheNextUpdate)
{
    // MoveTo fixes its start (0, 0) when it is added, so its path has no vertical part and the
    // later y of 50 survives. Started only at the first update, it would run from (0, 50) to (100,
    // 0) and stand at y = 25 half-way.
    Node* n = node(Point(0, 0));
    run(MoveTo::create(1, Point(100, 0)), n);
    n->setPosition(Point(0, 50));  // a later move is kept: MoveTo is stackable too
    steps(1, 0.5f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    EXPECT_FLOAT_EQ(n->getPositionY(), 50);
}

TEST_F(ActionsTest, AnActionAddedDuringAnUpdateIsFirstSteppedInTheNextOne)
{
    Node* a = node();
    Node* b = node();
    // Covers both ways an update could reach a fresh action too early: through the list being
    // walked for the same target, and through a new entry behind the current one.
    rec->onA = [&] {
        run(CallFunc::create(rec, sel(&Recorder::b)), a);  // joins the entry being stepped
        run(CallFunc::create(rec, sel(&Recorder::c)), b);  // a new entry, visited later this update
    };
    run(CallFunc::create(rec, sel(&Recorder::a)), a);
    steps(1, 0.1f);
    // Both new actions are already in the manager, yet neither has run. The second update then
    // visits the entries in order, so b comes before c.
    EXPECT_EQ(log, (Log{"a"}));
    rec->onA = nullptr;
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST_F(ActionsTest, ActionsOfOneTargetAreSteppedInTheOrderAdded)
{
    // The order c, a, b is neither alphabetical nor its reverse, so only the order of adding can
    // produce the expected log.
    Node* n = node();
    run(CallFunc::create(rec, sel(&Recorder::c)), n);
    run(CallFunc::create(rec, sel(&Recorder::a)), n);
    run(CallFunc::create(rec, sel(&Recorder::b)), n);
    steps(1, 0.1f);
    EXPECT_EQ(log, (Log{"c", "a", "b"}));
}

TEST_F(ActionsTest, TheEntryRetainsItsTargetUntilTheLastActionEnds)
{
    bool destroyed = false;
    // Made with new and not with node(), because the fixture would hold another reference and the
    // node would not be freed within the test.
    auto* n = new TrackedNode(&destroyed);
    adopt(n);
    run(DelayTime::create(0.5f), n);
    // One reference belongs to the test and one to the manager's entry. A pending action thus
    // keeps its target alive.
    EXPECT_EQ(n->retainCount(), 2u);
    n->release();  // the manager holds the only reference now
    steps(1, 0.25f);
    EXPECT_FALSE(destroyed);
    // The two quarter steps complete the delay of 0.5. The entry goes away inside this update and
    // takes the last reference with it.
    steps(1, 0.25f);
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionsTest, ANodeRemovedWithCleanupInsideItsOwnCallbackSurvivesTheStep)
{
    bool destroyed = false;
    Node* parent = node();
    auto* popup = new TrackedNode(&destroyed);
    adopt(popup);
    parent->addChild(popup);
    popup->release();  // the parent holds the only reference
    // Removing with cleanup drops the popup's actions and the parent's only reference while the
    // popup's own sequence is still in the middle of a step.
    rec->onA = [&] { popup->removeFromParentAndCleanup(true); };
    // All three parts are instant, so they run in a single step. Place and withNode come after the
    // removal and would use freed memory if the manager did not hold the target for that long.
    run(Sequence::create(CallFunc::create(rec, sel(&Recorder::a)), Place::create(Point(5, 5)),
                         CallFuncN::create(rec, sel(&Recorder::withNode))),
        popup);
    steps(1, 0.1f);
    // The rest of the step ran on a live node; it was freed once the step was over.
    EXPECT_EQ(log, (Log{"a", "node"}));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

struct RemovalCase {
    const char* name;
    // Left empty for natural completion. The other cases call it half-way through the action.
    std::function<void(ActionManager*, Node*, Action*)> remove;
    int expectedStops;
};

class ActionsRemoval : public ActionsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ActionsRemoval, OnlyNaturalCompletionCallsStop)
{
    // The probe lasts 0.5: one step takes it half-way, then the case interferes, and two more
    // steps would finish it and show any repeated stop.
    const RemovalCase& c = GetParam();
    Node* n = node();
    ProbeAction* probe = ProbeAction::create(0.5f);
    probe->setTag(7);
    // Keeps the counters readable after the manager has let go of the action.
    Ref<ProbeAction> keep = probe;
    run(probe, n);
    steps(1, 0.25f);
    if (c.remove) c.remove(am, n, probe);
    steps(2, 0.25f);
    EXPECT_EQ(probe->stops, c.expectedStops);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

// Natural completion is stopped once by the manager, and taking an action out stops it zero times.
// In the external case the single stop is the test's own call. The last argument turns each case's
// name into the test's suffix, so names keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionsRemoval,
    ::testing::Values(RemovalCase{"natural_completion", nullptr, 1},
                      RemovalCase{"removeAction", [](ActionManager* m, Node*, Action* a) { m->removeAction(a); }, 0},
                      RemovalCase{"removeActionByTag",
                                  [](ActionManager* m, Node* n, Action*) { m->removeActionByTag(7, n); }, 0},
                      RemovalCase{"removeAllActionsFromTarget",
                                  [](ActionManager* m, Node* n, Action*) { m->removeAllActionsFromTarget(n); }, 0},
                      RemovalCase{"node_cleanup", [](ActionManager*, Node* n, Action*) { n->cleanup(); }, 0},
                      // Stopped by someone else: dropped at the next visit, not stopped again.
                      RemovalCase{"stopped_externally", [](ActionManager*, Node*, Action* a) { a->stop(); }, 1}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, AnExternallyStoppedActionIsNotSteppedAgain)
{
    Node* n = node();
    ProbeAction* probe = ProbeAction::create(1);
    Ref<ProbeAction> keep = probe;
    run(probe, n);
    steps(1, 0.1f);
    // A stopped action loses its target, yet it stays listed until the next update. That visit
    // must drop it without stepping, so the step count remains 1.
    probe->stop();
    steps(1, 0.1f);
    EXPECT_EQ(probe->steps, 1);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionsTest, ARunningActionIsRefused)
{
    Node* n1 = node();
    Node* n2 = node();
    // An action has a single target and a single elapsed time, so it cannot serve two nodes. The
    // second add changes nothing and the first target keeps its action.
    Action* a = MoveBy::create(1, Point(10, 0));
    run(a, n1);
    run(a, n2);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n1), 1u);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n2), 0u);
}

// Actions that are not running any more, or not yet, start afresh when added: each case moves
// by 60 over 1 s and must stand at 15 after one quarter-second step.
struct RerunCase {
    const char* name;
    std::function<void(ActionManager*, Node*, Action*)> before;  // then the action is added
};

class ActionsRerun : public ActionsTest, public ::testing::WithParamInterface<RerunCase> {};

TEST_P(ActionsRerun, StartsAfreshAndIsSteppedOncePerUpdate)
{
    // The setup brings the action into a state where it is not running, perhaps after moving the
    // node, hence the reset of the position before the add under test.
    Node* n = node();
    MoveBy* move = MoveBy::create(1, Point(60, 0));
    Ref<MoveBy> keep = move;
    GetParam().before(am, n, move);
    n->setPosition(Point(0, 0));
    run(move, n);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 1u);
    steps(1, 0.25f);
    // A quarter of 60 is 15. If a leftover place in the manager stepped the action as well, twice
    // the time would pass and the node would stand at 30.
    EXPECT_FLOAT_EQ(n->getPositionX(), 15);
    steps(1, 0.25f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 30);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionsRerun,
    ::testing::Values(
        RerunCase{"removed_after_running",
                  [](ActionManager* m, Node* n, Action* a) {
                      // Runs to the half before the removal, so leftover elapsed time would show
                      // as a wrong position in the test.
                      m->addAction(a, n, false);
                      m->update(0.5f);
                      m->removeAction(a);
                  }},
        RerunCase{"all_removed_from_target",
                  [](ActionManager* m, Node* n, Action* a) {
                      m->addAction(a, n, false);
                      m->removeAllActionsFromTarget(n);
                  }},
        // Still in the manager's list until its next visit: the old place must not step it too.
        RerunCase{"stopped_by_someone_else",
                  [](ActionManager* m, Node* n, Action* a) {
                      m->addAction(a, n, false);
                      m->update(0.5f);
                      a->stop();
                  }},
        // The popup queue names the target before it hands the action over.
        RerunCase{"target_named_by_hand",
                  [](ActionManager*, Node* n, Action* a) {
                      // The targets are set although no manager runs the action, so a target that
                      // is not null must not be enough to refuse it.
                      a->setTarget(n);
                      a->setOriginalTarget(n);
                  }}),
    [](const ::testing::TestParamInfo<RerunCase>& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, AnActionRunningOnAnotherManagerIsRefused)
{
    Node* n1 = node();
    Node* n2 = node();
    // Being busy is a matter of the action and not of one manager: am has no entry for it and
    // still has to refuse.
    auto* other = new ActionManager();
    Action* a = MoveBy::create(1, Point(10, 0));
    other->addAction(a, n1, false);
    run(a, n2);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n2), 0u);
    EXPECT_EQ(a->getTarget(), n1);
    // Once the first manager has let go, the same action is accepted elsewhere and takes the new
    // target.
    other->removeAction(a);
    run(a, n2);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n2), 1u);
    EXPECT_EQ(a->getTarget(), n2);
    other->release();
}

TEST_F(ActionsTest, PausingATargetWithoutActionsDoesNothing)
{
    Node* n = node();
    // There is no entry to carry a pause mark, and none is remembered for later. The move added
    // next therefore runs at once: half of 10 is 5.
    am->pauseTarget(n);
    EXPECT_FALSE(am->isTargetPaused(n));
    run(MoveBy::create(1, Point(10, 0)), n);
    steps(1, 0.5f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 5);
}

TEST_F(ActionsTest, AnActionJoiningAPausedEntryStaysPausedAndKeepsItsTimeOnResume)
{
    Node* n = node();
    run(MoveBy::create(1, Point(10, 0)), n);
    steps(1, 0.25f);
    am->pauseTarget(n);
    am->addAction(MoveBy::create(1, Point(0, 10)), n, false);  // joins; the mark stays
    // A full second passes while paused, enough to finish both moves. The first stays at 2.5 from
    // its single step and the second has not begun.
    steps(4, 0.25f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 2.5f);
    EXPECT_FLOAT_EQ(n->getPositionY(), 0);
    am->resumeTarget(n);
    steps(1, 0.25f);
    // The paused second is not made up for: the first move continues from 0.25 to 0.5, the second
    // goes from 0 to 0.25.
    EXPECT_FLOAT_EQ(n->getPositionX(), 5);
    EXPECT_FLOAT_EQ(n->getPositionY(), 2.5f);
}

TEST_F(ActionsTest, TheEntryStillExistsWhileItsLastActionIsBeingStepped)
{
    Node* n = node();
    // Inside the last action's callback: stop everything, freeze the target, queue a new move.
    rec->onA = [&] {
        // The removal empties the list, but the entry stays while its action is being stepped. The
        // pause therefore finds an entry to mark, and the new move joins it paused. If the entry
        // vanished at once, the pause would be lost, as it is for a target without actions.
        am->removeAllActionsFromTarget(n);
        am->pauseTarget(n);
        run(MoveBy::create(1, Point(10, 0)), n);
    };
    run(CallFunc::create(rec, sel(&Recorder::a)), n);
    steps(1, 0.1f);
    EXPECT_TRUE(am->isTargetPaused(n));
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 1u);
    steps(2, 0.25f);
    // Unpaused, the move would have covered 5 in these two quarter steps.
    EXPECT_FLOAT_EQ(n->getPositionX(), 0);
}

TEST_F(ActionsTest, TagsRoundTripAsThirtyTwoBitsAndLookupsTakeTheFirstMatch)
{
    Node* n = node();
    // The value is above 2147483647, so as a 32-bit int it becomes -731964825. Casting back gives
    // the same bits, and lookups compare the int, so a negative tag must work like the others.
    const int sentinel = static_cast<int>(3563002471u);
    Action* first = DelayTime::create(1);
    Action* second = DelayTime::create(1);
    first->setTag(sentinel);
    second->setTag(sentinel);
    EXPECT_EQ(static_cast<unsigned>(first->getTag()), 3563002471u);
    EXPECT_EQ(DelayTime::create(1)->getTag(), kActionTagInvalid);
    run(first, n);
    run(second, n);
    EXPECT_EQ(am->getActionByTag(sentinel, n), first);
    // Removes just the first match. The second action with the same tag stays and becomes the one
    // a lookup finds.
    am->removeActionByTag(sentinel, n);
    EXPECT_EQ(am->getActionByTag(sentinel, n), second);
    EXPECT_EQ(am->getActionByTag(3, n), nullptr);
}

TEST_F(ActionsTest, ActionsWorkDrivenByHandWithoutAManager)
{
    Node* n = node(Point(10, 0));
    // With no manager involved the caller keeps the order itself: start, step until isDone(), then
    // stop. The Ref holds the action meanwhile, as no manager entry does.
    Ref<MoveBy> move = MoveBy::create(0.5f, Point(10, 0));
    move->startWithTarget(n);
    move->step(0.25f);
    EXPECT_FALSE(move->isDone());
    move->step(0.25f);
    EXPECT_TRUE(move->isDone());
    EXPECT_FLOAT_EQ(n->getPositionX(), 20);
    move->stop();
    // Stopping clears the current target, which is how a manager recognises a stopped action, but
    // the original target is still known.
    EXPECT_EQ(move->getTarget(), nullptr);
    EXPECT_EQ(move->getOriginalTarget(), n);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

// ---- movers ---------------------------------------------------------------------------------

TEST_F(ActionsTest, MoveByIsStackableSoABounceReturnsToItsStart)
{
    Node* piece = node(Point(100, 40));
    run(MoveBy::create(0.5f, Point(-10, 0)), piece);
    piece->setPosition(Point(110, 40));  // the bounce pushes the piece after starting the action
    steps(1, 0.125f);
    EXPECT_LT(piece->getPositionX(), 110);  // heading back towards the start
    // The move adds its own change to wherever the node stands: 110 - 10 * 0.25 = 107.5. Placing
    // the node by the recorded start alone would give 97.5 here and 90 at the end instead of 100.
    EXPECT_FLOAT_EQ(piece->getPositionX(), 107.5f);
    steps(3, 0.125f);
    EXPECT_FLOAT_EQ(piece->getPositionX(), 100);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(piece), 0u);
}

TEST_F(ActionsTest, TwoMoveBysOnOneNodeAddUp)
{
    Node* n = node();
    // Each move contributes only its own change per step, so neither wipes out the other's axis.
    run(MoveBy::create(1, Point(10, 0)), n);
    run(MoveBy::create(1, Point(0, 20)), n);
    steps(2, 0.5f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
    EXPECT_FLOAT_EQ(n->getPositionY(), 20);
}

struct MoverCase {
    const char* name;
    // A factory and not a finished action: the case table is built when tests are registered,
    // whereas the action should be made fresh inside the running test.
    std::function<FiniteTimeAction*()> make;  // one second long
    Point start;
    Point quarter;  // after 0.25 s
    Point end;
};

class ActionsMovers : public ActionsTest, public ::testing::WithParamInterface<MoverCase> {};

TEST_P(ActionsMovers, PositionAtAQuarterAndAtTheEnd)
{
    const MoverCase& c = GetParam();
    Node* n = node(c.start);
    FiniteTimeAction* a = c.make();
    run(a, n);
    // One quarter step checks the shape of the path, and three more complete the second exactly,
    // so the end position and the removal are checked together.
    steps(1, 0.25f);
    EXPECT_NEAR(n->getPositionX(), c.quarter.x, 1e-4);
    EXPECT_NEAR(n->getPositionY(), c.quarter.y, 1e-4);
    steps(3, 0.25f);
    EXPECT_NEAR(n->getPositionX(), c.end.x, 1e-4);
    EXPECT_NEAR(n->getPositionY(), c.end.y, 1e-4);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

// Goes right and then up, which gives two segments of equal share: a quarter of the time is the
// middle of the first one.
PointArray* splinePath()
{
    PointArray* pts = PointArray::create(3);
    pts->addControlPoint(Point(0, 0));
    pts->addControlPoint(Point(100, 0));
    pts->addControlPoint(Point(100, 100));
    return pts;
}

// The quarter values follow from linear progress, for instance MoveBy: 10 + 40 / 4 = 20 and 10 -
// 20 / 4 = 5. JumpTo adds the hop of 7.5 to the rise of 5. Place takes no time, so a delay fills
// up the second and the position is the same at both checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionsMovers,
    ::testing::Values(
        MoverCase{"MoveBy", [] { return MoveBy::create(1, Point(40, -20)); }, Point(10, 10), Point(20, 5),
                  Point(50, -10)},
        MoverCase{"MoveTo", [] { return MoveTo::create(1, Point(50, 50)); }, Point(10, 10), Point(20, 20),
                  Point(50, 50)},
        // frac = 0.5 at a quarter of two jumps: the top of the first hop.
        MoverCase{"JumpBy", [] { return JumpBy::create(1, Point(40, 0), 10, 2); }, Point(0, 0), Point(10, 10),
                  Point(40, 0)},
        // 10·4·0.25·0.75 + 20·0.25
        MoverCase{"JumpTo", [] { return JumpTo::create(1, Point(40, 20), 10, 1); }, Point(0, 0), Point(10, 12.5f),
                  Point(40, 20)},
        // Half-way along the first of two segments; with tension 1 the tangents are flat.
        MoverCase{"CardinalSplineTo", [] { return CardinalSplineTo::create(1, splinePath(), 1); }, Point(0, 0),
                  Point(50, 0), Point(100, 100)},
        MoverCase{"Place", [] { return Sequence::create(Place::create(Point(7, 8)), DelayTime::create(1)); },
                  Point(0, 0), Point(7, 8), Point(7, 8)}),
    [](const ::testing::TestParamInfo<MoverCase>& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, CardinalSplinePassesThroughEveryControlPoint)
{
    Node* n = node();
    PointArray* pts = PointArray::create(4);
    for (Point p : {Point(0, 0), Point(30, 60), Point(90, 30), Point(120, 90)}) pts->addControlPoint(p);
    // Four points make three segments, and three seconds give each segment one. Every whole-second
    // step must therefore land on the next control point.
    run(CardinalSplineTo::create(3, pts, 1), n);
    for (unsigned i = 1; i < 4; ++i) {
        steps(1, 1);
        EXPECT_NEAR(n->getPositionX(), pts->getControlPointAtIndex(static_cast<int>(i)).x, 1e-3) << i;
        EXPECT_NEAR(n->getPositionY(), pts->getControlPointAtIndex(static_cast<int>(i)).y, 1e-3) << i;
    }
}

// ---- scale, rotation, opacity, colour, visibility -------------------------------------------

struct PropertyCase {
    const char* name;
    // Sets the state the action starts from; empty when the node's initial state will do.
    std::function<void(Node*)> prepare;
    std::function<FiniteTimeAction*()> make;  // one second long
    // Returns a float whatever the property is, so that scale, angle, opacity and colour share one
    // check.
    std::function<float(Node*)> read;
    float quarter;
    float end;
};

class ActionsProperties : public ActionsTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(ActionsProperties, ValueAtAQuarterAndAtTheEnd)
{
    const PropertyCase& c = GetParam();
    // Every case uses a node with opacity and colour, because the fades and tints need them and
    // the scale and rotation cases don't mind.
    Node* n = node<NodeRGBA>();
    if (c.prepare) c.prepare(n);
    run(c.make(), n);
    steps(1, 0.25f);
    EXPECT_NEAR(c.read(n), c.quarter, 1e-3);
    steps(3, 0.25f);
    EXPECT_NEAR(c.read(n), c.end, 1e-3);
}

// The cast gives null for a node without colour support, so these lambdas may be used only on the
// NodeRGBA made by the test.
RGBAProtocol* rgba(Node* n) { return dynamic_cast<RGBAProtocol*>(n); }
float normalizedRotation(Node* n)
{
    // fmod keeps the sign of its input: -10 stays -10 and becomes 350 only by adding 360. The
    // cases can then state the visible angle, whichever way the rotation went round.
    float r = std::fmod(n->getRotation(), 360.f);
    return r < 0 ? r + 360 : r;
}

// Opacities drop their fraction: 255 * 0.25 = 63.75 reads as 63, and 255 * 0.75 = 191.25 as 191.
// ScaleBy multiplies the current scale, so 1.5 heads for 3 and stands at 1.5 + 1.5 / 4 = 1.875.
// The short way from 350 to 10 is 20 degrees, a quarter of which leads to 355.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionsProperties,
    ::testing::Values(
        PropertyCase{"ScaleTo", nullptr, [] { return ScaleTo::create(1, 3); }, [](Node* n) { return n->getScaleX(); },
                     1.5f, 3},
        PropertyCase{"ScaleToXY_y", nullptr, [] { return ScaleTo::create(1, 2, -1); },
                     [](Node* n) { return n->getScaleY(); }, 0.5f, -1},
        PropertyCase{"ScaleBy_fromCurrent", [](Node* n) { n->setScale(1.5f); }, [] { return ScaleBy::create(1, 2); },
                     [](Node* n) { return n->getScaleX(); }, 1.875f, 3},
        // Shortest way: 350 -> 10 goes forward through 0, 10 -> 350 goes back.
        PropertyCase{"RotateTo_forwardThroughZero", [](Node* n) { n->setRotation(350); },
                     [] { return RotateTo::create(1, 10); }, normalizedRotation, 355, 10},
        PropertyCase{"RotateTo_backThroughZero", [](Node* n) { n->setRotation(10); },
                     [] { return RotateTo::create(1, 350); }, normalizedRotation, 5, 350},
        PropertyCase{"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(1, 90); },
                     [](Node* n) { return n->getRotation(); }, 52.5f, 120},
        PropertyCase{"FadeIn", [](Node* n) { rgba(n)->setOpacity(0); }, [] { return FadeIn::create(1); },
                     [](Node* n) { return float(rgba(n)->getOpacity()); }, 63, 255},
        PropertyCase{"FadeOut", nullptr, [] { return FadeOut::create(1); },
                     [](Node* n) { return float(rgba(n)->getOpacity()); }, 191, 0},
        PropertyCase{"FadeTo_fromCurrent", [](Node* n) { rgba(n)->setOpacity(55); },
                     [] { return FadeTo::create(1, 255); }, [](Node* n) { return float(rgba(n)->getOpacity()); },
                     105, 255},
        PropertyCase{"TintTo_green", [](Node* n) { rgba(n)->setColor(Color3B(255, 0, 0)); },
                     [] { return TintTo::create(1, 0, 200, 0); },
                     [](Node* n) { return float(rgba(n)->getColor().g); }, 50, 200},
        PropertyCase{"TintBy_red", [](Node* n) { rgba(n)->setColor(Color3B(200, 0, 0)); },
                     [] { return TintBy::create(1, -100, 0, 0); },
                     [](Node* n) { return float(rgba(n)->getColor().r); }, 175, 100}),
    [](const ::testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, FadesLeaveNodesWithoutColourAlone)
{
    // A plain Node has no opacity to fade. The action must still take its time and end normally.
    Node* plain = node();
    run(FadeOut::create(0.5f), plain);
    steps(2, 0.25f);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(plain), 0u);
}

TEST_F(ActionsTest, BlinkTogglesBySliceAndRestoresTheVisibilityItStartedWith)
{
    // Both starting states are run, because the pattern while blinking is the same and only the
    // final state differs.
    for (bool startVisible : {true, false}) {
        Node* n = node();
        n->setVisible(startVisible);
        run(Blink::create(1, 2), n);  // slice 0.5: visible in the second half of each slice
        std::vector<bool> seen;
        for (int i = 0; i < 7; ++i) {
            steps(1, 0.125f);
            seen.push_back(n->isVisible());
        }
        // The time within a slice must be above 0.25 to show the node. The samples at 0.25 and
        // 0.75 lie exactly on the border and count as hidden, so only 0.375 and 0.875 are visible.
        EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, false, false, true})) << startVisible;
        steps(1, 0.125f);
        // By the slice rule alone the node would be hidden at t = 1. Ending visible when it began
        // visible shows that the starting state is restored.
        EXPECT_EQ(n->isVisible(), startVisible);
    }
}

TEST_F(ActionsTest, ShowHideToggleAndTheirReverses)
{
    Node* n = node();
    // Instant actions also wait for the next update after being added, hence one step after each
    // of them.
    run(Hide::create(), n);
    steps(1, 0.1f);
    EXPECT_FALSE(n->isVisible());
    run(Hide::create()->reverse(), n);
    steps(1, 0.1f);
    EXPECT_TRUE(n->isVisible());
    run(ToggleVisibility::create(), n);
    steps(1, 0.1f);
    EXPECT_FALSE(n->isVisible());
}

TEST_F(ActionsTest, RemoveSelfTakesTheTargetOutOfItsParent)
{
    Node* parent = node();
    Node* child = node();
    parent->addChild(child);
    run(Sequence::create(MoveBy::create(0.1f, Point(1, 0)), RemoveSelf::create()), child);
    // One step covers the whole move and still reaches the removal behind it. The fixture keeps
    // its own reference to the child, so it can be examined afterwards.
    steps(1, 0.1f);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// ---- call actions ----------------------------------------------------------------------------

TEST_F(ActionsTest, ACallSequenceWithAZeroDelayRunsWhollyInOneStepInOrder)
{
    Node* n = node();
    Ref<Integer> payload = Integer::create(16);
    // None of the parts takes time, so the total duration is 0 and the first step has to count as
    // complete. A zero delay must not push the last call into a later frame.
    run(Sequence::create(CallFuncO::create(rec, sel(&Recorder::withObject), payload.get()), DelayTime::create(0),
                         CallFunc::create(rec, sel(&Recorder::a))),
        n);
    steps(1, 1.f / 60);
    EXPECT_EQ(log, (Log{"object", "a"}));
    ASSERT_EQ(rec->objects.size(), 1u);
    // The callback gets the very object that was handed in, not a copy.
    EXPECT_EQ(rec->objects[0], payload.get());
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionsTest, CallActionsRetainTheirTargetAndObject)
{
    auto* target = new Recorder(&log);
    Ref<Integer> payload = Integer::create(1);
    // Remembered instead of assumed to be 1, because an object from create() can still be counted
    // by the autorelease pool. Only the difference matters.
    const unsigned payloadRefs = payload->retainCount();
    Ref<CallFuncO> call = CallFuncO::create(target, sel(&Recorder::withObject), payload.get());
    EXPECT_EQ(target->retainCount(), 2u);
    EXPECT_EQ(payload->retainCount(), payloadRefs + 1);
    target->release();  // the action keeps it alive and can still run it later
    EXPECT_EQ(call->getTargetCallback(), target);
    // Runs the callback without any manager or node, after the test has given up its reference to
    // the recorder.
    call->execute();
    EXPECT_EQ(log, (Log{"object"}));
}

TEST_F(ActionsTest, CallFuncNPassesTheActionsTarget)
{
    Node* n = node();
    run(CallFuncN::create(rec, sel(&Recorder::withNode)), n);
    steps(1, 0.1f);
    ASSERT_EQ(rec->nodes.size(), 1u);
    // The callback receives the node the action runs on, while the recorder is merely the object
    // whose method is called.
    EXPECT_EQ(rec->nodes[0], n);
}

// ---- combinators -----------------------------------------------------------------------------

struct SequenceStepCase {
    const char* name;
    float dt;
    int stepsToRun;
};

class ActionsSequenceSteps : public ActionsTest, public ::testing::WithParamInterface<SequenceStepCase> {};

TEST_P(ActionsSequenceSteps, InstantsInsideFireExactlyOnceInOrder)
{
    const SequenceStepCase& c = GetParam();
    Node* n = node();
    // Three timed parts of 0.1 with a call after each, 0.3 in all. The last call sits at the very
    // end, where it is easily missed or fired twice.
    run(Sequence::create(DelayTime::create(0.1f), CallFunc::create(rec, sel(&Recorder::a)), DelayTime::create(0.1f),
                         CallFunc::create(rec, sel(&Recorder::b)), MoveBy::create(0.1f, Point(10, 0)),
                         CallFunc::create(rec, sel(&Recorder::c))),
        n);
    steps(c.stepsToRun, c.dt);
    // Comparing the whole log covers order, omissions and repeats at once.
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

// Each case covers more than 0.3: 5.0, 0.4, 0.42 and 0.5. The huge step crosses every boundary at
// once, the exact one is meant to land on them, and with 0.07 the times 0.07, 0.14 and 0.21 pass
// by the boundaries at 0.1 and 0.2.
INSTANTIATE_TEST_SUITE_P(Cases, ActionsSequenceSteps,
                         ::testing::Values(SequenceStepCase{"one_huge_step", 5.0f, 1},
                                           SequenceStepCase{"exact_steps", 0.05f, 8},
                                           SequenceStepCase{"uneven_steps", 0.07f, 6},
                                           SequenceStepCase{"frame_steps", 1.f / 60, 30}),
                         [](const ::testing::TestParamInfo<SequenceStepCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ActionsTest, SpawnRunsSideBySideForTheLongestDuration)
{
    Node* n = node();
    // The branches last 1 and 0.5. The spawn takes the longer time, and the shorter branch must
    // finish at its own pace instead of being stretched.
    Spawn* spawn = Spawn::create(MoveBy::create(1, Point(10, 0)),
                                 Sequence::create(CallFunc::create(rec, sel(&Recorder::a)), ScaleTo::create(0.5f, 2)));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1);
    run(spawn, n);
    steps(2, 0.25f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 5);
    // After 0.5 the move is half-way while the scaling is complete, and it then rests until the
    // spawn ends.
    EXPECT_FLOAT_EQ(n->getScaleX(), 2);
    steps(2, 0.25f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
    // The call lies in the finished branch; the later steps must not fire it again.
    EXPECT_EQ(log, (Log{"a"}));
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionsTest, RepeatRunsTheInnerActionNTimes)
{
    Node* n = node();
    run(Repeat::create(Sequence::create(MoveBy::create(0.25f, Point(1, 0)), CallFunc::create(rec, sel(&Recorder::a))),
                       3),
        n);
    // Three laps need 0.75, so this one step overruns the end. Each lap must still run in full,
    // with its call, and nothing may follow the third.
    steps(1, 2.0f);
    EXPECT_EQ(log, (Log{"a", "a", "a"}));
    EXPECT_FLOAT_EQ(n->getPositionX(), 3);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);
}

TEST_F(ActionsTest, RepeatForeverCarriesTheOverflowIntoTheNextLap)
{
    Node* n = node();
    run(RepeatForever::create(MoveBy::create(1, Point(10, 0))), n);
    steps(1, 1.25f);
    // One lap gives 10 and the left-over 0.25 starts the next with 2.5. Dropping the overflow
    // would leave the node at 10 and make endless loops lag behind the clock.
    EXPECT_FLOAT_EQ(n->getPositionX(), 12.5f);
    steps(1, 1.0f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 22.5f);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 1u);
}

TEST_F(ActionsTest, RepeatForeverFiresOncePerLapEvenInOneLongStep)
{
    Node* n = node();
    run(RepeatForever::create(Sequence::create(DelayTime::create(0.5f), CallFunc::create(rec, sel(&Recorder::a)))), n);
    // The step of 1.25 holds two full laps of 0.5 and leaves 0.25 over, so the next 0.25 completes
    // the third lap.
    steps(1, 1.25f);
    EXPECT_EQ(log.size(), 2u);
    steps(1, 0.25f);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(ActionsTest, SpeedScalesTheInnerTimeAndCanChangeMidway)
{
    Node* n = node();
    Speed* speed = Speed::create(MoveBy::create(1, Point(10, 0)), 2);
    run(speed, n);
    steps(1, 0.125f);
    // At speed 2 the inner move has seen 0.25 s after 0.125 s, hence 2.5.
    EXPECT_FLOAT_EQ(n->getPositionX(), 2.5f);
    speed->setSpeed(100);  // a tap hurries it to the end
    steps(1, 0.125f);
    // The second step hands the inner move 12.5 s, far more than is left. It stops at its end and
    // doesn't overshoot, and the wrapper finishes with it.
    EXPECT_FLOAT_EQ(n->getPositionX(), 10);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(n), 0u);

    Node* forever = node();
    run(Speed::create(RepeatForever::create(MoveBy::create(1, Point(1, 0))), 4), forever);
    // Ten half-second steps at speed 4 make 20 inner seconds, one unit each. The wrapper is done
    // only when its inner action is, so it keeps running here.
    steps(10, 0.5f);
    EXPECT_EQ(am->numberOfRunningActionsInTarget(forever), 1u);
    EXPECT_FLOAT_EQ(forever->getPositionX(), 20);
}

TEST_F(ActionsTest, TargetedActionRunsOnTheOtherNode)
{
    Node* holder = node();
    Node* piece = node();
    // The sequence belongs to the holder's entry and is timed there, but the hiding inside it is
    // applied to the piece.
    run(Sequence::create(DelayTime::create(0.25f), TargetedAction::create(piece, Hide::create())), holder);
    steps(2, 0.25f);
    EXPECT_FALSE(piece->isVisible());
    EXPECT_TRUE(holder->isVisible());
}

// ---- copy and reverse ------------------------------------------------------------------------

TEST_F(ActionsTest, ACopyIsRetainedIndependentAndUnstarted)
{
    Node* a = node();
    Node* b = node(Point(100, 0));
    Sequence* original = Sequence::create(MoveBy::create(0.5f, Point(10, 0)), MoveBy::create(0.5f, Point(0, 10)));
    // Unlike create(), copy() returns a reference the caller owns. It is released below, once the
    // manager holds the action.
    Sequence* copy = original->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->getTarget(), nullptr);
    run(original, a);
    // The original is half-way when the copy starts. Inner moves shared between the two would be
    // restarted on the other node, and the end positions would come out wrong.
    steps(1, 0.5f);
    run(copy, b);
    copy->release();
    // The original needs only the first of these steps, the copy needs both.
    steps(2, 0.5f);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10);
    EXPECT_FLOAT_EQ(a->getPositionY(), 10);
    EXPECT_FLOAT_EQ(b->getPositionX(), 110);
    EXPECT_FLOAT_EQ(b->getPositionY(), 10);
}

TEST_F(ActionsTest, AReversedSequenceWalksBackToTheStart)
{
    Node* n = node(Point(5, 5));
    Sequence* go = Sequence::create(MoveBy::create(0.5f, Point(10, 0)), JumpBy::create(0.5f, Point(0, 20), 5, 1));
    // The reverse swaps the order as well as the directions: the node goes by (15, 5) to (15, 25),
    // then jumps back to (15, 5) and moves to (5, 5). Reversing makes a separate action, so both
    // can stand in one sequence.
    run(Sequence::create(go, go->reverse()), n);
    steps(4, 0.5f);
    EXPECT_NEAR(n->getPositionX(), 5, 1e-4);
    EXPECT_NEAR(n->getPositionY(), 5, 1e-4);
}

// ---- eases -----------------------------------------------------------------------------------

struct EaseCase {
    const char* name;
    // The curve is asked for directly and the inner action is never run, so a simple delay is
    // enough.
    std::function<ActionEase*()> make;
    // The expected curve is worked out in double, independently of the engine's float arithmetic;
    // that is what the small tolerance in the test is for.
    std::function<double(double)> f;
};

class ActionsEases : public ActionsTest, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(ActionsEases, MatchTheFormulaAndHitBothEndsExactly)
{
    const EaseCase& c = GetParam();
    ActionEase* e = c.make();
    // The ends are compared without tolerance, since any remainder at 1 would leave an eased move
    // beside its target.
    EXPECT_EQ(e->ease(0), 0.f);
    EXPECT_EQ(e->ease(1), 1.f);
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) EXPECT_NEAR(e->ease(float(t)), c.f(t), 1e-5) << "t = " << t;
}

constexpr double kPi = 3.14159265358979323846;

// EaseOut uses the inverse of its rate as exponent: rate 2 gives the square root, rate 0.3 gives t
// to the power 1 / 0.3. The first elastic case passes no period and is checked against 0.3, which
// fixes the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionsEases,
    ::testing::Values(
        EaseCase{"EaseIn2", [] { return EaseIn::create(DelayTime::create(1), 2); }, [](double t) { return t * t; }},
        EaseCase{"EaseIn10", [] { return EaseIn::create(DelayTime::create(1), 10); },
                 [](double t) { return std::pow(t, 10); }},
        EaseCase{"EaseOut2", [] { return EaseOut::create(DelayTime::create(1), 2); },
                 [](double t) { return std::sqrt(t); }},
        EaseCase{"EaseOut03", [] { return EaseOut::create(DelayTime::create(1), 0.3f); },
                 [](double t) { return std::pow(t, 1 / 0.3); }},
        EaseCase{"EaseInOut2", [] { return EaseInOut::create(DelayTime::create(1), 2); },
                 [](double t) { return 2 * t < 1 ? 0.5 * std::pow(2 * t, 2) : 1 - 0.5 * std::pow(2 - 2 * t, 2); }},
        EaseCase{"EaseElasticOut03", [] { return EaseElasticOut::create(DelayTime::create(1)); },
                 [](double t) {
                     // The shift of a quarter period makes the curve start at 0: at t = 0 the sine
                     // is that of minus a quarter turn, -1, and 1 * -1 + 1 = 0.
                     double p = 0.3, s = p / 4;
                     return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
                 }},
        EaseCase{"EaseElasticOut006", [] { return EaseElasticOut::create(DelayTime::create(1), 0.06f); },
                 [](double t) {
                     double p = 0.06, s = p / 4;
                     return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
                 }},
        EaseCase{"EaseElasticIn1", [] { return EaseElasticIn::create(DelayTime::create(1), 1.0f); },
                 [](double t) {
                     double p = 1.0, s = p / 4;
                     return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPi / p);
                 }},
        EaseCase{"EaseSineInOut", [] { return EaseSineInOut::create(DelayTime::create(1)); },
                 [](double t) { return -0.5 * (std::cos(kPi * t) - 1); }}),
    [](const ::testing::TestParamInfo<EaseCase>& info) { return std::string(info.param.name); });

TEST_F(ActionsTest, ElasticOutAtZeroHalfAndOne)
{
    Ref<EaseElasticOut> e = EaseElasticOut::create(DelayTime::create(1), 0.3f);
    const double p = 0.3, s = p / 4;
    auto formula = [&](double t) { return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1; };
    EXPECT_NEAR(e->ease(0), formula(0), 1e-5);
    // At half time the phase is 0.425 / 0.3 turns, where the sine is 0.5. The value is 2^-5 * 0.5
    // + 1 = 1.015625, so the curve runs past its target before it settles.
    EXPECT_NEAR(e->ease(0.5f), formula(0.5), 1e-5);
    // The formula is still 2^-10 / 2 above 1 at t = 1; the end is pinned so eased moves land exactly.
    EXPECT_NEAR(formula(1), 1, 1e-3);
    EXPECT_EQ(e->ease(1), 1.f);
}

TEST_F(ActionsTest, AnEaseHandsTheCurveToItsInnerAction)
{
    Node* n = node();
    run(EaseIn::create(MoveBy::create(1, Point(100, 0)), 2), n);
    steps(1, 0.5f);
    // The ease changes the time it hands on, not the position: 0.5 squared is 0.25, a quarter of
    // 100.
    EXPECT_FLOAT_EQ(n->getPositionX(), 25);
    steps(1, 0.5f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 100);
}

TEST_F(ActionsTest, EaseReversesFollowTheirRules)
{
    Ref<EaseIn> in = EaseIn::create(MoveBy::create(1, Point(10, 0)), 4);
    // reverse() keeps the kind of ease, turns the rate 4 into 1 / 4 and reverses the inner action.
    // The cast checks the kind, since the call may return a more general type.
    auto* inRev = dynamic_cast<EaseIn*>(in->reverse());
    ASSERT_NE(inRev, nullptr);
    EXPECT_FLOAT_EQ(inRev->getRate(), 0.25f);
    auto* innerRev = dynamic_cast<MoveBy*>(inRev->getInnerAction());
    ASSERT_NE(innerRev, nullptr);

    Ref<EaseElasticOut> out = EaseElasticOut::create(MoveBy::create(1, Point(10, 0)), 0.6f);
    // The elastic pair changes sides when reversed, out becoming in, while the period is carried
    // over unchanged.
    auto* outRev = dynamic_cast<EaseElasticIn*>(out->reverse());
    ASSERT_NE(outRev, nullptr);
    EXPECT_FLOAT_EQ(outRev->getPeriod(), 0.6f);

    // The reversed inner move goes the other way.
    Node* n = node(Point(10, 0));
    run(inRev, n);
    steps(1, 1);
    // The inner move was by +10, so starting at 10 its reverse must end at 0.
    EXPECT_FLOAT_EQ(n->getPositionX(), 0);
}

TEST_F(ActionsTest, AnEaseAndAFadeCanBeReinitialisedInPlace)
{
    Ref<MoveBy> first = MoveBy::create(1, Point(10, 0));
    Ref<MoveBy> second = MoveBy::create(2, Point(0, 10));
    const unsigned firstRefs = first->retainCount();
    // Lives on the stack, outside the usual create pattern, so that the same object can be
    // initialised twice and its hold on the inner actions counted.
    EaseOut ease;
    ASSERT_TRUE(ease.initWithAction(first.get(), 2));
    EXPECT_EQ(first->retainCount(), firstRefs + 1);
    ASSERT_TRUE(ease.initWithAction(second.get(), 2));
    EXPECT_EQ(first->retainCount(), firstRefs);  // the old inner action was let go
    // The duration comes from the second inner action, not from the first.
    EXPECT_FLOAT_EQ(ease.getDuration(), 2);

    Ref<FadeOut> fade = FadeOut::create(1);
    // Shortens the fade from 1 to 0.25 without losing its goal. After a quarter second the node is
    // fully transparent; with the old duration its opacity would still be 191.
    fade->initWithDuration(0.25f);
    NodeRGBA* n = node<NodeRGBA>();
    run(fade.get(), n);
    steps(1, 0.25f);
    EXPECT_EQ(n->getOpacity(), 0);
}

// ---- Animate (needs sprites, hence the engine fixture) ---------------------------------------

class ActionsAnimate : public EngineLogicTest {};

TEST_F(ActionsAnimate, RepeatForeverAnimateShowsFramesByElapsedTimeAndWrapsToTheFirst)
{
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    Ref<ActionManager> am = ActionManager::create();
    sprite->setActionManager(am.get());
    Animation* anim = Animation::create();
    std::vector<SpriteFrame*> frames;
    for (int i = 0; i < 4; ++i) {
        // The frames have no texture and differ only in where their rectangle starts: 0, 10, 20
        // and 30.
        frames.push_back(SpriteFrame::createWithTexture(nullptr, Rect(float(i * 10), 0, 10, 10)));
        anim->addSpriteFrame(frames.back());
    }
    anim->setDelayPerUnit(0.25f);
    // Four frames of 0.25 each, so one update step below equals one frame.
    ASSERT_FLOAT_EQ(anim->getDuration(), 1);
    am->addAction(RepeatForever::create(Animate::create(anim)), sprite, false);

    // Gives the index of the frame on show, or -1 when none of the four is displayed.
    auto shown = [&]() {
        for (int i = 0; i < 4; ++i)
            if (sprite->isFrameDisplayed(frames[size_t(i)])) return i;
        return -1;
    };
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        am->update(0.25f);
        seen.push_back(shown());
    }
    // t = 0.25, 0.5 (frame 2), 0.75, 1.0 (frame 0 again), 1.25
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
    // An endless action does not leave the manager by itself, and its entry holds on to the
    // sprite, so it is removed by hand.
    am->removeAllActions();
}

TEST_F(ActionsAnimate, RestoresTheOriginalFrameWhenTheAnimationAsks)
{
    // A rectangle unlike those of the two animation frames, so that the return to it can be
    // recognised.
    SpriteFrame* original = SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 5, 5));
    Sprite* sprite = Sprite::createWithSpriteFrame(original);
    ASSERT_NE(sprite, nullptr);
    Ref<ActionManager> am = ActionManager::create();
    sprite->setActionManager(am.get());
    Animation* anim = Animation::create();
    anim->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(10, 0, 5, 5)));
    anim->addSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(20, 0, 5, 5)));
    anim->setDelayPerUnit(0.5f);
    anim->setRestoreOriginalFrame(true);
    am->addAction(Animate::create(anim), sprite, false);
    // Half-way the sprite shows a frame of the animation. The next update completes it, and only
    // then may the original come back.
    am->update(0.5f);
    EXPECT_FALSE(sprite->isFrameDisplayed(original));
    am->update(0.5f);
    EXPECT_TRUE(sprite->isFrameDisplayed(original));
}

}  // namespace
