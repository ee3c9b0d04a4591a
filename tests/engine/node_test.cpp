/*
 * Exercises the scene-graph node through its public calls: transforms, child order, enter and
 * exit, draw traversal, and colour and opacity cascading. Probe nodes append their name and event
 * to the shared log g_log, so a test states an expected order by comparing the whole log. The
 * fixture supplies a root that is already running, which makes children added to it enter at once;
 * nodes kept off it stay off-stage. Because the log is shared and destructors write to it too, a
 * test clears it just before the step it measures. Several tests drain the autorelease pool first,
 * so that a removal drops the last reference and the destructor line lands at a known place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/gl/Matrix.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Camera.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/NodeRGBA.h"
#include "engine/scheduler/Scheduler.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Shared by the probes of a test and filled in call order. Clear it after the setup steps, since
// adding a probe to a running parent already writes an enter line.
std::vector<std::string> g_log;

// Logs its lifecycle, its draws and its selectors.
class Probe : public Node {
public:
    // The returned probe belongs to the autorelease pool, not to the caller. Without a parent, a
    // Ref or an extra retain it goes away at the next drain.
    static Probe* make(const std::string& name, int z = 0, int tag = kNodeTagInvalid)
    {
        auto* p = new Probe(name);
        p->init();
        p->autorelease();
        p->setZOrder(z);
        p->setTag(tag);
        return p;
    }
    explicit Probe(std::string name) : m_name(std::move(name)) {}
    ~Probe() override { g_log.push_back(m_name + ".dtor"); }

    // The base call comes first and enters the children, so a child's enter line precedes its
    // parent's. The hook runs last, after this probe's own line.
    void onEnter() override
    {
        Node::onEnter();
        g_log.push_back(m_name + ".enter");
        if (enterHook) enterHook(this);
    }
    void onExitTransitionDidStart() override
    {
        Node::onExitTransitionDidStart();
        g_log.push_back(m_name + ".exitStart");
    }
    // The suffix records whether the parent link is still set once the base exit has run. The hook
    // comes after the log line, so a hook that detaches the node cannot change what that line
    // says.
    void onExit() override
    {
        Node::onExit();
        g_log.push_back(m_name + ".exit" + (getParent() ? "(parented)" : "(orphan)"));
        if (exitHook) exitHook(this);
    }
    // Carries the same suffix as the exit line, so the log shows whether the parent link was lost
    // between exit and cleanup.
    void cleanup() override
    {
        Node::cleanup();
        g_log.push_back(m_name + ".cleanup" + (getParent() ? "(parented)" : "(orphan)"));
    }
    // Logs the bare name, which lets draw order be compared as a plain list of names. The matrix
    // has to be copied here because visit restores the stack before it returns.
    void draw() override
    {
        g_log.push_back(m_name);
        drawnModelView = MatrixStack::instance().modelView();
    }
    // Counts instead of logging, so selector firings never disturb an expected log.
    void tick(float dt)
    {
        ++ticks;
        lastDt = dt;
    }

    std::function<void(Probe*)> enterHook;
    std::function<void(Probe*)> exitHook;
    Mat4 drawnModelView;
    int ticks = 0;
    float lastDt = 0;

private:
    std::string m_name;
};

// Wipes whatever was logged before the visit and returns a copy, so the result holds just the
// lines of this one traversal.
std::vector<std::string> drawOrder(Node* n)
{
    g_log.clear();
    n->visit();
    return g_log;
}

// A running root, entered by hand, with the engine reset around each test.
class NodeTest : public EngineLogicTest {
protected:
    // The base setup has to run before the first node is created. Entering the root by hand puts
    // it in the running state without a scene being shown.
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        g_log.clear();
        root = Node::create();
        root->onEnter();
    }
    // Mirrors SetUp backwards: the root exits, is cleaned up and is released while the engine is
    // still up. The log is cleared after the release because probes destroyed with the root write
    // to it.
    void TearDown() override
    {
        root->onExit();
        root->cleanup();
        root = nullptr;
        g_log.clear();
        EngineLogicTest::TearDown();
    }
    // An owning reference, so the root survives the pool drains that tests do in the middle of
    // their work.
    Ref<Node> root;
};

// Compares with a tolerance, since a rotated box goes through sine and cosine and rarely comes out
// exact.
void expectRectNear(const Rect& got, const Rect& want)
{
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-3);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-3);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3);
}

}  // namespace

// ---- transforms ------------------------------------------------------------------------------

TEST_F(NodeTest, BoundingBoxOfRotatedAndFlippedScaleNode)
{
    // 100x50, anchor centre at (200, 300), rotated 90° clockwise, scale (2, -1).
    // Corners relative to the anchor span x ±50, y ±25; scaled: x ±100, y ±25; turned
    // clockwise (x, y) -> (y, -x): x ±25, y ±100.
    Node* n = Node::create();
    n->setContentSize(Size(100, 50));
    n->setAnchorPoint(Point(0.5f, 0.5f));
    n->setPosition(200, 300);
    n->setRotation(90);
    n->setScaleX(2);
    n->setScaleY(-1);
    // The half extents 25 and 100 around (200, 300) give the origin (175, 200) and the size 50 x
    // 200. The negative scale must not yield a negative height.
    expectRectNear(n->boundingBox(), Rect(175, 200, 50, 200));

    // With the corner at the position the box moves by the anchor in points.
    n->ignoreAnchorPointForPosition(true);
    // The anchor is (50, 25) in unscaled, unrotated points, so the origin goes from (175, 200) to
    // (225, 225) and the size stays the same.
    expectRectNear(n->boundingBox(), Rect(225, 225, 50, 200));
}

// One row of node settings with a sample point: in is given in node space, out is where it must
// land in parent space. With ignoreAnchor set, the position places the unscaled lower-left corner
// instead of the anchor.
struct TransformCase {
    const char* name;
    Point position, anchor;
    Size size;
    float scaleX, scaleY, rotation, skewX, skewY;
    bool ignoreAnchor;
    Point in, out;
};

TEST_F(NodeTest, NodeToParentFollowsTheFormula)
{
    // For "scale about anchor" the anchor is (20, 10) in points: (0, 0) becomes (-20, -10)
    // relative to it, (-40, -5) scaled, and (-30, 15) after adding the position (10, 20). With the
    // corner placed instead, the anchor is added back as well: (1, 2) gives (-19, -8), then (-38,
    // -4), then (-8, 26).
    const TransformCase cases[] = {
        {"plain offset", {10, 20}, {0, 0}, {0, 0}, 1, 1, 0, 0, 0, false, {1, 2}, {11, 22}},
        {"anchor at position", {10, 20}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, 0, 0, false, {20, 10}, {10, 20}},
        {"corner at position", {10, 20}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, 0, 0, true, {0, 0}, {10, 20}},
        {"clockwise rotation", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, 0, 0, false, {1, 0}, {0, -1}},
        {"rotation about anchor", {50, 50}, {0.5f, 0.5f}, {100, 100}, 1, 1, 90, 0, 0, false, {100, 50}, {50, 0}},
        {"negative scale", {0, 0}, {0, 0}, {0, 0}, -2, 3, 0, 0, 0, false, {1, 1}, {-2, 3}},
        {"scale about anchor", {10, 20}, {0.5f, 0.5f}, {40, 20}, 2, 0.5f, 0, 0, 0, false, {0, 0}, {-30, 15}},
        {"scaled, corner placed", {10, 20}, {0.5f, 0.5f}, {40, 20}, 2, 0.5f, 0, 0, 0, true, {1, 2}, {-8, 26}},
        {"skew x", {0, 0}, {0, 0}, {0, 0}, 1, 1, 0, 45, 0, false, {0, 10}, {10, 10}},
        {"skew y", {0, 0}, {0, 0}, {0, 0}, 1, 1, 0, 0, 45, false, {10, 0}, {10, 10}},
        // S first, then K, then R: (1, 1) -> (2, 1) -> (3, 1) -> clockwise (1, -3).
        {"scale, skew, rotate", {0, 0}, {0, 0}, {0, 0}, 2, 1, 90, 45, 0, false, {1, 1}, {1, -3}},
        // Anchor without content size does nothing.
        {"zero size anchor", {5, 5}, {0.5f, 0.5f}, {0, 0}, 1, 1, 0, 0, 0, true, {0, 0}, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each row keeps one row's settings out of the next.
        Node* n = Node::create();
        n->setContentSize(c.size);
        n->setAnchorPoint(c.anchor);
        n->setPosition(c.position);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setRotation(c.rotation);
        n->setSkewX(c.skewX);
        n->setSkewY(c.skewY);
        n->ignoreAnchorPointForPosition(c.ignoreAnchor);
        const Point out = n->nodeToParentTransform().apply(c.in);
        EXPECT_NEAR(out.x, c.out.x, 1e-4);
        EXPECT_NEAR(out.y, c.out.y, 1e-4);
        // The inverse is fed the computed point rather than the expected one, so it is checked as
        // a round trip. No row has a zero scale, which would leave nothing to invert.
        const Point back = n->parentToNodeTransform().apply(out);
        EXPECT_NEAR(back.x, c.in.x, 1e-4);
        EXPECT_NEAR(back.y, c.in.y, 1e-4);
    }
}

// The library's world-rect helper sets geometry, reads the transform and restores it; a
// stale cached transform would hand back the rotated box.
TEST_F(NodeTest, WorldRectOfRotatedChildSeesEverySetter)
{
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(40, 20));
    child->setAnchorPoint(Point(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setRotation(30);
    parent->addChild(child);

    const Rect rotatedBox = child->boundingBox();  // fills the cache
    const AffineTransform rotatedWorld = child->nodeToWorldTransform();

    const float rotation = child->getRotation();
    // The rotated transform has just been cached, so this setter has to invalidate it, or the
    // conversions below would still use 30 degrees.
    child->setRotation(0);
    const Point origin = child->convertToWorldSpace(Point(0, 0));
    const Point corner = child->convertToWorldSpace(Point(40, 20));
    const AffineTransform unrotated = child->nodeToWorldTransform();
    child->setRotation(rotation);

    // Lower-left in parent space (-10, 0), doubled and moved by (100, 100).
    EXPECT_NEAR(origin.x, 80, 1e-3);
    EXPECT_NEAR(origin.y, 100, 1e-3);
    // The 40 x 20 content doubled by the parent's scale spans 80 x 40 in world space.
    EXPECT_NEAR(corner.x - origin.x, 80, 1e-3);
    EXPECT_NEAR(corner.y - origin.y, 40, 1e-3);
    // b carries the sine part of the matrix and vanishes without rotation. tx is where node point
    // (0, 0) lands, so it must agree with origin.x.
    EXPECT_NEAR(unrotated.b, 0, 1e-5);
    EXPECT_NEAR(unrotated.tx, 80, 1e-3);
    // And restoring brings the rotated transform back.
    expectRectNear(child->boundingBox(), rotatedBox);
    EXPECT_NEAR(child->nodeToWorldTransform().b, rotatedWorld.b, 1e-6);
}

TEST_F(NodeTest, WorldConversionsReachAnyRoot)
{
    // An unparented chain (no scene): world is the top node's parent space.
    Node* top = Node::create();
    top->setPosition(100, 0);
    top->setRotation(90);
    Node* mid = Node::create();
    mid->setPosition(10, 0);
    top->addChild(mid);
    Node* leaf = Node::create();
    leaf->setContentSize(Size(10, 10));
    leaf->setAnchorPoint(Point(0.5f, 0.5f));
    leaf->setPosition(0, 5);
    mid->addChild(leaf);

    // leaf (5, 5) is its anchor -> mid (0, 5) -> top (10, 5) -> clockwise (5, -10) -> +100.
    const Point w = leaf->convertToWorldSpace(Point(5, 5));
    EXPECT_NEAR(w.x, 105, 1e-4);
    EXPECT_NEAR(w.y, -10, 1e-4);
    // The AR variants measure from the anchor, which is (5, 5) in points here, so their (0, 0) is
    // the same spot as (5, 5) above.
    const Point war = leaf->convertToWorldSpaceAR(Point(0, 0));
    EXPECT_NEAR(war.x, 105, 1e-4);
    EXPECT_NEAR(war.y, -10, 1e-4);
    const Point back = leaf->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    const Point backAR = leaf->convertToNodeSpaceAR(w);
    EXPECT_NEAR(backAR.x, 0, 1e-4);
    EXPECT_NEAR(backAR.y, 0, 1e-4);

    Touch touch(1);
    touch.setTouchInfo(w, Point(), true);
    // The touch was given the world point w as its location, so converting it must agree with
    // convertToNodeSpace, down through both ancestors.
    const Point t = leaf->convertTouchToNodeSpace(&touch);
    EXPECT_NEAR(t.x, 5, 1e-4);
    EXPECT_NEAR(t.y, 5, 1e-4);
}

// Vertex z goes on the model-view at draw time and is inherited; 2D conversions ignore it.
TEST_F(NodeTest, VertexZIsAppliedAtDrawTimeOnly)
{
    Probe* parent = Probe::make("parent");
    parent->setPosition(10, 0);
    parent->setVertexZ(-1000);
    Probe* child = Probe::make("child");
    child->setPosition(5, 0);
    child->setVertexZ(2);
    parent->addChild(child);

    // Starting from identity makes the matrix captured in draw map straight from node space to
    // world space.
    MatrixStack::instance().setMode(MatrixStack::kModelView);
    MatrixStack::instance().loadIdentity();
    parent->visit();
    float x, y, z;
    // Both offsets add up along the chain: x is 10 + 5 = 15 and z is -1000 + 2 = -998.
    child->drawnModelView.transformPoint(0, 0, 0, x, y, z);
    EXPECT_FLOAT_EQ(x, 15);
    EXPECT_FLOAT_EQ(y, 0);
    EXPECT_FLOAT_EQ(z, -998);
    // Each push made during the visit has been popped again. A leftover entry would shift whatever
    // is drawn next.
    EXPECT_EQ(MatrixStack::instance().depth(MatrixStack::kModelView), 1u);

    const Point w = child->convertToWorldSpace(Point(0, 0));
    EXPECT_FLOAT_EQ(w.x, 15);
    EXPECT_FLOAT_EQ(w.y, 0);
}

// A node draws under its parent's model-view times its own transform (with its vertex z), for
// any parent matrix: here the 3D projection's look-at, whose third and fourth rows are not 2D.
TEST_F(NodeTest, ModelViewIsTheParentsTimesTheNodesTransform)
{
    struct Case {
        float rotation, skewX, skewY, scaleX, scaleY, vertexZ;
        Point anchor;
    };
    // The rows mix rotation, skew, negative scale, off-centre anchors and vertex z of both signs,
    // so that a wrong multiplication order or a dropped term shows up.
    const Case cases[] = {
        {0, 0, 0, 1, 1, 0, Point(0.5f, 0.5f)},
        {30, 0, 0, 2, 0.5f, 0, Point(0, 0)},
        {-75, 10, -20, 1, 3, 7, Point(1, 0.25f)},
        {180, 0, 0, -1, 1, -3, Point(0.5f, 1)},
    };
    const Mat4 parent = Mat4::perspective(60, 0.75f, 1, 2000) * Mat4::lookAt(320, 568, 984, 320, 568, 0, 0, 1, 0);
    for (const Case& c : cases) {
        Probe* n = Probe::make("n");
        n->setContentSize(Size(40, 20));
        n->setAnchorPoint(c.anchor);
        n->setPosition(120, -35);
        n->setRotation(c.rotation);
        n->setSkewX(c.skewX);
        n->setSkewY(c.skewY);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setVertexZ(c.vertexZ);
        MatrixStack::instance().setMode(MatrixStack::kModelView);
        MatrixStack::instance().load(parent);
        n->visit();
        // The parent stands on the left: a point goes through the node's own transform first and
        // then through the parent's matrix.
        const Mat4 want = parent * Mat4::fromAffine(n->nodeToParentTransform(), c.vertexZ);
        // The tolerance grows with the entry, because the projection yields values far apart in
        // size: near 1000 it allows about 0.01, near 0 about 0.00001.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(n->drawnModelView.m[i], want.m[i], 1e-5f * (1 + std::fabs(want.m[i])))
                << "rotation " << c.rotation << ", entry " << i;
    }
    // The matrix stack is a shared singleton, so the projection must not stay on it for later
    // tests.
    MatrixStack::instance().loadIdentity();
}

// Turning the camera's up vector to angle a turns the content by 90° − a about the anchor.
TEST_F(NodeTest, CameraTurnsContentAboutTheAnchor)
{
    Probe* n = Probe::make("n");
    n->setContentSize(Size(100, 100));
    n->setAnchorPoint(Point(0.5f, 0.5f));
    n->setPosition(50, 50);  // node space == parent space
    MatrixStack::instance().setMode(MatrixStack::kModelView);
    MatrixStack::instance().loadIdentity();

    float x, y, z;
    n->getCamera();  // untouched camera: no effect
    n->visit();
    n->drawnModelView.transformPoint(100, 50, 0, x, y, z);
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 50, 1e-4);

    // An up angle of 0 gives a turn of 90 - 0 = 90 degrees. The point (100, 50) lies (50, 0) from
    // the anchor, turns to (0, 50) and ends at (50, 100).
    n->getCamera()->setUpXYZ(1, 0, 0);  // a = 0: a quarter turn counter-clockwise
    float ux, uy, uz;
    n->getCamera()->getUpXYZ(&ux, &uy, &uz);
    EXPECT_FLOAT_EQ(std::atan2(uy, ux), 0);
    n->visit();
    n->drawnModelView.transformPoint(100, 50, 0, x, y, z);
    EXPECT_NEAR(x, 50, 1e-3);
    EXPECT_NEAR(y, 100, 1e-3);
}

// ---- children order ----------------------------------------------------------------------------

struct AddCase {
    const char* name;
    std::vector<std::pair<const char*, int>> adds;  // (name, z) in add order
    // Includes the parent itself as "P", which marks where the negative z children end.
    std::vector<std::string> expectedDraw;
};

TEST_F(NodeTest, DrawOrderIsNegativeZThenSelfThenArrival)
{
    // In "mixed z", n (-2) and m (-1) come before the parent. Then a and b share z 0 and keep the
    // order in which they were added, and c (2) closes the list although it was added first.
    const AddCase cases[] = {
        {"in order", {{"m", -1}, {"a", 0}, {"b", 0}}, {"m", "P", "a", "b"}},
        {"reversed", {{"b", 0}, {"a", 0}, {"m", -1}}, {"m", "P", "b", "a"}},
        {"mixed z", {{"c", 2}, {"a", 0}, {"n", -2}, {"m", -1}, {"b", 0}}, {"n", "m", "P", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* parent = Probe::make("P");
        // The z passed here replaces the 0 that make gave the probe.
        for (const auto& [name, z] : c.adds) parent->addChild(Probe::make(name), z, 7);
        EXPECT_EQ(drawOrder(parent), c.expectedDraw);
        // Child by tag: the first in child order (all share tag 7).
        EXPECT_EQ(parent->getChildByTag(7), parent->getChildren()->objectAtIndex(0));
        EXPECT_EQ(parent->getChildByTag(12345), nullptr);
    }
}

TEST_F(NodeTest, ReorderAndArrivalResortAtOnce)
{
    Node* parent = Node::create();
    Probe* a = Probe::make("a");
    Probe* b = Probe::make("b");
    Probe* c = Probe::make("c");
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    EXPECT_LT(a->getOrderOfArrival(), b->getOrderOfArrival());

    // Same z again still counts as a new arrival: a goes last.
    parent->reorderChild(a, 0);
    // Three children with equal z are ordered by arrival alone, so the renewed arrival is enough
    // to move a behind b and c.
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"b", "c", "a"}));
    // Through the child's own setter.
    c->setZOrder(-1);
    // The array is read without a visit in between, so the setter itself must have re-sorted the
    // parent's list.
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), c);
    // Writing the arrival re-sorts; no draw needed for "first child" queries.
    c->setZOrder(0);
    // Returning to z 0 counts as an arrival too: c does not regain its old place but goes behind
    // a.
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"b", "a", "c"}));
    // Jumps past c's arrival by a wide margin, which puts b last among children of equal z.
    b->setOrderOfArrival(c->getOrderOfArrival() + 1000);
    EXPECT_EQ(drawOrder(parent), (std::vector<std::string>{"a", "c", "b"}));
    const unsigned saved = b->getOrderOfArrival();
    // Zero is below the arrivals of a and c, so b leads the list until the saved value is written
    // back.
    b->setOrderOfArrival(0);
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), b);
    b->setOrderOfArrival(saved);
    EXPECT_EQ(parent->getChildren()->lastObject(), b);

    // The arrival counter is shared by every parent.
    Node* other = Node::create();
    Probe* d = Probe::make("d");
    other->addChild(d);
    // Compared with c and not with b, because b still holds the hand-written arrival 1000 above
    // c's, which the counter need not have reached.
    EXPECT_GT(d->getOrderOfArrival(), c->getOrderOfArrival());
}

TEST_F(NodeTest, AddChildKeepsTheChildsOwnZAndRefusesSecondParent)
{
    Node* parent = Node::create();
    parent->addChild(Probe::make("a"));
    Probe* floor = Probe::make("floor");
    // Set before there is a parent. The one-argument addChild must take z and tag from the child
    // instead of resetting them to defaults.
    floor->setZOrder(-1);
    floor->setTag(5);
    // Re-added every frame, its z -1 survives.
    for (int frame = 0; frame < 3; ++frame) {
        parent->addChild(floor);
        EXPECT_EQ(floor->getZOrder(), -1);
        EXPECT_EQ(floor->getTag(), 5);
        EXPECT_EQ(parent->getChildren()->objectAtIndex(0), floor);
        // The extra reference carries floor through the removal, and autorelease hands it to the
        // pool afterwards. The node therefore survives until the next pass even if the parent held
        // the last reference.
        floor->retain();
        parent->removeChild(floor, false);
        floor->autorelease();
    }

    Node* other = Node::create();
    // The three-argument form overrides what the child carried: z goes from -1 to 3 and the tag
    // from 5 to 9.
    parent->addChild(floor, 3, 9);
    EXPECT_EQ(floor->getZOrder(), 3);
    EXPECT_EQ(floor->getTag(), 9);
    // floor still has a parent, so this add changes neither list: other stays empty and parent
    // keeps a and floor. A node must be removed before it can move.
    other->addChild(floor);
    EXPECT_EQ(floor->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    parent->addChild(nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST_F(NodeTest, ChildrenArrayIsNeverNull)
{
    Node* n = Node::create();
    // Asserted rather than expected, because the following line dereferences the pointer.
    ASSERT_NE(n->getChildren(), nullptr);
    EXPECT_EQ(n->getChildren()->count(), 0u);
    EXPECT_EQ(n->getChildrenCount(), 0u);
}

// ---- removal and lifecycle ------------------------------------------------------------------

TEST_F(NodeTest, RemoveRunsExitThenCleanupThenClearsParentThenReleases)
{
    Probe* c = Probe::make("c");
    root->addChild(c);
    EXPECT_TRUE(c->isRunning());
    AutoreleasePool::instance().drain();  // the parent holds the only reference
    g_log.clear();
    root->removeChild(c, true);
    // The parent link is still set during both exit and cleanup, so handlers may use getParent.
    // The destructor runs last, when the parent's reference is dropped.
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.exitStart", "c.exit(parented)", "c.cleanup(parented)", "c.dtor"}));

    Probe* d = Probe::make("d");
    // This reference lets d outlive its removal, so its state can be inspected afterwards. Without
    // cleanup there is no cleanup line either.
    d->retain();
    root->addChild(d);
    AutoreleasePool::instance().drain();
    g_log.clear();
    root->removeChild(d, false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"d.exitStart", "d.exit(parented)"}));
    EXPECT_EQ(d->getParent(), nullptr);
    EXPECT_FALSE(d->isRunning());
    d->release();
    EXPECT_EQ(g_log.back(), "d.dtor");

    // Not a child, or null: nothing happens.
    Probe* e = Probe::make("e");
    g_log.clear();
    root->removeChild(e, true);
    root->removeChild(nullptr, true);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(NodeTest, ChildThatLeavesItsParentDuringExitSurvivesTheRestOfItsRemoval)
{
    Probe* c = Probe::make("c");
    // A second removal nested inside the first, after c has logged its exit. It asks for no
    // cleanup, while the outer one does.
    c->exitHook = [](Probe* p) { p->removeFromParentAndCleanup(false); };
    root->addChild(c);
    AutoreleasePool::instance().drain();  // the parent holds the only reference
    g_log.clear();
    root->removeChild(c, true);
    // The exit lines appear once, since c is no longer running when the nested call arrives. The
    // outer removal still does its cleanup, now with no parent set, and must hold a reference of
    // its own because the nested removal dropped the parent's.
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.exitStart", "c.exit(parented)", "c.cleanup(orphan)", "c.dtor"}));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemoveByTagFromParentAndAll)
{
    Node* parent = Node::create();
    root->addChild(parent);
    parent->addChild(Probe::make("a"), 0, 1);
    parent->addChild(Probe::make("b"), 0, 1);
    parent->addChild(Probe::make("c"), 0, 2);
    AutoreleasePool::instance().drain();
    g_log.clear();
    // a and b share tag 1, and one call removes just the first in child order, leaving b and c.
    parent->removeChildByTag(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.exitStart", "a.exit(parented)", "a.cleanup(parented)", "a.dtor"}));
    EXPECT_EQ(parent->getChildrenCount(), 2u);

    static_cast<Node*>(parent->getChildren()->objectAtIndex(0))->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 1u);

    g_log.clear();
    parent->removeAllChildrenWithCleanup(false);
    // Skipping cleanup does not keep the child alive: after the drain the parent held the last
    // reference, so c is destroyed right after its exit.
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.exitStart", "c.exit(parented)", "c.dtor"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemoveWithCleanupDropsActionsAndSelectors)
{
    Probe* n = Probe::make("n");
    root->addChild(n);
    n->runAction(MoveBy::create(1, Point(100, 0)));
    n->schedule(sel(&Probe::tick), 0.1f);
    n->scheduleUpdate();
    EXPECT_EQ(n->numberOfRunningActions(), 1u);

    // Keeps n alive while it has no parent. Once it is added again the root owns it and this
    // reference can go.
    n->retain();
    root->removeChild(n, true);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    EXPECT_FALSE(director()->getScheduler()->isScheduled(sel(&Probe::tick), n));
    EXPECT_FALSE(director()->getScheduler()->hasUpdate(n));
    root->addChild(n);
    n->release();
    // Half a second would be enough for several 0.1 s ticks and half of the move, so zero ticks
    // and an unmoved node show that re-entering revives nothing.
    run(5, 0.1f);
    EXPECT_EQ(n->ticks, 0);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0);
}

// The claw game detaches and re-attaches nodes while their actions run on.
TEST_F(NodeTest, RemoveWithoutCleanupPausesAndKeepsElapsedTime)
{
    Probe* n = Probe::make("n");
    root->addChild(n);
    n->runAction(MoveBy::create(1, Point(100, 0)));
    // The interval is longer than either stay on stage: 0.4 s before the removal and 0.7 s after
    // it. It can fire only if the elapsed time is kept across the gap.
    n->schedule(sel(&Probe::tick), 1.0f);
    run(4, 0.1f);  // 0.4 s
    EXPECT_NEAR(n->getPositionX(), 40, 1e-3);
    EXPECT_EQ(n->ticks, 0);

    n->retain();
    root->removeChild(n, false);
    run(20, 0.1f);  // 2 s off-stage: nothing moves, nothing fires
    EXPECT_NEAR(n->getPositionX(), 40, 1e-3);
    EXPECT_EQ(n->ticks, 0);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);

    root->addChild(n);
    n->release();
    run(2, 0.1f);
    // 0.4 s + 0.2 s of a 1 s move over 100 points gives 60. The 2 s spent off-stage would
    // otherwise have finished it.
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    EXPECT_EQ(n->ticks, 0);
    run(5, 0.1f);  // 1.1 s on stage in total: the 1 s selector has fired once
    EXPECT_EQ(n->ticks, 1);
}

TEST_F(NodeTest, OffStageNodesStartPausedAndRunOnEnter)
{
    // The node has no parent yet, so this reference is what keeps it alive while frames run.
    Ref<Probe> holder = Probe::make("n");
    Probe* n = holder.get();
    n->scheduleUpdate();
    // With a delay of 0 it would be due in the first frame, so a tick count of 0 after three
    // frames shows that it was scheduled paused.
    n->scheduleOnce(sel(&Probe::tick), 0);
    n->runAction(MoveBy::create(1, Point(10, 0)));
    run(3, 0.1f);
    EXPECT_EQ(n->ticks, 0);
    EXPECT_FLOAT_EQ(n->getPositionX(), 0);

    root->addChild(n);
    run(3, 0.1f);
    EXPECT_EQ(n->ticks, 1);  // once only
    EXPECT_GT(n->getPositionX(), 0);

    // Pause and resume of this node alone.
    n->pauseSchedulerAndActions();
    const float x = n->getPositionX();
    run(3, 0.1f);
    EXPECT_FLOAT_EQ(n->getPositionX(), x);
    n->resumeSchedulerAndActions();
    // About 0.3 s of the 1 s move has been used by now, so there is distance left and the position
    // can still grow.
    run(1, 0.1f);
    EXPECT_GT(n->getPositionX(), x);

    n->stopAllActions();
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->unscheduleUpdate();
    EXPECT_FALSE(director()->getScheduler()->hasUpdate(n));
}

TEST_F(NodeTest, ActionShortcutsByTag)
{
    Node* n = Node::create();
    root->addChild(n);
    // runAction returns the action it was given, so the tag can be set after it has started.
    Action* a = n->runAction(MoveBy::create(1, Point(1, 0)));
    a->setTag(4);
    Action* b = n->runAction(MoveBy::create(1, Point(1, 0)));
    b->setTag(4);
    EXPECT_EQ(n->getActionByTag(4), a);
    // Stops a single match, the earlier one. The second action with the same tag keeps running and
    // becomes the one found by tag.
    n->stopActionByTag(4);
    EXPECT_EQ(n->getActionByTag(4), b);
    n->stopAction(b);
    EXPECT_EQ(n->getActionByTag(4), nullptr);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(NodeTest, EnterAndExitWalkSnapshotsOfTheChildren)
{
    Ref<Probe> parent = Probe::make("p");
    Probe* a = Probe::make("a");
    Probe* b = Probe::make("b");
    parent->addChild(a);
    parent->addChild(b);
    // After this, a and b are held by their parent alone, so the place of b's destructor line
    // shows who kept it alive.
    AutoreleasePool::instance().drain();
    // a's enter removes its later sibling and adds a new child.
    a->enterHook = [p = parent.get(), b](Probe*) {
        Probe* parent = p;
        // b has not been entered yet, so its removal logs a cleanup but no exit lines.
        parent->removeChild(b, true);
        // The parent already counts as running while it walks its children, so c enters right here
        // and not through the walk, which would miss it.
        parent->addChild(Probe::make("c"));
    };
    root->addChild(parent.get());
    // b was never entered; the snapshot kept it alive until the walk ended, then skipped it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.enter", "b.cleanup(parented)", "c.enter", "b.dtor", "p.enter"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST_F(NodeTest, HandCallsOnNeverEnteredNodeAreHarmless)
{
    Probe* n = Probe::make("n");
    n->addChild(Probe::make("kid"));
    // These arrive in the order of a real exit but without a preceding onEnter. They must leave
    // the node in a state from which it can still enter.
    n->onEnterTransitionDidFinish();
    n->onExitTransitionDidStart();
    n->onExit();
    n->cleanup();
    EXPECT_FALSE(n->isRunning());
    // Still usable: entering later starts what was scheduled off-stage.
    n->scheduleUpdate();
    root->addChild(n);
    run(1, 0.1f);
    EXPECT_TRUE(n->isRunning());
}

TEST_F(NodeTest, UserObjectIsRetainedUntilReplacedOrDestroyed)
{
    Probe* first = Probe::make("first");
    Probe* second = Probe::make("second");
    first->retain();
    second->retain();
    {
        // Not autoreleased, so the release at the end of the block destroys the node at once and
        // its hold on the user object ends there.
        Node* n = new Node();
        n->setUserObject(first);
        EXPECT_EQ(first->retainCount(), 3u);  // ours, the pool's, the node's
        n->setUserObject(second);
        // Replacing the user object releases the old one, which leaves our reference and the
        // pool's.
        EXPECT_EQ(first->retainCount(), 2u);
        int data = 42;
        // User data is a bare pointer, so what it points to has to outlive the node. The local
        // does, as the node is released in the same block.
        n->setUserData(&data);
        EXPECT_EQ(n->getUserData(), &data);
        EXPECT_EQ(n->getTag(), kNodeTagInvalid);
        n->release();
    }
    EXPECT_EQ(second->retainCount(), 2u);
    first->release();
    second->release();
}

// ---- visit ------------------------------------------------------------------------------------

TEST_F(NodeTest, InvisibleNodeDrawsNothingChildrenIncluded)
{
    Probe* p = Probe::make("p");
    Probe* a = Probe::make("a");
    Probe* b = Probe::make("b");
    p->addChild(a, -1);
    p->addChild(b);
    b->addChild(Probe::make("b1"));
    b->setVisible(false);
    // a has z -1 and so draws before p. b1 is visible itself but is skipped with its hidden
    // parent.
    EXPECT_EQ(drawOrder(p), (std::vector<std::string>{"a", "p"}));
    p->setVisible(false);
    EXPECT_TRUE(drawOrder(p).empty());
}

// Callers move a node's children into a scratch array and back; nothing enters or exits.
TEST_F(NodeTest, RawChildListSwapsRunNoHandlers)
{
    Probe* p = Probe::make("p");
    root->addChild(p);
    Probe* a = Probe::make("a");
    Probe* b = Probe::make("b");
    p->addChild(a);
    p->addChild(b);
    g_log.clear();

    // The children are copied out before the list is emptied, and put back before scratch is
    // dropped, so one of the two arrays holds them throughout.
    Ref<Array> scratch = Array::createWithArray(p->getChildren());
    p->getChildren()->removeAllObjects();
    EXPECT_EQ(drawOrder(p), (std::vector<std::string>{"p"}));
    // Editing the raw array leaves the parent link and the running state alone. The child is
    // merely not drawn while it is out of the list.
    EXPECT_EQ(a->getParent(), p);
    EXPECT_TRUE(a->isRunning());

    p->getChildren()->addObjectsFromArray(scratch.get());
    scratch = nullptr;
    EXPECT_EQ(drawOrder(p), (std::vector<std::string>{"p", "a", "b"}));
}

// ---- colour and opacity -----------------------------------------------------------------------

struct CascadeCase {
    const char* name;
    bool parentCascades;
    // These are the nodes' own values. The expected fields below are the child's displayed ones,
    // after the parent's share has been multiplied in.
    uint8_t parentOpacity, childOpacity;
    Color3B parentColor, childColor;
    uint8_t expectedOpacity;
    Color3B expectedColor;
};

TEST_F(NodeTest, CascadingMultipliesDisplayedValues)
{
    // Each channel is own x parent / 255, rounded down: 128 x 128 / 255 is 64.25 and gives 64,
    // while a full 255 passes the other factor through unchanged.
    const CascadeCase cases[] = {
        {"off by default", false, 128, 255, {128, 255, 0}, {255, 255, 255}, 255, {255, 255, 255}},
        {"on, full child", true, 128, 255, {128, 255, 0}, {255, 255, 255}, 128, {128, 255, 0}},
        {"on, both partial", true, 128, 128, {255, 128, 255}, {128, 255, 255}, 64, {128, 128, 255}},
        {"on, zero parent", true, 0, 200, {0, 0, 0}, {200, 200, 200}, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodeRGBA* parent = NodeRGBA::create();
        NodeRGBA* child = NodeRGBA::create();
        NodeRGBA* grandchild = NodeRGBA::create();
        parent->addChild(child);
        child->addChild(grandchild);
        EXPECT_FALSE(parent->isCascadeOpacityEnabled());
        EXPECT_FALSE(parent->isCascadeColorEnabled());
        parent->setCascadeOpacityEnabled(c.parentCascades);
        parent->setCascadeColorEnabled(c.parentCascades);
        child->setOpacity(c.childOpacity);
        child->setColor(c.childColor);
        grandchild->setOpacity(255);
        // The parent is changed after its child, so the new values have to be pushed down to a
        // child that is already attached.
        parent->setOpacity(c.parentOpacity);
        parent->setColor(c.parentColor);

        EXPECT_EQ(parent->getDisplayedOpacity(), c.parentOpacity);
        // Cascading touches the displayed value alone. The child's own opacity stays as set, so it
        // can be combined again when the parent changes.
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.expectedOpacity);
        EXPECT_EQ(child->getDisplayedColor(), c.expectedColor);
        // The child does not cascade, so it passes nothing on.
        EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);
    }
}

TEST_F(NodeTest, CascadingChildReadsItsParentWhenItChanges)
{
    NodeRGBA* parent = NodeRGBA::create();
    NodeRGBA* group = NodeRGBA::create();
    NodeRGBA* piece = NodeRGBA::create();
    parent->addChild(group);
    group->addChild(piece);
    parent->setCascadeOpacityEnabled(true);
    group->setCascadeOpacityEnabled(true);
    // Both levels cascade and the lower nodes are at full opacity, so 128 reaches piece through
    // group unchanged.
    parent->setOpacity(128);
    EXPECT_EQ(piece->getDisplayedOpacity(), 128);
    group->setOpacity(128);  // 128 × 128 / 255
    // group's setter has to multiply by the parent's displayed opacity itself, since the parent
    // does not change at this point and pushes nothing.
    EXPECT_EQ(group->getDisplayedOpacity(), 64);
    EXPECT_EQ(piece->getDisplayedOpacity(), 64);
    // The colour interface is found through a plain Node pointer with a dynamic cast, which is how
    // code holding just a Node can tell whether it has colour and opacity. A basic Node yields
    // null.
    EXPECT_NE(dynamic_cast<RGBAProtocol*>(static_cast<Node*>(piece)), nullptr);
    EXPECT_EQ(dynamic_cast<RGBAProtocol*>(Node::create()), nullptr);
}
