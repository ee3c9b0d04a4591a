#include "engine/views/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create()
{
    auto* cell = new TableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

}  // namespace engine
