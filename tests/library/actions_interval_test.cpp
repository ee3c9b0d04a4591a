// Interval actions: one table of timing cases (start, update at chosen t, stop; each case run
// again on a copy, reversed forms as their own rows), then the blinks, shakes, speed shift,
// camera turn and scaled action manager in the frame loop where timing across frames matters.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ActionTest.h"
#include "engine/actions/Actions.h"
#include "engine/data/Random.h"
#include "engine/nodes/Camera.h"
#include "engine/sprites/Sprite.h"
#include "library/actions/IntervalActions.h"

using namespace engine;
using namespace tavishe;
using namespace libtest;

namespace {

// The fixture lends these tests its node and frame helpers. Timing rules are checked by calling
// startWithTarget, update and stop by hand, so that each progress value is exact. Whatever depends
// on the order of frames, on two actions sharing a node, or on an action being removed at its end
// goes through runAction and the frame loop, at 64 frames to the second. Tests with random motion
// seed the generator first, so a run can be repeated.
class ActionsInterval : public ActionTest {};

// t is the progress handed straight to update, from 0 to 1, not a time in seconds.
struct Sample {
    float t;
    float expected;
};

// One row of the table. makeNode is called once for the original and once for the copy, so it must
// return a node in the same starting state each time; makeAction is called once per row.
struct TimingCase {
    std::string name;
    std::function<Node*()> makeNode;               // autoreleased, set up for the case
    std::function<FiniteTimeAction*()> makeAction;  // autoreleased
    std::function<float(Node*)> probe;
    // Kept apart from a sample at t = 0 because the two can differ: "fade in up to 200" leaves the
    // node at 255 on start, and only update(0) takes it down to 0.
    float atStart;  // after startWithTarget, before any update
    std::vector<Sample> samples;
    float afterStop;
};

NodeRGBA* rgbaNode(uint8_t opacity = 255, const Color3B& color = colors::white)
{
    NodeRGBA* n = NodeRGBA::create();
    n->setOpacity(opacity);
    n->setColor(color);
    return n;
}

// The anchor is set explicitly, (0, 0) unless given, so the anchor rows have a known value to
// start from.
Node* nodeAt(const Point& p, const Point& anchor = Point())
{
    Node* n = Node::create();
    n->setPosition(p);
    n->setAnchorPoint(anchor);
    return n;
}

// The node has to implement RGBAProtocol. For a plain Node the cast yields null and the call on it
// is invalid, so rows using this probe build their nodes with rgbaNode.
float opacityOf(Node* n) { return dynamic_cast<RGBAProtocol*>(n)->getOpacity(); }
// Reads the child rather than the root, so a fade that stopped at its target node would fail the
// row. The node needs at least one child.
float firstChildOpacity(Node* n) { return opacityOf(static_cast<Node*>(n->getChildren()->objectAtIndex(0))); }
float xOf(Node* n) { return n->getPositionX(); }
float yOf(Node* n) { return n->getPositionY(); }

// Angle of the camera's up vector in degrees. An untouched camera points up along y and reads 90,
// which is why the camera rows start there. atan2 wraps at 180, so a turn to 190 reads as -170.
float cameraAngle(Node* n)
{
    float x = 0, y = 0, z = 0;
    n->getCamera()->getUpXYZ(&x, &y, &z);
    return std::atan2(y, x) * 57.29578f;
}

// Drives one action through its whole life by hand. Calling update directly bypasses the elapsed
// time kept by step, so samples land on exact progress values. The last probe comes after stop,
// since some actions, such as the blinks, put the old value back only there.
void runCase(const TimingCase& c, FiniteTimeAction* action, const char* which)
{
    SCOPED_TRACE(c.name + " (" + which + ")");
    // makeNode returns an autoreleased node; the Ref keeps it alive until the action has been
    // stopped and probed.
    Ref<Node> node = c.makeNode();
    action->startWithTarget(node.get());
    EXPECT_NEAR(c.probe(node.get()), c.atStart, 1e-4f) << "at start";
    for (const Sample& s : c.samples) {
        action->update(s.t);
        EXPECT_NEAR(c.probe(node.get()), s.expected, 1e-4f) << "t = " << s.t;
    }
    action->stop();
    EXPECT_NEAR(c.probe(node.get()), c.afterStop, 1e-4f) << "after stop";
}

}  // namespace

TEST_F(ActionsInterval, TimingTable)
{
    // Static, so the lambdas below can use it without a capture and its address stays valid for
    // the blink action that writes to it.
    static bool flag = true;
    auto withChild = [] {
        NodeRGBA* root = rgbaNode(255);
        root->addChild(rgbaNode(255));
        return root;
    };
    auto flagNode = [] {
        // Resets the flag for every run, so the copy also starts from 1 whatever the original left
        // behind.
        flag = true;
        return Node::create();
    };
    auto readFlag = [](Node*) { return flag ? 1.f : 0.f; };
    auto anchorX = [](Node* n) { return n->getAnchorPoint().x; };
    auto anchorY = [](Node* n) { return n->getAnchorPoint().y; };
    auto redOf = [](Node* n) { return float(dynamic_cast<RGBAProtocol*>(n)->getColor().r); };

    // Expected values come from simple sums. The jump along x adds an arc to a straight move: at t
    // = 0.25 it is 25 + 40 * 4 * 0.25 * 0.75 = 55, and reversed at 0.5 it is -50 + 40 = -10, as
    // the arc keeps its sign. A delay of 1 before a move of 1 puts t = 0.75 halfway through the
    // move, so 50. Two blinks make slices of 0.5, each with the off value first: 0.1 and 0.6 are
    // off, 0.3 and 0.9 are on.
    const std::vector<TimingCase> cases = {
        {"subtree fade to 0", withChild, [] { return CCFadeToChildrenTogether::create(1, 0); }, firstChildOpacity,
         255, {{0, 255}, {0.5f, 127}, {1, 0}}, 0},
        {"layer fade to 55", withChild, [] { return CCFadeToLayer::create(1, 55); }, firstChildOpacity, 255,
         {{0, 255}, {0.5f, 155}, {1, 55}}, 55},
        {"fade in up to 200", [] { return rgbaNode(255); }, [] { return CCFadeInControlStartOpocity::create(1, 200); },
         opacityOf, 255, {{0, 0}, {0.5f, 100}, {1, 200}}, 200},
        {"fade out from 200", [] { return rgbaNode(255); },
         [] { return CCFadeOutControlStartOpocity::create(1, 200); }, opacityOf, 255, {{0, 200}, {0.5f, 100}, {1, 0}},
         0},
        {"fade in reversed", [] { return rgbaNode(255); },
         [] { return CCFadeInControlStartOpocity::create(1, 200)->reverse(); }, opacityOf, 255,
         {{0, 200}, {0.5f, 100}, {1, 0}}, 0},
        {"fade out reversed", [] { return rgbaNode(0); },
         [] { return CCFadeOutControlStartOpocity::create(1, 200)->reverse(); }, opacityOf, 0,
         {{0, 0}, {0.5f, 100}, {1, 200}}, 200},
        {"jump along x: x", [] { return nodeAt(Point()); },
         [] { return CCJumpXBy::create(1, Point(100, 50), 40, 1); }, xOf, 0,
         {{0, 0}, {0.25f, 55}, {0.5f, 90}, {1, 100}}, 100},
        {"jump along x: y", [] { return nodeAt(Point()); },
         [] { return CCJumpXBy::create(1, Point(100, 50), 40, 1); }, yOf, 0, {{0, 0}, {0.5f, 25}, {1, 50}}, 50},
        {"jump along x reversed", [] { return nodeAt(Point()); },
         [] { return CCJumpXBy::create(1, Point(100, 50), 40, 1)->reverse(); }, xOf, 0,
         {{0.5f, -10}, {1, -100}}, -100},
        {"anchor by", [] { return nodeAt(Point()); }, [] { return CCMoveByAnchorPoint::create(1, Point(0.5f, 0)); },
         anchorX, 0, {{0, 0}, {0.5f, 0.25f}, {1, 0.5f}}, 0.5f},
        {"anchor by reversed", [] { return nodeAt(Point(), Point(0.5f, 0.5f)); },
         [] { return CCMoveByAnchorPoint::create(1, Point(0.5f, 0))->reverse(); }, anchorX, 0.5f,
         {{0.5f, 0.25f}, {1, 0}}, 0},
        {"anchor to", [] { return nodeAt(Point(), Point(0.5f, 0.5f)); },
         [] { return CCMoveToAnchorPoint::create(1, Point(1, 1)); }, anchorY, 0.5f,
         {{0, 0.5f}, {0.5f, 0.75f}, {1, 1}}, 1},
        {"only y: y", [] { return nodeAt(Point(10, 0)); }, [] { return CCMoveToOnlyY::create(1, Point(300, 100)); },
         yOf, 0, {{0, 0}, {0.5f, 50}, {1, 100}}, 100},
        {"only y: x", [] { return nodeAt(Point(10, 0)); }, [] { return CCMoveToOnlyY::create(1, Point(300, 100)); },
         xOf, 10, {{0, 10}, {0.5f, 10}, {1, 10}}, 10},
        {"resetable move", [] { return nodeAt(Point()); },
         [] { return CCResetable::create(MoveBy::create(1, Point(100, 0))); }, xOf, 0,
         {{0, 0}, {0.5f, 50}, {1, 100}}, 100},
        {"resetable reversed", [] { return nodeAt(Point()); },
         [] { return CCResetable::create(MoveBy::create(1, Point(100, 0)))->reverse(); }, xOf, 0,
         {{0.5f, -50}, {1, -100}}, -100},
        {"delayed move", [] { return nodeAt(Point()); },
         [] { return CCDelayedAction::create(1, MoveBy::create(1, Point(100, 0))); }, xOf, 0,
         {{0, 0}, {0.25f, 0}, {0.5f, 0}, {0.75f, 50}, {1, 100}}, 100},
        {"delayed instant", [] { return nodeAt(Point()); },
         [] { return CCDelayedAction::create(1, Place::create(Point(7, 0))); }, xOf, 0,
         {{0, 0}, {0.5f, 0}, {0.99f, 0}, {1, 7}}, 7},
        // Moved by 10 during the delay: the move-to starts again from there, so it still ends
        // at 100 (MoveBy above would end right without the restart too).
        {"delayed move to", [] { return nodeAt(Point()); },
         [] {
             // The spawn lasts 2 seconds, as long as its longer part. At t = 0.25 the first move
             // is half done, at 5; at 0.5 it has finished at 10; at 0.75 the move-to is halfway
             // from 10 to 100, at 55.
             return Spawn::createWithTwoActions(MoveBy::create(1, Point(10, 0)),
                                                CCDelayedAction::create(1, MoveTo::create(1, Point(100, 0))));
         },
         xOf, 0, {{0.25f, 5}, {0.5f, 10}, {0.75f, 55}, {1, 100}}, 100},
        {"blink opacity", [] { return rgbaNode(128); }, [] { return CCBlinkOpacity::create(1, 200, 10, 2); },
         opacityOf, 128, {{0.1f, 10}, {0.3f, 200}, {0.6f, 10}, {0.9f, 200}}, 128},
        {"blink colour", [] { return rgbaNode(255, Color3B(128, 0, 0)); },
         [] { return CCBlinkColor::create(1, Color3B(200, 0, 0), Color3B(10, 0, 0), 2); }, redOf, 128,
         {{0.1f, 10}, {0.3f, 200}, {0.6f, 10}, {0.9f, 200}}, 128},
        {"blink flag", flagNode, [] { return CCBlinkBoolFlag::create(1, &flag, 2); }, readFlag, 1,
         {{0.1f, 0}, {0.3f, 1}, {0.6f, 0}}, 1},
        {"camera to 45", [] { return Node::create(); }, [] { return VeskCameraRotateTo::create(1, 45); },
         cameraAngle, 90, {{0, 90}, {0.5f, 112.5f}, {1, 135}}, 135},
        {"camera by -45", [] { return Node::create(); }, [] { return VeskCameraRotateBy::create(1, -45); },
         cameraAngle, 90, {{0, 90}, {0.5f, 67.5f}, {1, 45}}, 45},
    };

    for (const TimingCase& c : cases) {
        Ref<FiniteTimeAction> action = c.makeAction();
        ASSERT_NE(action.get(), nullptr) << c.name;
        runCase(c, action.get(), "original");
        // Copied only after the original has run and stopped, so the second run also shows that
        // the copy starts afresh and carries over no progress.
        auto* copy = static_cast<FiniteTimeAction*>(action->copy());
        ASSERT_NE(copy, nullptr) << c.name;
        // Catches a class that inherits copy from its base and would hand back an object of the
        // base type.
        EXPECT_EQ(typeid(*copy), typeid(*action)) << c.name;
        EXPECT_FLOAT_EQ(copy->getDuration(), action->getDuration()) << c.name;
        runCase(c, copy, "copy");
        // copy returns a reference owned by the caller, unlike the autoreleased results of create.
        copy->release();
    }
}

// An end point alone does not tell where the move began, so there is nothing to reverse to.
// Callers have to expect null here.
TEST_F(ActionsInterval, ToFormsHaveNoReverse)
{
    EXPECT_EQ(CCMoveToAnchorPoint::create(1, Point(1, 1))->reverse(), nullptr);
}

// The delay is added to the inner duration, 1 + 2 = 3. Without an inner action create returns null
// instead of a bare delay.
TEST_F(ActionsInterval, DelayedTotalDurationIsDelayPlusInner)
{
    EXPECT_FLOAT_EQ(CCDelayedAction::create(1, MoveBy::create(2, Point()))->getDuration(), 3);
    EXPECT_EQ(CCDelayedAction::create(1, nullptr), nullptr);
}

TEST_F(ActionsInterval, DelayedMoveStandsStillThenMovesFromWhereItWasWhenTheDelayEnded)
{
    Node* node = addNode(Point());
    node->runAction(CCDelayedAction::create(1, MoveBy::create(1, Point(64, 0))));
    seconds(0.5f);
    // Set from outside between frames. The action must neither overwrite this during the delay nor
    // move from the 0 it saw at the start: half of 64 added to 10 gives 42, and all of it 74.
    node->setPosition(Point(10, 0));  // moved by someone else during the delay
    seconds(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 42);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 74);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionsInterval, BlinkOpacityTogglesSixTimesAndRestoresTheOriginal)
{
    NodeRGBA* node = addNode(Point());
    node->setOpacity(128);
    node->runAction(CCBlinkOpacity::create(1.5f, 255, 0, 3));
    std::vector<int> phases;
    // The run takes about 96 frames; the limit of 200 only keeps the test from hanging if the
    // action never ends.
    for (int i = 0; i < 200 && node->numberOfRunningActions(); ++i) {
        frames(1);
        // Records a value only when it differs from the last one, so the list shows the order of
        // phases and does not depend on how many frames each lasts.
        if (phases.empty() || phases.back() != node->getOpacity()) phases.push_back(node->getOpacity());
    }
    // Three blinks give six phases, off first. The closing 128 is seen because the sample is taken
    // after the same frame that removes the finished action.
    EXPECT_EQ(phases, (std::vector<int>{0, 255, 0, 255, 0, 255, 128}));

    // Stopped early, the original comes back too.
    Ref<CCBlinkOpacity> blink = CCBlinkOpacity::create(1.5f, 255, 0, 3);
    blink->startWithTarget(node);
    // Twenty frames are about a fifth of the 1.5 seconds. Either phase would do for the check
    // below, as neither 0 nor 255 equals 128.
    for (int i = 0; i < 20; ++i) blink->step(kFrame);
    EXPECT_NE(node->getOpacity(), 128);
    blink->stop();
    EXPECT_EQ(node->getOpacity(), 128);
}

TEST_F(ActionsInterval, BlinkCallFuncRunsTheMatchingCallbackEachUpdate)
{
    // Counts calls instead of changes, since the action calls back on each update, not just when
    // the phase flips.
    struct Counter : Object {
        void on() { ++ons; }
        void off() { ++offs; }
        int ons = 0, offs = 0;
    };
    // adoptRef takes over the reference that new created, and the counter outlives the frames in
    // which the callbacks use it.
    auto counter = adoptRef(new Counter());
    Node* node = addNode(Point());
    node->runAction(CCBlinkCallFunc::create(1, CallFunc::create(counter.get(), sel(&Counter::on)),
                                            CallFunc::create(counter.get(), sel(&Counter::off)), 1));
    seconds(1);
    // Off in the first half of the slice, on in the second; the final update is skipped (done).
    EXPECT_EQ(counter->offs, 32);
    EXPECT_EQ(counter->ons, 31);
}

// The chain is root, sprite, plain, deep. The plain node has no opacity of its own, yet the fade
// must pass through it to reach the node below.
TEST_F(ActionsInterval, SubtreeFadeGivesEveryDescendantWithOpacityTheSameValue)
{
    NodeRGBA* root = addNode(Point());
    Sprite* sprite = Sprite::create();
    root->addChild(sprite);
    Node* plain = Node::create();
    sprite->addChild(plain);
    NodeRGBA* deep = NodeRGBA::create();
    plain->addChild(deep);
    // Starts away from the root's value to show that the fade sets one shared opacity rather than
    // scaling each node from its own.
    deep->setOpacity(30);

    root->runAction(CCFadeToChildrenTogether::create(1, 0));
    for (int i = 0; i < 64; ++i) {
        frames(1);
        ASSERT_EQ(sprite->getOpacity(), root->getOpacity()) << i;
        ASSERT_EQ(deep->getOpacity(), root->getOpacity()) << i;
        // The 32nd frame is the halfway point: 255 * 0.5 = 127.5, cut down to 127.
        if (i == 31) {
            EXPECT_EQ(root->getOpacity(), 127);
        }
    }
    EXPECT_EQ(deep->getOpacity(), 0);
}

TEST_F(ActionsInterval, ShakeWandersByFreshStepsAndReturnsHome)
{
    engine::random::srand48(7);
    Node* node = addNode(Point(100, 100));
    node->runAction(CCShake::createWithDuration(1, 4));
    Point previous = node->getPosition();
    bool moved = false;
    for (int i = 0; i < 63; ++i) {
        frames(1);
        const Point p = node->getPosition();
        // The limit is measured from the previous frame, not from home, because each step starts
        // where the last one ended and the node may drift further than 4 from (100, 100).
        EXPECT_LE(std::fabs(p.x - previous.x), 4.f);
        EXPECT_LE(std::fabs(p.y - previous.y), 4.f);
        moved = moved || p != previous;
        previous = p;
    }
    // The limits above would also hold for a node that never moved, so movement is checked
    // separately.
    EXPECT_TRUE(moved);
    // The 64th frame completes the second; the action finishes, is removed and puts the node back
    // exactly.
    frames(1);
    EXPECT_EQ(node->getPosition(), Point(100, 100));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    Node* anchored = addNode(Point());
    anchored->setAnchorPoint(Point(0.5f, 0.5f));
    Ref<CCShakeAnchorPoint> shake = CCShakeAnchorPoint::createWithDuration(1, 0.1f, 0.2f);
    shake->startWithTarget(anchored);
    shake->step(0.25f);
    EXPECT_NE(anchored->getAnchorPoint(), Point(0.5f, 0.5f));
    // The anchor variant must leave the position alone and touch the anchor point only.
    EXPECT_EQ(anchored->getPosition(), Point());
    shake->stop();
    EXPECT_EQ(anchored->getAnchorPoint(), Point(0.5f, 0.5f));
}

TEST_F(ActionsInterval, Shake2InStepsChangesOnlyAtTheStepTimes)
{
    engine::random::srand48(11);
    Ref<Node> node = nodeAt(Point(100, 100));
    Ref<CCShake2> shake = CCShake2::createWithDuration(1, Point(10, 10), false, 4);
    shake->startWithTarget(node.get());
    // changes tells whether this update has to give the node a new offset or keep the one it had.
    struct Row {
        float t;
        bool changes;
    };
    // Four steps over the whole length put the changes at 0, 0.25, 0.5 and 0.75. Updates in
    // between, such as 0.1 and 0.2, must hold the offset still. Rows run in order, each compared
    // with the one before.
    const Row rows[] = {{0, true},     {0.1f, false}, {0.2f, false}, {0.25f, true}, {0.3f, false},
                        {0.5f, true},  {0.6f, false}, {0.75f, true}, {0.9f, false}};
    Point previous = node->getPosition();
    for (const Row& r : rows) {
        shake->update(r.t);
        const Point p = node->getPosition();
        EXPECT_EQ(p != previous, r.changes) << "t = " << r.t;
        EXPECT_LE(std::fabs(p.x - 100), 10.f);
        EXPECT_LE(std::fabs(p.y - 100), 10.f);
        previous = p;
    }
    shake->stop();
    EXPECT_NEAR(node->getPositionX(), 100, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 100, 1e-4f);

    // With decay the amplitude shrinks to nothing at the end.
    Ref<CCShake2> decaying = CCShake2::createWithDuration(1, Point(10, 10), true, 0);
    // Reuses the node, relying on the stop above having brought it back to 100.
    decaying->startWithTarget(node.get());
    decaying->update(0.99f);
    // With 1% of the time left the amplitude is 10 * 0.01 = 0.1; the extra 0.0001 allows for float
    // rounding.
    EXPECT_LE(std::fabs(node->getPositionX() - 100), 0.1001f);
    EXPECT_LE(std::fabs(node->getPositionY() - 100), 0.1001f);
    decaying->stop();

    Ref<CCShake2AP> ap = CCShake2AP::createWithDuration(1, Point(0.1f, 0.1f), false, 0);
    ap->startWithTarget(node.get());
    ap->update(0.5f);
    EXPECT_NE(node->getAnchorPoint(), Point());
    ap->stop();
    EXPECT_NEAR(node->getAnchorPoint().x, 0, 1e-6f);
    EXPECT_NEAR(node->getAnchorPoint().y, 0, 1e-6f);
}

// Two actions write the position of one node at the same time. The shake must take away only its
// own offset at the end: putting back the position saved at its start would undo the move and
// leave (10, 20) instead of (74, 52).
TEST_F(ActionsInterval, Shake2EndsWhereTheNodeWouldBeWithoutIt)
{
    engine::random::srand48(3);
    Node* node = addNode(Point(10, 20));
    node->runAction(MoveBy::create(1, Point(64, 32)));
    node->runAction(CCShake2::createWithDuration(1, Point(6, 6), false, 0));
    seconds(0.5f);
    // (42, 36) is where the move alone would be at half time, (10 + 32, 20 + 16), so any
    // difference comes from the shake.
    EXPECT_NE(node->getPosition(), Point(42, 36));
    seconds(0.5f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getPositionX(), 74, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 52, 1e-3f);
}

TEST_F(ActionsInterval, CameraTurnsTheShortWayOnlyForTheToForm)
{
    // Starts close to the 180 degree wrap, where the short and the long way round differ most
    // clearly.
    auto startAt170 = [] {
        Node* n = Node::create();
        const float a = 170 * 0.017453292f;
        n->getCamera()->setUpXYZ(std::cos(a), std::sin(a), 0);
        return n;
    };
    // A given angle of -260 is stored as -170.
    Ref<Node> to = startAt170();
    // Both forms end at the given angle plus 90, here -170. From 170 the short way is +20 degrees,
    // so a quarter of the turn reads 175, and the end at 190 reads as -170.
    Ref<VeskCameraRotateTo> turnTo = VeskCameraRotateTo::create(1, -260);
    turnTo->startWithTarget(to.get());
    turnTo->update(0.25f);
    EXPECT_NEAR(cameraAngle(to.get()), 175, 1e-3f);
    turnTo->update(1);
    EXPECT_NEAR(cameraAngle(to.get()), -170, 1e-3f);

    Ref<Node> by = startAt170();
    // Same start and same end, but the sweep is not shortened: it runs -340 degrees, passing 85 at
    // a quarter and 0 at half time.
    Ref<VeskCameraRotateBy> turnBy = VeskCameraRotateBy::create(1, -260);
    turnBy->startWithTarget(by.get());
    turnBy->update(0.25f);
    EXPECT_NEAR(cameraAngle(by.get()), 85, 1e-3f);
    turnBy->update(0.5f);
    EXPECT_NEAR(cameraAngle(by.get()), 0, 1e-3f);
    turnBy->update(1);
    EXPECT_NEAR(cameraAngle(by.get()), -170, 1e-3f);
}

TEST_F(ActionsInterval, ShiftSpeedRampsTheSpeedAndKeepsSteppingPastItsDuration)
{
    Node* node = addNode(Point());
    // The inner move covers 64 units per second of its own time, so the position shows how much
    // scaled time it has received.
    Speed* speed = Speed::create(MoveBy::create(4, Point(256, 0)), 1);
    node->runAction(CCShiftSpeed::create(speed, 1, 3));
    seconds(0.5f);
    EXPECT_NEAR(speed->getSpeed(), 2, 1e-5f);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 3);
    // The inner move has had sum(1 + 2 i / 64) / 64 = 2.015625 s so far.
    EXPECT_NEAR(node->getPositionX(), 129, 1e-3f);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    // The move still needs 4 - 2.015625 = 1.984375 s and now gets 3/64 s per frame, which is 42.3
    // frames. It is therefore still running after 42 and done after 43, well past the shift's own
    // 1 second.
    frames(42);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frames(1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 256);

    // The reverse shifts the same speed action back to where the shift started.
    Speed* shared = Speed::create(MoveBy::create(4, Point()), 1);
    Ref<CCShiftSpeed> shift = CCShiftSpeed::create(shared, 1, 3);
    Ref<Node> other = Node::create();
    shift->startWithTarget(other.get());
    shift->update(1);
    EXPECT_FLOAT_EQ(shared->getSpeed(), 3);
    // Taken after the forward shift has run. Both shifts drive the one Speed object, so they are
    // run one after the other: from 3 back to 1, with 2 at the halfway point.
    Ref<CCShiftSpeed> back = shift->reverse();
    back->startWithTarget(other.get());
    back->update(0.5f);
    EXPECT_FLOAT_EQ(shared->getSpeed(), 2);
    back->update(1);
    EXPECT_FLOAT_EQ(shared->getSpeed(), 1);
}

TEST_F(ActionsInterval, ScalableActionManagerRunsOnScaledTime)
{
    Node* node = addNode(Point());
    auto* manager = new ScalableActionManager();
    // Set before runAction, so that the move is run by this manager. The node keeps its own
    // reference, so the one from new can be released and the raw pointer stays usable while the
    // node lives.
    node->setActionManager(manager);
    manager->release();
    EXPECT_FLOAT_EQ(manager->getTimeScale(), 1);
    manager->setTimeScale(0.5f);
    node->runAction(MoveBy::create(1, Point(64, 0)));
    // Called by hand in place of the frame loop. At half scale 0.5 s counts as 0.25 s, moving 16
    // of the 64 units; the next full second adds 0.5 s, reaching 48.
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 16);
    manager->update(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 48);
}

TEST_F(ActionsInterval, RangeRandStaysInItsHalfOpenRange)
{
    engine::random::Source source;
    long next = 0;
    // Replaces the random source with one that returns whatever next holds, so each draw can be
    // chosen.
    source.lrand48 = [&next] { return next; };
    engine::random::setSource(source);
    next = 0;
    EXPECT_FLOAT_EQ(fgRangeRand(-3, 5), -3);
    // Half of the 31-bit range of lrand48, so the result is the middle: -3 + 8 * 0.5 = 1.
    next = 1L << 30;
    EXPECT_FLOAT_EQ(fgRangeRand(-3, 5), 1);
    // The largest draw lies below max before rounding to float.
    next = (1L << 31) - 1;
    // The exact result is just under 5 but closer to it than float can tell, so equality with the
    // upper end has to be allowed.
    EXPECT_LE(fgRangeRand(-3, 5), 5.f);
    EXPECT_GT(fgRangeRand(-3, 5), 4.99f);
    // The source refers to the local variable next, so it must be replaced before the test
    // returns, or later draws would read a dead variable.
    engine::random::setSource(engine::random::Source());
}
