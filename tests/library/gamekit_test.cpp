/*
 * Drives on-screen controls and layers with injected touches, keys and stepped frames, then reads
 * their state back. Small recorder classes turn callbacks into lists, so a test can compare the
 * order and number of calls as well as their values. The gesture tests also replace the clock: a
 * touch's duration comes from a millisecond counter the test moves by hand, while waits such as
 * the one for a second tap pass in frames. The two advance independently.
 */
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Time.h"
#include "engine/director/Director.h"
#include "engine/gl/ShaderCache.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrame.h"
#include "library/gamekit/LifeGauge.h"
#include "library/gamekit/LifePointLayer.h"
#include "library/gamekit/PausableLayer.h"
#include "library/gamekit/PauseMenuLayer.h"
#include "library/gamekit/XTLayer.h"
#include "library/gamekit/ZorvJoystick.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"
#include "support/SceneTest.h"

using namespace engine;
using namespace tavishe;

namespace {

// One picture serves as bar, life point and menu image; these tests check state, not looks.
std::string png()
{
    return testsupport::fixtureFolder(__FILE__) + "tmx/tiles.png";
}

class GameKitTest : public SceneTest {};

// ---- joystick ---------------------------------------------------------------------------

TEST_F(GameKitTest, JoystickFollowsTheTrackedTouch)
{
    // The first point is the disc's lower-left corner, so the centre is 100 + 50 = 150 on both
    // axes. Without pictures the disc and thumb still exist as nodes, and without a holder the
    // thumb hangs on the joystick itself.
    ZorvJoystick* stick = ZorvJoystick::create(Point(100, 100), nullptr, 50, nullptr, 20, nullptr);
    ASSERT_NE(stick, nullptr);
    scene->addChild(stick);
    EXPECT_EQ(stick->getCenter(), Point(150, 150));
    EXPECT_EQ(stick->getJoyStickBg()->getPosition(), Point(150, 150));
    EXPECT_EQ(stick->getJoyStickThumb()->getParent(), stick);

    harness().touchBegin(1, Point(300, 300));  // outside the disc
    EXPECT_FALSE(stick->getIsPressed());
    EXPECT_EQ(stick->getTrackedTouchId(), -1);
    harness().touchEnd(1, Point(300, 300));

    // 10 points right of the centre is 10 / 50 = 0.2 of the disc radius. That is within the
    // thumb's reach of 20, so the thumb sits right under the finger.
    harness().touchBegin(2, Point(160, 150));
    EXPECT_TRUE(stick->getIsPressed());
    EXPECT_TRUE(stick->getVelocity().fuzzyEquals(Point(0.2f, 0), 1e-5f));
    EXPECT_TRUE(stick->getJoyStickThumb()->getPosition().fuzzyEquals(Point(160, 150), 1e-4f));

    // Once tracked, a touch is followed outside the disc too. 450 points away, velocity is held at
    // length 1 and the thumb at 20 from the centre, hence x 170.
    harness().touchMove(2, Point(600, 150));  // far to the right
    EXPECT_TRUE(stick->getVelocity().fuzzyEquals(Point(1, 0), 1e-5f));
    EXPECT_FLOAT_EQ(stick->getThumbDistance(), 20);
    EXPECT_FLOAT_EQ(stick->getThumbAngle(), 0);
    EXPECT_TRUE(stick->getJoyStickThumb()->getPosition().fuzzyEquals(Point(170, 150), 1e-4f));

    // The limit is on the vector's length, not on each axis: a diagonal pull gives 1 / sqrt(2),
    // about 0.7071, per axis.
    harness().touchMove(2, Point(150 - 300, 150 - 300));
    EXPECT_TRUE(stick->getVelocity().fuzzyEquals(Point(-0.70710678f, -0.70710678f), 1e-5f));

    // Letting go recentres the thumb, zeroes the velocity and frees the tracked id for another
    // touch.
    harness().touchEnd(2, Point(150 - 300, 150 - 300));
    EXPECT_FALSE(stick->getIsPressed());
    EXPECT_EQ(stick->getVelocity(), Point(0, 0));
    EXPECT_TRUE(stick->getJoyStickThumb()->getPosition().fuzzyEquals(Point(150, 150), 1e-4f));
    EXPECT_EQ(stick->getTrackedTouchId(), -1);
}

TEST_F(GameKitTest, JoystickWithoutRadiusStaysStill)
{
    Node* holder = Node::create();
    scene->addChild(holder);
    // With a holder given, the background becomes the holder's child and not the joystick's.
    ZorvJoystick* stick = ZorvJoystick::create(Point(10, 10), nullptr, 0, nullptr, 0, holder);
    scene->addChild(stick);
    EXPECT_EQ(stick->getJoyStickBg()->getParent(), holder);
    // With radius 0 only a touch exactly on the centre can hit. It still presses the stick, but 0
    // / 0 must not reach the velocity or the thumb's position.
    harness().touchBegin(1, Point(10, 10));
    EXPECT_TRUE(stick->getIsPressed());
    EXPECT_EQ(stick->getVelocity(), Point(0, 0));
    EXPECT_FALSE(std::isnan(stick->getJoyStickThumb()->getPositionX()));
    // A cancelled touch releases the stick just as an ended one does.
    harness().touchCancel(1, Point(10, 10));
    EXPECT_FALSE(stick->getIsPressed());
}

// ---- life gauge -------------------------------------------------------------------------

class LifeRecorder : public LifeGauge::LifeAddDelegate {
public:
    // Keeps both values of each report, so a test can see whether the delegate was told the
    // clamped life.
    void lifeChanged(float oldLife, float newLife) override { calls.push_back({oldLife, newLife}); }
    std::vector<std::pair<float, float>> calls;
};

TEST_F(GameKitTest, LifeGaugeClampsAndAnimates)
{
    LifeGauge* gauge = LifeGauge::create(Sprite::create(png()), LifeGauge::kProgressDirectionRight, 100, 100);
    ASSERT_NE(gauge, nullptr);
    scene->addChild(gauge);
    // adoptRef takes over the reference from new, so the recorder is not leaked when the test
    // ends.
    auto rec = adoptRef(new LifeRecorder());
    gauge->addLifeAddDelegate(rec.get());
    EXPECT_EQ(gauge->getType(), ProgressTimerType::Bar);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 100);
    EXPECT_FLOAT_EQ(gauge->getDuration(), 0.5f);

    // 100 - 150 stops at 0, and the delegate hears 0 too, not -50.
    gauge->addLife(-150, false);
    EXPECT_EQ(gauge->currentLife(), 0);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 0);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0], std::make_pair(100.f, 0.f));

    gauge->setLife(100, false);
    gauge->setLife(50, true);  // half the bar in half the duration
    // The life itself jumps to its target at once; only the bar takes time to follow.
    EXPECT_EQ(gauge->currentLife(), 50);
    auto* tween = dynamic_cast<ActionInterval*>(gauge->getActionByTag(LifeGauge::kLifeActionTag));
    ASSERT_NE(tween, nullptr);
    // A change over the whole bar takes 0.5 s, so 50 of 100 takes 0.25 s.
    EXPECT_FLOAT_EQ(tween->getDuration(), 0.25f);
    // Six steps add up to 0.125 s, half of the tween, so the bar is half way from 100 to 50; six
    // more finish it.
    run(6, 0.125f / 6);
    EXPECT_NEAR(gauge->getPercentage(), 75, 0.5f);
    run(6, 0.125f / 6);
    EXPECT_NEAR(gauge->getPercentage(), 50, 1e-3f);

    // A plain set while a tween runs wins: the tween does not drag the bar back afterwards.
    gauge->setLife(0, true);
    run(2, 0.01f);
    gauge->setLife(100, false);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 100);
    // The replaced tween from 50 to 0 would last 0.25 s. These 0.4 s run past its end, so a tween
    // left alive would have shown itself by now.
    run(40, 0.01f);
    EXPECT_EQ(gauge->currentLife(), 100);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 100);

    rec->calls.clear();
    gauge->setPercentage(30);  // a zero change that reports the new life
    EXPECT_FLOAT_EQ(gauge->currentLife(), 30);
    // The frames come before the count, so a second report sent later would be caught as well.
    run(2);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 30);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_FLOAT_EQ(rec->calls[0].first, 30);
    EXPECT_FLOAT_EQ(rec->calls[0].second, 30);

    // The life stays at 30 while the maximum falls from 100 to 60: 30 / 60 is 50 %.
    gauge->setMaxLife(60);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 50);
    gauge->setMaxLife(0);  // no maximum: an empty bar, not a division by zero
    EXPECT_EQ(gauge->currentLife(), 0);
    EXPECT_FLOAT_EQ(gauge->getPercentage(), 0);
    // The animated path divides by the maximum as well, so it is tried with a maximum of 0.
    gauge->setLife(10, true);
    EXPECT_FALSE(std::isnan(gauge->getPercentage()));
}

TEST_F(GameKitTest, LifeGaugeDirections)
{
    LifeGauge* gauge = LifeGauge::create(Sprite::create(png()), 0, 10, 5);
    // The midpoint is the end the bar grows from and the rate names the axis that changes: 0 and 1
    // run along y from the bottom and the top, 2 and 3 along x from the left and the right.
    struct Case {
        int direction;
        Point midpoint, rate;
    } cases[] = {{0, {0, 0}, {0, 1}}, {1, {0, 1}, {0, 1}}, {2, {0, 0}, {1, 0}}, {3, {1, 0}, {1, 0}}};
    for (const Case& c : cases) {
        gauge->setDirection(c.direction);
        EXPECT_EQ(gauge->getMidpoint(), c.midpoint) << c.direction;
        EXPECT_EQ(gauge->getBarChangeRate(), c.rate) << c.direction;
    }
    // An unknown direction is ignored. The 3 expected below is left over from the loop's last
    // case, so the order of the cases matters.
    gauge->setDirection(7);
    EXPECT_EQ(gauge->getDirection(), 3);
    EXPECT_EQ(gauge->getMidpoint(), Point(1, 0));
    gauge->setColor(Color3B(10, 20, 30));
    // The colour is passed on to the inner sprite, and the gauge reports the same value.
    EXPECT_EQ(gauge->getSprite()->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(gauge->getColor(), Color3B(10, 20, 30));
}

// ---- life points ------------------------------------------------------------------------

TEST_F(GameKitTest, LifePointsShowTheirCountFromEitherSide)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(png());
    ASSERT_NE(batch, nullptr);
    // Five sprites, 64 wide with a gap of 4, begin at (10, 20), so they stand 68 apart.
    LifePointLayer* points = LifePointLayer::create(batch, Rect(0, 0, 64, 64), 5, Point(10, 20), 4);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->getSprites()->count(), 5u);
    EXPECT_EQ(batch->getChildrenCount(), 5u);
    // The fifth sprite is at x 10 + 4 * 68 = 282, and the content width ends at its right edge,
    // 282 + 64 = 346. The y offset of 20 is not part of the height.
    EXPECT_EQ(static_cast<Node*>(points->getSprites()->objectAtIndex(4))->getPosition(), Point(10 + 4 * 68, 20));
    EXPECT_EQ(points->getContentSize(), Size(10 + 4 * 68 + 64, 64));

    // One character per sprite in array order, which is also left to right on the screen: 'o'
    // visible, '.' hidden.
    auto shown = [&] {
        std::string s;
        for (Object* o : *points->getSprites()) s += static_cast<Node*>(o)->isVisible() ? 'o' : '.';
        return s;
    };
    EXPECT_EQ(shown(), "ooooo");
    points->decreaseLife();
    points->decreaseLife();
    EXPECT_EQ(points->currentLife(), 3);
    EXPECT_EQ(shown(), "ooo..");
    // Changing the side redraws the same three lives at once, without waiting for the next change
    // of life.
    points->setIsLeftToRight(false);
    EXPECT_EQ(shown(), "..ooo");
    points->addLife();
    EXPECT_EQ(shown(), ".oooo");

    // A life above the maximum raises the maximum to 7, but no sprites are added: the five there
    // are all show. The next addLife then stops at 7.
    points->setLife(7);
    EXPECT_EQ(points->getMaxLife(), 7);
    EXPECT_EQ(shown(), "ooooo");
    points->addLife();
    EXPECT_EQ(points->currentLife(), 7);
    // Negative values stop at 0, and so does a decrease from 0.
    points->setLife(-3);
    EXPECT_EQ(points->currentLife(), 0);
    EXPECT_EQ(shown(), ".....");
    points->decreaseLife();
    EXPECT_EQ(points->currentLife(), 0);

    EXPECT_EQ(LifePointLayer::create(nullptr, Rect(0, 0, 8, 8), 3, Point(), 0), nullptr);
}

// ---- pausing layer ----------------------------------------------------------------------

TEST_F(GameKitTest, PausableLayerLeavesTheExcludedNodeRunning)
{
    PausableLayer* layer = PausableLayer::create();
    Node* a = Node::create();
    Node* keep = Node::create();
    Node* keepChild = Node::create();
    layer->addChild(a);
    layer->addChild(keep);
    keep->addChild(keepChild);
    scene->addChild(layer);
    // Each move lasts 10 s, far longer than the 2 s of frames in this test, so a node that stands
    // still is paused and not finished.
    for (Node* n : {a, keep, keepChild}) n->runAction(MoveBy::create(10, Point(100, 0)));
    // The exclusion covers only the node itself: its child is paused even though it keeps moving.
    layer->pauseAllChildren(layer, keep, nullptr);
    run(5, 0.1f);
    EXPECT_EQ(a->getPositionX(), 0);
    EXPECT_EQ(keepChild->getPositionX(), 0);
    EXPECT_GT(keep->getPositionX(), 0);
    layer->resumeAll();
    run(5, 0.1f);
    EXPECT_GT(a->getPositionX(), 0);
    EXPECT_GT(keepChild->getPositionX(), 0);
    layer->pauseAll();
    // The excluded node has already moved, so the pause is judged against this reading and not
    // against 0.
    const float x = keep->getPositionX();
    run(5, 0.1f);
    EXPECT_EQ(keep->getPositionX(), x);
    // This also undoes pauseAll, not just pauseAllChildren.
    layer->resumeAllChildren();
    run(5, 0.1f);
    EXPECT_GT(keep->getPositionX(), x);
}

// ---- pause menu -------------------------------------------------------------------------

class MenuRecorder : public PauseMenuLayerDelegate {
public:
    void onPauseMenuLayerMenuSelected(PauseMenuLayer*, int tag) override { events.push_back("menu" + std::to_string(tag)); }
    void onPauseMenuLayerShow(PauseMenuLayer*, bool flag) override { events.push_back(flag ? "show1" : "show0"); }
    void onPauseMenuLayerDismissFinished(PauseMenuLayer* l, bool flag) override
    {
        events.push_back(flag ? "dismissed1" : "dismissed0");
        // The state changes before the delegate is told, so a delegate that asks during this call
        // sees the menu as gone.
        EXPECT_FALSE(l->isShowing());
    }
    void onPauseMenuLayerKeyBackClicked(PauseMenuLayer* l) override
    {
        events.push_back("back");
        // The back key is reported before the menu starts to leave, so it still counts as showing
        // here.
        EXPECT_TRUE(l->isShowing());
    }
    std::vector<std::string> events;
};

// Lies under the pause menu and counts the touches that reach it; a count that stays the same
// means the menu swallowed the touch.
class Catcher : public Layer {
public:
    static Catcher* create()
    {
        auto* c = createAutoreleased<Catcher>(&Catcher::init);
        c->setTouchEnabled(true);
        return c;
    }
    void ccTouchesBegan(const TouchSet&) override { ++touches; }
    int touches = 0;
};

TEST_F(GameKitTest, PauseMenuShowsSwallowsAndDismisses)
{
    PauseMenuLayer* menu = PauseMenuLayer::createWithFile(png(), png(), png(), png(), true);
    ASSERT_NE(menu, nullptr);
    MenuRecorder rec;
    menu->setDelegate(&rec);
    Catcher* below = Catcher::create();
    scene->addChild(below);
    scene->addChild(menu);
    menu->setPosition(Point(320, 568));

    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(menu->isShowing());
    Menu* items = menu->getMenu();
    ASSERT_EQ(items, menu->getChildByTag(PauseMenuLayer::kMenuTag));
    EXPECT_EQ(items->getTouchPriority(), -130);
    // The items take no touches until the show action has finished.
    EXPECT_FALSE(items->isTouchEnabled());
    ASSERT_EQ(items->getChildrenCount(), 3u);
    auto* second = dynamic_cast<MenuItemSprite*>(items->getChildByTag(1));
    ASSERT_NE(second, nullptr);
    // The pressed look is the same picture darkened to 60 %: 255 * 0.6 = 153.
    EXPECT_EQ(static_cast<Sprite*>(second->getSelectedImage())->getColor(), Color3B(153, 153, 153));
    EXPECT_EQ(menu->getBackground()->getShaderProgram(),
              ShaderCache::getInstance()->programForKey(kShader_PositionTextureColorAlphaTest));

    // A hidden menu swallows nothing, so the tap reaches the layer below.
    harness().tap(1, Point(5, 5));
    EXPECT_EQ(below->touches, 1);

    menu->show(MoveBy::create(0.5f, Point(0, 10)));
    // Showing is reported and touches are swallowed from this call on, while the action still has
    // half a second to run.
    EXPECT_TRUE(menu->isShowing());
    EXPECT_EQ(rec.events, std::vector<std::string>{"show1"});
    harness().tap(1, Point(5, 5));
    EXPECT_EQ(below->touches, 1);  // swallowed
    step();
    EXPECT_TRUE(menu->isVisible());
    // If this call were queued instead of ignored, the menu would not be showing after the 40
    // frames.
    menu->dismiss();  // too early: ignored
    run(40);
    EXPECT_TRUE(menu->isShowing());
    EXPECT_TRUE(menu->isShowFinished());
    EXPECT_TRUE(items->isTouchEnabled());
    // The back key is taken once the menu has fully appeared.
    EXPECT_TRUE(director()->getKeypadDispatcher()->isRegistered(menu));

    // The item sits inside nested nodes, so its centre is converted to world space, where the
    // touches are injected.
    const Point centre = second->convertToWorldSpace(Point(second->getContentSize().width / 2, second->getContentSize().height / 2));
    harness().tap(3, centre);
    // Choosing an item only reports its tag; it does not dismiss the menu.
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[1], "menu1");

    // The back key reports itself and then starts the dismissal on its own, so the explicit call
    // after it must add no second event.
    harness().back();
    menu->dismiss();  // already going: not a second dismissal
    run(40);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"show1", "menu1", "back", "dismissed0"}));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(menu->isShowing());
    // The cast names the interface under which the layer is looked up. Once it is unregistered,
    // the next tap reaches the layer below again.
    EXPECT_FALSE(director()->getTouchDispatcher()->isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
    harness().tap(1, Point(5, 5));
    EXPECT_EQ(below->touches, 2);

    // One picture that cannot be loaded is enough to make the whole creation fail.
    EXPECT_EQ(PauseMenuLayer::createWithFile(png(), "missing.png", png(), png(), false), nullptr);
}

// ---- gestures ---------------------------------------------------------------------------

long long g_ms = 1000000;

class Gestures : public XTLayer {
public:
    static Gestures* create()
    {
        return createAutoreleased<Gestures>(&Gestures::init);
    }
    void xtTapGesture(const Point&) override { events.push_back("tap"); }
    void xtDoubleTapGesture(const Point&) override { events.push_back("double"); }
    void xtLongTapGesture(const Point&) override { events.push_back("long"); }
    // The direction is recorded as its number, so the tests below read swipe1 for right, swipe2
    // for up and swipe3 for down.
    void xtSwipeGesture(XTTouchDirection d, float distance, float speed) override
    {
        events.push_back("swipe" + std::to_string(d));
        lastDistance = distance;
        lastSpeed = speed;
    }
    std::vector<std::string> events;
    float lastDistance = 0, lastSpeed = 0;
};

class XTLayerTest : public GameKitTest {
protected:
    void SetUp() override
    {
        GameKitTest::SetUp();
        // Splits the counter into seconds and microseconds: 1000300 ms becomes 1000 s and 300000
        // us. The counter is not reset between tests, which does no harm because only differences
        // matter.
        timeutil::setClockForTests([](struct timeval* tv) {
            tv->tv_sec = g_ms / 1000;
            tv->tv_usec = (g_ms % 1000) * 1000;
        });
        layer = Gestures::create();
        scene->addChild(layer);
    }
    void TearDown() override
    {
        // Takes the test clock out again, so it does not stay behind for later tests.
        timeutil::setClockForTests({});
        GameKitTest::TearDown();
    }
    // A touch from a to b taking ms milliseconds, then the double-tap wait in frames.
    void touch(Point a, Point b, int ms, bool settle = true)
    {
        harness().touchBegin(1, a);
        // Sent only when the points differ, because a touch that has moved no longer counts as a
        // tap.
        if (a != b) harness().touchMove(1, b);
        // Moving the counter between begin and end makes the touch last exactly ms, whatever the
        // frames do.
        g_ms += ms;
        harness().touchEnd(1, b);
        if (settle) run(20);
    }
    Gestures* layer = nullptr;
};

TEST_F(XTLayerTest, SwipesByDistanceAndTime)
{
    touch(Point(100, 500), Point(300, 500), 300);  // 200 of 640 points: 31 %
    ASSERT_EQ(layer->events, std::vector<std::string>{"swipe1"});
    EXPECT_FLOAT_EQ(layer->lastDistance, 200);
    // The speed is in points per millisecond.
    EXPECT_FLOAT_EQ(layer->lastSpeed, 200.f / 300);

    layer->events.clear();
    touch(Point(300, 500), Point(100, 500), 600);  // too slow, and a moved touch is no tap
    EXPECT_TRUE(layer->events.empty());

    // 500 of the window's 1136 points is 44 %, enough for a swipe along y. The 20 of 640 in the
    // third touch is only 3 %.
    touch(Point(300, 900), Point(300, 400), 100);
    touch(Point(300, 400), Point(300, 900), 100);
    touch(Point(300, 400), Point(320, 400), 100);  // too short for a swipe
    EXPECT_EQ(layer->events, (std::vector<std::string>{"swipe3", "swipe2"}));

    touch(Point(300, 400), Point(500, 400), 0);  // no time at all: no division by zero
    ASSERT_EQ(layer->events.size(), 3u);
    EXPECT_FALSE(std::isinf(layer->lastSpeed));
}

TEST_F(XTLayerTest, TapsDoubleTapsAndLongTaps)
{
    touch(Point(200, 200), Point(200, 200), 50);
    EXPECT_EQ(layer->events, std::vector<std::string>{"tap"});

    layer->events.clear();
    // Not settled, so the first tap is still waiting when the second arrives five frames later.
    touch(Point(200, 200), Point(200, 200), 50, false);
    run(5);
    touch(Point(200, 200), Point(200, 200), 50, false);
    // Long enough for a waiting single tap to fire. Only "double" may be recorded, so the second
    // tap must have cancelled it.
    run(20);
    EXPECT_EQ(layer->events, std::vector<std::string>{"double"});

    layer->events.clear();
    // A touch held for two seconds is a long tap, and no plain tap may follow once the wait is
    // over.
    touch(Point(200, 200), Point(200, 200), 2000);
    EXPECT_EQ(layer->events, std::vector<std::string>{"long"});
}

}  // namespace
