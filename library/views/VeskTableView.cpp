/*
 * Builds a table from its data source and decides what counts as a tap on a cell. The point where
 * a touch starts is kept, and at the end of the touch it is compared with the release point. If a
 * lone finger barely moved, the cell under it goes to the delegate, and the scroll view then
 * finishes the drag in either case.
 */
#include "library/views/VeskTableView.h"

#include <cmath>

#include "library/ui/CCPScaleUtil.h"

using namespace engine;

namespace tavishe {

VeskTableView* VeskTableView::create(TableViewDataSource* dataSource, const Size& viewSize, Node* container)
{
    auto* table = createAutoreleased<VeskTableView>(&VeskTableView::initWithViewSize, viewSize, container);
    if (!table) return nullptr;
    // Must come before the next two calls, which work from the data source.
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

VeskTableView* VeskTableView::create(TableViewDataSource* dataSource, const Size& viewSize)
{
    return create(dataSource, viewSize, nullptr);
}

bool VeskTableView::ccTouchBegan(Touch* touch)
{
    if (!TableView::ccTouchBegan(touch) || !isVisible()) return false;
    m_touchBeganPoint = convertTouchToNodeSpace(touch);
    return true;
}

void VeskTableView::ccTouchMoved(Touch* touch) { TableView::ccTouchMoved(touch); }

void VeskTableView::ccTouchEnded(Touch* touch)
{
    // Hidden: no tap and no end of a drag, but the touch must go, or every later touch
    // would count as a second finger.
    if (!isVisible()) {
        TableView::ccTouchCancelled(touch);
        return;
    }
    // Holds the table through the delegate's call, which may drop the last other reference;
    // members are still used afterwards.
    Ref<VeskTableView> keep(this);
    TableViewCell* tapped = nullptr;
    if (m_touches->count() == 1) {
        const Point d = convertTouchToNodeSpace(touch) - m_touchBeganPoint;
        if (std::fabs(d.x) < CCPScaleUtil::xWithScale(10) && std::fabs(d.y) < CCPScaleUtil::yWithScale(10))
            tapped = cellForTouch(touch);
    }
    unhighlight();
    if (tapped && getDelegate()) {
        Ref<TableViewCell> keepCell(tapped);
        getDelegate()->tableCellTouched(this, tapped);
    }
    // Goes straight to the scroll view, past the table's own end handling, because the tap has
    // already been decided and reported above.
    ScrollView::ccTouchEnded(touch);
}

}  // namespace tavishe
