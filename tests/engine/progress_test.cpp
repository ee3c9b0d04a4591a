// Progress timers (radial and bar) and the percentage actions.

#include <gtest/gtest.h>

#include <string>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionProgress.h"
#include "engine/nodes/Scene.h"
#include "engine/progress/ProgressTimer.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

const Point kCentre(320, 568);

class ProgressTest : public PendingSceneTest {
protected:
    ProgressTimer* timerAtCentre(Sprite* sprite)
    {
        ProgressTimer* t = ProgressTimer::create(sprite);
        t->setPosition(kCentre);
        scene->addChild(t);
        return t;
    }
    // At 100 points a side, one percent of a side is one point and the edges lie 50 from the
    // centre, which the probe offsets in these tests rely on.
    Sprite* square() { return Sprite::createWithTexture(solid(dir, "square.png", 100, 100, kGreen)); }
    bool shown(Point offset) { return bool(rgbNear(kCentre + offset, Color3B(0, 255, 0))); }

    TempDir dir;
};

// One probe in the middle of each quadrant of the square, 25 points from both axes and so clear of
// the sweep's edge at quarter steps.
const Point kUpperRight(25, 25), kLowerRight(25, -25), kLowerLeft(-25, -25), kUpperLeft(-25, 25);

}  // namespace

struct RadialCase {
    const char* name;
    float percent;
    bool reverse;
    // Which quadrants should be green, listed clockwise from twelve o'clock. At 75 percent the
    // sweep covers 270 degrees, so the first three are true; 25 reversed runs the other way and
    // reaches upperLeft alone.
    bool upperRight, lowerRight, lowerLeft, upperLeft;
};

class ProgressRadial : public ProgressTest, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(ProgressRadial, SweepsFromTwelveOClock)
{
    const RadialCase& c = GetParam();
    ProgressTimer* t = timerAtCentre(square());
    EXPECT_EQ(t->getType(), ProgressTimerType::Radial);
    t->setReverseDirection(c.reverse);
    t->setPercentage(c.percent);
    step();
    EXPECT_EQ(shown(kUpperRight), c.upperRight);
    EXPECT_EQ(shown(kLowerRight), c.lowerRight);
    EXPECT_EQ(shown(kLowerLeft), c.lowerLeft);
    EXPECT_EQ(shown(kUpperLeft), c.upperLeft);
    EXPECT_FALSE(shown(Point(0, 55))) << "nothing beyond the sprite";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRadial,
    ::testing::Values(RadialCase{"Nothing", 0, false, false, false, false, false},
                      RadialCase{"Quarter", 25, false, true, false, false, false},
                      RadialCase{"ThreeQuarters", 75, false, true, true, true, false},
                      RadialCase{"Whole", 100, false, true, true, true, true},
                      RadialCase{"QuarterReversed", 25, true, false, false, false, true},
                      RadialCase{"HalfReversed", 50, true, false, false, true, true}),
    [](const ::testing::TestParamInfo<RadialCase>& i) { return std::string(i.param.name); });

TEST_F(ProgressTest, QuarterCoversTheUpperRightQuadrantExactly)
{
    ProgressTimer* t = timerAtCentre(square());
    t->setPercentage(25);
    step();
    // These probes sit 2 points inside the quadrant's borders and the next two 2 points outside,
    // so a sweep wrong by a few degrees fails here even if the quadrant centres still look right.
    EXPECT_TRUE(shown(Point(2, 48)));
    EXPECT_TRUE(shown(Point(48, 2)));
    EXPECT_TRUE(shown(Point(48, 48)));
    EXPECT_FALSE(shown(Point(-2, 48)));
    EXPECT_FALSE(shown(Point(48, -2)));
}

TEST_F(ProgressTest, BarGrowsFromItsMidpointAlongTheChangingAxis)
{
    ProgressTimer* t = timerAtCentre(square());
    t->setType(ProgressTimerType::Bar);
    t->setMidpoint(Point(0, 0.5f));
    // Only the width changes, anchored at the left edge: 50 percent of 100 leaves x from -50 to 0
    // at full height, so x = -2 is green and x = 2 is not.
    t->setBarChangeRate(Point(1, 0));
    t->setPercentage(50);
    step();
    EXPECT_TRUE(shown(Point(-48, 48)));
    EXPECT_TRUE(shown(Point(-2, -48)));
    EXPECT_FALSE(shown(Point(2, 0)));
    EXPECT_EQ(t->vertexCount(), 4u);

    // From the centre on both axes: a centred box.
    t->setMidpoint(Point(0.5f, 0.5f));
    // The percentage is still 50, now applied to both sides: a 50 by 50 box reaching 25 from the
    // centre, so 23 is inside and 27 outside.
    t->setBarChangeRate(Point(1, 1));
    step();
    EXPECT_TRUE(shown(Point(-23, 23)));
    EXPECT_FALSE(shown(Point(-27, 0)));
    EXPECT_FALSE(shown(Point(0, 27)));
}

TEST_F(ProgressTest, SizeColourAndPercentageFollowTheSprite)
{
    Sprite* s = square();
    ProgressTimer* t = timerAtCentre(s);
    EXPECT_EQ(t->getSprite(), s);
    EXPECT_EQ(t->getContentSize(), Size(100, 100));
    EXPECT_EQ(t->getAnchorPoint(), Point(0.5f, 0.5f));
    // Values out of range are clamped to 0 and 100.
    t->setPercentage(150);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100);
    t->setPercentage(-5);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0);
    t->setPercentage(100);
    t->setOpacity(128);
    t->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(s->getOpacity(), 128);
    EXPECT_EQ(t->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
    step();
    // Green texture tinted red is black; so tint white back and check the opacity alone.
    EXPECT_TRUE(rgbNear(kCentre, Color3B(0, 0, 0)));
    t->setColor(Color3B(255, 255, 255));
    step();
    // The opacity set earlier outlasts the colour changes: 255 * 128 / 255 leaves green at 128
    // over black.
    EXPECT_TRUE(rgbNear(kCentre, Color3B(0, 128, 0)));
}

TEST_F(ProgressTest, TextureCoordinatesComeFromTheSpritesFrame)
{
    // Left half red, right half blue; the sprite shows only the blue half.
    Texture* sheet = texture(dir, "sheet.png", 100, 50, [](int x, int) { return x < 50 ? kRed : kBlue; });
    Sprite* blue = Sprite::createWithTexture(sheet, Rect(50, 0, 50, 50));
    ProgressTimer* t = timerAtCentre(blue);
    t->setPercentage(100);
    step();
    for (Point p : {Point(-23, 23), Point(23, -23), Point(0, 0)})
        EXPECT_TRUE(rgbNear(kCentre + p, Color3B(0, 0, 255))) << p.x << ", " << p.y;
    // The 50-point sprite ends 25 from the centre. Drawing the whole 100-point sheet would put red
    // here.
    EXPECT_TRUE(rgbNear(kCentre + Point(-27, 0), Color3B(0, 0, 0)));
}

TEST_F(ProgressTest, ProgressToRunsFromTheCurrentPercentage)
{
    ProgressTimer* t = timerAtCentre(square());
    t->runAction(ProgressTo::create(1, 100));
    step(0.f);  // the scene enters
    // Thirty frames of 1/60 make half of the one-second action, so the percentage is halfway from
    // 0 to 100.
    run(30, 1.f / 60);
    EXPECT_NEAR(t->getPercentage(), 50, 0.01);
    run(30, 1.f / 60);
    EXPECT_NEAR(t->getPercentage(), 100, 0.01);

    t->runAction(ProgressTo::create(0.5f, 60));
    // A quarter second is half of this action: 100 + (60 - 100) * 0.5 = 80.
    run(15, 1.f / 60);
    EXPECT_NEAR(t->getPercentage(), 80, 0.01) << "from 100 towards 60";
}

TEST_F(ProgressTest, ProgressFromToAndItsReverse)
{
    ProgressTimer* t = timerAtCentre(square());
    t->setPercentage(90);
    step(0.f);  // the scene enters
    ProgressFromTo* a = ProgressFromTo::create(1, 20, 40);
    t->runAction(a);
    // A step of no time makes the action write its start value, replacing 90 with 20 before any
    // progress.
    step(0.f);
    EXPECT_NEAR(t->getPercentage(), 20, 0.01) << "from the given start, not the current value";
    run(30, 1.f / 60);
    EXPECT_NEAR(t->getPercentage(), 30, 0.01);
    ProgressFromTo* back = a->reverse();
    // The forward action is only half done; left running, it would write the percentage too and
    // compete with the reverse, which ends at 20.
    t->stopAllActions();
    t->runAction(back);
    run(60, 1.f / 60);
    EXPECT_NEAR(t->getPercentage(), 20, 0.01);

    // On anything else they do nothing.
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(ProgressTo::create(0.1f, 50));
    // Ten frames outlast the 0.1 second action, so it runs to its end on a node that is no timer.
    run(10, 1.f / 60);
    EXPECT_FLOAT_EQ(plain->getPositionX(), 0);
    ProgressTo* copy = ProgressTo::create(1, 10)->copy();
    EXPECT_FLOAT_EQ(copy->getDuration(), 1);
    // The caller owns the reference that copy() returns and must release it.
    copy->release();
}
