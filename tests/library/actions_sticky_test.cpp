// Sticky actions: snapping in the start frame and every frame after, the updater's priority
// order, the low-pass follow (speed limit, slow-down, no overshoot, blending), the end when
// a node leaves the tree, waiting for a target that joins later, and the box and window forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTest.h"
#include "engine/actions/Actions.h"
#include "engine/base/Dictionary.h"
#include "engine/scheduler/Scheduler.h"
#include "library/actions/StickyActions.h"

using namespace engine;
using namespace tavishe;
using namespace libtest;

namespace {

class ActionsSticky : public ActionTest {};

// Logs its name each time the updater moves it.
class RecordingSticky : public CCStickyWithSpace {
public:
    // The log is borrowed and update() writes through it without a check, so the vector must
    // outlive the action. The offset is zero, and the followed target is not removed when the
    // action stops.
    static RecordingSticky* create(Node* sticky, int priority, int group, std::vector<std::string>* log,
                                   const std::string& name)
    {
        auto* a = createAutoreleased<RecordingSticky>(&RecordingSticky::initWithTarget, sticky, Point(), priority,
                                                      false, group);
        a->m_log = log;
        a->m_name = name;
        return a;
    }
    void update(float dt) override
    {
        m_log->push_back(m_name);
        CCStickyWithSpace::update(dt);
    }

private:
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

// The static dictionary may not exist yet. A missing dictionary and a missing group both give
// null, so check the result before use.
CCStickyWithSpace::ObjectPositionUpdater* updaterOf(int group)
{
    if (!CCStickyWithSpace::_positionUpdaterDict) return nullptr;
    return static_cast<CCStickyWithSpace::ObjectPositionUpdater*>(
        CCStickyWithSpace::_positionUpdaterDict->objectForKey(group));
}

}  // namespace

// The offset is added to the sprite's position: (100, 100) plus (0, 40) gives (100, 140). The
// first check comes before any frame has run, so runAction itself must place the label.
TEST_F(ActionsSticky, SnapKeepsTheLabelAboveItsSpriteFromTheStartFrameOn)
{
    Node* sprite = addNode(Point(100, 100));
    Node* label = addNode(Point(0, 0));
    label->runAction(CCStickyWithSpace::create(sprite, Point(0, 40), 0, false));
    EXPECT_EQ(label->getPosition(), Point(100, 140));

    // 64 points a second come to one point a frame here, so the sprite is at 101 after one frame
    // and at 111 after ten more. The label must match in the same frame, which needs the updater
    // to run after the sprite's own move.
    sprite->runAction(MoveBy::create(1, Point(64, 0)));
    frames(1);
    EXPECT_EQ(label->getPosition(), Point(101, 140));
    frames(10);
    EXPECT_EQ(label->getPosition(), Point(111, 140));
}

TEST_F(ActionsSticky, OneGroupIsMovedInPriorityOrderOncePerFrame)
{
    std::vector<std::string> log;
    Node* sprite = addNode(Point());
    const int group = 701;
    // The priorities are added out of order, and two of them twice. Lower numbers must come first,
    // and equal ones keep the order they were started in, so 5a stays ahead of 5b.
    const struct {
        int priority;
        const char* name;
    } entries[] = {{5, "5a"}, {-3, "-3a"}, {0, "0"}, {5, "5b"}, {-3, "-3b"}, {-7, "-7"}};
    for (const auto& e : entries)
        addNode(Point())->runAction(RecordingSticky::create(sprite, e.priority, group, &log, e.name));
    // Starting an action may already move its target, so entries from the setup are dropped and
    // the next frame is judged alone.
    log.clear();

    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"-7", "-3a", "-3b", "0", "5a", "5b"}));
    log.clear();
    frames(1);
    EXPECT_EQ(log.size(), 6u);

    // A group of its own is moved by its own updater, at its own scheduler priority.
    auto* updater = updaterOf(group);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->getGroup(), group);
    EXPECT_TRUE(director()->getScheduler()->hasUpdate(updater));
    EXPECT_EQ(updater->count(), 6u);

    // Once every action has ended the updater stops asking for frames.
    sprite->removeFromParent();
    // The shared sprite has left, so the six actions end together. updater is a borrowed pointer
    // that is still read after that, so the updater object has to outlive its last action.
    frames(2);
    EXPECT_EQ(updater->count(), 0u);
    EXPECT_FALSE(director()->getScheduler()->hasUpdate(updater));
}

TEST_F(ActionsSticky, FilteredFollowerRunsAtTheSpeedLimitThenSlowsDownAndNeverOvershoots)
{
    Node* sprite = addNode(Point(300, 500));
    Node* follower = addNode(Point(100, 500));
    follower->runAction(CCStickyLowpassFilter::create(CCStickyWithSpace::create(sprite, Point(), 0, false),
                                                      Point(1000, 1000), Point(1, 1), false));
    const float fullStep = 1000 * kFrame;
    float x = follower->getPositionX();
    // Full speed while at least 102.2 / 2.857 = 35.8 points away.
    for (int i = 0; i < 11; ++i) {
        // A full step is 1000 / 64 = 15.625 points, so eleven of them lead from 100 to 271.875.
        // Before the eleventh, 43.75 points are left, still more than 35.8; after it 28.125, so
        // the next step is the first slow one.
        frames(1);
        EXPECT_NEAR(follower->getPositionX() - x, fullStep, 1e-3f) << i;
        x = follower->getPositionX();
    }
    // Closer, each step is a fixed share of the distance left: smaller every frame.
    float lastStep = fullStep;
    for (int i = 0; i < 15; ++i) {
        frames(1);
        const float stepLength = follower->getPositionX() - x;
        EXPECT_GT(stepLength, 0) << i;
        EXPECT_LT(stepLength, lastStep) << i;
        lastStep = stepLength;
        x = follower->getPositionX();
    }
    for (int i = 0; i < 45; ++i) {
        frames(1);
        EXPECT_LE(follower->getPositionX(), 300) << i;
    }
    EXPECT_NEAR(follower->getPositionX(), 300, 0.01f);
    EXPECT_FLOAT_EQ(follower->getPositionY(), 500);
}

TEST_F(ActionsSticky, FilterValueBlendsTheFirstStepWithThePreviousMove)
{
    float firstStep[2];
    const Point values[] = {Point(1, 1), Point(0.5f, 0.5f)};
    for (int k = 0; k < 2; ++k) {
        Node* sprite = addNode(Point(300, 500));
        Node* follower = addNode(Point(100, 500));
        follower->runAction(CCStickyLowpassFilter::create(CCStickyWithSpace::create(sprite, Point(), 0, false),
                                                          Point(1000, 1000), values[k], false));
        frames(1);
        firstStep[k] = follower->getPositionX() - 100;
    }
    EXPECT_NEAR(firstStep[0], 1000 * kFrame, 1e-3f);
    EXPECT_NEAR(firstStep[1], firstStep[0] / 2, 1e-3f);
}

// The last argument, true here, lets the follower run past its destination. At 6400 points a
// second a full frame step is 100 points, against a distance of just 10.
TEST_F(ActionsSticky, BouncableFollowerMayPassItsDestination)
{
    Node* sprite = addNode(Point(110, 500));
    Node* follower = addNode(Point(100, 500));
    // A slow blend keeps the previous move going after the destination is reached.
    follower->runAction(CCStickyLowpassFilter::create(CCStickyWithSpace::create(sprite, Point(), 0, false),
                                                      Point(6400, 6400), Point(0.2f, 0.2f), true));
    float furthest = 0;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        furthest = std::max(furthest, follower->getPositionX());
    }
    EXPECT_GT(furthest, 110);
}

TEST_F(ActionsSticky, DefaultFilterSpeedIsAThousandPointsASecond)
{
    // A zero speed asks for the default. The wrapped sticky is built with priority 3, removal on
    // and group 55; the filter takes over the priority, but reports no removal and the default
    // group.
    Ref<CCStickyLowpassFilter> filter =
        CCStickyLowpassFilter::create(CCStickyWithSpace::create(nullptr, Point(), 3, true, 55), Point(), Point(1, 1), false);
    EXPECT_EQ(filter->getLowpassFilter_speed(), Point(1000, 1000));
    EXPECT_EQ(filter->getPriority(), 3);
    EXPECT_FALSE(filter->getRemoveTargetOnStop());
    EXPECT_EQ(filter->getUpdaterGroup(), kStickyDefaultUpdaterGroup);
    EXPECT_EQ(CCStickyLowpassFilter::create(nullptr, Point(), Point(), false), nullptr);
}

TEST_F(ActionsSticky, EndsTheFrameAfterTheStickyNodeLeavesAndMayTakeTheTargetAlong)
{
    for (bool removeTarget : {false, true}) {
        Node* sprite = addNode(Point(100, 100));
        Node* label = addNode(Point());
        // With removal on, the tree lets go of the label, and the checks below still read it, so
        // the test holds a reference of its own.
        label->retain();
        label->runAction(CCStickyWithSpace::create(sprite, Point(0, 40), 0, removeTarget));
        frames(2);
        sprite->removeFromParent();
        frames(1);
        EXPECT_EQ(label->numberOfRunningActions(), 0u) << removeTarget;
        EXPECT_EQ(label->getParent() == nullptr, removeTarget) << removeTarget;
        frames(2);
        label->release();
    }
}

TEST_F(ActionsSticky, ActionDroppedByItsManagerLetsGoOfTheTarget)
{
    Node* sprite = addNode(Point(100, 100));
    Node* label = addNode(Point());
    label->retain();
    label->runAction(CCStickyWithSpace::create(sprite, Point(0, 40), 0, false));
    frames(1);
    label->stopAllActions();  // removal without a stop
    // If the action still had a hold on the label, this move would carry it to (200, 240). It must
    // stay at (100, 140), and in the scene, since removal was off.
    sprite->setPosition(Point(200, 200));
    frames(2);
    EXPECT_EQ(label->getPosition(), Point(100, 140));
    EXPECT_EQ(label->getParent(), scene);

    bool destroyed = false;
    // Unlike label, this node is not retained by the test, so the flag can turn true once tree and
    // action have let go. tracked must not be used after the last frame.
    TrackedNode* tracked = TrackedNode::create(&destroyed);
    scene->addChild(tracked);
    tracked->runAction(CCStickyWithSpace::create(sprite, Point(), 0, true));
    frames(1);
    tracked->stopAllActions();
    frames(1);
    // Stopped by the updater: removed, and no longer kept.
    EXPECT_TRUE(destroyed);
    label->release();
}

TEST_F(ActionsSticky, TargetThatJoinsTheTreeLaterWaitsThenFollows)
{
    Node* sprite = addNode(Point(100, 100));
    Ref<Node> label = Node::create();
    label->setPosition(Point(5, 5));
    label->runAction(CCStickyWithSpace::create(sprite, Point(0, 40), 0, false));
    // Without a parent the action neither moves the label nor ends, which sets a target that has
    // not joined yet apart from a sticky node that has left.
    frames(3);
    EXPECT_EQ(label->getPosition(), Point(5, 5));
    EXPECT_EQ(label->numberOfRunningActions(), 1u);

    scene->addChild(label.get());
    sprite->setPosition(Point(120, 100));
    frames(1);
    EXPECT_EQ(label->getPosition(), Point(120, 140));
}

TEST_F(ActionsSticky, SnapAcrossParentsAndInsideTheStickyNode)
{
    Node* layer = addNode(Point(50, 60));
    Node* sprite = addNode(Point(100, 100), layer);
    Node* label = addNode(Point());
    // In the scene the sprite is at (50 + 100, 60 + 100) = (150, 160), and the offset raises y to
    // 200.
    label->runAction(CCStickyWithSpace::create(sprite, Point(0, 40), 0, false));
    EXPECT_EQ(label->getPosition(), Point(150, 200));

    Node* badge = addNode(Point(), sprite);
    badge->runAction(CCStickyWithSpace::create(sprite, Point(3, 4), 0, false));
    EXPECT_EQ(badge->getPosition(), Point(3, 4));

    Node* keepX = addNode(Point(7, 0));
    auto* sticky = CCStickyWithSpace::create(sprite, Point(0, 40), 0, false);
    // This has to be set before runAction, which already places the node: x then stays 7 and y
    // alone follows the sprite.
    sticky->setNoUpdateX(true);
    keepX->runAction(sticky);
    EXPECT_EQ(keepX->getPosition(), Point(7, 200));
}

// The fraction (1, 1) of a 100 x 50 box is (100, 50), its far corner. Measured from an anchor in
// the middle that is (50, 25), so the label lands at (250, 225). With scale 2 the distance doubles
// to (100, 50), which gives (300, 250).
TEST_F(ActionsSticky, InRectUsesAFractionOfTheStickyBox)
{
    Node* sprite = addNode(Point(200, 200));
    sprite->setContentSize(Size(100, 50));
    sprite->setAnchorPoint(Point(0.5f, 0.5f));
    Node* label = addNode(Point());
    auto* sticky = CCStickyInRect::create(sprite, Point(1, 1), 0, false);
    // Set at once from the box alone; each placement measures from the anchor.
    EXPECT_EQ(sticky->getSpace(), Point(100, 50));
    label->runAction(sticky);
    EXPECT_EQ(label->getPosition(), Point(250, 225));
    sprite->setScale(2);
    frames(1);
    EXPECT_EQ(label->getPosition(), Point(300, 250));
}

TEST_F(ActionsSticky, InRectWithoutAStickyNodeKeepsItsSpace)
{
    Node* layer = addNode(Point(100, 100));
    Node* label = addNode(Point(), layer);
    // There is no box to take a fraction of, and (1, 1) is not used as an offset in points either:
    // the label lands on scene point (0, 0), which is (-100, -100) inside the layer.
    label->runAction(CCStickyInRect::create(nullptr, Point(1, 1), 0, false));
    frames(2);
    EXPECT_EQ(label->getPosition(), Point(-100, -100));
}

TEST_F(ActionsSticky, WindowFormsPlaceTheTargetAtAWorldPoint)
{
    Node* layer = addNode(Point(100, 100));
    Node* a = addNode(Point(), layer);
    a->runAction(CCStickyWithWrdSpace::create(Point(300, 400), 0, false));
    EXPECT_EQ(a->getPosition(), Point(200, 300));
    Node* b = addNode(Point(), layer);
    b->runAction(CCStickyInWrdRect::create(Point(0.5f, 0.5f), 0, false));
    EXPECT_EQ(b->getPosition(), Point(testsupport::kWidth / 2 - 100, testsupport::kHeight / 2 - 100));
    layer->setPosition(Point(0, 0));
    frames(1);
    EXPECT_EQ(a->getPosition(), Point(300, 400));

    // A copy carries the settings; the world-point form goes to the default group.
    Ref<CCStickyWithWrdSpace> original = CCStickyWithWrdSpace::create(Point(1, 2), 4, true, 9);
    CCStickyWithWrdSpace* copy = original->copy();
    EXPECT_EQ(copy->getSpace(), Point(1, 2));
    EXPECT_EQ(copy->getPriority(), 4);
    EXPECT_TRUE(copy->getRemoveTargetOnStop());
    EXPECT_EQ(copy->getUpdaterGroup(), kStickyDefaultUpdaterGroup);
    copy->release();
    Ref<CCStickyWithSpace> plain = CCStickyWithSpace::create(layer, Point(1, 2), 4, false, 9);
    CCStickyWithSpace* plainCopy = plain->copy();
    EXPECT_EQ(plainCopy->getStickyTargetNode(), layer);
    EXPECT_EQ(plainCopy->getUpdaterGroup(), 9);
    plainCopy->release();
}
