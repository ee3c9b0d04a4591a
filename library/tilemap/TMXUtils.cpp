/*
 * Converts between tile coordinates, node positions and integer tags of tiled maps, and builds on
 * that to read and change tiles, look up their properties and collect the tiles under a rectangle.
 * Tile rows count down from the top while positions grow upwards, so the conversions flip y by the
 * map's height. Where a layer's map is needed it is taken from the layer's parent, and a tile
 * sprite is traced to its cell by its position. No state is kept between calls.
 */
#include "library/tilemap/TMXUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"

namespace tavishe {

using engine::Point;
using engine::Rect;
using engine::Size;
using engine::TMXLayer;
using engine::TMXTiledMap;

namespace {

// Float to int without the undefined behaviour of an out-of-range cast: NaN reads 0, the
// rest is truncated and clamped.
int toInt(double v)
{
    if (std::isnan(v)) return 0;
    // Both limits of int are exact in a double; in a float the upper one would round up to
    // 2147483648 and the comparison would shift.
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool inSize(const Size& size, const Point& c)
{
    // The upper bounds are exclusive and NaN fails every comparison. Fractions pass: (9.5, 0) is
    // inside a 10 x 10 map, and code that indexes with it must truncate.
    return c.x >= 0 && c.y >= 0 && c.x < size.width && c.y < size.height;
}

// Null as well for a layer that is not a direct child of a tiled map.
TMXTiledMap* parentMap(TMXLayer* layer) { return layer ? dynamic_cast<TMXTiledMap*>(layer->getParent()) : nullptr; }

engine::Dictionary* propertiesAt(TMXLayer* layer, const Point& coord)
{
    TMXTiledMap* map = parentMap(layer);
    if (!map || !isValidCoordinate(layer, coord)) return nullptr;
    return map->propertiesForGID(tileGIDAt(layer, coord));
}

const engine::String* propertyText(engine::Dictionary* props, const std::string& name)
{
    // A name can only be looked up in a dictionary keyed by strings, so one of another key kind
    // counts as having no such property.
    if (!props || props->keyKind() != engine::Dictionary::KeyKind::String) return nullptr;
    return engine::objectForKeyAs<engine::String>(props, name);
}

// The layer and the coordinate of the tile under a tile sprite.
bool locateSprite(engine::Sprite* sprite, TMXLayer** layer, Point* coord)
{
    if (!sprite) return false;
    auto* l = dynamic_cast<TMXLayer*>(sprite->getParent());
    TMXTiledMap* map = parentMap(l);
    // Both outputs stay untouched on failure. The cell comes from where the sprite stands now, so
    // a sprite moved away from its cell names the tile it has moved onto.
    if (!map) return false;
    *layer = l;
    *coord = tileCoordinateAt(map, sprite->getPosition());
    return true;
}

// Writes coordinate c of the walk: over the array's old points first, then appended.
struct PointWriter {
    engine::PointArray* points;
    size_t count = 0;
    void write(const Point& p)
    {
        auto& v = points->points();
        if (count < v.size()) v[count] = p;
        else v.push_back(p);
        ++count;
    }
    // Cuts off old points that were not overwritten: 5 old points and 3 writes leave 3. Without
    // this call a shorter walk would keep stale coordinates at the end.
    void finish() { points->points().resize(count); }
};

}  // namespace

// ---- validity and access -----------------------------------------------------------------

bool isTMXFileExists(const std::string& path)
{
    unsigned long size = 0;
    unsigned char* bytes = engine::FileUtils::getInstance()->getFileData(path.c_str(), "r", &size);
    const bool ok = bytes != nullptr;
    // The buffer belongs to the caller; only whether it could be read matters here.
    delete[] bytes;
    return ok;
}

bool isValidCoordinate(TMXTiledMap* map, const Point& coord) { return map && inSize(map->getMapSize(), coord); }

bool isValidCoordinate(TMXLayer* layer, const Point& coord) { return layer && inSize(layer->getLayerSize(), coord); }

engine::Sprite* tileAt(TMXLayer* layer, const Point& coord, bool visibleOnly)
{
    if (!isValidCoordinate(layer, coord)) return nullptr;
    engine::Sprite* sprite = layer->tileAt(coord);
    if (!sprite || (visibleOnly && !sprite->isVisible())) return nullptr;
    return sprite;
}

uint32_t tileGIDAt(TMXLayer* layer, const Point& coord, uint32_t* flagsOut)
{
    if (!isValidCoordinate(layer, coord)) {
        // The flags are cleared too, so a caller may read them without first checking the
        // coordinate.
        if (flagsOut) *flagsOut = 0;
        return 0;
    }
    return layer->tileGIDAt(coord, flagsOut);
}

uint32_t tileGIDAtFlags(TMXLayer* layer, const Point& coord)
{
    if (!isValidCoordinate(layer, coord) || !layer->getTileSet()) return 0;
    const uint32_t* tiles = layer->getTiles();
    if (!tiles) return 0;
    // Cells are stored row by row from the top: (3, 2) in a layer 10 wide is index 23. The value
    // comes back as stored, with the flip bits still in it, which tileAtRotated relies on.
    const size_t index = static_cast<size_t>(coord.y) * static_cast<size_t>(layer->getLayerSize().width) +
                         static_cast<size_t>(coord.x);
    if (!layer->getLayerInfo() || index >= layer->getLayerInfo()->getTileCount()) return 0;
    return tiles[index];
}

bool removeTileAt(TMXLayer* layer, const Point& coord)
{
    // GID 0 covers three cases at once: no layer, a coordinate outside it and an empty cell.
    if (tileGIDAt(layer, coord) == 0) return false;
    layer->removeTileAt(coord);
    return true;
}

bool getTileVisiblity(TMXLayer* layer, const Point& coord)
{
    if (tileGIDAt(layer, coord) == 0) return false;
    engine::Node* sprite = layer->getChildByTag(tileTagAt(layer, coord));
    // A cell that has a GID but no child sprite under its tag counts as visible.
    return sprite ? sprite->isVisible() : true;
}

void setTileVisiblity(TMXLayer* layer, const Point& coord, bool visible)
{
    if (tileGIDAt(layer, coord) == 0) return;
    engine::Node* sprite = layer->getChildByTag(tileTagAt(layer, coord));
    // When no child carries the tag the layer itself is asked for the sprite; if that yields none,
    // nothing changes.
    if (!sprite) sprite = tileAt(layer, coord, true);
    if (sprite) sprite->setVisible(visible);
}

// ---- coordinates, positions and tags -----------------------------------------------------

void tileCoordinateAt(const Size& mapSize, const Size& tileSize, const Point& p, Point* out,
                      engine::TMXOrientation orientation)
{
    if (!out) return;
    const float tw = tileSize.width, th = tileSize.height;
    switch (orientation) {
    case engine::kTMXOrientationOrtho:
        // On a 10 x 10 map of 32 x 32 tiles, position (70, 40) gives column floor(2.19) = 2 and
        // row 10 - 1 - 1 = 8.
        out->x = std::floor(p.x / tw);
        out->y = mapSize.height - std::floor(p.y / th) - 1;
        break;
    case engine::kTMXOrientationIso: {
        const float r = th / tw;
        const float k = th * mapSize.height;
        // On a 10 x 10 map of 64 x 32 tiles r is 0.5 and k is 320. The centre of the top tile,
        // (320, 304), gives x = floor((160 + 160 - 304) / 32) = 0 and y = floor((-160 + 480 - 304)
        // / 32) = 0.
        out->x = std::floor((r * p.x + k * 0.5f - p.y) / th);
        const double y = (-static_cast<double>(r) * p.x + static_cast<double>(k) * 1.5 - p.y) / th;
        out->y = std::floor(static_cast<float>(y));
        break;
    }
    default:
        break;  // hexagonal and other layouts: no conversion
    }
}

void tileCoordinateAt(engine::TMXMapInfo* mapInfo, const Point& point, Point* out)
{
    if (mapInfo) tileCoordinateAt(mapInfo->getMapSize(), mapInfo->getTileSize(), point, out, mapInfo->getOrientation());
}

void tileCoordinateAt(TMXTiledMap* map, const Point& point, Point* out)
{
    if (map) tileCoordinateAt(map->getMapSize(), map->getTileSize(), point, out, map->getMapOrientation());
}

void tileCoordinateAt(TMXLayer* layer, const Point& point, Point* out) { tileCoordinateAt(parentMap(layer), point, out); }

Point tileCoordinateAt(TMXTiledMap* map, const Point& point)
{
    // Seeded with the position itself, so a null map or a layout without a conversion hands the
    // position back unchanged. Check the map and its orientation before treating the result as a
    // tile.
    Point out = point;
    tileCoordinateAt(map, point, &out);
    return out;
}

Point tileCoordinateAt(TMXLayer* layer, const Point& point)
{
    Point out = point;
    tileCoordinateAt(layer, point, &out);
    return out;
}

Point tileCoordinateAt(int tag, const Size& mapSize)
{
    const int width = toInt(mapSize.width);
    // (-1, -1) marks a tag with no cell, and isValidCoordinate rejects it. Otherwise tag 23 in a
    // map 10 wide is row 2, column 3.
    if (tag < 0 || width <= 0) return Point(-1, -1);
    const int row = tag / width;
    if (row >= mapSize.height) return Point(-1, -1);
    return Point(static_cast<float>(tag - width * row), static_cast<float>(row));
}

void convertCoordinateBottomZero(TMXTiledMap* map, const Point& coord, Point* out)
{
    // The flip is its own inverse: in a map 10 high row 2 becomes 7, and 7 becomes 2 again.
    if (map && out) *out = Point(coord.x, map->getMapSize().height - 1 - coord.y);
}

Point convertCoordinateBottomZero(TMXTiledMap* map, const Point& coord)
{
    Point out;
    convertCoordinateBottomZero(map, coord, &out);
    return out;
}

// Gives the lower left corner of the cell: (2, 8) on a 10 x 10 map of 32 x 32 tiles lies at (64,
// 32), which tileCoordinateAt turns back into (2, 8). A null map leaves out alone.
void positionForOrthoAt(TMXTiledMap* map, const Point& coord, Point* out)
{
    if (!map || !out) return;
    const Size& ts = map->getTileSize();
    *out = Point(coord.x * ts.width, (map->getMapSize().height - coord.y - 1) * ts.height);
}

Point positionForOrthoAt(TMXTiledMap* map, const Point& coord)
{
    Point out;
    positionForOrthoAt(map, coord, &out);
    return out;
}

// Gives the lower left corner of the box around the diamond: tile (0, 0) on a 10 x 10 map of 64 x
// 32 tiles lies at (288, 288). That corner is outside the diamond and converts back to (0, 1), so
// go back from the tile's centre, half a tile further right and up.
void positionForIsoAt(TMXTiledMap* map, const Point& coord, Point* out)
{
    if (!map || !out) return;
    const Size& ts = map->getTileSize();
    const Size& ms = map->getMapSize();
    *out = Point(ts.width / 2 * (ms.width + coord.x - coord.y - 1),
                 ts.height / 2 * (ms.height * 2 - coord.x - coord.y - 2));
}

Point positionForIsoAt(TMXTiledMap* map, const Point& coord)
{
    Point out;
    positionForIsoAt(map, coord, &out);
    return out;
}

// Neighbouring columns overlap by a quarter of a tile, hence the step of three quarters. With 64 x
// 64 tiles and 10 rows, (1, 0) lies at x = 48 and y = 576 - 32 = 544.
void positionForHexAt(TMXTiledMap* map, const Point& coord, Point* out)
{
    if (!map || !out) return;
    const Size& ts = map->getTileSize();
    // Odd columns sit half a tile lower.
    const float d = (toInt(coord.x) % 2 == 1) ? -ts.height / 2 : 0;
    *out = Point(coord.x * ts.width * 3 / 4, (map->getMapSize().height - coord.y - 1) * ts.height + d);
}

Point positionForHexAt(TMXTiledMap* map, const Point& coord)
{
    Point out;
    positionForHexAt(map, coord, &out);
    return out;
}

void positionAt(TMXTiledMap* map, const Point& coord, Point* out)
{
    if (!map) return;
    switch (map->getMapOrientation()) {
    case engine::kTMXOrientationIso: positionForIsoAt(map, coord, out); break;
    case engine::kTMXOrientationHex: positionForHexAt(map, coord, out); break;
    // Any layout other than isometric or hexagonal is placed as orthogonal.
    default: positionForOrthoAt(map, coord, out); break;
    }
}

Point positionAt(TMXTiledMap* map, const Point& coord)
{
    Point out;
    positionAt(map, coord, &out);
    return out;
}

Point positionAt(TMXLayer* layer, const Point& coord) { return positionAt(parentMap(layer), coord); }

void positionAt(TMXLayer* layer, const Point& coord, Point* out) { positionAt(parentMap(layer), coord, out); }

Point positionIsoAt(TMXTiledMap* map, const Point& coord)
{
    if (!map) return Point();
    const float th = map->getTileSize().height;
    // With tiles twice as wide as high this moves from the box's corner to the top tip of the
    // diamond: for 64 x 32 tiles (288, 288) becomes (320, 320).
    return positionForIsoAt(map, coord) + Point(th, th);
}

Point deconvertedIsoPosition2Coord(TMXTiledMap* map, const Point& position)
{
    if (!map) return Point();
    const Size& ts = map->getTileSize();
    // Only scales: x counts half tile widths, y counts tile heights down from the map's top, and
    // nothing is rounded. With 64 x 32 tiles and 10 rows, (320, 304) gives (10, 0.5).
    return Point(position.x / (ts.width / 2), (ts.height * map->getMapSize().height - position.y) / ts.height);
}

// Row times width plus column, so (3, 2) in a width of 10 is 23. The sum is done in floats, which
// hold whole numbers exactly up to 16777216.
int tileTagAt(const Size& size, const Point& coord) { return toInt(coord.y * size.width + coord.x); }

int tileTagAt(TMXLayer* layer, const Point& coord) { return layer ? tileTagAt(layer->getLayerSize(), coord) : 0; }

int tileTagAt(TMXTiledMap* map, const Point& coord) { return map ? tileTagAt(map->getMapSize(), coord) : 0; }

Point coodinateAtTag(const Size& size, int tag)
{
    const int width = toInt(size.width);
    if (width <= 0) return Point(-1, -1);
    // Unlike tileCoordinateAt for a tag, this does not check the row: tag 230 on a 10 x 10 map
    // gives (0, 23). The remainder keeps the sign, so tag -3 gives (-3, 0).
    const int x = tag % width;
    return Point(static_cast<float>(x), static_cast<float>((tag - x) / width));
}

// ---- properties and GIDs -----------------------------------------------------------------

std::string getTileProperty(TMXLayer* layer, const Point& coord, const std::string& name,
                            const std::string& defaultValue)
{
    const engine::String* text = propertyText(propertiesAt(layer, coord), name);
    // The default stands in for a missing map, tile or property alike; a property that is present
    // but empty is returned as empty text.
    return text ? text->str() : defaultValue;
}

std::string getTileProperty(engine::Sprite* sprite, const std::string& name, const std::string& defaultValue)
{
    TMXLayer* layer = nullptr;
    Point coord;
    if (!locateSprite(sprite, &layer, &coord)) return defaultValue;
    return getTileProperty(layer, coord, name, defaultValue);
}

bool compareTileProperty(TMXLayer* layer, const Point& coord, const char* name, const char* value)
{
    if (!layer || !name || !value) return false;
    const engine::String* text = propertyText(propertiesAt(layer, coord), name);
    // A missing property equals nothing, not even an empty value.
    return text && text->str() == value;
}

bool compareTileProperty(engine::Sprite* sprite, const char* name, const char* value)
{
    TMXLayer* layer = nullptr;
    Point coord;
    if (!locateSprite(sprite, &layer, &coord)) return false;
    return compareTileProperty(layer, coord, name, value);
}

// Adds the first GID of each layer's tileset, then the tile count of the last layer's tileset. Two
// layers sharing a tileset that starts at 1 and holds 100 tiles give 1 + 1 + 100 = 102, so this is
// a limit for searchGID to work with and not the exact highest GID.
uint32_t getMaxGID(TMXTiledMap* map)
{
    if (!map || !map->getChildrenCount()) return 0;
    uint64_t sum = 0;
    bool sawLayer = false;
    engine::TMXTilesetInfo* last = nullptr;
    for (engine::Object* child : *map->getChildren()) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (!layer) continue;
        sawLayer = true;
        last = layer->getTileSet();
        if (last) sum += last->getFirstGid();
    }
    if (!sawLayer) return 0;
    if (last) {
        const int64_t iw = toInt(last->getImageSize().width), ih = toInt(last->getImageSize().height);
        const int64_t tw = toInt(last->getTileSize().width), th = toInt(last->getTileSize().height);
        // Whole tiles only, with spacing and margins ignored: a 320 x 330 image of 32 x 32 tiles
        // counts 10 x 10. The test also prevents a division by zero.
        if (tw > 0 && th > 0 && iw > 0 && ih > 0) sum += static_cast<uint64_t>((iw / tw) * (ih / th));
    }
    // Leaves room for the "none found" answer, maxGID + 1.
    return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max() - 1));
}

uint32_t searchGID(TMXTiledMap* map, const char* name, const char* value, uint32_t maxGID)
{
    // Missing arguments return maxGID itself, whereas a search without a match returns maxGID + 1,
    // so only the latter lies above the bound.
    if (!map || !name || !value || !map->getMapInfo()) return maxGID;
    engine::Dictionary* all = map->getMapInfo()->getTileProperties();
    // Only GIDs with properties can match, so walk those rather than every number up to the bound.
    bool found = false;
    uint32_t best = 0;
    if (all && all->keyKind() == engine::Dictionary::KeyKind::Int) {
        for (const auto& entry : *all) {
            if (entry.intKey < 0 || static_cast<uint32_t>(entry.intKey) > maxGID) continue;
            const uint32_t gid = static_cast<uint32_t>(entry.intKey);
            // The lowest matching GID wins whatever the dictionary's order: matches at 12, 5 and 9
            // give 5. Testing this first saves the property lookup for GIDs that could not improve
            // the answer.
            if (found && gid >= best) continue;
            const engine::String* text = propertyText(dynamic_cast<engine::Dictionary*>(entry.value), name);
            if (text && text->str() == value) {
                best = gid;
                found = true;
            }
        }
    }
    // Needs maxGID below the largest uint32_t, or the sum wraps to 0; getMaxGID keeps to that.
    return found ? best : maxGID + 1;
}

uint32_t searchGID(TMXTiledMap* map, const char* name, const char* value)
{
    return searchGID(map, name, value, getMaxGID(map));
}

// ---- rectangles and sizes ----------------------------------------------------------------

void tileRect(TMXLayer* layer, const Point& coord, Rect* rect)
{
    // The cell is laid out orthogonally whatever the map's orientation. Row + 1 is used because
    // the origin is the lower edge: (2, 8) with 10 rows of 32 x 32 tiles starts at (64, 32).
    if (!layer || !rect) return;
    const Size& ts = layer->getMapTileSize();
    *rect = Rect(coord.x * ts.width, (layer->getLayerSize().height - (coord.y + 1)) * ts.height, ts.width, ts.height);
}

void tileRect(TMXTiledMap* map, const Point& coord, Rect* rect)
{
    if (!map || !rect) return;
    const Size& ts = map->getTileSize();
    *rect = Rect(coord.x * ts.width, (map->getMapSize().height - (coord.y + 1)) * ts.height, ts.width, ts.height);
}

Rect tileRectMake(TMXLayer* layer, const Point& coord)
{
    Rect r;
    tileRect(layer, coord, &r);
    return r;
}

Rect tileRectMake(TMXTiledMap* map, const Point& coord)
{
    Rect r;
    tileRect(map, coord, &r);
    return r;
}

Rect tileRectMake(TMXLayer* layer, engine::Sprite* sprite)
{
    TMXTiledMap* map = parentMap(layer);
    if (!map || !sprite) return Rect();
    // The cell under the sprite's position, not the sprite's own box.
    return tileRectMake(layer, tileCoordinateAt(map, sprite->getPosition()));
}

Rect tileRectMake(TMXTiledMap* map, engine::Sprite* sprite)
{
    if (!map || !sprite) return Rect();
    return tileRectMake(map, tileCoordinateAt(map, sprite->getPosition()));
}

float mapWidth(TMXTiledMap* map) { return map ? map->getMapSize().width * map->getTileSize().width : 0; }

float mapHeight(TMXTiledMap* map) { return map ? map->getMapSize().height * map->getTileSize().height : 0; }

Size mapSize(TMXTiledMap* map) { return Size(mapWidth(map), mapHeight(map)); }

void mapSize(TMXTiledMap* map, Size* sizeOut)
{
    if (sizeOut) *sizeOut = mapSize(map);
}

Rect mapRect(TMXTiledMap* map)
{
    if (!map) return Rect();
    const float w = mapWidth(map), h = mapHeight(map);
    const Point& p = map->getPosition();
    const Point& a = map->getAnchorPoint();
    // In the parent's space and without the map's scale: a 320 x 320 map anchored at (0.5, 0.5)
    // and placed at (500, 400) starts at (340, 240).
    return Rect(p.x - w * a.x, p.y - h * a.y, w, h);
}

void mapRect(TMXTiledMap* map, Rect* rectOut)
{
    if (rectOut) *rectOut = mapRect(map);
}

void coordinateArray(TMXTiledMap* map, const Rect& rect, engine::PointArray* points, bool rectIsWorld)
{
    if (!map || !points) return;
    const engine::TMXOrientation orientation = map->getMapOrientation();
    // An unsupported layout leaves the caller's array as it was, while an unusable rectangle
    // further down empties it.
    if (orientation != engine::kTMXOrientationOrtho && orientation != engine::kTMXOrientationIso) return;

    // Only the origin is converted from world space; the size is taken as given and adjusted by
    // the scale below.
    const Point o = rectIsWorld ? map->convertToNodeSpace(rect.origin) : rect.origin;
    // A factor of 2 - scale enlarges the rectangle on a shrunken map: 100 wide at scale 0.5
    // becomes 150, at scale 1 it stays 100, and at scale 2 it reaches 0.
    const double w = static_cast<double>(rect.size.width) * (2.0 - map->getScaleX());
    const double h = static_cast<double>(rect.size.height) * (2.0 - map->getScaleY());
    const Rect widened(o, Size(static_cast<float>(w), static_cast<float>(h)));
    const Size& ts = map->getTileSize();
    const Size& ms = map->getMapSize();

    PointWriter out{points};
    // A degenerate map or rectangle covers nothing (and must not spin the walks below).
    const bool usable = ts.width > 0 && ts.height > 0 && std::isfinite(o.x) && std::isfinite(o.y) &&
                        std::isfinite(w) && std::isfinite(h);
    const Point s = tileCoordinateAt(map, o);
    // The limit on s keeps the casts to int64_t within range and, because NaN fails the
    // comparison, stops that too.
    if (usable && orientation == engine::kTMXOrientationOrtho && std::fabs(s.x) < 1e9f && std::fabs(s.y) < 1e9f) {
        // Columns rightwards from the origin's column; in each, rows upwards on screen from the
        // origin's row while the tile touches the rectangle. An empty column ends the walk.
        for (int64_t x = std::max<int64_t>(static_cast<int64_t>(s.x), 0); x < ms.width; ++x) {
            bool wrote = false;
            // Row numbers fall as the walk climbs, since row 0 is at the top.
            for (int64_t y = static_cast<int64_t>(s.y); y >= 0; --y) {
                const Point c(static_cast<float>(x), static_cast<float>(y));
                if (!tileRectMake(map, c).intersectsRect(widened)) break;
                out.write(c);
                wrote = true;
            }
            if (!wrote) break;
        }
    } else if (usable && orientation == engine::kTMXOrientationIso) {
        // Half-tile samples over the rectangle, its far edges always included.
        const double stepX = ts.width / 2.0, stepY = ts.height / 2.0;
        bool haveLast = false;
        Point last;
        double dy = 0;
        for (int64_t j = 0;; ++j) {
            // Multiplied out from the index instead of added up, so rounding errors do not build
            // up over a long walk.
            dy = j * stepY;
            const float sy = static_cast<float>(std::min(o.y + dy, o.y + h));
            double dx = 0;
            for (int64_t i = 0;; ++i) {
                dx = i * stepX;
                // The last step is pulled back to the far edge: a width of 100 with steps of 32
                // samples at 0, 32, 64, 96 and 100. A width of 0 still takes one sample.
                const float sx = static_cast<float>(std::min(o.x + dx, o.x + w));
                const Point c = tileCoordinateAt(map, Point(sx, sy));
                // Only a repeat of the point written last is dropped. A tile met again on a later
                // line of samples is written again, so callers must expect duplicates.
                if (isValidCoordinate(map, c) && (!haveLast || c != last)) {
                    out.write(c);
                    last = c;
                    haveLast = true;
                }
                if (!(dx < w)) break;
            }
            if (!(dy < h)) break;
        }
    }
    // Runs for unusable input too, which leaves the array empty instead of holding old points.
    out.finish();
}

void coordinateArray(TMXLayer* layer, const Rect& rect, engine::PointArray* points, bool rectIsWorld)
{
    coordinateArray(parentMap(layer), rect, points, rectIsWorld);
}

void coordinateArray(TMXLayer* layer, const Rect& rect, engine::PointArray* points)
{
    coordinateArray(layer, rect, points, false);
}

// ---- depth and orientation ---------------------------------------------------------------

float getVertexZForPosition(const Point& position, const Size& size)
{
    const Point p = position * engine::Director::getInstance()->getContentScaleFactor();
    if (size.height == 0) return 0;
    // The higher a tile stands, the lower its z, so it falls behind those below it. For size 64 x
    // 32 and y = 100 in pixels this is -(32 + 100) / 16 = -8.25.
    return -(size.width / 2 + p.y) / (size.height / 2);
}

float getVertexZForPositionIso(const Point& position, const Size& size) { return getVertexZForPosition(position, size); }

float getVertexZForPositionOrtho(const Point& position, const Size& size)
{
    const Point p = position * engine::Director::getInstance()->getContentScaleFactor();
    if (size.height == 0) return 0;
    // Each tile height upwards lowers z by 1: height 32 and y = 64 give -(32 + 64) / 32 = -3.
    return -(size.height + p.y) / size.height;
}

engine::Dictionary* getTileCoordDictionary(engine::TMXMapInfo*) { return nullptr; }

engine::Sprite* tileAtRotated(TMXLayer* layer, const Point& coord, bool visibleOnly)
{
    engine::Sprite* sprite = tileAt(layer, coord, visibleOnly);
    if (!sprite) return nullptr;
    // The raw cell value is needed here because the turning and mirroring are encoded in its flag
    // bits.
    const uint32_t raw = tileGIDAtFlags(layer, coord);
    const bool h = raw & engine::kTMXTileHorizontalFlag;
    const bool v = raw & engine::kTMXTileVerticalFlag;
    if (raw & engine::kTMXTileDiagonalFlag) {
        // Turned about its centre; width and height swap places.
        const Size& cs = sprite->getContentSize();
        sprite->setAnchorPoint(Point(0.5f, 0.5f));
        // A 32 x 48 picture covers 48 x 32 after a quarter turn, so its centre lies (24, 16) from
        // the cell's corner.
        sprite->setPosition(positionAt(layer, coord) + Point(cs.height / 2, cs.width / 2));
        // The diagonal flag swaps the x and y axes, which is a mirroring. Together with exactly
        // one of h and v it makes a pure quarter turn; with both or neither, one mirroring remains
        // and the flip supplies it.
        if (h && v) {
            sprite->setRotation(90);
            sprite->setFlipX(true);
        } else if (h) {
            sprite->setRotation(90);
        } else if (v) {
            sprite->setRotation(270);
        } else {
            sprite->setRotation(270);
            sprite->setFlipX(true);
        }
    } else {
        // Flips, like the rotation and position above, are set to fixed values and not toggled, so
        // calling this again for the same tile does not undo them.
        if (h) sprite->setFlipX(true);
        if (v) sprite->setFlipY(true);
    }
    return sprite;
}

}  // namespace tavishe
