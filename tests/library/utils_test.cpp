/*
 * Checks the utility functions on small node trees, rectangles, triangles, point lists and numbers
 * whose right answers can be worked out by hand. Most tests build their input with the helpers
 * below, call one function and compare the result, often adding null, empty or tied input. The
 * triangle overlap test is also compared with a separate implementation on random triangles. Two
 * kinds of state outlive a call, the random source and the remembered device checks, so the tests
 * that touch them put them back before they end.
 */
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"
#include "engine/director/GLView.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Animation.h"
#include "support/EngineTest.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"

using namespace engine;
using namespace tavishe;

namespace {

// The position is where the anchor lands, so with the default middle anchor box(10, 10, Point(5,
// 5)) covers 0 to 10 on both axes. Tests that want the position to be the lower left corner pass
// Point(0, 0) as the anchor.
Node* box(float w, float h, Point pos = Point(), Point anchor = Point(0.5f, 0.5f))
{
    Node* n = Node::create();
    n->setContentSize(Size(w, h));
    n->setAnchorPoint(anchor);
    n->setPosition(pos);
    return n;
}

Node* tagged(int tag)
{
    Node* n = Node::create();
    n->setTag(tag);
    return n;
}

// Turns the array into a vector so that one comparison checks order, duplicates and length by
// pointer. The cast is unchecked: the array must hold nothing but nodes.
std::vector<Node*> nodesOf(const Array* a)
{
    std::vector<Node*> out;
    for (Object* o : *a) out.push_back(static_cast<Node*>(o));
    return out;
}

::testing::AssertionResult rectNear(const Rect& got, const Rect& want, float tol = 1e-3f)
{
    // A tolerance is needed because the rectangles compared here have gone through node transforms
    // and may carry rounding. A NaN in either rectangle fails the comparison, since NaN <= tol is
    // false.
    if (std::fabs(got.origin.x - want.origin.x) <= tol && std::fabs(got.origin.y - want.origin.y) <= tol &&
        std::fabs(got.size.width - want.size.width) <= tol && std::fabs(got.size.height - want.size.height) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rect (" << got.origin.x << ", " << got.origin.y << ", "
                                         << got.size.width << ", " << got.size.height << "), want ("
                                         << want.origin.x << ", " << want.origin.y << ", " << want.size.width
                                         << ", " << want.size.height << ")";
}

// Records each dt it is given, so a test can check both how many steps were made and how long they
// were.
class Stepper : public Object {
public:
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

class UtilsTest : public EngineLogicTest {};

}  // namespace

// ---- node tree ---------------------------------------------------------------------------

TEST_F(UtilsTest, TreeWalksAndTagSearch)
{
    Ref<Node> root(Node::create());
    Node* first = Node::create();
    Node* second = Node::create();
    Node* deep = tagged(5);
    root->addChild(first);
    root->addChild(second);
    second->addChild(deep);
    // Added last on purpose: this child comes at index 2 in the walk below, ahead of second, which
    // only a walk that finishes one branch before starting the next will give. A walk level by
    // level would put second there.
    first->addChild(Node::create());

    EXPECT_EQ(getChildByTagFromRoot(root.get(), 5), deep);
    EXPECT_EQ(getChildByTagFromRoot(root.get(), 6), nullptr);
    EXPECT_EQ(getChildByTagFromRoot(nullptr, 5), nullptr);

    // With no array passed in, the function supplies one. The root itself is part of the result,
    // hence five nodes and not four.
    Array* all = getAllNodesFromRoot(root.get(), nullptr);
    ASSERT_EQ(all->count(), 5u);
    EXPECT_EQ(all->objectAtIndex(0), root.get());
    EXPECT_EQ(all->objectAtIndex(1), first);
    EXPECT_EQ(all->objectAtIndex(3), second);
    EXPECT_EQ(all->objectAtIndex(4), deep);
    Array* given = Array::create();
    // A null root still hands back the caller's array, so the result is null only when both
    // arguments are.
    EXPECT_EQ(getAllNodesFromRoot(nullptr, given), given);
    EXPECT_EQ(getAllNodesFromRoot(nullptr, nullptr), nullptr);
}

TEST_F(UtilsTest, TaggedNodesBelowTheRootAreListedTwice)
{
    Ref<Node> root(Node::create());
    Node* child = tagged(3);
    Node* grandchild = tagged(3);
    root->addChild(child);
    child->addChild(grandchild);
    // Each match below the root comes twice in a row, parent before child. Callers that count the
    // result or act on each entry have to allow for this; a match on the root itself, as below, is
    // listed once.
    EXPECT_EQ(nodesOf(getChildsByTagFromRoot(root.get(), 3)), (std::vector<Node*>{child, child, grandchild, grandchild}));

    Ref<Node> taggedRoot(tagged(3));
    EXPECT_EQ(nodesOf(getChildsByTagFromRoot(taggedRoot.get(), 3)), (std::vector<Node*>{taggedRoot.get()}));
}

TEST_F(UtilsTest, VisibilityAndExactTypes)
{
    Ref<Node> root(Node::create());
    Node* child = Node::create();
    root->addChild(child);
    EXPECT_TRUE(isVisibleGlobal(child));
    root->setVisible(false);
    // The child's own flag is still set; it is the hidden ancestor that makes it invisible.
    EXPECT_FALSE(isVisibleGlobal(child));
    EXPECT_FALSE(isVisibleGlobal(nullptr));

    EXPECT_TRUE(checkObjectType(root.get(), typeid(Node)));
    // The type must match exactly. A Node is also an Object, so a dynamic_cast to Object would
    // succeed where this check says no.
    EXPECT_FALSE(checkObjectType(root.get(), typeid(Object)));
    EXPECT_FALSE(checkObjectType(nullptr, typeid(Node)));
}

TEST_F(UtilsTest, CopyObjectIsDeep)
{
    Ref<Dictionary> source(Dictionary::create());
    Array* list = Array::create();
    list->addObject(String::create("a"));
    list->addObject(Integer::create(4));
    source->setObject(list, "list");
    source->setObject(Float::create(1.5f), "f");
    source->setObject(Bool::create(true), "b");
    source->setObject(CCScoreInt::create(77), "score");
    // Filled through an integer key, unlike the outer dictionary with its string keys, so that the
    // copy has to cope with both kinds.
    Dictionary* byInt = Dictionary::create();
    byInt->setObject(String::create("x"), 12);
    source->setObject(byInt, "ints");

    auto* copy = dynamic_cast<Dictionary*>(copyObject(source.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source.get());
    auto* copiedList = objectForKeyAs<Array>(copy, "list");
    ASSERT_NE(copiedList, nullptr);
    EXPECT_NE(copiedList, list);
    // Different pointers here show that the elements were copied too, not just the array around
    // them.
    EXPECT_NE(copiedList->objectAtIndex(0), list->objectAtIndex(0));
    EXPECT_EQ(static_cast<String*>(copiedList->objectAtIndex(0))->str(), "a");
    EXPECT_EQ(static_cast<Integer*>(copiedList->objectAtIndex(1))->getValue(), 4);
    EXPECT_EQ(static_cast<Float*>(copy->objectForKey("f"))->getValue(), 1.5f);
    EXPECT_TRUE(static_cast<Bool*>(copy->objectForKey("b"))->getValue());
    auto* score = objectForKeyAs<CCScoreInt>(copy, "score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getValue(), 77);
    auto* ints = objectForKeyAs<Dictionary>(copy, "ints");
    ASSERT_NE(ints, nullptr);
    // The copy must keep the kind of key as well as the entries, or the lookup by 12 on the next
    // line would not work.
    EXPECT_EQ(ints->keyKind(), Dictionary::KeyKind::Int);
    EXPECT_EQ(static_cast<String*>(ints->objectForKey(12))->str(), "x");

    // Changing the copy leaves the source alone.
    copiedList->removeAllObjects();
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(copyObject(nullptr), nullptr);
    // Node cannot copy itself.
    Ref<Node> node(Node::create());
    EXPECT_EQ(copyObject(node.get()), nullptr);
}

TEST_F(UtilsTest, WorldPositionOfANode)
{
    Ref<Node> root(box(0, 0, Point(100, 50), Point(0, 0)));
    Node* child = box(10, 10, Point(5, 5));
    root->addChild(child);
    // The result is the place of the child's anchor, not of its corner: (100, 50) + (5, 5) = (105,
    // 55), while the lower left corner of this 10 x 10 box is at (100, 50).
    EXPECT_EQ(getNodeWorldPosition(child), Point(105, 55));
    EXPECT_EQ(getNodeWorldPosition(root.get()), Point(100, 50));
    EXPECT_EQ(getNodeWorldPosition(nullptr), Point());
}

// ---- rectangles and boxes ----------------------------------------------------------------

TEST_F(UtilsTest, RectangleHelpers)
{
    // The smallest rectangle around both: x runs from 0 to 25 and y from -5 to 10, which makes the
    // height 15. The gap between the two is included.
    EXPECT_EQ(rectConcat(Rect(0, 0, 10, 10), Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    Rect out;
    mergeBoundingbox(Rect(0, 0, 1, 1), Rect(2, 2, 1, 1), &out);
    EXPECT_EQ(out, Rect(0, 0, 3, 3));
    Point p1, p2, p3, p4;
    // The corners come out as lower left, upper left, lower right, upper right, so the order does
    // not run around the outline.
    createQuadByRect(Rect(1, 2, 3, 4), &p1, &p2, &p3, &p4);
    EXPECT_EQ(p1, Point(1, 2));
    EXPECT_EQ(p2, Point(1, 6));
    EXPECT_EQ(p3, Point(4, 2));
    EXPECT_EQ(p4, Point(4, 6));
    // The same four corners in another order give the same rectangle, so callers need not sort
    // them.
    EXPECT_EQ(createRectByQuad(Point(4, 6), Point(1, 2), Point(4, 2), Point(1, 6)), Rect(1, 2, 3, 4));

    Ref<Node> node(box(0, 0, Point(100, 100), Point(0, 0)));
    // With scale 2 and the origin at (100, 100), the far corner (120, 140) is (20, 40) away in the
    // parent and (10, 20) in the node's own units. Without a node the rectangle is passed through
    // unchanged.
    node->setScale(2);
    EXPECT_TRUE(rectNear(convertToNodeRect(node.get(), Rect(100, 100, 20, 40)), Rect(0, 0, 10, 20)));
    EXPECT_EQ(convertToNodeRect(nullptr, Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
}

TEST_F(UtilsTest, RectsIntersection)
{
    struct Case {
        Rect a, b;
        Point want;
    };
    // The size of each wanted value is the length shared on that axis: x ranges 0..10 and 5..15
    // share 5, and where one range lies within the other it is the shorter length, such as 4 in
    // the third and fourth rows. The sign is negative when b reaches in from the right or one
    // range holds the other, and positive when b comes from the left.
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 0, 10, 10), Point(-5, -10)},    // b reaches in from the right
        {Rect(5, 0, 10, 10), Rect(0, 0, 10, 10), Point(5, -10)},     // b's middle left of a's edge
        {Rect(0, 0, 20, 20), Rect(5, 5, 4, 4), Point(-4, -4)},       // b within a
        {Rect(5, 5, 4, 4), Rect(0, 0, 20, 20), Point(-4, -4)},       // a within b
        {Rect(0, 0, 10, 10), Rect(30, 30, 5, 5), Point(0, 0)},       // apart
    };
    for (const Case& c : cases) {
        const Point got = getRectsIntersection(c.a, c.b, true, true);
        EXPECT_FLOAT_EQ(got.x, c.want.x);
        EXPECT_FLOAT_EQ(got.y, c.want.y);
    }
    // The one-axis forms leave the other component at 0, although these rectangles share their
    // full height of 10.
    EXPECT_EQ(getRectsIntersectionHorizonally(Rect(0, 0, 10, 10), Rect(5, 0, 10, 10)), Point(-5, 0));
    EXPECT_EQ(getRectsIntersectionVertically(Rect(0, 0, 10, 10), Rect(0, 5, 10, 10)), Point(0, -5));
    // With both axes switched off the answer is zero even for rectangles that do overlap.
    EXPECT_EQ(getRectsIntersection(Rect(0, 0, 10, 10), Rect(5, 0, 10, 10), false, false), Point(0, 0));
}

TEST_F(UtilsTest, NodeWorldRectIgnoresOwnTransformOnlyForTheBareBox)
{
    Ref<Node> root(box(0, 0, Point(100, 200), Point(0, 0)));
    Node* parent = box(0, 0, Point(10, 10), Point(0, 0));
    root->addChild(parent);
    Node* n = box(40, 20, Point(50, 50));
    // The node grows around its middle anchor: 80 x 40 around (50, 50) starts at (50 - 40, 50 -
    // 20) = (10, 30) in the parent. Adding (110, 210) gives the expected corner (120, 240); adding
    // the root's (100, 200) alone gives (110, 230), as in the later check.
    n->setScale(2);
    parent->addChild(n);
    // Centred at (50, 50) in the parent, 80 x 40 after scaling; the parent and root add (110, 210).
    EXPECT_TRUE(rectNear(getNodeWorldRect(n), Rect(120, 240, 80, 40)));
    // The node's own settings come back unchanged.
    EXPECT_EQ(n->getScaleX(), 2.f);
    EXPECT_EQ(n->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(n->getPosition(), Point(50, 50));
    // Starting from the root only: the parent's offset is skipped.
    EXPECT_TRUE(rectNear(getNodeWorldRect(n, root.get()), Rect(110, 230, 80, 40)));
    // A node without a parent has nothing to be transformed by, so its plain bounding box is the
    // answer.
    EXPECT_EQ(getNodeWorldRect(root.get()), root->boundingBox());
    EXPECT_EQ(getNodeWorldRect(nullptr), Rect());
}

TEST_F(UtilsTest, TotalBoundingBoxJoinsTheSubtree)
{
    Ref<Node> root(box(0, 0, Point(0, 0), Point(0, 0)));
    Node* holder = box(0, 0, Point(100, 100), Point(0, 0));  // empty box of its own
    root->addChild(holder);
    Node* a = box(10, 10, Point(0, 0), Point(0, 0));
    Node* b = box(10, 10, Point(50, 20), Point(0, 0));
    holder->addChild(a);
    holder->addChild(b);

    // The children cover (0, 0) to (10, 10) and (50, 20) to (60, 30) inside the holder. Their
    // union is 60 x 30, moved by the holder's position (100, 100).
    EXPECT_TRUE(rectNear(getTotalBoundingbox(holder, false, false), Rect(100, 100, 60, 30)));
    EXPECT_TRUE(rectNear(getTotalBoundingbox(holder, true, false), Rect(100, 100, 60, 30)));
    b->setVisible(false);
    // The last argument leaves out hidden nodes, so only a's 10 x 10 box remains. The next check,
    // with the argument off, counts b again although it is still hidden.
    EXPECT_TRUE(rectNear(getTotalBoundingbox(holder, false, true), Rect(100, 100, 10, 10)));
    EXPECT_TRUE(rectNear(getTotalBoundingbox(holder, false, false), Rect(100, 100, 60, 30)));
    holder->setVisible(false);
    // A hidden holder takes its whole subtree with it: a is still marked visible, yet the result
    // is empty.
    EXPECT_EQ(getTotalBoundingbox(holder, false, true), Rect());
    EXPECT_EQ(getChildrensBoundingbox(nullptr, false, false), Rect());

    // A node with a box of its own joins it with its children's.
    Ref<Node> panel(box(20, 20, Point(0, 0), Point(0, 0)));
    panel->addChild(box(5, 5, Point(30, 30), Point(0, 0)));
    // The panel covers 0 to 20 and its child 30 to 35 on both axes, so the joined box reaches from
    // 0 to 35.
    EXPECT_TRUE(rectNear(getTotalBoundingbox(panel.get(), false, false), Rect(0, 0, 35, 35)));
}

// ---- layout ------------------------------------------------------------------------------

TEST_F(UtilsTest, AlignWithPaddingCentresTheRow)
{
    Ref<Array> three(Array::create(box(100, 40), box(100, 40), box(100, 40), nullptr));
    // Equal widths of 100 with 10 between them put the centres 110 apart, and the middle one falls
    // on the given centre.
    alignItemsHorizontallyWithPadding(Point(0, 0), 10, three.get());
    EXPECT_FLOAT_EQ(static_cast<Node*>(three->objectAtIndex(0))->getPositionX(), -110);
    EXPECT_FLOAT_EQ(static_cast<Node*>(three->objectAtIndex(1))->getPositionX(), 0);
    EXPECT_FLOAT_EQ(static_cast<Node*>(three->objectAtIndex(2))->getPositionX(), 110);

    Node* l = box(100, 40);
    Node* r = box(100, 40);
    // Holds the two nodes for the length of the test, as they have no parent and the call below
    // takes them as plain pointers.
    Ref<Array> keep(Array::create(l, r, nullptr));
    // The closing nullptr ends the list of nodes and must not be left out. Here the row is 100 +
    // 10 + 100 = 210 wide and starts at -105, so the centres are at -55 and 55.
    alignItemsHorizontallyWithPadding(Point(0, 7), 10, l, r, nullptr);
    EXPECT_EQ(l->getPosition(), Point(-55, 7));
    EXPECT_EQ(r->getPosition(), Point(55, 7));

    // Top to bottom, boxes 10 apart, the middle one's box centred on the centre.
    Ref<Array> column(Array::create(box(20, 30), box(20, 50, Point(), Point(0, 0)), box(20, 30), nullptr));
    // The middle node is anchored at its corner, so its position is not its centre; the checks
    // therefore read bounding boxes. Centred on 100, the 50 high box covers 75 to 125, the first
    // node starts at 135 and the last one ends at 65.
    alignItemsVerticallyWithPadding(Point(5, 100), 10, column.get());
    const Rect top = static_cast<Node*>(column->objectAtIndex(0))->boundingBox();
    const Rect mid = static_cast<Node*>(column->objectAtIndex(1))->boundingBox();
    const Rect bottom = static_cast<Node*>(column->objectAtIndex(2))->boundingBox();
    EXPECT_FLOAT_EQ(mid.getMidY(), 100);
    EXPECT_FLOAT_EQ(top.getMinY() - mid.getMaxY(), 10);
    EXPECT_FLOAT_EQ(mid.getMinY() - bottom.getMaxY(), 10);
    EXPECT_FLOAT_EQ(static_cast<Node*>(column->objectAtIndex(0))->getPositionX(), 5);

    alignItems(Point(), 0, false, nullptr);  // nothing to do
}

TEST_F(UtilsTest, AlignWithAnchorPlacesTheRowAroundTheCentre)
{
    // Makes new nodes for each call, because aligning moves them and a used row would no longer
    // start from the same state.
    auto row = [] { return Ref<Array>(Array::create(box(100, 10), box(50, 10), box(100, 10), nullptr)); };
    auto minX = [](const Ref<Array>& a) { return static_cast<Node*>(a->objectAtIndex(0))->boundingBox().getMinX(); };
    auto maxX = [](const Ref<Array>& a) { return static_cast<Node*>(a->objectAtIndex(2))->boundingBox().getMaxX(); };

    Ref<Array> centred = row();
    // The row is 100 + 10 + 50 + 10 + 100 = 270 wide. The anchor says which part of the row lies
    // on the given point: 0.5 puts half, 135, on either side, 0 starts the row at the point and 1
    // ends it there.
    alignItemsHorizontallyWithAP(Point(0, 0), Point(0.5f, 0.5f), 10, centred.get());
    EXPECT_FLOAT_EQ(minX(centred), -135);
    EXPECT_FLOAT_EQ(maxX(centred), 135);
    Ref<Array> start = row();
    alignItemsWithAP(Point(20, 0), Point(0, 0), 10, false, start.get());
    EXPECT_FLOAT_EQ(minX(start), 20);
    Ref<Array> end = row();
    alignItemsWithAP(Point(20, 0), Point(1, 1), 10, false, end.get());
    EXPECT_FLOAT_EQ(maxX(end), 20);

    // Upwards from the centre with anchor 0.
    Node* a = box(10, 20);
    Node* b = box(10, 30);
    Ref<Array> keep(Array::create(a, b, nullptr));
    // In this form the first node is the lowest, the reverse of the padding form above: a covers 0
    // to 20, and after the gap of 5 b starts at 25.
    alignItemsVerticallyWithAP(Point(0, 0), Point(0, 0), 5, a, b, nullptr);
    EXPECT_FLOAT_EQ(a->boundingBox().getMinY(), 0);
    EXPECT_FLOAT_EQ(b->boundingBox().getMinY(), 25);
}

// ---- triangles and points ----------------------------------------------------------------

TEST_F(UtilsTest, PointInTriangle)
{
    // Only points strictly inside count, whichever way round the corners are given. The slanted
    // side is x + y = 10, so (2, 2) is inside and (8, 8) beyond it.
    const Point a(0, 0), b(10, 0), c(0, 10);
    EXPECT_TRUE(hittest_triangle_and_point(a, b, c, Point(2, 2)));
    EXPECT_TRUE(hittest_triangle_and_point(a, c, b, Point(2, 2)));  // other winding
    EXPECT_FALSE(hittest_triangle_and_point(a, b, c, a));           // a vertex
    EXPECT_FALSE(hittest_triangle_and_point(a, b, c, Point(5, 0)));  // an edge
    EXPECT_FALSE(hittest_triangle_and_point(a, b, c, Point(8, 8)));
}

namespace {
// Separating-axis reference for two triangles; touching counts as overlapping.
bool satOverlap(const Point t1[3], const Point t2[3])
{
    // Two convex shapes are apart exactly when some edge normal of one of them separates their
    // projections, so the six edges of both triangles are enough to decide.
    const Point* tris[2] = {t1, t2};
    for (const Point* t : tris)
        for (int i = 0; i < 3; ++i) {
            const Point e = t[(i + 1) % 3] - t[i];
            // The edge turned by a right angle. Its length does not matter here, because the
            // projections are only compared with each other.
            const Point axis(-e.y, e.x);
            float min1 = 1e30f, max1 = -1e30f, min2 = 1e30f, max2 = -1e30f;
            for (int k = 0; k < 3; ++k) {
                min1 = std::min(min1, axis.dot(t1[k]));
                max1 = std::max(max1, axis.dot(t1[k]));
                min2 = std::min(min2, axis.dot(t2[k]));
                max2 = std::max(max2, axis.dot(t2[k]));
            }
            // The strict comparison is what makes touching count as overlapping: projections that
            // meet in one value do not separate.
            if (max1 < min2 || max2 < min1) return false;
        }
    return true;
}

// Smallest gap between the two triangles' projections over all axes (negative: overlap depth).
float satMargin(const Point t1[3], const Point t2[3])
{
    // Starts far below any real gap, so the first axis replaces it. One separating axis is enough
    // to set the triangles apart, hence the largest value over all axes is kept.
    float best = -1e30f;
    const Point* tris[2] = {t1, t2};
    for (const Point* t : tris)
        for (int i = 0; i < 3; ++i) {
            // Unit length makes the gaps true distances, so they can be compared between axes and
            // with a fixed tolerance. The edge must not have zero length; the caller drops thin
            // triangles first.
            const Point e = (t[(i + 1) % 3] - t[i]).normalize();
            const Point axis(-e.y, e.x);
            float min1 = 1e30f, max1 = -1e30f, min2 = 1e30f, max2 = -1e30f;
            for (int k = 0; k < 3; ++k) {
                min1 = std::min(min1, axis.dot(t1[k]));
                max1 = std::max(max1, axis.dot(t1[k]));
                min2 = std::min(min2, axis.dot(t2[k]));
                max2 = std::max(max2, axis.dot(t2[k]));
            }
            // At most one of the two differences is positive, depending on which triangle comes
            // first along the axis. When both are negative the projections overlap.
            best = std::max(best, std::max(min2 - max1, min1 - max2));
        }
    return best;
}
}  // namespace

TEST_F(UtilsTest, TwoTrianglesOverlapTable)
{
    struct Case {
        Point a1, b1, c1, a2, b2, c2;
        bool overlap;
    };
    // The star row is the one where no corner of either triangle lies in the other, so a test of
    // corners alone would miss it. Near the slanted side x + y = 10 the corner (4, 4) has sum 8
    // and is inside, while (6, 6) has sum 12 and is outside.
    const Case cases[] = {
        {{0, 0}, {10, 0}, {0, 10}, {20, 20}, {30, 20}, {20, 30}, false},  // apart
        {{0, 0}, {10, 0}, {0, 10}, {1, 1}, {3, 1}, {1, 3}, true},         // second inside the first
        {{1, 1}, {3, 1}, {1, 3}, {0, 0}, {10, 0}, {0, 10}, true},         // first inside the second
        {{0, 0}, {10, 0}, {0, 10}, {4, 4}, {10, 10}, {4, 10}, true},      // a vertex pokes in
        {{0, 0}, {10, 0}, {5, 10}, {0, 5}, {10, 5}, {5, -5}, true},       // star of David
        {{0, 0}, {10, 0}, {0, 10}, {6, 6}, {10, 6}, {6, 10}, false},      // just beyond the hypotenuse
        {{0, 0}, {0, 10}, {10, 0}, {2, 2}, {2, 3}, {3, 2}, true},         // clockwise first triangle
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hittest_two_triangles(c.a1, c.b1, c.c1, c.a2, c.b2, c.c2), c.overlap)
            << c.a2.x << "," << c.a2.y;
        // Swapping the triangles must not change the answer, so each row is checked in both
        // orders.
        EXPECT_EQ(hittest_two_triangles(c.a2, c.b2, c.c2, c.a1, c.b1, c.c1), c.overlap);
    }
}

TEST_F(UtilsTest, TwoTrianglesAgreeWithSeparatingAxes)
{
    // A fixed seed repeats the same triangles on each run with the same standard library, so a
    // failing round can be found again by the index printed with it.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> coord(-10, 10);
    int checked = 0;
    for (int i = 0; i < 5000; ++i) {
        // The cross product of two sides is twice the area, so the limit of 1 below drops
        // triangles with an area under 0.5. This has to come before satMargin, which normalizes
        // the sides.
        Point t1[3], t2[3];
        for (auto& p : t1) p = Point(coord(gen), coord(gen));
        for (auto& p : t2) p = Point(coord(gen), coord(gen));
        // Skip thin triangles and near-touching pairs, where rounding decides.
        if (std::fabs((t1[1] - t1[0]).cross(t1[2] - t1[0])) < 1 || std::fabs((t2[1] - t2[0]).cross(t2[2] - t2[0])) < 1)
            continue;
        if (std::fabs(satMargin(t1, t2)) < 1e-3f) continue;
        ++checked;
        ASSERT_EQ(hittest_two_triangles(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]), satOverlap(t1, t2)) << i;
    }
    // Makes sure that the skipped rounds have not left the comparison with too few cases to mean
    // anything.
    EXPECT_GT(checked, 4000);
}

TEST_F(UtilsTest, NearestPointAndTheChainSort)
{
    Ref<PointArray> points(PointArray::create(4));
    for (Point p : {Point(0, 0), Point(5, 0), Point(-5, 0), Point(1, 1)}) points->addControlPoint(p);
    // From (4, 0) the distances are 4, 1, 9 and about 3.2, so index 1 wins.
    EXPECT_EQ(getNearestPointIndex(points.get(), Point(4, 0)), 1);
    EXPECT_EQ(getNearestPointIndex(points.get(), Point(0, 0)), 0);
    // Tie between (5, 0) and (-5, 0): the later one.
    Ref<PointArray> pair(PointArray::create(2));
    pair->addControlPoint(Point(5, 0));
    pair->addControlPoint(Point(-5, 0));
    EXPECT_EQ(getNearestPointIndex(pair.get(), Point(0, 3)), 1);
    EXPECT_EQ(getNearestPointIndex(nullptr, Point()), -1);

    Ref<PointArray> source(PointArray::create(5));
    for (Point p : {Point(0, 0), Point(10, 0), Point(1, 0), Point(3, 0), Point(6, 0)}) source->addControlPoint(p);
    // Starts at the first point and goes on to the nearest one left each time. Not all points
    // survive, so the result may be shorter than the input.
    PointArray* sorted = sortCCPointArray(source.get(), nullptr);
    ASSERT_NE(sorted, nullptr);
    // Chain 0 -> 1 -> 3 -> 6 -> 10: kept are the start, the first and the third found.
    EXPECT_EQ(sorted->points(), (std::vector<Point>{Point(0, 0), Point(1, 0), Point(6, 0)}));
    // The sort uses up its source. Callers that still need the points must keep a copy, and a
    // second call finds an empty array and returns null.
    EXPECT_EQ(source->count(), 0u);
    EXPECT_EQ(sortCCPointArray(source.get(), nullptr), nullptr);
    EXPECT_EQ(sortCCPointArray(nullptr, nullptr), nullptr);
}

TEST_F(UtilsTest, TwoPointsInfo)
{
    float angle = 0, distance = 0;
    Point delta, velocity, middle;
    // The offset (3, 4) has length 5 and so direction (0.6, 0.8); times the speed 10 this gives
    // the velocity (6, 8). The angle is in radians, measured from the x axis.
    get2PointsInfo(Point(1, 1), Point(4, 5), &angle, &distance, &delta, 10, &velocity, &middle);
    EXPECT_FLOAT_EQ(angle, std::atan2(4.f, 3.f));
    EXPECT_FLOAT_EQ(distance, 5);
    EXPECT_EQ(delta, Point(3, 4));
    EXPECT_NEAR(velocity.x, 6, 1e-5);
    EXPECT_NEAR(velocity.y, 8, 1e-5);
    EXPECT_NEAR(middle.x, 2.5, 1e-5);
    EXPECT_NEAR(middle.y, 3, 1e-5);
    get2PointsInfo(Point(), Point(1, 0), nullptr, nullptr, nullptr, 1, nullptr, nullptr);  // all skipped
}

// ---- time and numbers --------------------------------------------------------------------

TEST_F(UtilsTest, TimeSplitting)
{
    // Starting from -1 shows whether each output was really written.
    int m = -1, s = -1, h = -1;
    // The integer counts hundredths of a second: 6123 is 6000 for one minute, 100 for one second
    // and 23 left over.
    minsecdecFromIntTime(6123, &m, &s, &h);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(h, 23);
    m = s = h = 42;
    // A negative time writes nothing, so callers keep whatever the outputs held before.
    minsecdecFromIntTime(-1, &m, &s, &h);
    EXPECT_EQ(m, 42);
    EXPECT_EQ(s, 42);
    EXPECT_EQ(h, 42);
    minsecdecFromIntTime(0, nullptr, &s, nullptr);
    EXPECT_EQ(s, 0);

    // The float form takes seconds: 125.5 is 2 x 60 + 5.5, and the half becomes 50 hundredths.
    minsecdecFromFloatTime(125.5f, &m, &s, &h);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(h, 50);
    minsecdecFromFloatTime(3725.25f, &m, nullptr, nullptr);
    EXPECT_EQ(m, 62);  // minutes are not limited to 59
}

TEST_F(UtilsTest, UpdateBySecondsStepsInSeventeenMilliseconds)
{
    Stepper s;
    // The last step is only the rest, 0.05 - 2 x 0.017 = 0.016, so the steps add up to the time
    // asked for.
    updateBySeconds(&s, 0.05f);
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_FLOAT_EQ(s.steps[0], 0.017f);
    EXPECT_FLOAT_EQ(s.steps[1], 0.017f);
    EXPECT_NEAR(s.steps[2], 0.016f, 1e-6);

    Stepper small;
    // Unlike updateBySeconds, this one does not shorten its step: 0.001 still gives a full 0.017,
    // past the time asked for.
    updateUntil(&small, 0.001f);
    EXPECT_EQ(small.steps, (std::vector<float>{0.017f}));
    Stepper exact;
    // An exact multiple of the step must not be followed by an extra step of almost no length.
    updateBySeconds(&exact, 0.034f);
    EXPECT_EQ(exact.steps.size(), 2u);
    updateBySeconds(nullptr, 1);
}

TEST_F(UtilsTest, RatioAndDivisor)
{
    // 640 = 16 x 40 and 1136 = 16 x 71, which gives the ratio 40 to 71 below.
    EXPECT_EQ(getGCD(640, 1136), 16);
    int x = 0, y = 0;
    getRatio(640, 1136, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 71);
    getRatio(0, 0, &x, &y);  // no divisor, no crash
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The divisor of 0 and 5 is 5, so a single zero reduces to 0 to 1.
    getRatio(0, 5, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
}

TEST_F(UtilsTest, ClockAndDate)
{
    const double before = millisecondNow();
    const double after = millisecondNow();
    // Both calls may fall in the same millisecond, so equal values are allowed.
    EXPECT_GE(after, before);
    EXPECT_GT(before, 1.5e12);  // after 2017, to the millisecond
    int year = 0, month = 0, day = 0;
    getNowDate(&year, &month, &day, nullptr, nullptr, nullptr);
    EXPECT_GE(year, 2024);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(day, 1);
}

TEST_F(UtilsTest, RandomColourTakesThreeDrawsInOrder)
{
    // The lowest, highest and middle draw, each for one channel: they show the order red, green,
    // blue, and that the highest draw gives 255 without running over to 256.
    std::vector<int> draws = {0, RAND_MAX, RAND_MAX / 2};
    size_t next = 0;
    engine::random::Source source;
    source.rand = [&] { return draws[next++ % draws.size()]; };
    engine::random::setSource(source);
    const Color3B c = colorAtRandom();
    // Put back before the checks, because the lambda refers to draws and next, which are gone once
    // this test returns.
    engine::random::setSource(engine::random::Source());
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 255);
    // Half the range is not a whole channel value, so rounding either way is accepted.
    EXPECT_NEAR(c.b, 127, 1);
}

// ---- engine objects, device and files ----------------------------------------------------

TEST_F(UtilsTest, FileNamesAndTheWritableFolder)
{
    EXPECT_EQ(getFileNameFromPath("a/b/c.png"), "c.png");
    // Both kinds of slash separate folders, and the last one of either kind decides. A path that
    // ends in a slash has an empty file name.
    EXPECT_EQ(getFileNameFromPath("a\\b/c\\d.png"), "d.png");
    EXPECT_EQ(getFileNameFromPath("plain.xml"), "plain.xml");
    EXPECT_EQ(getFileNameFromPath("dir/"), "");
    const std::string path = getWritablePath();
    EXPECT_FALSE(path.empty());
    // The closing slash lets callers append a file name directly.
    EXPECT_EQ(path.back(), '/');
}

TEST_F(UtilsTest, DeviceChecksAreAskedOnce)
{
    // An earlier test may already have caused an answer to be remembered, and the override below
    // would then have no effect.
    tavishe::detail::resetDeviceChecksForTests();
    harness().setRendererOverride("NVIDIA Tegra 3");
    EXPECT_TRUE(checkIsTegra3());
    harness().setRendererOverride("Mesa llvmpipe");
    EXPECT_TRUE(checkIsTegra3());  // remembered
    tavishe::detail::resetDeviceChecksForTests();
    EXPECT_FALSE(checkIsTegra3());
    // Keeps the answer for the made-up renderer from reaching later tests.
    tavishe::detail::resetDeviceChecksForTests();
}

TEST_F(UtilsTest, AnimationFrame)
{
    Dictionary* info = Dictionary::create();
    AnimationFrame* frame = createAnimationFrame(nullptr, 2, info);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getDelayUnits(), 2.f);
    // The frame hands back the very dictionary it was given, not a copy. A missing sprite frame is
    // accepted too.
    EXPECT_EQ(frame->getUserInfo(), info);
}

class UtilsGLTest : public EngineTest {};

TEST_F(UtilsGLTest, StencilBitsOfTheHeadlessScreen)
{
    // Cleared before and after, so that this test neither reads an answer remembered under another
    // fixture nor leaves its own behind.
    tavishe::detail::resetDeviceChecksForTests();
    EXPECT_EQ(getStencilBits(), 8);
    EXPECT_TRUE(checkStencilBits());
    tavishe::detail::resetDeviceChecksForTests();
}
