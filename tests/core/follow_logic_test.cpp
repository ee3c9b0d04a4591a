// FollowLogic: followers walk towards the leader's world centre at their own speed, and the
// ones whose world boxes touch the leader's are reported after all have moved.
#include <string>
#include <vector>

#include "core/helpers/FollowLogic.h"
#include "engine/base/Array.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;

namespace {

// One callback's data, copied when it arrives, so a test can still check the rectangles after
// later updates have moved the nodes. The follower is a plain pointer and is not kept alive by
// this struct.
struct Report {
    Node* follower;
    Rect leaderRect;
    Rect followerRect;
    std::vector<Point> positionsThen;  // every follower's position when the report came
};

class Recorder : public FollowLogicDelegate {
public:
    void onFollowerIntersectsLeader(FollowLogic* logic, Node* leader, Rect leaderRect, Node* follower,
                                    Rect followerRect) override
    {
        lastLeader = leader;
        Report r{follower, leaderRect, followerRect, {}};
        // The list is null once the logic has left the scene, and a report can still arrive then,
        // as when the delegate removes the logic during a frame. Such a report keeps an empty
        // positionsThen.
        if (engine::Array* followers = logic->getFollowers())
            for (engine::Object* o : *followers) r.positionsThen.push_back(static_cast<Node*>(o)->getPosition());
        // Stored before onReport runs, so the report counts whatever the callback does to the
        // logic.
        reports.push_back(r);
        if (onReport) onReport(logic);
    }
    std::vector<Report> reports;
    Node* lastLeader = nullptr;
    std::function<void(FollowLogic*)> onReport;
};

class FollowLogicTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        step();
        world = Node::create();
        world->setPosition(Point(40, 30));  // world = local + (40, 30)
        scene->addChild(world);
        logic = new FollowLogic();
        ASSERT_TRUE(logic->init());
        scene->addChild(logic);
        // Gives up the reference from new. This must follow addChild, since the scene's reference
        // is then the one that keeps the logic alive.
        logic->release();
        logic->setDelegate(&recorder);
    }

    // A 10 x 10 box centred on `centre` (local to `world`).
    Node* box(Point centre)
    {
        Node* n = Node::create();
        n->setContentSize(Size(10, 10));
        // With the anchor in the middle, the position is the centre: box(Point(100, 100)) spans 95
        // to 105 on both axes in `world`, which is 135 to 145 by 125 to 135 in world coordinates.
        n->setAnchorPoint(Point(0.5f, 0.5f));
        n->setPosition(centre);
        world->addChild(n);
        return n;
    }

    engine::Scene* scene = nullptr;
    Node* world = nullptr;
    FollowLogic* logic = nullptr;  // held by the scene
    Recorder recorder;
};

TEST_F(FollowLogicTest, FollowerWalksTowardsTheLeaderAtItsSpeed)
{
    struct Case {
        Point follower;
        float speed;  // 0: no velocity of its own
        Point expectedStep;
    };
    // The expected step is the unit direction to the leader times speed times dt. In the third
    // case the offset is (30, 40), so the distance is 50; the step length is 100 * 0.1 = 10, which
    // splits into (6, 8). In the fourth it is 320 * 0.1 = 32 to the left.
    const float dt = 0.1f;
    // The window is 640 x 1136: without a velocity the speed is 320.
    const Case cases[] = {
        {Point(200, 100), 50, Point(-5, 0)},
        {Point(100, 300), 50, Point(0, -5)},
        {Point(100 - 30, 100 - 40), 100, Point(6, 8)},
        {Point(500, 100), 0, Point(-32, 0)},
    };
    for (const Case& c : cases) {
        // Boxes and follower list are both emptied so that no follower of an earlier case is still
        // listed; setLeader below replaces the leader.
        world->removeAllChildren();
        logic->removeAllFollower();
        logic->setLeader(box(Point(100, 100)));
        Node* f = box(c.follower);
        if (c.speed > 0)
            logic->addFollower(f, FollowLogicVelocity::create(c.speed));
        else
            logic->addFollower(f);
        logic->update(dt);
        EXPECT_NEAR(f->getPositionX(), c.follower.x + c.expectedStep.x, 1e-3) << c.follower.x << "," << c.follower.y;
        EXPECT_NEAR(f->getPositionY(), c.follower.y + c.expectedStep.y, 1e-3) << c.follower.x << "," << c.follower.y;
    }
}

TEST_F(FollowLogicTest, DoublePrecisionGivesTheSameStep)
{
    // The two boxes share one start and one speed and differ only in the flag given to create.
    // Five steps of 77 / 60, about 6.4 units along a slanted line, let rounding differences add up
    // before the comparison.
    logic->setLeader(box(Point(100, 100)));
    Node* single = box(Point(100 + 123.4f, 100 + 56.7f));
    Node* twice = box(Point(100 + 123.4f, 100 + 56.7f));
    logic->addFollower(single, FollowLogicVelocity::create(77, false));
    logic->addFollower(twice, FollowLogicVelocity::create(77, true));
    for (int i = 0; i < 5; ++i) logic->update(1.f / 60);
    EXPECT_NEAR(single->getPositionX(), twice->getPositionX(), 1e-3);
    EXPECT_NEAR(single->getPositionY(), twice->getPositionY(), 1e-3);
}

TEST_F(FollowLogicTest, LeaderRectangleIsItsWorldBox)
{
    Node* leader = box(Point(100, 100));
    logic->setLeader(leader);
    logic->addFollower(box(Point(300, 300)));
    EXPECT_EQ(logic->getLeadersWorldRect(), Rect()) << "zero after init";
    // The rectangle is worked out by update, not by setLeader. The leader's centre is at (140,
    // 130) in the world, and half its size of 10 taken off gives the corner (135, 125).
    logic->update(0.01f);
    EXPECT_EQ(logic->getLeadersWorldRect(), Rect(40 + 95, 30 + 95, 10, 10));
}

TEST_F(FollowLogicTest, TouchingFollowersAreReportedOnceAfterAllMoved)
{
    Node* leader = box(Point(100, 100));
    logic->setLeader(leader);
    Node* touching = box(Point(104, 100));
    Node* far = box(Point(400, 100));
    logic->addFollower(touching, FollowLogicVelocity::create(10));
    // Added second on purpose: its position in the first follower's report shows whether moving
    // and reporting are separate passes. It goes from 400 to 390, still far from the leader.
    logic->addFollower(far, FollowLogicVelocity::create(100));

    // The near follower steps 10 * 0.1 = 1, from 104 to 103. Its world box then starts at 40 + 103
    // - 5 = 138, inside the leader's 135 to 145.
    logic->update(0.1f);
    ASSERT_EQ(recorder.reports.size(), 1u);
    // This reference points into the vector, so it must not be used after the second update, which
    // appends a report and may move the storage.
    const Report& r = recorder.reports[0];
    EXPECT_EQ(r.follower, touching);
    EXPECT_EQ(recorder.lastLeader, leader);
    EXPECT_EQ(r.leaderRect, Rect(135, 125, 10, 10));
    EXPECT_NEAR(r.followerRect.origin.x, 40 + 103 - 5, 1e-3) << "the rectangle after the move";
    ASSERT_EQ(r.positionsThen.size(), 2u);
    EXPECT_NEAR(r.positionsThen[1].x, 390, 1e-3) << "the far follower had moved before the report";

    // The follower is now at 102 and still overlaps, so it is reported again: contact is tested
    // anew in each update, not just when it begins.
    logic->update(0.1f);
    EXPECT_EQ(recorder.reports.size(), 2u) << "once per frame";
}

TEST_F(FollowLogicTest, NoStopAtTheTarget)
{
    logic->setLeader(box(Point(100, 100)));
    Node* f = box(Point(101, 100));
    logic->addFollower(f, FollowLogicVelocity::create(50));
    // The follower is 1 unit to the right but the step is 5, and the step is not cut to the
    // remaining distance: 101 goes to 96, and the next update brings it back to 101.
    logic->update(0.1f);
    EXPECT_NEAR(f->getPositionX(), 96, 1e-3) << "stepped across";
    logic->update(0.1f);
    EXPECT_NEAR(f->getPositionX(), 101, 1e-3) << "and back";
}

TEST_F(FollowLogicTest, FollowerListKeepsTheFirstAddition)
{
    Node* f = box(Point(200, 100));
    FollowLogicVelocity* first = FollowLogicVelocity::create(50);
    logic->addFollower(f, first);
    // A repeated addition changes nothing, neither the list nor the stored velocity, whether it
    // brings another velocity or none.
    logic->addFollower(f, FollowLogicVelocity::create(90));
    logic->addFollower(f);
    EXPECT_EQ(logic->getFollowers()->count(), 1u);
    EXPECT_EQ(logic->getFollowVelocity(f), first);
    EXPECT_TRUE(logic->isFollower(f));

    logic->removeFollower(f);
    EXPECT_FALSE(logic->isFollower(f));
    EXPECT_EQ(logic->getFollowVelocity(f), nullptr);
    // Adding the node again without a velocity shows that removal also cleared the stored one;
    // otherwise `first` would come back.
    logic->addFollower(f);
    EXPECT_EQ(logic->getFollowVelocity(f), nullptr) << "its velocity went with it";
}

TEST_F(FollowLogicTest, IdleWithoutLeaderFollowersOrParents)
{
    Node* f = box(Point(200, 100));
    logic->addFollower(f, FollowLogicVelocity::create(50));
    logic->update(0.1f);
    EXPECT_EQ(f->getPositionX(), 200) << "no leader";

    Node* leader = Node::create();  // not in the tree
    leader->setContentSize(Size(10, 10));
    logic->setLeader(leader);
    logic->update(0.1f);
    EXPECT_EQ(f->getPositionX(), 200) << "a leader without a parent";

    logic->setLeader(box(Point(100, 100)));
    // The orphan shares the list with a follower that can move. That one still takes its step of
    // 5, from 200 to 195, so an entry without a parent is skipped and does not end the update.
    Node* orphan = Node::create();
    orphan->setPosition(Point(500, 0));
    logic->addFollower(orphan);
    logic->update(0.1f);
    EXPECT_NEAR(f->getPositionX(), 195, 1e-3);
    EXPECT_EQ(orphan->getPositionX(), 500) << "a follower without a parent stays";
}

TEST_F(FollowLogicTest, ExitDropsEverythingAndLaterCallsAreHarmless)
{
    Node* leader = box(Point(100, 100));
    Node* f = box(Point(200, 100));
    logic->setLeader(leader);
    logic->addFollower(f);
    // Read after setLeader, so the count includes the logic's own reference, and leaving the scene
    // must lower it by exactly one. From the removal on, the member `logic` must not be used,
    // hence the second object below.
    const unsigned leaderRefs = leader->retainCount();
    scene->removeChild(logic, true);  // onExit; the scene held the last reference
    EXPECT_EQ(leader->retainCount(), leaderRefs - 1);

    FollowLogic* again = new FollowLogic();
    ASSERT_TRUE(again->init());
    again->setLeader(leader);
    again->addFollower(f);
    // onExit is called directly, which drops the leader and both lists while the test still owns
    // the object. The calls that follow must cope with null lists.
    again->onExit();
    EXPECT_EQ(again->getLeader(), nullptr);
    EXPECT_EQ(again->getFollowers(), nullptr);
    again->addFollower(f);
    again->removeFollower(f);
    again->removeAllFollower();
    EXPECT_FALSE(again->isFollower(f));
    EXPECT_EQ(again->getFollowVelocity(f), nullptr);
    again->update(0.1f);
    EXPECT_EQ(f->getPositionX(), 200);
    ASSERT_TRUE(again->init()) << "init makes new lists";
    again->setLeader(leader);
    again->addFollower(f);
    EXPECT_TRUE(again->isFollower(f));
    again->release();  // never entered the tree: the destructor drops the lists
}

TEST_F(FollowLogicTest, DelegateMayRemoveTheLogicWhileItReports)
{
    Node* leader = box(Point(100, 100));
    logic->setLeader(leader);
    // Both boxes overlap the leader before and after their steps of 0.1, so two reports are due in
    // the same update.
    Node* a = box(Point(103, 100));
    Node* b = box(Point(97, 100));
    logic->addFollower(a, FollowLogicVelocity::create(1));
    logic->addFollower(b, FollowLogicVelocity::create(1));
    recorder.onReport = [](FollowLogic* l) {
        // The second report arrives when the logic has no parent any more, so the check keeps it
        // from being removed twice. The object has to stay alive until its update has made the
        // last report, since the recorder still calls it.
        if (l->getParent()) l->removeFromParentAndCleanup(true);
    };
    logic->update(0.1f);  // the scene's reference goes in the first report
    EXPECT_EQ(recorder.reports.size(), 2u) << "the frame's reports still come";
}

}  // namespace
