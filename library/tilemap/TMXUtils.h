#pragma once
// Free helpers over the engine's tile map, tile layer and map info: tile coordinates, tags and
// positions, GIDs and their flip bits, tile properties, tile and map rectangles, the tiles a
// rectangle covers, and single tiles shown, hidden, removed or oriented.
//
// A tile coordinate is (column from the left, row from the top) held as floats; a position is
// in the map node's space, origin bottom-left; a tile tag is row * width in tiles + column.
// Functions that take a map or layer pointer tolerate null as noted; none keeps state.

#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/tilemap/TMXMapInfo.h"

namespace engine {
class Dictionary;
class PointArray;
class Sprite;
class TMXLayer;
class TMXTiledMap;
}  // namespace engine

namespace tavishe {

// ---- validity and access -----------------------------------------------------------------

// The file utilities can read the file (an empty file counts as unreadable).
bool isTMXFileExists(const std::string& path);
// 0 <= x < width and 0 <= y < height in tiles; false for null.
bool isValidCoordinate(engine::TMXTiledMap* map, const engine::Point& coord);
bool isValidCoordinate(engine::TMXLayer* layer, const engine::Point& coord);
// The cell's sprite (made on first request, without its flips); null outside, for an empty
// cell, or for a hidden sprite when visibleOnly.
engine::Sprite* tileAt(engine::TMXLayer* layer, const engine::Point& coord, bool visibleOnly);
// The GID without flip bits (0 outside); the bits go to flagsOut when it is not null.
uint32_t tileGIDAt(engine::TMXLayer* layer, const engine::Point& coord, uint32_t* flagsOut = nullptr);
// The raw cell value with its flip bits; 0 outside, or without tileset or tile data.
uint32_t tileGIDAtFlags(engine::TMXLayer* layer, const engine::Point& coord);
// True when a valid cell held a GID and it was removed.
bool removeTileAt(engine::TMXLayer* layer, const engine::Point& coord);
// False for an empty cell; else the visibility of the cell's sprite, true while it has none.
bool getTileVisiblity(engine::TMXLayer* layer, const engine::Point& coord);
// For a cell that holds a GID: shows or hides its sprite, making it when needed.
void setTileVisiblity(engine::TMXLayer* layer, const engine::Point& coord, bool visible);

// ---- coordinates, positions and tags -----------------------------------------------------

// The tile coordinate containing a map-space point, not clamped (test it with
// isValidCoordinate). Orthogonal and isometric maps convert; other layouts leave out unchanged.
void tileCoordinateAt(const engine::Size& mapSize, const engine::Size& tileSize, const engine::Point& point,
                      engine::Point* out, engine::TMXOrientation orientation);
// Sizes and layout from the map info, the map, or the layer's parent map; no write for null.
void tileCoordinateAt(engine::TMXMapInfo* mapInfo, const engine::Point& point, engine::Point* out);
void tileCoordinateAt(engine::TMXTiledMap* map, const engine::Point& point, engine::Point* out);
void tileCoordinateAt(engine::TMXLayer* layer, const engine::Point& point, engine::Point* out);
// Start from the point itself: an unconverted layout or a null object gives the point back.
engine::Point tileCoordinateAt(engine::TMXTiledMap* map, const engine::Point& point);
engine::Point tileCoordinateAt(engine::TMXLayer* layer, const engine::Point& point);
// The coordinate of a tag; (-1, -1) for a negative tag, a row at or beyond the map height,
// or a map without width.
engine::Point tileCoordinateAt(int tag, const engine::Size& mapSize);

// (x, height - 1 - y): the row counted from the bottom.
void convertCoordinateBottomZero(engine::TMXTiledMap* map, const engine::Point& coord, engine::Point* out);
engine::Point convertCoordinateBottomZero(engine::TMXTiledMap* map, const engine::Point& coord);

// Bottom-left corner of a tile for each layout, and dispatched by the map's layout.
void positionForOrthoAt(engine::TMXTiledMap* map, const engine::Point& coord, engine::Point* out);
engine::Point positionForOrthoAt(engine::TMXTiledMap* map, const engine::Point& coord);
void positionForIsoAt(engine::TMXTiledMap* map, const engine::Point& coord, engine::Point* out);
engine::Point positionForIsoAt(engine::TMXTiledMap* map, const engine::Point& coord);
void positionForHexAt(engine::TMXTiledMap* map, const engine::Point& coord, engine::Point* out);
engine::Point positionForHexAt(engine::TMXTiledMap* map, const engine::Point& coord);
void positionAt(engine::TMXTiledMap* map, const engine::Point& coord, engine::Point* out);
engine::Point positionAt(engine::TMXTiledMap* map, const engine::Point& coord);
engine::Point positionAt(engine::TMXLayer* layer, const engine::Point& coord);
void positionAt(engine::TMXLayer* layer, const engine::Point& coord, engine::Point* out);
// The isometric position plus the tile height on both axes.
engine::Point positionIsoAt(engine::TMXTiledMap* map, const engine::Point& coord);
// (x / (tile width / 2), (tile height * map height - y) / tile height), unrounded.
engine::Point deconvertedIsoPosition2Coord(engine::TMXTiledMap* map, const engine::Point& position);

int tileTagAt(const engine::Size& size, const engine::Point& coord);
// With the layer's or the map's size in tiles; 0 for null.
int tileTagAt(engine::TMXLayer* layer, const engine::Point& coord);
int tileTagAt(engine::TMXTiledMap* map, const engine::Point& coord);
// x = tag mod width, y = (tag - x) / width; (-1, -1) for a size without width.
engine::Point coodinateAtTag(const engine::Size& size, int tag);

// ---- properties and GIDs -----------------------------------------------------------------

// The tile's property text from the parent map; defaultValue at every failed step.
std::string getTileProperty(engine::TMXLayer* layer, const engine::Point& coord, const std::string& name,
                            const std::string& defaultValue);
// For a tile sprite: its parent layer, that layer's parent map, the tile under its position.
std::string getTileProperty(engine::Sprite* sprite, const std::string& name, const std::string& defaultValue);
// The property exists and its text equals value; false for any null argument or failed step.
bool compareTileProperty(engine::TMXLayer* layer, const engine::Point& coord, const char* name, const char* value);
bool compareTileProperty(engine::Sprite* sprite, const char* name, const char* value);
// An upper bound of the map's GIDs: the first GIDs of its layers' tilesets summed, plus the
// tile count of the last layer's tileset. 0 for null or a map without tile layers.
uint32_t getMaxGID(engine::TMXTiledMap* map);
// The smallest GID in [0, maxGID] whose property name has the text value; maxGID + 1 when
// none has; maxGID for a null argument.
uint32_t searchGID(engine::TMXTiledMap* map, const char* name, const char* value, uint32_t maxGID);
uint32_t searchGID(engine::TMXTiledMap* map, const char* name, const char* value);

// ---- rectangles and sizes ----------------------------------------------------------------

// (x * tile width, (height - (y + 1)) * tile height, tile width, tile height); no write for null.
void tileRect(engine::TMXLayer* layer, const engine::Point& coord, engine::Rect* rect);
void tileRect(engine::TMXTiledMap* map, const engine::Point& coord, engine::Rect* rect);
// The zero rectangle for null.
engine::Rect tileRectMake(engine::TMXLayer* layer, const engine::Point& coord);
engine::Rect tileRectMake(engine::TMXTiledMap* map, const engine::Point& coord);
// The rectangle of the tile under the sprite's position.
engine::Rect tileRectMake(engine::TMXLayer* layer, engine::Sprite* sprite);
engine::Rect tileRectMake(engine::TMXTiledMap* map, engine::Sprite* sprite);
// Points.
float mapWidth(engine::TMXTiledMap* map);
float mapHeight(engine::TMXTiledMap* map);
engine::Size mapSize(engine::TMXTiledMap* map);
void mapSize(engine::TMXTiledMap* map, engine::Size* sizeOut);
// The map's pixel rectangle in its parent's space (anchor applied, scale ignored).
engine::Rect mapRect(engine::TMXTiledMap* map);
void mapRect(engine::TMXTiledMap* map, engine::Rect* rectOut);
// Fills `points` with the tile coordinates the rectangle covers (edges that touch count),
// reusing the points it holds and cutting it to what was written. rectIsWorld: the origin is
// in world space. Hexagonal and other layouts leave the array as it is.
void coordinateArray(engine::TMXTiledMap* map, const engine::Rect& rect, engine::PointArray* points, bool rectIsWorld);
void coordinateArray(engine::TMXLayer* layer, const engine::Rect& rect, engine::PointArray* points, bool rectIsWorld);
void coordinateArray(engine::TMXLayer* layer, const engine::Rect& rect, engine::PointArray* points);

// ---- depth and orientation ---------------------------------------------------------------

// p = position * content scale: -(size.width / 2 + p.y) / (size.height / 2).
float getVertexZForPosition(const engine::Point& position, const engine::Size& size);
float getVertexZForPositionIso(const engine::Point& position, const engine::Size& size);
// -(size.height + p.y) / size.height.
float getVertexZForPositionOrtho(const engine::Point& position, const engine::Size& size);
// Always null.
engine::Dictionary* getTileCoordDictionary(engine::TMXMapInfo* mapInfo);
// tileAt, then turned and flipped by the cell's flip bits (flips are only ever turned on).
engine::Sprite* tileAtRotated(engine::TMXLayer* layer, const engine::Point& coord, bool visibleOnly);

}  // namespace tavishe
