#include "engine/views/TableView.h"

#include <algorithm>

namespace engine {

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container)
{
    TableView* table = createAutoreleased<TableView>(&TableView::initWithViewSize, viewSize, container);
    if (!table) return nullptr;
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

TableView::TableView() = default;

TableView::~TableView()
{
    for (TableViewCell* c : m_cellsUsed) c->release();
    for (TableViewCell* c : m_cellsFreed) c->release();
    releaseHandedOut();
    safeRelease(m_touchedCell);
}

bool TableView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!ScrollView::initWithViewSize(viewSize, container)) return false;
    m_direction = ScrollViewDirection::kVertical;
    updateCellPositions();
    updateContentSize();
    return true;
}

void TableView::setDelegate(ScrollViewDelegate* delegate)
{
    ScrollView::setDelegate(delegate);
    m_tableDelegate = dynamic_cast<TableViewDelegate*>(delegate);
}

void TableView::setVerticalFillOrder(TableViewFillOrder order)
{
    if (order == m_fillOrder) return;
    m_fillOrder = order;
    if (!m_cellsUsed.empty()) reloadData();
}

void TableView::setDirection(ScrollViewDirection direction)
{
    ScrollView::setDirection(direction);
    updateCellPositions();
    updateContentSize();
}

// ---- sizes and positions -------------------------------------------------------------------

void TableView::updateCellPositions()
{
    const unsigned n = m_dataSource ? m_dataSource->numberOfCellsInTableView(this) : 0;
    m_positions.resize(n + 1);
    float along = 0;
    for (unsigned i = 0; i < n; ++i) {
        m_positions[i] = along;
        const Size s = m_dataSource->tableCellSizeForIndex(this, i);
        along += isVertical() ? s.height : s.width;
    }
    m_positions[n] = along;
}

void TableView::updateContentSize()
{
    // The cross axis is the view's, also while the table has no rows.
    const float length = contentLength();
    setContentSize(isVertical() ? Size(m_viewSize.width, length) : Size(length, m_viewSize.height));
}

Point TableView::offsetFromIndex(unsigned idx) const
{
    if (m_positions.size() < 2 || idx > m_positions.size() - 2) return Point();
    if (!isVertical()) return Point(m_positions[idx], 0);
    if (m_fillOrder == TableViewFillOrder::kBottomUp) return Point(0, m_positions[idx]);
    return Point(0, m_container->getContentSize().height - m_positions[idx + 1]);
}

unsigned TableView::indexAtDistance(float distance) const
{
    // m_positions is ascending: the first cell whose far edge lies beyond `distance`.
    const auto it = std::upper_bound(m_positions.begin() + 1, m_positions.end(), distance);
    return static_cast<unsigned>(it - (m_positions.begin() + 1));
}

unsigned TableView::indexFromOffset(const Point& offset)
{
    if (m_positions.size() < 2) return kInvalidIndex;
    float distance;
    if (!isVertical()) {
        distance = offset.x;
    } else if (m_fillOrder == TableViewFillOrder::kBottomUp) {
        distance = offset.y;
    } else {
        // From the top, measured at one cell height above the point: the caller lowers a touch
        // by that height to find the cell under it.
        const float h = m_dataSource ? m_dataSource->cellSizeForTable(this).height : 0.f;
        distance = m_container->getContentSize().height - offset.y - h;
    }
    if (distance < 0 || distance >= contentLength()) return kInvalidIndex;
    return indexAtDistance(distance);
}

// ---- cells ---------------------------------------------------------------------------------

TableViewCell* TableView::cellAtIndex(unsigned idx) const
{
    const auto it = std::lower_bound(m_cellsUsed.begin(), m_cellsUsed.end(), idx,
                                     [](const TableViewCell* c, unsigned i) { return c->getIdx() < i; });
    return it != m_cellsUsed.end() && (*it)->getIdx() == idx ? *it : nullptr;
}

TableViewCell* TableView::dequeueCell()
{
    if (m_cellsFreed.empty()) return nullptr;
    TableViewCell* cell = m_cellsFreed.back();
    m_cellsFreed.pop_back();
    // The queue's reference waits here until the cell is placed or the layout pass ends, so
    // reuse goes without the autorelease pool.
    m_handedOut.push_back(cell);
    return cell;
}

void TableView::releaseHandedOut()
{
    for (TableViewCell* c : m_handedOut) c->release();
    m_handedOut.clear();
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (cell == m_touchedCell) unhighlight();
    if (m_tableDelegate) m_tableDelegate->tableCellWillRecycle(this, cell);
    // The queue takes over the reference the in-use list held.
    m_cellsFreed.push_back(cell);
    cell->reset();
    cell->removeFromParentAndCleanup(false);
}

void TableView::placeCell(TableViewCell* cell, unsigned idx)
{
    // Dequeued: its reference comes along. A data source may also hand back a cell that is
    // still queued or in use elsewhere: take it out of there.
    auto handed = std::find(m_handedOut.begin(), m_handedOut.end(), cell);
    if (handed != m_handedOut.end())
        m_handedOut.erase(handed);
    else
        cell->retain();
    auto queued = std::find(m_cellsFreed.begin(), m_cellsFreed.end(), cell);
    if (queued != m_cellsFreed.end()) {
        m_cellsFreed.erase(queued);
        cell->release();
    }
    auto used = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (used != m_cellsUsed.end()) {
        m_cellsUsed.erase(used);
        cell->release();
    }

    cell->setIdx(idx);
    cell->setAnchorPoint(Point());
    cell->setPosition(offsetFromIndex(idx));
    if (cell->getParent() != m_container) {
        cell->removeFromParentAndCleanup(false);
        m_container->addChild(cell);
    }
    const auto at = std::lower_bound(m_cellsUsed.begin(), m_cellsUsed.end(), idx,
                                     [](const TableViewCell* c, unsigned i) { return c->getIdx() < i; });
    m_cellsUsed.insert(at, cell);  // keeps the retain taken above
}

void TableView::layoutCells()
{
    if (!m_container) return;
    Ref<TableView> keep(this);
    const unsigned n = m_positions.empty() ? 0 : static_cast<unsigned>(m_positions.size()) - 1;

    // The visible stretch of the fill axis, measured from the first cell's edge.
    const Point offset = getContentOffset();
    float lo, hi;
    if (isVertical()) {
        const float s = m_container->getScaleY();
        const float yLo = -offset.y / s, yHi = (m_viewSize.height - offset.y) / s;
        if (m_fillOrder == TableViewFillOrder::kTopDown) {
            const float top = m_container->getContentSize().height;
            lo = top - yHi;
            hi = top - yLo;
        } else {
            lo = yLo;
            hi = yHi;
        }
    } else {
        const float s = m_container->getScaleX();
        lo = -offset.x / s;
        hi = (m_viewSize.width - offset.x) / s;
    }
    unsigned first = 1, last = 0;  // empty
    if (n > 0 && hi > 0 && lo < contentLength()) {
        first = indexAtDistance(std::max(lo, 0.f));
        // The last cell that starts before `hi` (cell 0 starts at 0 < hi).
        const auto it = std::lower_bound(m_positions.begin(), m_positions.begin() + n, hi);
        last = static_cast<unsigned>(it - m_positions.begin()) - 1;
    }

    // Out of range: queued (detached). Compact first, then tell the delegate, so the lists are
    // consistent during its calls. The scratch list only grows.
    size_t kept = 0;
    size_t leaving = 0;
    for (TableViewCell* c : m_cellsUsed) {
        const unsigned i = c->getIdx();
        if (first <= i && i <= last && c->getParent() == m_container) {
            m_cellsUsed[kept++] = c;
        } else {
            if (leaving == m_leavingScratch.size()) m_leavingScratch.push_back(nullptr);
            m_leavingScratch[leaving++] = c;
        }
    }
    m_cellsUsed.resize(kept);
    for (size_t k = 0; k < leaving; ++k) moveCellOutOfSight(m_leavingScratch[k]);

    if (m_dataSource && first <= last) {
        ++m_layoutDepth;
        for (unsigned i = first; i <= last; ++i) {
            if (cellAtIndex(i)) continue;
            if (TableViewCell* cell = m_dataSource->tableCellAtIndex(this, i)) placeCell(cell, i);
        }
        --m_layoutDepth;
    }
    // Cells dequeued but not returned go; not while an outer pass may still place them.
    if (m_layoutDepth == 0) releaseHandedOut();
}

void TableView::offsetDidChange() { layoutCells(); }

void TableView::reloadData()
{
    Ref<TableView> keep(this);
    unhighlight();
    while (!m_cellsUsed.empty()) {
        TableViewCell* c = m_cellsUsed.back();
        m_cellsUsed.pop_back();
        moveCellOutOfSight(c);
    }
    updateCellPositions();
    updateContentSize();
    // Top-down lists open at their first row; for short content the offset is positive, so
    // row 0 still starts at the top of the view.
    if (isVertical() && m_fillOrder == TableViewFillOrder::kTopDown)
        setContentOffset(Point(getContentOffset().x, minContainerOffset().y));
    else
        layoutCells();
}

// ---- touches -------------------------------------------------------------------------------

TableViewCell* TableView::cellForTouch(Touch* touch)
{
    if (!m_container) return nullptr;
    Point p = m_container->convertTouchToNodeSpace(touch);
    if (isVertical() && m_fillOrder == TableViewFillOrder::kTopDown && m_dataSource)
        p.y -= m_dataSource->cellSizeForTable(this).height;
    return cellAtIndex(indexFromOffset(p));
}

void TableView::unhighlight()
{
    TableViewCell* cell = m_touchedCell;
    if (!cell) return;
    m_touchedCell = nullptr;
    if (m_tableDelegate) m_tableDelegate->tableCellUnhighlight(this, cell);
    cell->release();
}

bool TableView::ccTouchBegan(Touch* touch)
{
    if (!ScrollView::ccTouchBegan(touch)) return false;
    Ref<TableView> keep(this);
    unhighlight();
    if (m_touches->count() == 1) {
        if (TableViewCell* cell = cellForTouch(touch)) {
            assignRetained(m_touchedCell, cell);
            if (m_tableDelegate) m_tableDelegate->tableCellHighlight(this, cell);
        }
    }
    return true;
}

void TableView::ccTouchMoved(Touch* touch)
{
    Ref<TableView> keep(this);
    ScrollView::ccTouchMoved(touch);
    if (m_touchMoved) unhighlight();
}

void TableView::ccTouchEnded(Touch* touch)
{
    if (!m_touches->containsObject(touch)) return;
    Ref<TableView> keep(this);
    TableViewCell* tapped = nullptr;
    if (m_touches->count() == 1 && !m_touchMoved && isVisibleInTree() &&
        getViewRectInWorld().containsPoint(touch->getLocation()))
        tapped = cellForTouch(touch);
    unhighlight();
    if (tapped && m_tableDelegate) {
        Ref<TableViewCell> keepCell(tapped);
        m_tableDelegate->tableCellTouched(this, tapped);
    }
    ScrollView::ccTouchEnded(touch);
}

void TableView::ccTouchCancelled(Touch* touch)
{
    Ref<TableView> keep(this);
    unhighlight();
    ScrollView::ccTouchCancelled(touch);
}

}  // namespace engine
