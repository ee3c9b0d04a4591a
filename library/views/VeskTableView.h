#pragma once
// The engine's table view with its own rule for a tap on a cell: the finger must have stayed
// within 10 points (halved on a 480 x 320 window) of where it went down, on each axis.

#include "engine/views/TableView.h"

namespace tavishe {

class VeskTableView : public engine::TableView {
public:
    // Content size and cell positions from the data source; no delegate. Autoreleased.
    static VeskTableView* create(engine::TableViewDataSource* dataSource, const engine::Size& viewSize,
                                 engine::Node* container);
    static VeskTableView* create(engine::TableViewDataSource* dataSource, const engine::Size& viewSize);

    bool ccTouchBegan(engine::Touch* touch) override;
    void ccTouchMoved(engine::Touch* touch) override;
    // Reports tableCellTouched for the cell under the finger (top-down tables lower the point
    // by one cell height, as the engine's index lookup expects).
    void ccTouchEnded(engine::Touch* touch) override;

    const engine::Point& getTouchBeganPoint() const { return m_touchBeganPoint; }

private:
    engine::Point m_touchBeganPoint;
};

}  // namespace tavishe
