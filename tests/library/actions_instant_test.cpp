// Instant and conditional actions: array membership, scheduling through actions, stopping,
// the pausable wrapper with pause and resume, the removal conditions and the armature call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTest.h"
#include "engine/actions/Actions.h"
#include "engine/armature/Armature.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/testing/Harness.h"
#include "library/actions/InstantActions.h"

using namespace engine;
using namespace tavishe;
using namespace libtest;

namespace {

// Runs instant, conditional and wrapper actions on nodes of a live scene and compares the state
// between whole frames. Several expectations rest on step order: actions on one node are stepped
// in the order they were added, so a condition added before a move sees the position from before
// that move. Nodes that an action takes out of the tree are retained first, because the checks
// still read them afterwards. Small recording classes stand in for the receivers and note which
// calls arrived.
class ActionsInstant : public ActionTest {};

// Records when its selectors run, in seconds of harness time.
class Ticker : public NodeRGBA {
public:
    static Ticker* create()
    {
        return createAutoreleased<Ticker>(&Ticker::init);
    }
    // Stores the harness clock instead of the delta it is given, so a test can measure the delay
    // by subtracting its own start time.
    void tick(float) { ticks.push_back(engine::testing::Harness::instance().now()); }
    void update(float) override { ++updates; }
    // Keeps the bare pointer without retaining the object. Entries may be compared by address, but
    // not followed once the poster has let go.
    void onPost(Object* o) { posted.push_back(o); }
    std::vector<double> ticks;
    std::vector<Object*> posted;
    int updates = 0;
};

}  // namespace

TEST_F(ActionsInstant, AddToArrayKeepsTheTargetOnceAndRemoveLeavesOthersAlone)
{
    Node* a = addNode(Point());
    Node* b = addNode(Point());
    Ref<Array> array = Array::create();

    a->runAction(CCAddToArray::create(array.get()));
    // The second add of the same target must be ignored; both run in the one frame below and the
    // count stays at 1.
    a->runAction(CCAddToArray::create(array.get()));
    frames(1);
    ASSERT_EQ(array->count(), 1u);
    EXPECT_EQ(array->objectAtIndex(0), a);

    // A copy shares the array.
    Ref<CCAddToArray> original = CCAddToArray::create(array.get());
    auto* copy = original->copy();
    // Running the copy leaves the node holding it, so the reference from copy() can be released
    // before the frame in which it acts.
    b->runAction(copy);
    copy->release();
    frames(1);
    EXPECT_EQ(array->count(), 2u);

    Node* stranger = addNode(Point());
    // This node was never added. Removing it has to leave both members in place, not take out some
    // other entry.
    stranger->runAction(CCRemoveFromArray::create(array.get()));
    frames(1);
    EXPECT_EQ(array->count(), 2u);

    a->runAction(CCRemoveFromArray::create(array.get()));
    frames(1);
    ASSERT_EQ(array->count(), 1u);
    EXPECT_EQ(array->objectAtIndex(0), b);
}

TEST_F(ActionsInstant, ScheduleOnceCallsItsSelectorOnceAfterTheDelay)
{
    Ticker* node = addNode<Ticker>(Point());
    const double started = harness().now();
    // The null target stands for the node that runs the action, which is why the ticks arrive on
    // this node.
    node->runAction(CCScheduleOnce::create(sel(&Ticker::tick), nullptr, 2, false));
    // Four seconds is twice the delay, so a timer that kept repeating would have ticked a second
    // time by now.
    seconds(4);
    ASSERT_EQ(node->ticks.size(), 1u);
    // Allows three frames, about 0.047 s, for the frame in which the action runs and for the tick
    // falling on a frame boundary.
    EXPECT_NEAR(node->ticks[0] - started, 2, 3 * kFrame);
}

TEST_F(ActionsInstant, ScheduleSelectorOnAnotherTargetAndUnscheduleOnlyWithAStoredTarget)
{
    Ticker* node = addNode<Ticker>(Point());
    Ticker* other = addNode<Ticker>(Point());
    // The action runs on one node but names another as the receiver, and only that one may tick.
    // An interval of 0 means a tick in every frame, which the later count of three ticks in three
    // frames relies on.
    node->runAction(CCScheduleSelector::create(sel(&Ticker::tick), other, 0, kRepeatForever, 0, false));
    frames(5);
    EXPECT_TRUE(node->ticks.empty());
    ASSERT_FALSE(other->ticks.empty());

    // A null target is not the action's target here: nothing is unscheduled.
    other->runAction(CCUnscheduleSelector::create(sel(&Ticker::tick), nullptr));
    // Lets the action run before the count is taken, so the three frames that follow measure a
    // settled state.
    frames(2);
    const size_t before = other->ticks.size();
    frames(3);
    EXPECT_EQ(other->ticks.size(), before + 3);

    node->runAction(CCUnscheduleSelector::create(sel(&Ticker::tick), other));
    // Gives the unscheduling its own frames, so a last tick in the same frame doesn't disturb the
    // count.
    frames(2);
    const size_t after = other->ticks.size();
    frames(3);
    EXPECT_EQ(other->ticks.size(), after);
}

TEST_F(ActionsInstant, ScheduleAndUnscheduleUpdateOfTheActionsTarget)
{
    Ticker* node = addNode<Ticker>(Point());
    // Here a null target does fall back to the node running the action, unlike in the selector
    // unscheduling of the previous test.
    node->runAction(CCScheduleUpdate::create(nullptr, 0, false));
    frames(4);
    // A lower bound for four frames, leaving room for the frame in which the action itself runs
    // and for the scheduler to start calling.
    EXPECT_GE(node->updates, 2);
    node->runAction(CCUnscheduleUpdate::create(nullptr));
    frames(1);
    const int updates = node->updates;
    frames(4);
    EXPECT_EQ(node->updates, updates);
    EXPECT_FALSE(director()->getScheduler()->hasUpdate(node));
}

TEST_F(ActionsInstant, PostNotificationPostsItsRetainedObject)
{
    Ticker* observer = addNode<Ticker>(Point());
    NotificationCenter::getInstance()->addObserver(observer, sel(&Ticker::onPost), "lib.actions.post");
    bool destroyed = false;
    auto* payload = new TrackedObject(&destroyed);
    Node* node = addNode(Point());
    node->runAction(CCPostNotification::create("lib.actions.post", payload));
    // From here on the action holds the payload. If it kept only a bare pointer, the object would
    // be destroyed at this line.
    payload->release();
    EXPECT_FALSE(destroyed);
    frames(1);
    ASSERT_EQ(observer->posted.size(), 1u);
    // Compares addresses only, so it doesn't depend on the payload still being alive.
    EXPECT_EQ(observer->posted[0], payload);
    // A further frame lets go of the finished action, and with it the last reference to the
    // payload.
    frames(1);
    EXPECT_TRUE(destroyed);
    // The observer node leaves the tree in TearDown, so its registration has to be gone before
    // then.
    NotificationCenter::getInstance()->removeAllObservers(observer);
}

TEST_F(ActionsInstant, StopActionStopsTheTaggedOneAndStopAllStopsEverything)
{
    Node* node = addNode(Point());
    Action* tagged = node->runAction(RepeatForever::create(MoveBy::create(1, Point(10, 0))));
    tagged->setTag(3);
    node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    node->runAction(CCStopAction::create(3));
    frames(1);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    // One action is left, the rotation: the tagged move was stopped and the stopping action has
    // ended too.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    // Also from inside a sequence, which is then stopped itself.
    node->runAction(Sequence::create(DelayTime::create(2 * kFrame), CCStopAllAction::create(), nullptr));
    frames(3);
    // Zero covers both the rotation from the first half and the sequence that was being stepped
    // when it issued the stop.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsInstant, PausedMoveResumesFromWhereItStoppedOneSecondLater)
{
    Node* plain = addNode(Point());
    Node* node = addNode(Point());
    plain->runAction(MoveBy::create(2, Point(128, 0)));
    // The tag goes on the wrapper, not on the move inside it, since pause and resume look up the
    // wrapper. With 128 points in 2 s, both nodes travel one point per frame.
    Action* pausable = node->runAction(CCPausable::create(MoveBy::create(2, Point(128, 0)), false));
    pausable->setTag(7);

    seconds(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 64);
    node->runAction(CCPause::create(7));
    frames(1);  // the wrapper stepped before the pause in this frame
    const float held = node->getPositionX();
    EXPECT_FLOAT_EQ(held, 65);
    // One frame of movement after the pause was added plus 63 held ones make 64, so the unwrapped
    // node finishes its 128 points exactly here while this one stays at 65.
    frames(63);
    EXPECT_FLOAT_EQ(node->getPositionX(), held);

    node->runAction(CCResume::create(7));
    frames(1);  // the resume steps the wrapper in its own frame
    EXPECT_FLOAT_EQ(node->getPositionX(), held + 1);
    EXPECT_FLOAT_EQ(plain->getPositionX(), 128);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);

    // Late by exactly the 63 frames in which the wrapper was held.
    frames(61);
    // The resume frame brought x to 66, and 61 more frames give 127. The last point is left for
    // the next frame, which also ends the action.
    EXPECT_FLOAT_EQ(node->getPositionX(), 127);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frames(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 128);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsInstant, PauseAndResumeLeaveOtherActionsAlone)
{
    Node* node = addNode(Point());
    Action* move = node->runAction(MoveBy::create(1, Point(64, 0)));
    move->setTag(7);
    Action* pausable = node->runAction(CCPausable::create(RotateBy::create(1, 64), true));
    pausable->setTag(8);
    // Tag 7 is a plain move without a wrapper, and tag 42 below belongs to nothing. Neither
    // request may have an effect, so the move still reaches 2 after two frames.
    node->runAction(CCPause::create(7));
    node->runAction(CCResume::create(42));
    frames(2);
    EXPECT_FLOAT_EQ(node->getPositionX(), 2);
    // Initially paused: frozen until resumed.
    EXPECT_FLOAT_EQ(node->getRotation(), 0);
    node->runAction(CCResume::create(8));
    frames(1);
    // 64 degrees in 1 s is one degree per frame, so the frame of the resume already counts as the
    // first step.
    EXPECT_FLOAT_EQ(node->getRotation(), 1);
}

TEST_F(ActionsInstant, PausableCopyWrapsACopyOfTheInnerAction)
{
    Ref<CCPausable> original = CCPausable::create(MoveBy::create(1, Point(10, 0)), true);
    CCPausable* copy = original->copy();
    ASSERT_NE(copy, nullptr);
    // An action stores its target and progress, so two wrappers sharing one inner action would
    // overwrite each other's state.
    EXPECT_NE(copy->getInnerAction(), original->getInnerAction());
    EXPECT_TRUE(copy->isPaused());
    copy->release();
}

TEST_F(ActionsInstant, RemoveSelfTogetherFollowsThePartnerOutOfTheTree)
{
    Node* partner = addNode(Point());
    Node* node = addNode(Point());
    node->runAction(CCRemoveSelfTogether::create(partner));
    frames(3);
    EXPECT_EQ(node->getParent(), scene);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    // Leaving the tree drops the parent's reference. Without this one the node could be destroyed
    // before the checks below read it.
    node->retain();
    partner->removeFromParent();
    frames(1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    node->release();
}

namespace {
struct FrameoutCase {
    const char* name;
    Point position;  // of a 10 x 10 node, anchor (0, 0)
    bool removed;
};

class ActionsFrameout : public ActionTest, public ::testing::WithParamInterface<FrameoutCase> {};
}  // namespace

TEST_P(ActionsFrameout, ZeroRectangleMeansTheWindow)
{
    const FrameoutCase& c = GetParam();
    Node* node = addNode(c.position);
    node->setContentSize(Size(10, 10));
    // Rows that expect removal still read the node afterwards, so the test keeps its own reference
    // until the end.
    node->retain();
    node->runAction(CCRemoveSelfWhenFrameout::create(Rect()));
    frames(1);
    EXPECT_EQ(node->getParent() == nullptr, c.removed) << c.name;
    EXPECT_EQ(node->numberOfRunningActions(), c.removed ? 0u : 1u) << c.name;
    node->release();
}

// Touching an edge counts as inside. At x = -10 the 10-wide box ends exactly at 0 and stays; at
// -10.5 it ends at -0.5 and the node is removed. The window size comes from the test support
// constants, so the rows on the right and top follow it if it changes.
INSTANTIATE_TEST_SUITE_P(
    Window, ActionsFrameout,
    ::testing::Values(FrameoutCase{"inside", Point(100, 100), false},
                      FrameoutCase{"touches left edge", Point(-10, 100), false},
                      FrameoutCase{"touches top edge", Point(100, testsupport::kHeight), false},
                      FrameoutCase{"off left", Point(-10.5f, 100), true},
                      FrameoutCase{"off right", Point(testsupport::kWidth + 0.5f, 100), true},
                      FrameoutCase{"off bottom", Point(100, -11), true},
                      FrameoutCase{"off top", Point(100, testsupport::kHeight + 1), true}));

TEST_F(ActionsInstant, RemoveSelfWhenFrameoutRemovesAMovingNodeOnceItsBoxLeaves)
{
    Node* layer = addNode(Point(0, 0));
    Node* node = addNode(Point(0, 100), layer);
    node->setContentSize(Size(10, 10));
    // Must be added before the move, or each check would see the position one frame later and the
    // frame counts below would be off by one.
    node->runAction(CCRemoveSelfWhenFrameout::create(Rect(0, 0, 100, 200)));
    node->runAction(MoveBy::create(1, Point(-64, 0)));
    node->retain();
    // Each frame the condition sees the position before that frame's move.
    frames(11);  // last seen at x = -10: the right edge touches the frame
    EXPECT_EQ(node->getParent(), layer);
    // The twelfth frame sees x = -11, which puts the right edge at -1, outside the frame.
    frames(1);
    EXPECT_EQ(node->getParent(), nullptr);
    // Removal cleans up: the move went with it.
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    node->release();
}

TEST_F(ActionsInstant, RemoveSelfWhenFrameoutFromLayerUsesTheLayerSpace)
{
    Node* layer = addNode(Point(200, 200));
    layer->setContentSize(Size(100, 100));
    // The nodes are children of the scene, not of the layer, so their positions must be converted.
    // With the layer at 200, x = 250 becomes 50, inside its 100 x 100 area, while 150 becomes -50,
    // outside it.
    Node* inside = addNode(Point(250, 250));
    Ref<Node> outside = addNode(Point(150, 250));
    inside->runAction(CCRemoveSelfWhenFrameoutFromLayer::create(layer));
    outside->runAction(CCRemoveSelfWhenFrameoutFromLayer::create(layer));
    // Sits at the same place as the node that stays. Only the null layer differs, and that alone
    // leads to removal. The Ref keeps the node alive for the check.
    Ref<Node> noLayer = addNode(Point(250, 250));
    noLayer->runAction(CCRemoveSelfWhenFrameoutFromLayer::create(nullptr));
    frames(1);
    EXPECT_EQ(inside->getParent(), scene);
    EXPECT_EQ(outside->getParent(), nullptr);
    EXPECT_EQ(noLayer->getParent(), nullptr);
}

TEST_F(ActionsInstant, NonRenderWhenFrameoutHidesAndShowsAndNeverEnds)
{
    Node* node = addNode(Point(90, 0));
    node->setContentSize(Size(10, 10));
    Node* child = addNode(Point(0, 0), node);
    child->setContentSize(Size(10, 10));
    node->runAction(CCNonRenderWhenFrameout::create(Rect(0, 0, 100, 100)));
    node->runAction(MoveBy::create(1, Point(64, 0)));
    // The first check sees x = 90, where the right edge lies exactly on the frame's edge at 100.
    frames(1);
    EXPECT_TRUE(node->isVisible());
    frames(11);  // last seen at x = 101: the whole subtree is off the frame
    EXPECT_FALSE(node->isVisible());
    node->stopAllActions();
    node->runAction(CCNonRenderWhenFrameout::create(Rect(0, 0, 100, 100)));
    node->runAction(MoveBy::create(1, Point(-64, 0)));
    // The node had reached x = 102 when its actions were stopped, so these two checks see 102 and
    // 101, both still off the frame.
    frames(2);
    EXPECT_FALSE(node->isVisible());
    frames(1);  // seen at x = 100: touching counts
    EXPECT_TRUE(node->isVisible());
    // The move ends after 64 frames, so the single action left at the end is the visibility
    // process, still running on a node in full view.
    frames(120);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    // Out of a tree a hidden node is shown again and the process ends.
    Ref<NodeRGBA> loose = NodeRGBA::create();
    loose->setVisible(false);
    Ref<CCNonRenderWhenFrameout> process = CCNonRenderWhenFrameout::create(Rect());
    process->startWithTarget(loose.get());
    // This node is in no scene, so the process is stepped by hand.
    process->step(kFrame);
    EXPECT_TRUE(loose->isVisible());
    EXPECT_TRUE(process->isDone());
    process->stop();
}

TEST_F(ActionsInstant, ConditionalProcessAsksItsDelegateEveryFrame)
{
    struct Delegate : CCConditionalProcessDelegate {
        bool CCConditionalProcessDelegate_condition(const std::string& name, Node*) override
        {
            names.push_back(name);
            // Answers true on every second question, so six frames give six questions and three
            // calls to process.
            return ++asked % 2 == 0;
        }
        void CCConditionalProcessDelegate_process(const std::string&, Node*) override { ++processed; }
        std::vector<std::string> names;
        int asked = 0;
        int processed = 0;
    } delegate;

    Node* node = addNode(Point());
    node->runAction(CCConditionalProcess::create("watch", &delegate));
    Node* other = addNode(Point());
    other->runAction(CCConditionalProcess::create(nullptr, nullptr));
    frames(6);
    EXPECT_EQ(delegate.asked, 6);
    EXPECT_EQ(delegate.processed, 3);
    EXPECT_EQ(delegate.names.front(), "watch");
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // Without a delegate it ends at once.
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
    // The delegate is a local variable and the node stays in the scene until TearDown, which steps
    // one more frame. The action calling the delegate has to be gone before the test returns.
    node->stopAllActions();
}

TEST_F(ActionsInstant, RemoveSelfAtLastRemovesWhenTheFadeEndsAndCleansUpOnlyWhenAsked)
{
    for (bool cleanup : {true, false}) {
        NodeRGBA* node = addNode(Point());
        node->retain();
        node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        node->runAction(CCRemoveSelfAtLast::create(FadeOut::create(1), cleanup));
        seconds(0.5f);
        // Half of 255 is 127.5, stored as 127.
        EXPECT_EQ(node->getOpacity(), 127) << cleanup;
        // Steps 31 frames, 63 in all, which stops one frame short of the end of the fade and shows
        // that the node isn't removed early.
        seconds(0.5f - kFrame);
        EXPECT_EQ(node->getParent(), scene) << cleanup;
        frames(1);
        EXPECT_EQ(node->getParent(), nullptr) << cleanup;
        EXPECT_EQ(node->getOpacity(), 0) << cleanup;
        // With cleanup the endless rotation goes along with the node; without it the rotation
        // outlives the removal.
        EXPECT_EQ(node->numberOfRunningActions(), cleanup ? 0u : 1u) << cleanup;
        // Needed for the run without cleanup, where the detached node still has a rotation that
        // would never end by itself.
        node->stopAllActions();
        node->release();
    }
}

TEST_F(ActionsInstant, RemoveSelfAtLastCopiesRunOnTheirOwnTargets)
{
    NodeRGBA* a = addNode(Point());
    NodeRGBA* b = addNode(Point());
    // Never run itself, it serves only as the template for two copies that then fade at the same
    // time.
    Ref<CCRemoveSelfAtLast> original = CCRemoveSelfAtLast::action(FadeTo::create(1, 0), true);
    auto* one = original->copy();
    auto* two = original->copy();
    a->retain();
    b->retain();
    // Different starting opacities expose shared state. Halfway to 0 the nodes must read 127 and
    // 50; one inner action common to both could not keep two starting values.
    b->setOpacity(100);
    a->runAction(one);
    b->runAction(two);
    one->release();
    two->release();
    seconds(0.5f);
    EXPECT_EQ(a->getOpacity(), 127);
    EXPECT_EQ(b->getOpacity(), 50);
    seconds(0.5f);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), nullptr);
    a->release();
    b->release();
}

TEST_F(ActionsInstant, ArmatureCallStopsThenPlaysWithTheNumbersAsGiven)
{
    struct Recording : ArmatureAnimation {
        void play(const std::string& name, int a, int b, int c, int d) override
        {
            calls.push_back("play " + name + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                            std::to_string(c) + " " + std::to_string(d));
            // Passes the call on to the base class, so the playing state and movement name checked
            // at the end are the real ones, not values made up by the recorder.
            ArmatureAnimation::play(name, a, b, c, d);
        }
        void stop() override
        {
            calls.push_back("stop");
            ArmatureAnimation::stop();
        }
        std::vector<std::string> calls;
    };
    auto* recording = new Recording();
    Armature* armature = addNode<Armature>(Point());
    armature->setAnimation(recording);
    // The armature holds the recorder from here on, so the pointer stays usable for as long as the
    // armature keeps it.
    recording->release();

    // The negative number shows that arguments are passed on unchanged, not clamped to zero.
    armature->runAction(CCArmatureAnimationCall::create("walk", 1, -2, 3, 4));
    Node* plain = addNode(Point());
    plain->runAction(CCArmatureAnimationCall::create("walk", 1, 2, 3, 4));
    frames(1);
    // The order matters: a stop issued after play would end the movement that had just been
    // started.
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"stop", "play walk 1 -2 3 4"}));
    EXPECT_TRUE(recording->isPlaying());
    EXPECT_EQ(recording->getCurrentMovementID(), "walk");
    EXPECT_EQ(armature->numberOfRunningActions(), 0u);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
}
