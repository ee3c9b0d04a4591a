/*
 * Checks two small library classes without drawing anything: an editable list of rectangles, and a
 * collision status that keeps a current and a previous set of bits. The list tests edit, reverse
 * and copy, then compare whole snapshots so that order and length are both checked. The collision
 * tests depend on call order, because a step that changes the current status first moves the old
 * value to the previous one.
 */
#include <gtest/gtest.h>

#include "engine/base/Value.h"
#include "library/util/CCRectArray.h"
#include "library/util/CollisionStatusInterface.h"

using engine::Rect;
using engine::Ref;
using tavishe::CCRectArray;

namespace {
class Collider : public tavishe::CollisionStatusInterface {};

std::vector<Rect> rectsOf(const CCRectArray* a)
{
    std::vector<Rect> out;
    for (unsigned i = 0; i < a->count(); ++i) out.push_back(a->getControlRectAtIndex(i));
    return out;
}
}  // namespace

TEST(RectArrayTest, EditingTheList)
{
    Ref<CCRectArray> a(CCRectArray::create(10));
    EXPECT_EQ(a->count(), 0u);
    EXPECT_EQ(a->getControlRectAtIndex(0), Rect());  // empty: no crash
    a->addControlRect(Rect(1, 1, 1, 1));
    a->addControlRect(Rect(3, 3, 3, 3));
    a->insertControlRect(Rect(2, 2, 2, 2), 1);
    a->insertControlRect(Rect(9, 9, 9, 9), 99);  // past the end: appended
    EXPECT_EQ(rectsOf(a.get()), (std::vector<Rect>{Rect(1, 1, 1, 1), Rect(2, 2, 2, 2), Rect(3, 3, 3, 3), Rect(9, 9, 9, 9)}));
    a->removeControlRectAtIndex(3);
    a->removeControlRectAtIndex(17);  // ignored
    a->replaceControlRect(Rect(0, 0, 5, 5), 0);
    a->replaceControlRect(Rect(0, 0, 5, 5), 8);  // ignored
    EXPECT_EQ(rectsOf(a.get()), (std::vector<Rect>{Rect(0, 0, 5, 5), Rect(2, 2, 2, 2), Rect(3, 3, 3, 3)}));
    // Past the end: the last one.
    EXPECT_EQ(a->getControlRectAtIndex(7), Rect(3, 3, 3, 3));

    // The list takes over this heap-allocated vector and its rectangle, so the test never deletes
    // them. Passing the same pointer again must not free it first, or the read below would touch
    // dead memory.
    auto* mine = new CCRectArray::RectList{new Rect(7, 7, 7, 7)};
    a->setControlRects(mine);
    EXPECT_EQ(a->getControlRects(), mine);
    a->setControlRects(mine);  // the same list again is kept, not freed
    EXPECT_EQ(rectsOf(a.get()), (std::vector<Rect>{Rect(7, 7, 7, 7)}));
}

TEST(RectArrayTest, ReversingAndCopying)
{
    Ref<CCRectArray> a(CCRectArray::create(0));
    a->addControlRect(Rect(0.5f, 0.25f, 1.125f, 2));
    a->addControlRect(Rect(1, 1, 1, 1));
    a->addControlRect(Rect(-3.75f, 2.5f, 4, 0.125f));
    CCRectArray* reversed = a->reverse();
    EXPECT_EQ(rectsOf(reversed), (std::vector<Rect>{Rect(-3.75f, 2.5f, 4, 0.125f), Rect(1, 1, 1, 1), Rect(0.5f, 0.25f, 1.125f, 2)}));
    a->reverseInline();
    EXPECT_EQ(rectsOf(a.get()), rectsOf(reversed));
    EXPECT_EQ(a->getControlRectAtIndex(1), Rect(1, 1, 1, 1));  // the middle stays

    CCRectArray* copy = a->copyWithZone(nullptr);
    EXPECT_EQ(rectsOf(copy), rectsOf(a.get()));
    // Changing the source after the copy tells a deep copy from one that shares rectangle
    // pointers.
    a->replaceControlRect(Rect(), 0);
    EXPECT_NE(copy->getControlRectAtIndex(0), Rect());  // copies, not shared rectangles
    EXPECT_EQ(copy->retainCount(), 1u);
    copy->release();
}

TEST(CollisionStatusTest, StepsAndQueries)
{
    Collider c;
    c.collide(1);
    c.collide(4);
    EXPECT_EQ(c.getCollisionStatus(), 5);
    EXPECT_TRUE(c.isCollide(5));
    EXPECT_FALSE(c.isCollide(0));
    // Zero clears all bits instead of adding none: 5 becomes 0, and 5 moves to the previous
    // status.
    c.collide(0);
    EXPECT_EQ(c.getCollisionStatus(), 0);
    EXPECT_EQ(c.getCollisionStatusPrev(), 5);
    EXPECT_TRUE(c.isCollide(0));
    EXPECT_TRUE(c.isCollidePrev(5));
    // 5 and 3 share bit 1, yet the query is false, so a partial overlap is not enough.
    EXPECT_FALSE(c.isCollidePrev(3));

    c.collide(6);
    c.uncollide(2);
    EXPECT_EQ(c.getCollisionStatus(), 4);
    EXPECT_EQ(c.getCollisionStatusPrev(), 6);
    // Only the previous status loses the bit: 6 without 4 leaves 2.
    c.uncollidePrev(4);
    EXPECT_EQ(c.getCollisionStatusPrev(), 2);
}

TEST(CollisionStatusTest, Text)
{
    Collider c;
    c.collide(6);
    EXPECT_EQ(c.toString()->str(), "top true / bottom false / left true / right false");
    EXPECT_EQ(tavishe::CollisionStatusInterface::statusToString(9)->str(),
              "top false / bottom true / left false / right true");
}
