// Board cells as the world points a touch lands on, and the finger travel that carries a piece
// a map distance: one rule for the tests and the scripted host runs.

#include <cmath>

#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/GameScene.h"

using namespace engine;

Point GameScene::cellWorldPoint(const Point& cell)
{
    if (!tileMap) return Point();
    const Size tile = tileMap->getTileSize();
    const Point corner = tavishe::positionAt(tileMap, cell);
    return tileMap->convertToWorldSpace(corner + Point(tile.width / 2, tile.height / 2));
}

float GameScene::fingerTravelFor(float mapUnits)
{
    const float zoom = scrollView ? scrollView->getZoomScale() : 1;
    const float scale = tileMap ? tileMap->getScale() : 1;
    return mapUnits / ((1 + std::fabs(zoom - 1)) * (1 + std::fabs(scale - 1)));
}

Point GameScene::dragWorldPoint(const Point& from, const Point& to)
{
    if (!tileMap) return Point();
    const Point mapDelta = tavishe::positionAt(tileMap, to) - tavishe::positionAt(tileMap, from);
    return cellWorldPoint(from) + mapDelta * fingerTravelFor(1);
}
