/*
 * Checks two independent ways of scaling coordinates, chosen by a flag. The false forms multiply
 * by static factors set by initWithDisplaySize. The true forms ignore those factors and look at
 * the current window on each call, halving the value only for a small one. The flag defaults to
 * true.
 */
#include "support/EngineTest.h"
#include "library/ui/CCPScaleUtil.h"

using engine::Point;
using engine::Rect;
using engine::Size;
using tavishe::CCPScaleUtil;

namespace {
class ScalingTest : public EngineLogicTest {
protected:
    void TearDown() override
    {
        // The factors are static and would leak into the next test; equal sizes bring them back to
        // 1.
        CCPScaleUtil::initWithDisplaySize(1, 1, 1, 1);
        EngineLogicTest::TearDown();
    }
    static void window(float w, float h) { harness().setDesignSize(Size(w, h)); }
};
}  // namespace

TEST_F(ScalingTest, FactorsStartAtOneSoTheFalseFormsKeepTheirInput)
{
    ASSERT_EQ(CCPScaleUtil::getScaleX(), 1.f);
    ASSERT_EQ(CCPScaleUtil::getScaleY(), 1.f);
    EXPECT_EQ(CCPScaleUtil::xWithScale(37, false), 37.f);
    EXPECT_EQ(CCPScaleUtil::yWithScale(41, false), 41.f);
}

TEST_F(ScalingTest, FalseFormsUseTheDesignToBaseRatio)
{
    window(640, 1136);
    // The first pair is the base size and the second the design size, so the y factor is 1136 /
    // 1024 = 1.109375 and x stays 1.
    CCPScaleUtil::initWithDisplaySize(640, 1024, 640, 1136);
    EXPECT_EQ(CCPScaleUtil::getScaleX(), 1.f);
    EXPECT_FLOAT_EQ(CCPScaleUtil::getScaleY(), 1.109375f);
    EXPECT_FLOAT_EQ(CCPScaleUtil::yWithScale(100, false), 110.9375f);
    EXPECT_EQ(CCPScaleUtil::yWithScale(100, true), 100.f);
    EXPECT_EQ(CCPScaleUtil::yWithScale(100), 100.f);
    const Rect r = CCPScaleUtil::ccrWithScale(10, 20, 30, 40, false);
    EXPECT_FLOAT_EQ(r.origin.y, 22.1875f);
    EXPECT_FLOAT_EQ(r.size.height, 44.375f);
    EXPECT_FLOAT_EQ(r.size.width, 30.f);
}

TEST_F(ScalingTest, TrueFormsHalveOnlyOnTheSmallWindowAskedEachCall)
{
    CCPScaleUtil::initWithDisplaySize(640, 1024, 640, 1136);
    struct Case {
        float w, h, expect;
    };
    // The small window is 320 x 480 in either orientation. A 480 x 480 window does not count, so
    // one matching side is not enough.
    for (const Case& c : {Case{480, 320, 50}, Case{320, 480, 50}, Case{480, 480, 100}, Case{640, 1136, 100}}) {
        window(c.w, c.h);
        EXPECT_EQ(CCPScaleUtil::isIphone3(), c.expect == 50) << c.w << "x" << c.h;
        EXPECT_EQ(CCPScaleUtil::xWithScale(100), c.expect) << c.w << "x" << c.h;
        EXPECT_EQ(CCPScaleUtil::yWithScale(100, true), c.expect) << c.w << "x" << c.h;
    }
    window(320, 480);
    EXPECT_EQ(CCPScaleUtil::ccrWithScale(10, 20, 30, 40, true), Rect(5, 10, 15, 20));
    EXPECT_EQ(CCPScaleUtil::ccpWithScale(10, 20, true), Point(5, 10));
    Point p(8, 6);
    CCPScaleUtil::ccpWithScale(p, true);
    EXPECT_EQ(p, Point(4, 3));
    // The factors are not used by the true forms, not even on the small window.
    EXPECT_FLOAT_EQ(CCPScaleUtil::yWithScale(100, false), 110.9375f);
}
