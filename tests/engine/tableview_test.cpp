// Table views: layout from the data source, recycling with detach, the order of recycling
// and did-scroll, the top-down index mapping and taps on the cell under the finger.

#include <functional>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Scene.h"
#include "engine/views/TableView.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Drives a table view through one scripted data source and delegate and checks what the table asks
// for, shows and reports. Rows hands out reused or new cells and records the callbacks in plain
// vectors, which the tests compare after scrolling, tapping or reloading. The fixture puts the
// table in a running scene but leaves the first reloadData to the tests, so count and size can
// still be changed before layout. In a top-down table the content starts at a negative offset and
// scrolls towards 0: 2000 points of rows in a 300 point view start at -1700.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    Size cellSizeForTable(TableView*) override { return size; }
    TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) override
    {
        // With reuse off the queue is left alone, so a test can count what the table put there. An
        // empty queue returns null and leads to a new cell.
        TableViewCell* cell = reuse ? table->dequeueCell() : nullptr;
        if (!cell) {
            cell = TableViewCell::create();
            ++created;
        }
        // The tag comes from here, but the logs and checks read getIdx(), which the table assigns.
        cell->setTag(static_cast<int>(idx));
        requested.push_back(idx);
        return cell;
    }
    unsigned numberOfCellsInTableView(TableView*) override { return count; }

    void tableCellTouched(TableView*, TableViewCell* cell) override { log.push_back("touched " + idx(cell)); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { log.push_back("highlight " + idx(cell)); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { log.push_back("unhighlight " + idx(cell)); }
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override
    {
        // The cell still carries its row index at this moment; once queued it reads kInvalidIndex,
        // so the index has to be taken here.
        recycled.push_back(cell->getIdx());
        EXPECT_NE(cell->getParent(), nullptr) << "told before it leaves";
    }
    void scrollViewDidScroll(ScrollView* view) override
    {
        ++scrolls;
        if (onScroll) onScroll(static_cast<TableView*>(view));
    }

    static std::string idx(TableViewCell* cell) { return std::to_string(cell->getIdx()); }

    unsigned count = 20;
    Size size{600, 100};
    bool reuse = true;
    int created = 0;
    int scrolls = 0;
    std::vector<unsigned> requested;
    std::vector<unsigned> recycled;
    std::vector<std::string> log;
    std::function<void(TableView*)> onScroll;
};

// 20 rows of 100 in a 600x300 view whose lower-left corner is at (20, 100).
class TableViewTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        // The engine has to be up before the scene and table are created and the director is used.
        EngineLogicTest::SetUp();
        scene = Scene::create();
        table = TableView::create(&rows, Size(600, 300));
        table->setDelegate(&rows);
        table->setPosition(Point(20, 100));
        scene->addChild(table);
        director()->runWithScene(scene);
        step();
    }

    Node* container() const { return table->getContainer(); }
    bool inUse(unsigned i) const
    {
        TableViewCell* c = table->cellAtIndex(i);
        // A cell counts as in use when the table finds it by index, it hangs in the container and
        // its own index agrees; a cell that was looked up but detached would fail.
        return c && c->getParent() == container() && c->getIdx() == i;
    }

    // Handed to the table by address. Fixture members die after TearDown, so these pointers stay
    // valid while the harness resets.
    Rows rows;
    Scene* scene = nullptr;
    TableView* table = nullptr;
};

TEST_F(TableViewTest, ReloadShowsTheTopRowsAndQueuesNothing)
{
    EXPECT_EQ(table->numberOfCellsInUse(), 0u) << "no cell before the first reload";
    table->reloadData();
    EXPECT_EQ(table->getContentSize(), Size(600, 2000));
    // View height minus content height: 300 - 2000 = -1700, which puts the top of the content at
    // the top of the view.
    EXPECT_EQ(table->getContentOffset(), Point(0, -1700));
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(inUse(i)) << i;
    EXPECT_EQ(table->numberOfCellsInUse(), 3u);
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
    // Row 0 ends at the content's top edge, so its origin is 2000 - 100 = 1900; row 2 sits two
    // rows lower at 1700.
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Point(0, 1900));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Point(0, 1700));
    EXPECT_EQ(table->cellAtIndex(0)->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(table->dequeueCell(), nullptr);
    EXPECT_EQ(rows.scrolls, 1);
}

TEST_F(TableViewTest, ScrollingDetachesAndQueuesRowsThatLeaveBeforeDidScroll)
{
    struct Case {
        bool reuse;
        int createdAfter;
        // Scrolling by 250 brings in rows 3, 4 and 5 and drops 0 and 1. Without reuse that makes
        // three new cells and leaves two queued; with reuse the two dropped cells serve again and
        // one new cell is enough, which works only if recycling comes before filling.
        unsigned queuedAfter;
    } const cases[] = {{false, 3, 2}, {true, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reuse ? "data source reuses" : "data source makes new cells");
        rows.reuse = c.reuse;
        table->reloadData();
        // The reload queues the cells of the previous case, so the queue is emptied to give both
        // cases the same start.
        while (table->dequeueCell()) {
        }
        rows.created = 0;  // rows 0-2 in use, nothing queued
        // These references keep the two cells alive after the table lets go of them, so their
        // state can still be read.
        Ref<TableViewCell> row0(table->cellAtIndex(0)), row1(table->cellAtIndex(1));
        rows.recycled.clear();
        bool row4SeenInDidScroll = false;
        rows.onScroll = [&](TableView* t) { row4SeenInDidScroll = t->cellAtIndex(4) != nullptr; };

        // The offset goes from -1700 to -1450, so the view covers container y 1450 to 1750: the
        // lower half of row 2 down to the upper half of row 5.
        table->setContentOffset(table->getContentOffset() + Point(0, 250));
        // The callback refers to a local of this loop pass and must be gone before that local is.
        rows.onScroll = nullptr;
        EXPECT_TRUE(row4SeenInDidScroll);
        EXPECT_EQ(rows.recycled, (std::vector<unsigned>{0, 1}));
        EXPECT_EQ(table->cellAtIndex(0), nullptr);
        EXPECT_EQ(table->cellAtIndex(1), nullptr);
        for (unsigned i = 2; i <= 5; ++i) EXPECT_TRUE(inUse(i)) << i;
        EXPECT_EQ(table->numberOfCellsInUse(), 4u);
        EXPECT_EQ(rows.created, c.createdAfter);
        EXPECT_EQ(table->numberOfQueuedCells(), c.queuedAfter);
        // With reuse these two cells are already back in the container under new indices, so the
        // detached state shows only in the other case.
        if (!c.reuse) {
            EXPECT_EQ(row0->getParent(), nullptr);
            EXPECT_EQ(row1->getParent(), nullptr);
            EXPECT_EQ(row0->getIdx(), TableViewCell::kInvalidIndex) << "reset when queued";
        }
        EXPECT_EQ(container()->getChildrenCount(), 4u);
    }
}

TEST_F(TableViewTest, TheTopDownIndexMappingTakesAPointLoweredByOneRow)
{
    table->reloadData();
    struct Case {
        float y;  // container space, before lowering
        unsigned expected;
    } const cases[] = {
        {1950, 0}, {1999, 0}, {1901, 0}, {1899, 1}, {1050, 9}, {5, 19},
        {-10, TableView::kInvalidIndex}, {2050, TableView::kInvalidIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // The expected rows fit (1900 - y) / 100 rounded down, with y already lowered. For 1899
        // the lowered y is 1799, giving 1.01 and row 1; for 2050 it is 1950, giving a negative
        // result and no row.
        EXPECT_EQ(table->indexFromOffset(Point(10, c.y - 100)), c.expected);
    }
    EXPECT_EQ(table->indexFromOffset(Point(10, 1900)), 0u) << "a row's own origin maps to it";
    EXPECT_EQ(table->offsetFromIndex(TableView::kInvalidIndex), Point());
    // With 20 rows the last index is 19, so 20 is one past the end and answers with the zero
    // point, as the invalid index does.
    EXPECT_EQ(table->offsetFromIndex(20), Point());
}

TEST_F(TableViewTest, BottomUpAndHorizontalTablesCountFromTheirFirstEdge)
{
    table->setVerticalFillOrder(TableViewFillOrder::kBottomUp);
    table->reloadData();
    EXPECT_EQ(table->offsetFromIndex(3), Point(0, 300));
    EXPECT_EQ(table->indexFromOffset(Point(10, 350)), 3u);
    EXPECT_EQ(table->indexFromOffset(Point(10, 2000)), TableView::kInvalidIndex);
    EXPECT_TRUE(inUse(0)) << "offset kept at 0: the bottom rows show";

    rows.size = Size(150, 300);
    table->setDirection(ScrollViewDirection::kHorizontal);
    table->reloadData();
    EXPECT_EQ(table->getContentSize(), Size(3000, 300));
    EXPECT_EQ(table->offsetFromIndex(2), Point(300, 0));
    // Columns are 150 wide, so 460 / 150 rounds down to 3. The 600 point view holds columns 0 to
    // 3, and column 4 starts right at its edge.
    EXPECT_EQ(table->indexFromOffset(Point(460, 10)), 3u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_TRUE(inUse(i)) << i;
    EXPECT_FALSE(inUse(4));
}

TEST_F(TableViewTest, ATapLandsInTheRowUnderTheFinger)
{
    table->reloadData();
    // The view spans y 100..400 on screen; row 0 is its top 100 points.
    harness().tap(1, Point(50, 350));
    // Screen y 150 lies in the lowest visible row, 100..200, which is row 2; y 250 lies in row 1.
    harness().tap(1, Point(50, 150));
    harness().tap(1, Point(50, 250));
    EXPECT_EQ(rows.log, (std::vector<std::string>{"highlight 0", "unhighlight 0", "touched 0", "highlight 2",
                                                  "unhighlight 2", "touched 2", "highlight 1", "unhighlight 1",
                                                  "touched 1"}));
    // After scrolling by 250 the top of the view shows the lower half of row 2.
    table->setContentOffset(table->getContentOffset() + Point(0, 250));
    rows.log.clear();
    // Screen y 380 is 280 above the view's bottom, which now shows container y 1450, so the tap
    // lands at 1730, inside row 2 (1700..1800).
    harness().tap(1, Point(50, 380));
    EXPECT_EQ(rows.log.back(), "touched 2");
}

TEST_F(TableViewTest, ADragIsNotATapAndUnhighlights)
{
    table->reloadData();
    harness().touchBegin(1, Point(50, 250));
    // Row 1 spans screen y 200..300, so the finger stays on the same row; the 30 point move alone
    // cancels the tap.
    harness().touchMove(1, Point(50, 280));
    harness().touchEnd(1, Point(50, 280));
    EXPECT_EQ(rows.log, (std::vector<std::string>{"highlight 1", "unhighlight 1"}));
}

TEST_F(TableViewTest, AShortTableStartsAtTheTopAndBelowTheLastRowIsNoCell)
{
    rows.count = 2;
    table->reloadData();
    EXPECT_EQ(table->getContentOffset(), Point(0, 100)) << "view height - content height";
    const Point top = table->cellAtIndex(0)->convertToWorldSpace(Point(0, 100));
    EXPECT_EQ(top.y, 400) << "row 0's top edge is the view's top edge";
    // The two rows fill screen y 200..400, which leaves 100..200 empty.
    harness().tap(1, Point(50, 150));  // inside the view, under both rows
    EXPECT_TRUE(rows.log.empty());
    harness().tap(1, Point(50, 260));
    EXPECT_EQ(rows.log.back(), "touched 1");
}

TEST_F(TableViewTest, TheContentWidthIsTheViewWidthBeforeAnyRow)
{
    Rows none;
    none.count = 0;
    TableView* t = TableView::create(&none, Size(585, 425));
    EXPECT_EQ(t->getContentSize().width, 585);
    // A table without a data source can be created; it takes the view's width and has no height.
    TableView* bare = TableView::create(nullptr, Size(585, 425));
    EXPECT_EQ(bare->getContentSize(), Size(585, 0));
}

TEST_F(TableViewTest, ReloadQueuesCellsWithoutCleanupAndKeepsOtherChildren)
{
    table->reloadData();
    Node* menuLike = Node::create();
    // Cell tags are row indices below 20, so tag 999 finds just this node.
    container()->addChild(menuLike, 1, 999);
    rows.reuse = false;
    Ref<TableViewCell> row0(table->cellAtIndex(0));
    // A running action shows the difference between plain removal and removal with cleanup, which
    // would stop it.
    row0->runAction(DelayTime::create(10));
    table->reloadData();
    EXPECT_EQ(row0->getParent(), nullptr);
    EXPECT_EQ(row0->numberOfRunningActions(), 1u) << "detached without cleanup";
    EXPECT_EQ(container()->getChildByTag(999), menuLike);
    EXPECT_EQ(table->numberOfQueuedCells(), 3u);
    EXPECT_EQ(table->numberOfCellsInUse(), 3u);
}

TEST_F(TableViewTest, ScrollingThroughALongTableKeepsTheCellCountBounded)
{
    rows.count = 500;
    table->reloadData();
    table->setBounceable(false);
    // The way from -49700 to 0 takes 1156 steps of 43, so the last frames push against the end and
    // must stay at 0. A step is smaller than a row, and 300 points can touch at most four rows of
    // 100.
    for (int frame = 0; frame < 1200; ++frame) {
        table->setContentOffset(table->getContentOffset() + Point(0, 43));
        ASSERT_LE(table->numberOfCellsInUse(), 4u);
        ASSERT_LE(container()->getChildrenCount(), 4u);
    }
    EXPECT_EQ(table->getContentOffset(), Point(0, 0));
    EXPECT_TRUE(inUse(499));
    EXPECT_LE(rows.created, 5) << "recycled, not made anew";
    // Every queued cell is detached.
    std::vector<TableViewCell*> queued;
    while (TableViewCell* c = table->dequeueCell()) queued.push_back(c);
    for (TableViewCell* c : queued) EXPECT_EQ(c->getParent(), nullptr);
}

TEST_F(TableViewTest, TheTouchPriorityCanChangeAfterLoading)
{
    table->reloadData();
    TouchDispatcher* td = director()->getTouchDispatcher();
    EXPECT_EQ(td->getPriority(table), 0);
    // The tap below shows that the table still receives touches after the change.
    table->setTouchPriority(-130);
    EXPECT_EQ(td->getPriority(table), -130);
    harness().tap(1, Point(50, 350));
    EXPECT_EQ(rows.log.back(), "touched 0");
}

TEST_F(TableViewTest, ADelegateMayRemoveTheTableWhenACellIsTouched)
{
    table->reloadData();
    // Replaces just the delegate; rows remains the data source. The log lives in this local object
    // and can be read after the table is gone.
    struct Closing : Rows {
        void tableCellTouched(TableView* t, TableViewCell* cell) override
        {
            Rows::tableCellTouched(t, cell);
            t->removeFromParent();
        }
    } closing;
    table->setDelegate(&closing);
    harness().tap(1, Point(50, 350));
    EXPECT_EQ(closing.log.back(), "touched 0");
    // Runs a frame after the removal, in case anything still refers to the table. The table
    // pointer is not used again after the tap, since removal may have destroyed it.
    step();
}

}  // namespace
