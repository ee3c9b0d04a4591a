/*
 * Creates cells already autoreleased, so whoever keeps one must retain it.
 */
#include "engine/views/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create()
{
    return createAutoreleased<TableViewCell>(&TableViewCell::init);
}

}  // namespace engine
