// Zoomable scroll view with double-tap zoom, and the table view whose taps need a finger that
// stayed put.

#include <string>
#include <vector>

#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"
#include "engine/views/TableView.h"
#include "library/views/CCScrollViewPinch.h"
#include "library/views/VeskTableView.h"

using namespace engine;
using namespace tavishe;

namespace {

// A 600 x 600 view at (20, 100) over 1200 x 1200 of content; zoom range [1, 3], default 1.
// At the harness's 160 dpi and one pixel per point, 0.0875 inch is 14 points.
class PinchViewTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        Scene* scene = Scene::create();
        view = new CCScrollViewPinch();
        Node* content = Node::create();
        content->setContentSize(Size(1200, 1200));
        ASSERT_TRUE(view->initWithViewSize(Size(600, 600), content, 1, 3, 1));
        view->setPosition(Point(20, 100));
        scene->addChild(view);
        // addChild has given the scene its own reference, so the one from new is dropped here;
        // doing this earlier would destroy the view. The fixture's pointer stays usable only while
        // the scene holds the view.
        view->release();
        director()->runWithScene(scene);
        step();
    }

    // A tap at a view point, then `seconds` of frames.
    void tapAt(Point inView, float seconds = 0)
    {
        // The harness takes screen points; the view is only shifted, so adding its position is
        // enough: view (300, 300) is screen (320, 400).
        harness().tap(1, inView + Point(20, 100));
        runFor(seconds);
    }
    static void runFor(float seconds)
    {
        // The small margin keeps float rounding from adding a frame: 0.2 seconds is 12 frames, not
        // 13, and 0 seconds runs none.
        for (float t = 0; t < seconds - 1e-4f; t += 1.f / 60) step();
    }

    CCScrollViewPinch* view = nullptr;
};

TEST_F(PinchViewTest, StartsAtTheDefaultScaleWithTheConstructorsFields)
{
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_FLOAT_EQ(view->getMinScale(), 1);
    EXPECT_FLOAT_EQ(view->getMaxScale(), 3);
    EXPECT_FLOAT_EQ(view->getDoubleTapWaitTime(), 0.25f);
    EXPECT_FLOAT_EQ(view->getDoubleTapZoomSpeed(), 1);
    EXPECT_TRUE(view->getIsScrollEnable());
    EXPECT_TRUE(view->getDoubleTapZoomEnable());
    EXPECT_FALSE(view->isWaitingSecondTap());
}

struct TapPair {
    const char* name;
    float secondsApart;
    // At 160 points to the inch, 8 is 0.05 inch, under the 14-point limit, and 16 is 0.1 inch,
    // over it.
    float pointsApart;
    bool zooms;
};

class PinchDoubleTapTest : public PinchViewTest, public ::testing::WithParamInterface<TapPair> {};

TEST_P(PinchDoubleTapTest, SecondTapZoomsOnlyWhenSoonAndClose)
{
    const TapPair& c = GetParam();
    tapAt(Point(300, 300), c.secondsApart);
    tapAt(Point(300 + c.pointsApart, 300));
    // Read before the next frame: the tap starts the zoom, and the scale follows in the step after
    // it.
    EXPECT_EQ(view->isDoubleTapZooming(), c.zooms) << c.name;
    step();
    if (c.zooms)
        EXPECT_GT(view->getZoomScale(), 1);
    else
        EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PinchDoubleTapTest,
                         ::testing::Values(TapPair{"0.2 s and 0.05 inch apart", 0.2f, 8, true},
                                           TapPair{"0.3 s apart: the wait ran out", 0.3f, 8, false},
                                           TapPair{"0.1 inch apart", 0.2f, 16, false}));

TEST_F(PinchViewTest, AFarSecondTapIsNotTheFirstOfANewPair)
{
    tapAt(Point(300, 300), 0.1f);
    tapAt(Point(400, 300), 0.1f);  // too far: ends the wait
    EXPECT_FALSE(view->isWaitingSecondTap());
    // Same place and 0.1 second later, so this would zoom if the far tap had opened a wait of its
    // own.
    tapAt(Point(400, 300));  // a first tap again, not a second one
    EXPECT_FALSE(view->isDoubleTapZooming());
    EXPECT_TRUE(view->isWaitingSecondTap());
}

TEST_F(PinchViewTest, ThreeQuickTapsZoomOnceAndTheThirdStartsANewWait)
{
    tapAt(Point(300, 300), 0.05f);
    tapAt(Point(300, 300));
    EXPECT_TRUE(view->isDoubleTapZooming());
    EXPECT_FALSE(view->isWaitingSecondTap());
    runFor(0.05f);
    view->stopDoubleTapZoom();
    // Only 0.05 second after the second tap and on the same point: it would zoom again if the
    // second tap had left a wait open.
    tapAt(Point(300, 300));
    EXPECT_TRUE(view->isWaitingSecondTap());
    EXPECT_FALSE(view->isDoubleTapZooming());
}

TEST_F(PinchViewTest, ZoomAcceleratesAndStopsExactlyAtTheMaximum)
{
    view->onDoubleTap(Point(300, 300));
    EXPECT_TRUE(view->isZoomingIn());
    step();
    const float first = view->getZoomScale();
    // A frame multiplies the scale by (200 + n / 60) / 200, with n at 100 in the first frame and
    // 200 in the second: 1.00833, then 1.01667 times that, about 1.0251.
    EXPECT_NEAR(first, 1 * (200 + 100.f / 60) / 200, 1e-4f);
    step();
    EXPECT_NEAR(view->getZoomScale() / first, (200 + 200.f / 60) / 200, 1e-4f);
    run(600);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 3);
    EXPECT_FALSE(view->isDoubleTapZooming());
}

TEST_F(PinchViewTest, ZoomsOutToTheMinimumFromALargerScale)
{
    // The direction depends on the current scale: the same call zooms in from 1 and out from 2.5.
    view->setZoomScale(2.5f);
    view->onDoubleTap(Point(300, 300));
    EXPECT_FALSE(view->isZoomingIn());
    run(600);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_FALSE(view->isDoubleTapZooming());
}

TEST_F(PinchViewTest, ZoomKeepsThePointUnderTheTapInPlace)
{
    // Away from the view's centre: zooming from 1 to 3 about (300, 300) would shift the content
    // under this tap by 100 on each axis, so the check tells the two apart.
    const Point tap(150, 450);
    const Point contentBefore = view->getContainer()->convertToNodeSpace(view->convertToWorldSpace(tap));
    view->onDoubleTap(tap);
    run(600);
    const Point contentAfter = view->getContainer()->convertToNodeSpace(view->convertToWorldSpace(tap));
    EXPECT_NEAR(contentAfter.x, contentBefore.x, 0.01f);
    EXPECT_NEAR(contentAfter.y, contentBefore.y, 0.01f);
}

TEST_F(PinchViewTest, ATouchDuringTheZoomStopsItWhereItIs)
{
    view->onDoubleTap(Point(300, 300));
    run(5);
    const float scale = view->getZoomScale();
    // Screen (320, 400) is view (300, 300), the zoom's own centre, so the finger need not move to
    // stop it; the scale read just before must hold for five more frames.
    harness().touchBegin(1, Point(320, 400));
    EXPECT_FALSE(view->isDoubleTapZooming());
    run(5);
    EXPECT_FLOAT_EQ(view->getZoomScale(), scale);
    harness().touchEnd(1, Point(320, 400));
}

TEST_F(PinchViewTest, WithScrollingOffADragMovesNothing)
{
    // At scale 1 the content overhangs the view by 600 on both axes, so an offset of -200 leaves
    // room for a drag either way.
    view->setContentOffset(Point(-200, -200));
    view->setIsScrollEnable(false);
    harness().touchBegin(1, Point(300, 400));
    for (int i = 1; i <= 10; ++i) {
        harness().touchMove(1, Point(300 + 10.f * i, 400 - 10.f * i));
        step();
    }
    harness().touchEnd(1, Point(400, 300));
    // Frames after the lift, so scrolling that carries on by itself would be seen too.
    run(30);
    EXPECT_EQ(view->getContentOffset(), Point(-200, -200));
    // The drag still moves the zoom centre.
    EXPECT_EQ(view->getTouchPoint(), Point(380, 200));
}

TEST_F(PinchViewTest, WithScrollingOnADragScrolls)
{
    view->setContentOffset(Point(-200, -200));
    harness().touchBegin(1, Point(300, 400));
    // Ten moves of 5 add 50 to -200; the loop steps no frame, so the offset comes from the finger
    // alone.
    for (int i = 1; i <= 10; ++i) harness().touchMove(1, Point(300 + 5.f * i, 400));
    harness().touchEnd(1, Point(350, 400));
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -150);
}

TEST_F(PinchViewTest, SwitchingDoubleTapOffEndsTheWaitAndTheZoom)
{
    tapAt(Point(300, 300));
    EXPECT_TRUE(view->isWaitingSecondTap());
    view->onDoubleTap(Point(300, 300));
    view->setDoubleTapZoomEnable(false);
    EXPECT_FALSE(view->isWaitingSecondTap());
    EXPECT_FALSE(view->isDoubleTapZooming());
    tapAt(Point(300, 300), 0.05f);
    tapAt(Point(300, 300));
    EXPECT_FALSE(view->isDoubleTapZooming());
}

// ---- table view ------------------------------------------------------------------------

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    Size cellSizeForTable(TableView*) override { return Size(600, 100); }
    // Takes a cell the table can spare, else makes one. Cells are given no row content here, so a
    // reused one needs no reset.
    TableViewCell* tableCellAtIndex(TableView* table, unsigned) override
    {
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    unsigned numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }

    unsigned count = 20;
    std::vector<unsigned> touched;
};

// Rows of 100 in a 600 x 300 view whose lower-left corner is at (20, 100): the top row of
// the view (y 300 .. 400 on screen) shows cell 0.
class VeskTableViewTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        scene = Scene::create();
        table = VeskTableView::create(&rows, Size(600, 300));
        ASSERT_NE(table, nullptr);
        table->setDelegate(&rows);
        table->setPosition(Point(20, 100));
        scene->addChild(table);
        director()->runWithScene(scene);
        step();
        table->reloadData();
    }

    // Lands, moves once and lifts at the end point with no step between, so the outcome rests on
    // distance and not on time.
    void press(Point from, Point to)
    {
        harness().touchBegin(1, from);
        harness().touchMove(1, to);
        harness().touchEnd(1, to);
    }

    Scene* scene = nullptr;
    VeskTableView* table = nullptr;
    Rows rows;
};

TEST_F(VeskTableViewTest, ATapLandsInTheCellUnderTheFinger)
{
    // On screen cell 0 covers y 300 to 400, cell 1 200 to 300 and cell 2 100 to 200. The first two
    // taps sit near both edges of cell 0.
    harness().tap(1, Point(100, 390));  // top row of the view
    harness().tap(1, Point(100, 305));
    harness().tap(1, Point(100, 250));  // second row
    harness().tap(1, Point(100, 110));  // bottom row
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{0, 0, 1, 2}));
}

TEST_F(VeskTableViewTest, ATapAfterScrollingLandsInTheCellShownThere)
{
    table->setContentOffset(table->getContentOffset() + Point(0, 450));  // 4.5 rows further down
    // y 390 is 10 below the view's top, 460 down the content; y 340 is 510 down, past the border
    // between cells 4 and 5.
    harness().tap(1, Point(100, 390));  // the top of the view shows cell 4 (its lower half)
    harness().tap(1, Point(100, 340));  // cell 5
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{4, 5}));
}

struct Move {
    const char* name;
    Point delta;
    bool tap;
};

class VeskTableViewMoveTest : public VeskTableViewTest, public ::testing::WithParamInterface<Move> {};

TEST_P(VeskTableViewMoveTest, OnlyAFingerThatStayedPutTaps)
{
    const Move& m = GetParam();
    table->setBounceable(false);
    // The middle of cell 1, y 200 to 300: a move of 30 stays inside the cell, so a refused tap is
    // down to the finger's movement alone.
    const Point start(300, 250);
    press(start, start + m.delta);
    EXPECT_EQ(rows.touched.size(), m.tap ? 1u : 0u) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Moves, VeskTableViewMoveTest,
                         ::testing::Values(Move{"30 up", Point(0, 30), false}, Move{"30 down", Point(0, -30), false},
                                           Move{"30 left", Point(-30, 0), false},
                                           Move{"30 right", Point(30, 0), false}, Move{"5 up", Point(0, 5), true},
                                           Move{"5 right", Point(5, 0), true},
                                           Move{"9 diagonal", Point(9, -9), true}));

TEST_F(VeskTableViewTest, ATapBelowTheLastCellReportsNothing)
{
    rows.count = 2;
    // The table was loaded with 20 rows, so cell positions and then the content size are brought
    // up to date before the reload. Two rows fill 200 of the 300, and y 150 is 250 down.
    table->updateCellPositions();
    table->updateContentSize();
    table->reloadData();
    harness().tap(1, Point(100, 390));  // cell 0
    harness().tap(1, Point(100, 150));  // empty space below cell 1
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{0}));
}

TEST_F(VeskTableViewTest, AHiddenTableClaimsNoTouch)
{
    table->setVisible(false);
    harness().tap(1, Point(100, 390));
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(VeskTableViewTest, AFingerLiftedWhileTheTableIsHiddenIsForgotten)
{
    harness().touchBegin(1, Point(100, 250));
    table->setVisible(false);
    harness().touchEnd(1, Point(100, 250));
    EXPECT_TRUE(rows.touched.empty());
    EXPECT_EQ(table->getTouches()->count(), 0u);
    EXPECT_FALSE(table->isDragging());
    // Shown again, a tap is a tap and not the second finger of a pinch.
    table->setVisible(true);
    // A different finger from the first: were finger 1 still on record, the table would count two.
    harness().tap(2, Point(100, 390));
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{0}));
}

TEST_F(VeskTableViewTest, ATapIsReportedOnceAndClearsTheHighlight)
{
    harness().tap(1, Point(100, 250));
    EXPECT_EQ(rows.touched.size(), 1u);
    EXPECT_EQ(table->getTouches()->count(), 0u);
    EXPECT_FALSE(table->isDragging());
}

}  // namespace
