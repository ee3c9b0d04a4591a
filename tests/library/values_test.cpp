/*
 * Puts values into the boxed value classes and checks that they come back unchanged, whether they
 * went in through a factory, a setter or the reference the box hands out. Score boxes must also
 * keep a word in memory that differs from the plain bits of the score. Where a box passes through
 * an Array or a copy, the test casts the plain object back to the type it put in.
 */
#include <gtest/gtest.h>

#include "engine/base/Array.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "library/values/CCScore.h"
#include "library/values/CCValue.h"

using namespace engine;
using tavishe::CCScoreFloat;
using tavishe::CCScoreInt;
using tavishe::CCValue;

namespace {
class Counter : public Object {
public:
    void bump(Object* o) { last = o; ++calls; }
    Object* last = nullptr;
    int calls = 0;
};
}  // namespace

TEST(ValuesTest, PassByRefChangesWhatGetValueReturns)
{
    Ref<CCValue<Point>> box(CCValue<Point>::createWithValue(Point(1, 2)));
    box->getValuePassByRef().x = 9;
    EXPECT_EQ(box->getValue(), Point(9, 2));
    box->setValuePassByRef(Point(3, 4));
    EXPECT_EQ(box->getValue(), Point(3, 4));
    box->setValue(Point(5, 6));
    EXPECT_EQ(box->getValue(), Point(5, 6));
}

TEST(ValuesTest, RectangleComesBackFieldByField)
{
    // Four different values, each exact in binary, so swapped fields show up and exact comparison
    // is fair.
    const Rect r(1.5f, -2.25f, 30.125f, 40.75f);
    Ref<Array> list(Array::create());
    list->addObject(CCValue<Rect>::createWithValue(r));
    const Rect back = static_cast<CCValue<Rect>*>(list->objectAtIndex(0))->getValue();
    EXPECT_EQ(back.origin.x, r.origin.x);
    EXPECT_EQ(back.origin.y, r.origin.y);
    EXPECT_EQ(back.size.width, r.size.width);
    EXPECT_EQ(back.size.height, r.size.height);
}

TEST(ValuesTest, StoredMemberFunctionCallsTheSameFunctionOnTheSameTarget)
{
    Counter target;
    Ref<CCValue<SelCallO>> box(CCValue<SelCallO>::createWithValue(sel(&Counter::bump)));
    Ref<String> arg(String::create("x"));
    // The pointer was converted to take an Object target, so the call is valid only on a real
    // Counter.
    SelCallO selector = box->getValue();
    (static_cast<Object*>(&target)->*selector)(arg.get());
    EXPECT_EQ(target.calls, 1);
    EXPECT_EQ(target.last, arg.get());
}

TEST(ValuesTest, NumberBoxWithoutFactory)
{
    // Made with new, so the test holds the reference and must release it itself.
    auto* n = new tavishe::CCNumber<float>(0.5f);
    n->getValuePassByRef() += 1;
    EXPECT_FLOAT_EQ(n->getValue(), 1.5f);
    n->release();
}

TEST(ValuesTest, ScoreIntIsMaskedInMemory)
{
    Ref<CCScoreInt> fresh(CCScoreInt::create());
    EXPECT_EQ(fresh->getValue(), 0);
    EXPECT_NE(fresh->getMaskedWord(), 0u);

    // The smallest int is written as a subtraction because 2147483648 does not fit in an int.
    for (int v : {-5, 0, 1, 99, 9999, 2147483647, -2147483647 - 1}) {
        Ref<CCScoreInt> box(CCScoreInt::create());
        box->setValue(v);
        EXPECT_EQ(box->getValue(), v);
        EXPECT_NE(box->getMaskedWord(), static_cast<uint32_t>(v)) << v;
    }
}

TEST(ValuesTest, ScoreFloatIsMaskedInMemory)
{
    Ref<CCScoreFloat> fresh(CCScoreFloat::create());
    EXPECT_EQ(fresh->getValue(), 0.f);
    for (float v : {-5.5f, 0.f, 900.f, 1e-7f, 123456.75f}) {
        Ref<CCScoreFloat> box(CCScoreFloat::create(v));
        EXPECT_EQ(box->getValue(), v);
        uint32_t plain;
        // Copies the float's bits, since a cast would convert the number: 900.f would become 900.
        std::memcpy(&plain, &v, sizeof plain);
        EXPECT_NE(box->getMaskedWord(), plain) << v;
    }
    auto copy = adoptRef(CCScoreFloat::create(2.5f)->copy());
    EXPECT_EQ(static_cast<CCScoreFloat*>(copy.get())->getValue(), 2.5f);
}
