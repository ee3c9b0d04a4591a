#pragma once
// Small helpers over TMX maps that the board code shares: the tileset a parsed layer draws
// from, the flip bits of a tile id applied to a free tile sprite, and a tile's rectangle in its
// tileset image.

#include <cstdint>

#include "engine/base/Geometry.h"

namespace engine {
class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;
}  // namespace engine

// The tileset with the highest first GID that a non-empty cell of the layer reaches (owned by
// the map record); null for a layer without tiles or a map without tilesets.
engine::TMXTilesetInfo* tilesetForLayerInfo(engine::TMXLayerInfo* layerInfo, engine::TMXMapInfo* mapInfo);

// Turns and flips a free tile sprite by the GID's flip bits; `position` is where the tile's
// lower-left corner lies (used only for diagonal tiles, which turn about their centre).
void rotateTile(uint32_t gid, engine::Sprite* sprite, const engine::Point& position);

// The rectangle of the 0-based tile k in an image laid out row by row from its top-left corner
// without margin or spacing, in the image's top-down pixels. False (and no write) when the
// image holds no whole column, the tile size is zero, or the tile's row starts at or past the
// image's bottom edge.
bool tileRectInImage(uint32_t k, const engine::Size& tileSize, const engine::Size& imageSize, engine::Rect* out);
