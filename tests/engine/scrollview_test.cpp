// Scroll views: the view box apart from the content size, offsets and clamping, did-scroll on
// every change, drags, flings, bounce, pinch zoom, touch claims that do not swallow, and the
// scissor clip on screen, nested, and inside a render texture.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/views/ScrollView.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Keeps one ordered list of event names next to the values seen at each call, so a test can check
// both the order of zoom and scroll and the offset at a given frame.
class Recorder : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView* view) override
    {
        events.push_back("scroll");
        offsets.push_back(view->getContentOffset());
        // Runs after the offset is stored, because the hook may take the view out of its parent
        // and the view should not be read afterwards.
        if (onScroll) onScroll(view);
    }
    void scrollViewDidZoom(ScrollView* view) override
    {
        events.push_back("zoom");
        zooms.push_back(view->getZoomScale());
    }
    int scrolls() const { return static_cast<int>(offsets.size()); }
    // Empties the records but leaves onScroll in place.
    void clear()
    {
        events.clear();
        offsets.clear();
        zooms.clear();
    }

    std::vector<std::string> events;
    std::vector<Point> offsets;
    std::vector<float> zooms;
    std::function<void(ScrollView*)> onScroll;
};

// Adds up touches rather than calls, so two fingers arriving in one set count as 2.
class Standard : public StandardTouchDelegate {
public:
    void ccTouchesBegan(const TouchSet& touches) override { began += static_cast<int>(touches.size()); }
    int began = 0;
};

class Clicks : public Object {
public:
    void onItem(Object*) { ++count; }
    int count = 0;
};

// View 300x200 with its lower-left corner at (100, 300); content 300x600.
class ScrollViewTest : public EngineLogicTest {
protected:
    // Offsets start at (0, 0), which shows the bottom of the content. With this view and content
    // the smallest offset is 200 - 600 = -400 in y and 0 in x; the tests' numbers build on that
    // range.
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        scene = Scene::create();
        // Stands between scene and view so that a test can hide an ancestor without touching the
        // view itself.
        parent = Node::create();
        scene->addChild(parent);
        view = ScrollView::create(Size(300, 200));
        view->setPosition(Point(100, 300));
        view->setContentSize(Size(300, 600));
        view->setDelegate(&recorder);
        parent->addChild(view);
        director()->runWithScene(scene);
        // Lets the scene start running before any touch is sent. Whatever the setup reported to
        // the delegate is then dropped, so counts start from 0.
        step();
        recorder.clear();
    }

    // A drag by `by` in steps of at most 10 points, finger kept down.
    void drag(Point from, Point by, int id = 1)
    {
        harness().touchBegin(id, from);
        // The longer axis sets the count: (0, 50) gives 5 moves of 10 and (20, 30) gives 3. A zero
        // distance gives no moves at all.
        const int steps = static_cast<int>(std::ceil(std::max(std::fabs(by.x), std::fabs(by.y)) / 10));
        // Each point is worked out from the start and not from the one before, so rounding does
        // not build up and the last move lands on from + by.
        for (int i = 1; i <= steps; ++i) harness().touchMove(id, from + by * (float(i) / float(steps)));
    }

    Scene* scene = nullptr;
    Node* parent = nullptr;
    ScrollView* view = nullptr;
    Recorder recorder;
};

TEST_F(ScrollViewTest, TheNodeBoxIsTheViewRectWhileTheContentSizeIsTheContainers)
{
    EXPECT_EQ(view->getContentSize(), Size(300, 600));
    EXPECT_EQ(view->getContainer()->getContentSize(), Size(300, 600));
    EXPECT_EQ(view->getViewSize(), Size(300, 200));
    EXPECT_EQ(view->boundingBox(), Rect(100, 300, 300, 200));

    // Placed by its anchor, the view rect is what moves into place (tables at (0.5, 1)).
    view->ignoreAnchorPointForPosition(false);
    // The anchor is measured on the 300x200 view: x = 320 - 150 = 170 and y = 1000 - 200 = 800.
    view->setAnchorPoint(Point(0.5f, 1));
    view->setPosition(Point(320, 1000));
    EXPECT_EQ(view->boundingBox(), Rect(170, 800, 300, 200));
    EXPECT_EQ(view->getViewRectInWorld(), Rect(170, 800, 300, 200));
    // If the box followed the content height, y would become 1000 - 900 = 100.
    view->setContentSize(Size(300, 900));
    EXPECT_EQ(view->boundingBox(), Rect(170, 800, 300, 200)) << "content size does not move the box";
    view->setViewSize(Size(200, 100));
    // The anchor point stays at (320, 1000), so the smaller view gives 320 - 100 = 220 and 1000 -
    // 100 = 900.
    EXPECT_EQ(view->boundingBox(), Rect(220, 900, 200, 100));
}

// With bounce off, an offset is held between view size minus content size and 0 on both axes. For
// 600x600 content the x minimum is 300 - 600 = -300. For content 120 high the minimum is 200 - 120
// = 80, above the maximum of 0.
TEST_F(ScrollViewTest, OffsetsAreClampedWithBounceOffAndSetAsGivenWithItOn)
{
    struct Case {
        bool bounce;
        Size content;
        Point set, expected;
    } const cases[] = {
        {false, Size(300, 600), Point(0, 100), Point(0, 0)},
        {false, Size(300, 600), Point(0, -500), Point(0, -400)},
        {false, Size(300, 600), Point(0, -250), Point(0, -250)},
        {false, Size(300, 600), Point(-50, -250), Point(0, -250)},  // content as wide as the view
        {false, Size(600, 600), Point(-500, 30), Point(-300, 0)},
        // Shorter than the view: min > max and the min wins, so the content sits at the top.
        {false, Size(300, 120), Point(0, -40), Point(0, 80)},
        {false, Size(300, 120), Point(0, 0), Point(0, 80)},
        {true, Size(300, 600), Point(0, 100), Point(0, 100)},
        {true, Size(300, 600), Point(0, -500), Point(0, -500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bounce " << c.bounce << " content " << c.content.height << " set "
                                        << c.set.x << "," << c.set.y);
        view->setBounceable(c.bounce);
        view->setContentSize(c.content);
        // Cleared after the bounce and size changes, so the count covers the offset call alone.
        recorder.clear();
        view->setContentOffset(c.set);
        EXPECT_EQ(view->getContentOffset(), c.expected);
        // The offset is the container's own position, not a second value that could drift apart
        // from it.
        EXPECT_EQ(view->getContainer()->getPosition(), c.expected);
        EXPECT_EQ(recorder.scrolls(), 1) << "one programmatic change, one did scroll";
    }
}

// -400 was the limit for a height of 600. At 300 the limit is 200 - 300 = -100, so the offset is
// now out of range and stays there until something sets it again.
TEST_F(ScrollViewTest, SettingTheContentSizeDoesNotMoveTheContainer)
{
    view->setBounceable(false);
    view->setContentOffset(Point(0, -400));
    recorder.clear();
    view->setContentSize(Size(300, 300));
    EXPECT_EQ(view->getContentOffset(), Point(0, -400));
    EXPECT_EQ(recorder.scrolls(), 0);
    EXPECT_EQ(view->minContainerOffset(), Point(0, -100));
}

TEST_F(ScrollViewTest, AnAnimatedOffsetMovesOverAFewFramesWithADidScrollInEach)
{
    view->setContentOffset(Point(0, -300), true);
    EXPECT_EQ(view->getContentOffset(), Point(0, 0)) << "nothing moves before the first frame";
    EXPECT_TRUE(view->isScrolling());
    int frames = 0;
    // The cap of 60 keeps a move that does not finish from hanging the test; the frame count
    // checks below then fail instead.
    while (view->isScrolling() && frames < 60) {
        step();
        ++frames;
        EXPECT_EQ(recorder.scrolls(), frames);
    }
    // 0.15 x 60 = 9 frames. One more is allowed, as summed frame times can fall just short of the
    // duration.
    EXPECT_GE(frames, 9);  // 0.15 s at 60 frames per second
    EXPECT_LE(frames, 10);
    EXPECT_EQ(view->getContentOffset(), Point(0, -300));
    // Ease-out: more than half the way after the first third of the time.
    EXPECT_LT(recorder.offsets[2].y, -150);
    run(5);
    EXPECT_EQ(recorder.scrolls(), frames) << "quiet once arrived";
}

TEST_F(ScrollViewTest, ADragMovesTheOffsetByTheFingerAndCallsDidScrollOnEachMove)
{
    view->setBounceable(false);
    view->setContentOffset(Point(0, -200));
    recorder.clear();
    // Five moves of 10 points. The first one is already past the seven point threshold, so there
    // are five calls and the full 50 points: -200 + 50 = -150.
    drag(Point(200, 350), Point(0, 50));
    EXPECT_EQ(view->getContentOffset(), Point(0, -150));
    EXPECT_EQ(recorder.scrolls(), 5);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_TRUE(view->isDragging());
    harness().touchEnd(1, Point(200, 400));
    // Lifting the finger clears both flags, so the next touch has to pass the threshold again.
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
}

TEST_F(ScrollViewTest, NothingMovesUntilTheFingerHasTravelledSevenPoints)
{
    view->setContentOffset(Point(0, -200));
    recorder.clear();
    harness().touchBegin(1, Point(200, 350));
    harness().touchMove(1, Point(200, 354));
    // Exactly 7 points from the start is not enough yet.
    harness().touchMove(1, Point(200, 357));
    EXPECT_EQ(recorder.scrolls(), 0);
    EXPECT_FALSE(view->isTouchMoved());
    harness().touchMove(1, Point(200, 359));  // 9 points from the start: the whole 9 apply
    EXPECT_TRUE(view->isTouchMoved());
    // -200 + 9 = -191. Applying just the last step, from 357 to 359, would give -198 and leave the
    // content lagging behind the finger.
    EXPECT_EQ(view->getContentOffset(), Point(0, -191));
    EXPECT_EQ(recorder.scrolls(), 1);
}

TEST_F(ScrollViewTest, TheDirectionConstrainsTheDrag)
{
    // Wider and taller than the view, so there is room to move on both axes and the direction
    // alone decides which parts of (20, 30) count.
    view->setContentSize(Size(900, 600));
    const struct {
        ScrollViewDirection direction;
        Point expected;
    } cases[] = {
        {ScrollViewDirection::kVertical, Point(-100, -170)},
        {ScrollViewDirection::kHorizontal, Point(-80, -200)},
        {ScrollViewDirection::kBoth, Point(-80, -170)},
    };
    for (const auto& c : cases) {
        view->setDirection(c.direction);
        view->setContentOffset(Point(-100, -200));
        drag(Point(200, 350), Point(20, 30));
        EXPECT_EQ(view->getContentOffset(), c.expected);
        // drag() leaves finger 1 down; this frees the id for the next case.
        harness().touchCancel(1, Point(220, 380));
    }
}

TEST_F(ScrollViewTest, AFlingKeepsTheLastStepAsSpeedAndLosesFivePercentAFrame)
{
    // Tall enough that the fling ends by itself: release at -1000 + 60 = -940 plus about 390
    // leaves it near -550, far from the edge at 0.
    view->setContentSize(Size(300, 2000));
    view->setContentOffset(Point(0, -1000));
    drag(Point(200, 320), Point(0, 40));  // steps of 10
    // Twice the earlier steps, so the first fling frame tells whether the speed comes from the
    // last step (20) or from an average over the drag.
    harness().touchMove(1, Point(200, 380));  // last step: 20
    const Point released = view->getContentOffset();
    harness().touchEnd(1, Point(200, 380));
    EXPECT_TRUE(view->isScrolling());
    // Cleared after the release, so the later count covers fling frames alone.
    recorder.clear();
    step();
    EXPECT_FLOAT_EQ(view->getContentOffset().y, released.y + 20);
    step();
    // 20 x 0.95 = 19 on the second frame.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, released.y + 20 + 19);
    run(200);
    // Speed falls below 0.5 after 72 frames, as 20 x 0.95^72 is about 0.498. The distance covered
    // by then is 400 x (1 - 0.95^72), about 390.
    EXPECT_FALSE(view->isScrolling());
    // 20 / (1 - 0.95) = 400 in the limit; it stops once the speed is under half a point.
    EXPECT_NEAR(view->getContentOffset().y, released.y + 390, 10);
    const int frames = recorder.scrolls();
    EXPECT_GT(frames, 50);
    run(5);
    // A finished fling must go quiet; the delegate gets no calls while the offset stands still.
    EXPECT_EQ(recorder.scrolls(), frames);
}

TEST_F(ScrollViewTest, WithBounceOffAFlingStopsAtTheEdge)
{
    view->setBounceable(false);
    // The drag ends at -20 with a speed of 10. The fling then reaches -10 and -0.5, and the third
    // frame would pass 0, where it is held and stopped.
    view->setContentOffset(Point(0, -60));
    drag(Point(200, 320), Point(0, 40));
    harness().touchEnd(1, Point(200, 360));
    run(5);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(view->getContentOffset(), Point(0, 0));
}

TEST_F(ScrollViewTest, WithBounceOnTheContentGoesPastTheEdgeAndComesBackAnimated)
{
    // The drag crosses the edge: -20 + 60 = 40, which is 40 points beyond the maximum of 0.
    view->setContentOffset(Point(0, -20));
    drag(Point(200, 320), Point(0, 60));
    EXPECT_EQ(view->getContentOffset(), Point(0, 40)) << "not clamped while bouncing";
    // Without this step the release speed would be 10 and the content would travel further out
    // first. 0.3 is under the half point at which a fling stops.
    harness().touchMove(1, Point(200, 380.3f));  // almost still at the end: no real fling
    harness().touchEnd(1, Point(200, 380.3f));
    recorder.clear();
    run(3);
    const float mid = view->getContentOffset().y;
    // Strictly between the two ends after three frames, which rules out a jump straight back to
    // the edge.
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 40);
    run(30);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(view->getContentOffset(), Point(0, 0));
    EXPECT_GE(recorder.scrolls(), 9) << "did scroll on every frame of the move back";
}

// With no drag there is nothing to animate from: the release puts the offset back in a single
// change, unlike the move back after a drag past the edge.
TEST_F(ScrollViewTest, ATapWithBounceOnPutsOutOfBoundsContentBackAtOnce)
{
    view->setContentOffset(Point(0, 100));
    recorder.clear();
    harness().tap(1, Point(200, 350));
    EXPECT_EQ(view->getContentOffset(), Point(0, 0));
    EXPECT_EQ(recorder.scrolls(), 1);
    EXPECT_FALSE(view->isScrolling());
}

TEST_F(ScrollViewTest, AFingerOnTheContentStopsAFling)
{
    view->setContentSize(Size(300, 2000));
    view->setContentOffset(Point(0, -1000));
    drag(Point(200, 320), Point(0, 60));
    harness().touchEnd(1, Point(200, 380));
    run(3);
    EXPECT_TRUE(view->isScrolling());
    // A different finger from the one that started the fling. It is still down when the test ends,
    // and pressing it is enough to stop the motion.
    harness().touchBegin(2, Point(200, 350));
    const Point held = view->getContentOffset();
    run(3);
    EXPECT_FALSE(view->isScrolling());
    EXPECT_EQ(view->getContentOffset(), held);
}

TEST_F(ScrollViewTest, APinchZoomsAroundTheMidpointWithinTheRange)
{
    view->setMinScale(1);
    view->setMaxScale(2);
    view->setContentOffset(Point(0, -150));
    const Point mid(200, 350);
    // The container's origin is at (100, 150) on screen, so the content point under the midpoint
    // is (100, 200). Zooming has to move the container so that this point stays under the
    // midpoint.
    const Point underMid = view->getContainer()->convertToNodeSpace(mid);
    harness().touchesBegin({{1, Point(150, 350)}, {2, Point(250, 350)}});
    EXPECT_FLOAT_EQ(view->getTouchLength(), 100);
    // A second finger turns the gesture into a pinch, so the view no longer counts as dragged.
    EXPECT_FALSE(view->isDragging());
    recorder.clear();
    harness().touchesMove({{1, Point(100, 350)}, {2, Point(300, 350)}});
    // The fingers go from 100 to 200 points apart, which doubles the scale and lands exactly on
    // the maximum.
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    const Point now = view->getContainer()->convertToWorldSpace(underMid);
    EXPECT_NEAR(now.x, mid.x, 1e-3);
    EXPECT_NEAR(now.y, mid.y, 1e-3);
    // An assertion, since the next two lines index the list. Zoom is reported before the scroll
    // that keeps the midpoint in place.
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], "zoom");
    EXPECT_EQ(recorder.events[1], "scroll");
    // Spreading further stays at the maximum.
    harness().touchesMove({{1, Point(0, 350)}, {2, Point(400, 350)}});
    // Fingers 400 apart against 100 at the start would ask for a scale of 4.
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    harness().touchesEnd({{1, Point(0, 350)}, {2, Point(400, 350)}});
}

// With no fingers down the middle of the view is the fixed point: half of 300x200 is (150, 100).
// Requests of 5 and 0.1 are cut to the limits 3 and 0.5.
TEST_F(ScrollViewTest, SetZoomScaleClampsAndKeepsTheViewCentreWithoutATouch)
{
    view->setMinScale(0.5f);
    view->setMaxScale(3);
    view->setContentOffset(Point(0, -200));
    const Point centre = view->convertToWorldSpace(Point(150, 100));
    const Point under = view->getContainer()->convertToNodeSpace(centre);
    view->setZoomScale(5);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 3);
    const Point now = view->getContainer()->convertToWorldSpace(under);
    EXPECT_NEAR(now.x, centre.x, 1e-3);
    EXPECT_NEAR(now.y, centre.y, 1e-3);
    view->setZoomScale(0.1f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 0.5f);
    // At 0.5 the content measures 150x300, so the minimum is 300 - 150 = 150 and 200 - 300 = -100.
    EXPECT_EQ(view->minContainerOffset(), Point(150, -100)) << "bounds follow the zoom";
}

// The view covers x 100 to 400 and y 300 to 500, with its edges included. A hidden parent blocks
// claims just like a hidden view, so visibility is judged along the ancestors as well.
TEST_F(ScrollViewTest, TouchesAreClaimedOnlyInsideAVisibleViewAndAtMostTwo)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
        Point at;
        bool claimed;
    } const cases[] = {
        {"inside", nullptr, Point(200, 350), true},
        {"on the edge", nullptr, Point(100, 300), true},
        {"below, over the content", nullptr, Point(200, 250), false},
        {"beside", nullptr, Point(450, 350), false},
        {"view hidden", [&] { view->setVisible(false); }, Point(200, 350), false},
        {"parent hidden", [&] { parent->setVisible(false); }, Point(200, 350), false},
        {"touch off", [&] { view->setTouchEnabled(false); }, Point(200, 350), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setups leave their change behind, so all three switches go back on before the next case.
        view->setVisible(true);
        parent->setVisible(true);
        view->setTouchEnabled(true);
        if (c.setup) c.setup();
        harness().touchBegin(1, c.at);
        EXPECT_EQ(view->getTouches()->count(), c.claimed ? 1u : 0u);
        harness().touchEnd(1, c.at);
        // Holds for unclaimed touches too: ending one the view did not take must not disturb its
        // set.
        EXPECT_EQ(view->getTouches()->count(), 0u);
    }
    view->setTouchEnabled(true);
    // All three points lie inside the view, so the third is refused because of the limit and not
    // because of its position.
    harness().touchesBegin({{1, Point(150, 350)}, {2, Point(250, 350)}, {3, Point(300, 350)}});
    EXPECT_EQ(view->getTouches()->count(), 2u);
}

TEST_F(ScrollViewTest, TheViewDoesNotSwallowSoHandlersBehindItSeeTheTouch)
{
    Standard behind;
    director()->getTouchDispatcher()->addStandardDelegate(&behind, 0);
    harness().touchBegin(1, Point(200, 350));
    EXPECT_EQ(view->getTouches()->count(), 1u);
    EXPECT_EQ(behind.began, 1);
    harness().touchEnd(1, Point(200, 350));
    // The dispatcher was given the address of a local object, so it has to be taken out before the
    // function returns.
    director()->getTouchDispatcher()->removeDelegate(&behind);
    EXPECT_EQ(director()->getTouchDispatcher()->getPriority(view), 0);
    // Changing the priority of a view that is already registered takes effect in the dispatcher
    // without adding it again.
    view->setTouchPriority(1);
    EXPECT_EQ(director()->getTouchDispatcher()->getPriority(view), 1);
}

TEST_F(ScrollViewTest, AMenuInTheContainerAtTheSamePriorityStillActivatesOnATap)
{
    auto clicks = adoptRef(new Clicks());
    MenuItem* item = MenuItem::create(clicks.get(), sel(&Clicks::onItem));
    item->setContentSize(Size(100, 40));
    item->setPosition(Point(150, 270));  // container space; on screen (250, 420) at offset (0, -150)
    Menu* menu = Menu::create(item, nullptr);
    // At the origin the menu's space equals the container's, so the item's position can be read as
    // container coordinates.
    menu->setPosition(Point());
    menu->setTouchPriority(-130);
    view->setTouchPriority(-130);
    view->setBounceable(false);

    // Built the way popups build them: the view enters first, the menu inside it after.
    Ref<ScrollView> keep(view);
    view->removeFromParent();
    view->getContainer()->addChild(menu);
    // Adding the view back with the menu already inside makes both enter again, the view first. At
    // equal priority that order decides who sees a touch first, and the tap still has to reach the
    // item.
    parent->addChild(view);
    view->setContentOffset(Point(0, -150));

    harness().tap(1, Point(250, 420));
    EXPECT_EQ(clicks->count, 1);
    // Scrolled so the item sits across the bottom edge: the part outside the clip still
    // takes taps, since menus hit-test without the clip.
    view->setContentOffset(Point(0, -260));  // item now spans y 290..330 on screen
    // The view's bottom edge is at y 300, so 295 lies outside the view but within the item.
    harness().tap(1, Point(250, 295));
    EXPECT_EQ(clicks->count, 2);
}

TEST_F(ScrollViewTest, SetContainerReplacesTheOldOneAndTakesItsSize)
{
    Node* old = view->getContainer();
    // Keeps the replaced container alive, so asking for its parent afterwards is valid.
    Ref<Node> keepOld(old);
    Node* next = Node::create();
    next->setContentSize(Size(800, 900));
    // Position and anchor start away from zero so that the reset done by setContainer() can be
    // seen.
    next->setPosition(Point(5, 5));
    next->setAnchorPoint(Point(0.5f, 0.5f));
    view->setContainer(next);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(view->getContainer(), next);
    EXPECT_EQ(next->getParent(), view);
    EXPECT_EQ(next->getPosition(), Point());
    EXPECT_EQ(next->getAnchorPoint(), Point());
    EXPECT_TRUE(next->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(view->getContentSize(), Size(800, 900));
}

// The view may be destroyed by its own callback in the middle of a drag. The remaining moves, the
// release and the frames after it must all cope with that, and the test does not use the fixture's
// view pointer again.
TEST_F(ScrollViewTest, ADelegateMayDropTheViewFromItsDidScroll)
{
    recorder.onScroll = [](ScrollView* v) {
        // The parent check keeps a later did scroll from removing the view twice.
        if (v->getParent()) v->removeFromParent();
    };
    drag(Point(200, 350), Point(0, 40));
    harness().touchEnd(1, Point(200, 390));
    run(3);
    EXPECT_GE(recorder.scrolls(), 1);
}

// ---- drawing -------------------------------------------------------------------------------

const Color3B kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

// A view at (100, 100), 200x200, over a red content of 600x600.
class ScrollViewClipTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scene = Scene::create();
        view = clippedView(Point(100, 100), Color4B(255, 0, 0, 255));
        scene->addChild(view);
        director()->runWithScene(scene);
    }

    // The content is three times the view's size each way, so to the right of the view and above
    // it there is colour that would show if the clip failed.
    static ScrollView* clippedView(Point at, Color4B colour)
    {
        ScrollView* v = ScrollView::create(Size(200, 200));
        v->setPosition(at);
        v->setContentSize(Size(600, 600));
        v->getContainer()->addChild(LayerColor::create(colour, 600, 600));
        return v;
    }

    Scene* scene = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(ScrollViewClipTest, ChildrenAreClippedToTheViewRectOnScreenAtAnyScale)
{
    struct Case {
        int w, h;
    } const frames[] = {{640, 1136}, {320, 568}, {700, 1136}};  // 1:1, half size, side bars
    // The same points are tested at all three sizes, so the clip has to follow the scale of the
    // frame and, in the wide one, its sideways shift as well.
    for (const Case& f : frames) {
        SCOPED_TRACE(::testing::Message() << f.w << "x" << f.h);
        ASSERT_TRUE(harness().setFrameSize(f.w, f.h));
        step();
        EXPECT_TRUE(rgbNear(Point(110, 110), kRed));
        EXPECT_TRUE(rgbNear(Point(290, 290), kRed));
        EXPECT_TRUE(rgbNear(Point(320, 150), kBlack)) << "right of the view, over the content";
        EXPECT_TRUE(rgbNear(Point(150, 320), kBlack)) << "above the view";
        EXPECT_TRUE(rgbNear(Point(150, 90), kBlack)) << "below the view";
    }
    // A scissor test left on would cut off whatever is drawn after the view.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the clip is switched off again";
    view->setClippingToBounds(false);
    step();
    // The same point that was black before, which proves that content was there and the clip alone
    // hid it.
    EXPECT_TRUE(rgbNear(Point(320, 150), kRed));
}

TEST_F(ScrollViewClipTest, ANestedViewClipsToBothAndTheOuterClipComesBack)
{
    // On screen the inner view covers 250 to 450 both ways and the outer one 100 to 300, so just
    // the square from 250 to 300 may be green.
    ScrollView* inner = clippedView(Point(150, 150), Color4B(0, 255, 0, 255));  // in the outer's content
    view->getContainer()->addChild(inner, 1);
    // Drawn after the inner view inside the outer one: still clipped by the outer.
    view->getContainer()->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 600, 20), 2);
    step();
    EXPECT_TRUE(rgbNear(Point(275, 275), kGreen));
    EXPECT_TRUE(rgbNear(Point(240, 275), kRed)) << "outer content left of the inner view";
    EXPECT_TRUE(rgbNear(Point(325, 275), kBlack)) << "inner view outside the outer";
    EXPECT_TRUE(rgbNear(Point(275, 325), kBlack));
    // The blue strip covers y 100 to 120. If the inner clip were still active, it would be missing
    // here.
    EXPECT_TRUE(rgbNear(Point(150, 110), kBlue));
    // If the inner view had switched clipping off instead of restoring it, blue would show here,
    // 50 points beyond the outer edge.
    EXPECT_TRUE(rgbNear(Point(350, 110), kBlack)) << "the outer clip was restored after the inner view";
}

TEST_F(ScrollViewClipTest, InsideARenderTextureTheClipMapsOneToOne)
{
    // A half-size frame, so a clip taken through the screen mapping would land elsewhere.
    ASSERT_TRUE(harness().setFrameSize(320, 568));
    ScrollView* loose = clippedView(Point(50, 50), Color4B(255, 0, 0, 255));
    // Now covers 50 to 150 in the texture. Halved like the frame it would cover 25 to 75, and the
    // check at (145, 145) would find black.
    loose->setViewSize(Size(100, 100));
    RenderTexture* rt = RenderTexture::create(300, 300);
    ASSERT_NE(rt, nullptr);
    // Clears to opaque black, so pixels outside the clip compare equal to kBlack.
    rt->beginWithClear(0, 0, 0, 1);
    // The view belongs to no scene; visiting it between begin and end draws it straight into the
    // texture.
    loose->visit();
    rt->end();
    const std::vector<uint8_t> px = engine::testing::Harness::readFramebuffer(rt->getFramebuffer(), 300, 300);
    auto at = [&](int x, int y) {
        // Four bytes per pixel, row by row: (55, 55) starts at (55 x 300 + 55) x 4 = 66220. The
        // alpha byte is left out of the comparison.
        const uint8_t* p = &px[(size_t(y) * 300 + size_t(x)) * 4];
        return Color3B(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(55, 55), kRed);
    EXPECT_EQ(at(145, 145), kRed);
    // Five pixels beyond the right edge, still over the content. Together with (145, 145) it pins
    // the edge to within ten pixels.
    EXPECT_EQ(at(155, 100), kBlack);
    EXPECT_EQ(at(100, 155), kBlack);
    EXPECT_EQ(at(40, 100), kBlack);
}

}  // namespace
