#pragma once
// A scroll view of rows (or columns) asked for from a data source. Only the cells in sight are
// children of the container; a cell that scrolls out is detached and queued for reuse, so a
// long table costs what its visible rows cost.

#include <vector>

#include "engine/views/ScrollView.h"
#include "engine/views/TableViewCell.h"

namespace engine {

class TableView;

// Row 0 at the top (what lists use) or at the bottom.
enum class TableViewFillOrder { kTopDown, kBottomUp };

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A tap that ended on the cell without the finger moving.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    // The finger went down on the cell / left it or lifted.
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    // Just before the cell leaves the container for the reuse queue.
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The size every cell has unless the next call says otherwise.
    virtual Size cellSizeForTable(TableView*) { return Size(); }
    virtual Size tableCellSizeForIndex(TableView* table, unsigned /*idx*/) { return cellSizeForTable(table); }
    // Usually a dequeued cell, refilled; a new one when the queue is empty.
    virtual TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) = 0;
    virtual unsigned numberOfCellsInTableView(TableView* table) = 0;
};

class TableView : public ScrollView {
public:
    static constexpr unsigned kInvalidIndex = TableViewCell::kInvalidIndex;

    // Vertical, top-down; content size and cell positions taken from the data source. No
    // cell is requested before reloadData().
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize, Node* container = nullptr);
    TableView();
    ~TableView() override;

    bool initWithViewSize(const Size& viewSize, Node* container = nullptr) override;

    // Not retained.
    TableViewDataSource* getDataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    // Also the scroll delegate; a delegate that is not a table delegate gets scroll events only.
    void setDelegate(ScrollViewDelegate* delegate) override;
    TableViewDelegate* getDelegate() const { return m_tableDelegate; }

    TableViewFillOrder getVerticalFillOrder() const { return m_fillOrder; }
    void setVerticalFillOrder(TableViewFillOrder order);
    void setDirection(ScrollViewDirection direction) override;

    // Queues every cell in use, re-reads sizes and count, scrolls top-down tables to the top
    // and asks for the visible cells.
    void reloadData();
    // A queued cell (no parent), or null. It leaves the queue; the table keeps it alive until
    // the current layout pass ends, so the data source can return it without retaining it.
    TableViewCell* dequeueCell();
    // The cell in use at the index, or null.
    TableViewCell* cellAtIndex(unsigned idx) const;
    unsigned numberOfCellsInUse() const { return static_cast<unsigned>(m_cellsUsed.size()); }
    unsigned numberOfQueuedCells() const { return static_cast<unsigned>(m_cellsFreed.size()); }

    // Container point to index, kInvalidIndex outside the cells. Top-down with uniform height
    // h: floor((H − y − h) / h), so a touch is lowered by h first to find the cell under it.
    // Bottom-up: floor(y / h); horizontal: floor(x / w).
    unsigned indexFromOffset(const Point& offset);
    // Lower-left corner of the cell in the container.
    Point offsetFromIndex(unsigned idx) const;

    // Re-reads the cell sizes from the data source (reloadData does this).
    void updateCellPositions();
    // Vertical: (view width, sum of the heights); horizontal: (sum of the widths, view height).
    void updateContentSize();

    bool ccTouchBegan(Touch* touch) override;
    void ccTouchMoved(Touch* touch) override;
    void ccTouchEnded(Touch* touch) override;
    void ccTouchCancelled(Touch* touch) override;

protected:
    void offsetDidChange() override;
    // Recycles the cells that left the visible range and asks for the ones that entered it.
    void layoutCells();
    void moveCellOutOfSight(TableViewCell* cell);
    void placeCell(TableViewCell* cell, unsigned idx);
    bool isVertical() const { return m_direction != ScrollViewDirection::kHorizontal; }
    // First index whose span reaches past `distance` along the fill axis.
    unsigned indexAtDistance(float distance) const;
    float contentLength() const { return m_positions.empty() ? 0.f : m_positions.back(); }
    // The cell under a touch by the engine's own rule (lowered by one uniform height when
    // top-down), or null.
    TableViewCell* cellForTouch(Touch* touch);
    void unhighlight();
    void releaseHandedOut();

    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_tableDelegate = nullptr;
    TableViewFillOrder m_fillOrder = TableViewFillOrder::kTopDown;
    // m_positions[i]: distance along the fill axis from the first edge to cell i; one more
    // entry than cells, the last being the content length.
    std::vector<float> m_positions;
    std::vector<TableViewCell*> m_cellsUsed;   // sorted by index; retained
    std::vector<TableViewCell*> m_cellsFreed;  // reuse queue, detached; retained
    TableViewCell* m_touchedCell = nullptr;    // highlighted; retained
    std::vector<TableViewCell*> m_leavingScratch;  // reused by every layout
    std::vector<TableViewCell*> m_handedOut;       // dequeued, not placed yet; retained
    int m_layoutDepth = 0;                         // data source calls under way
};

}  // namespace engine
