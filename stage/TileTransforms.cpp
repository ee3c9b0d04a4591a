/*
 * Stateless helpers for tile drawing: a layer's tileset comes from the engine's own lookup, GID
 * flag bits become rotation and mirroring on a sprite, and a tile index becomes an image rectangle
 * by row and column arithmetic.
 */
#include "stage/TileTransforms.h"

#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"

using namespace engine;

TMXTilesetInfo* tilesetForLayerInfo(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // The engine's map picks a layer's tileset by the same rule.
    return TMXTiledMap::tilesetForLayer(layerInfo, mapInfo);
}

void rotateTile(uint32_t gid, Sprite* sprite, const Point& position)
{
    if (!sprite || gid == 0) return;
    const bool h = (gid & kTMXTileHorizontalFlag) != 0;
    const bool v = (gid & kTMXTileVerticalFlag) != 0;
    if (gid & kTMXTileDiagonalFlag) {
        // A quarter turn swaps the sides, so the centre uses half the height across and half the
        // width up: a 64x32 tile at (0, 0) is centred on (16, 32).
        const Size size = sprite->getContentSize();
        sprite->setAnchorPoint(Point(0.5f, 0.5f));
        sprite->setPosition(Point(position.x + size.height / 2, position.y + size.width / 2));
        // H alone turns a quarter right, V alone a quarter left; both, or neither, also mirror.
        sprite->setRotation(h ? 90.f : 270.f);
        sprite->setFlipX(h == v);
        return;
    }
    if (h) sprite->setFlipX(true);
    if (v) sprite->setFlipY(true);
}

bool tileRectInImage(uint32_t k, const Size& tileSize, const Size& imageSize, Rect* out)
{
    const long w = static_cast<long>(tileSize.width);
    const long h = static_cast<long>(tileSize.height);
    if (w <= 0 || h <= 0) return false;
    const long columns = static_cast<long>(imageSize.width) / w;
    if (columns <= 0) return false;
    // With 32x32 tiles in a 100x64 image there are 3 whole columns: k = 4 gives (32, 32), and k =
    // 6 gives top 64 and fails.
    const float top = static_cast<float>((k / columns) * h);
    if (top >= imageSize.height) return false;
    if (out) *out = Rect(static_cast<float>((k % columns) * w), top, tileSize.width, tileSize.height);
    return true;
}
