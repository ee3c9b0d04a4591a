#pragma once
// A row of a table view: a node anchored at its lower-left corner that knows its index.

#include <climits>

#include "engine/nodes/Node.h"

namespace engine {

class TableViewCell : public Node {
public:
    static constexpr unsigned kInvalidIndex = UINT_MAX;

    static TableViewCell* create();

    unsigned getIdx() const { return m_idx; }
    void setIdx(unsigned idx) { m_idx = idx; }
    // Called when the cell goes to the reuse queue: forgets the index.
    virtual void reset() { m_idx = kInvalidIndex; }

private:
    unsigned m_idx = kInvalidIndex;
};

}  // namespace engine
