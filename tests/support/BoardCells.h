#pragma once
// Touches on a stage board: the window point at a board cell's centre, the point the tests and
// the scripted host runs aim at, and the finger travel that carries a piece a map distance.

#include <cmath>

#include "engine/base/Geometry.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/GameScene.h"

namespace testsupport {

// The centre of cell (x from the left, y from the top row) of a loaded stage, carried from the
// tile map's space into world space: design points, as touches are injected.
inline engine::Point boardCellPoint(GameScene* stage, const engine::Point& cell)
{
    engine::TMXTiledMap* map = stage->tileMap;
    const engine::Size tile = map->getTileSize();
    const engine::Point corner = tavishe::positionAt(map, cell);
    return map->convertToWorldSpace(corner + engine::Point(tile.width / 2, tile.height / 2));
}

// Finger points that move a piece `mapUnits` along its axis: the drag multiplies a finger's
// travel by (1 + |zoom - 1|)(1 + |scale - 1|).
inline float fingerTravelFor(GameScene* stage, float mapUnits)
{
    const float zoom = stage->scrollView ? stage->scrollView->getZoomScale() : 1;
    const float scale = stage->tileMap->getScale();
    return mapUnits / ((1 + std::fabs(zoom - 1)) * (1 + std::fabs(scale - 1)));
}

}  // namespace testsupport
