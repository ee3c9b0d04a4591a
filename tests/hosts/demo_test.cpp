// The demo scene the hosts run: it loads its sheet, draws, and its menu drives an action and
// the transition to the second scene and back.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"
#include "hosts/demo/DemoScene.h"

namespace {

using engine::Color4B;
using engine::Point;

class DemoTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(demo::runDemo());
        run(5);
    }
    Point centre() const { return Point(winSize().width / 2, winSize().height * 0.5f); }  // the cat
    engine::Scene* running() const { return director()->getRunningScene(); }
};

bool isCatOrange(const Color4B& c) { return c.r > 200 && c.g > 120 && c.g < 200 && c.b < 110; }

TEST_F(DemoTest, DrawsTheSheetSpritesAndLabels)
{
    EXPECT_TRUE(isCatOrange(harness().pixelAtDesign(centre() + Point(0, -30))));
    // The title row holds light text over the dark background.
    int bright = 0;
    for (int x = 100; x < 540; x += 2) {
        const Color4B c = harness().pixelAtDesign(Point(float(x), winSize().height - 90));
        if (c.r > 150 && c.g > 150) ++bright;
    }
    EXPECT_GT(bright, 10);
}

TEST_F(DemoTest, JumpButtonMakesTheCatLeaveAndComeBack)
{
    const demo::ButtonSpots b = demo::buttonSpots();
    harness().tap(0, Point(b.jumpX, b.jumpY));
    run(20);  // mid-jump: the cat is up, its usual place shows background
    EXPECT_FALSE(isCatOrange(harness().pixelAtDesign(centre() + Point(0, -30))));
    run(40);
    EXPECT_TRUE(isCatOrange(harness().pixelAtDesign(centre() + Point(0, -30))));
}

TEST_F(DemoTest, NextAndBackTransitionBetweenTheScenes)
{
    engine::Scene* first = running();
    const demo::ButtonSpots b = demo::buttonSpots();
    harness().tap(0, Point(b.nextX, b.nextY));
    run(2);
    EXPECT_NE(dynamic_cast<engine::TransitionScene*>(running()), nullptr);
    run(60);
    engine::Scene* second = running();
    ASSERT_NE(second, first);
    EXPECT_EQ(dynamic_cast<engine::TransitionScene*>(second), nullptr);
    EXPECT_FALSE(isCatOrange(harness().pixelAtDesign(centre() + Point(0, -30))));

    harness().tap(0, Point(b.jumpX, b.jumpY));  // "Back" sits where "Jump" is
    run(62);
    EXPECT_NE(running(), second);
    EXPECT_EQ(dynamic_cast<engine::TransitionScene*>(running()), nullptr);
    EXPECT_TRUE(isCatOrange(harness().pixelAtDesign(centre() + Point(0, -30))));
}

}  // namespace
