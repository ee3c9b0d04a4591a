/*
 * Checks the helpers that turn points, tile coordinates, tags and GIDs of a tile map into one
 * another, and those that read, hide, remove, turn and search tiles with them. The fixture loads a
 * fresh orthogonal map and its "board" layer for each test, so a test may move the map or change
 * tiles without touching the next; the isometric and hexagonal tests load a map of their own as
 * well. Tile rows count from the top and points from the bottom, so expected values flip y: of 8
 * rows of 64 points, row 0 starts at y = 448 and row 7 at 0.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/Dictionary.h"
#include "engine/data/FileUtils.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"

using namespace engine;
using namespace tavishe;

namespace {

// The flip bits share one 32-bit value with the GID, so expected cell values are written by
// combining both, as in 1u | D | H.
constexpr uint32_t H = kTMXTileHorizontalFlag, V = kTMXTileVerticalFlag, D = kTMXTileDiagonalFlag;

// Finds the maps relative to this source file, whatever the working directory. The closing slash
// lets callers append a file name directly.
std::string fixtures()
{
    return testsupport::fixtureFolder(__FILE__) + "tmx/";
}

::testing::AssertionResult samePoint(const Point& got, const Point& want)
{
    // Coordinates come out of float arithmetic, so small differences up to 1e-4 pass. Returning an
    // AssertionResult lets a failed EXPECT_TRUE print both points instead of a bare false.
    if (got.fuzzyEquals(want, 1e-4f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") != (" << want.x << ", " << want.y << ")";
}

// Board fixture: 10 x 8 tiles of 64 x 64; GID 1 + (x + y) % 4, (2, 5) empty, flip bits on row 2
// columns 3..8; tileset tiles 1 "wall", 3 "goal"; layer "items" on a second tileset (first GID 5).
class TMXUtilsTest : public EngineTest {
protected:
    // The ASSERT lines matter here: a fatal failure in SetUp makes the framework skip the test
    // body, which uses map and board without testing them.
    void SetUp() override
    {
        EngineTest::SetUp();
        map = TMXTiledMap::create(fixtures() + "ortho.tmx");
        ASSERT_NE(map, nullptr);
        board = map->layerNamed("board");
        ASSERT_NE(board, nullptr);
    }
    TMXTiledMap* map = nullptr;
    TMXLayer* board = nullptr;
};

TEST_F(TMXUtilsTest, OrthogonalPointsCoordinatesPositionsAndRectangles)
{
    // Column and row come from dividing by 64 and rounding down, then flipping the row: y = 0
    // gives 7 - 0 = 7, and y = 511 gives 7 - 7 = 0.
    EXPECT_TRUE(samePoint(tileCoordinateAt(map, Point(0, 0)), Point(0, 7)));
    EXPECT_TRUE(samePoint(tileCoordinateAt(map, Point(639, 511)), Point(9, 0)));
    EXPECT_TRUE(samePoint(tileCoordinateAt(board, Point(64, 64)), Point(1, 6)));
    EXPECT_TRUE(samePoint(positionAt(map, Point(0, 7)), Point(0, 0)));
    EXPECT_TRUE(samePoint(positionAt(board, Point(9, 0)), Point(576, 448)));
    EXPECT_EQ(tileRectMake(map, Point(9, 0)), Rect(576, 448, 64, 64));
    EXPECT_EQ(tileRectMake(board, Point(9, 0)), Rect(576, 448, 64, 64));
    EXPECT_TRUE(samePoint(convertCoordinateBottomZero(map, Point(3, 0)), Point(3, 7)));

    // Not clamped: callers test with isValidCoordinate.
    Point outside = tileCoordinateAt(map, Point(-1, 600));
    // Rounding goes down, not towards zero: -1 / 64 gives column -1 where truncation would give
    // the valid column 0. The row is 7 - 9 = -2, because 600 / 64 is 9.375.
    EXPECT_TRUE(samePoint(outside, Point(-1, -2)));
    EXPECT_FALSE(isValidCoordinate(map, outside));

    EXPECT_EQ(mapWidth(map), 640);
    EXPECT_EQ(mapHeight(map), 512);
    EXPECT_EQ(mapSize(map), Size(640, 512));
    map->setAnchorPoint(Point(0.5f, 0.5f));
    map->setPosition(Point(320, 600));
    map->setScale(2);  // ignored
    // Half of 640 and of 512 is taken off the position: 320 - 320 = 0 and 600 - 256 = 344. With
    // the scale applied the size would double.
    EXPECT_EQ(mapRect(map), Rect(0, 344, 640, 512));
}

TEST_F(TMXUtilsTest, NullObjectsGiveTheDocumentedFallbacks)
{
    // Typed null pointers, because a bare nullptr would fit both the map and the layer overloads
    // and not compile.
    TMXTiledMap* noMap = nullptr;
    TMXLayer* noLayer = nullptr;
    Point out(5, 5);
    tileCoordinateAt(noMap, Point(1, 1), &out);
    tileCoordinateAt(noLayer, Point(1, 1), &out);
    // With an output parameter a failed conversion leaves the caller's value alone, while the form
    // that returns a point hands back its input, as the next line shows.
    EXPECT_TRUE(samePoint(out, Point(5, 5)));
    EXPECT_TRUE(samePoint(tileCoordinateAt(noMap, Point(70, 70)), Point(70, 70)));
    EXPECT_FALSE(isValidCoordinate(noMap, Point(0, 0)));
    EXPECT_FALSE(isValidCoordinate(noLayer, Point(0, 0)));
    EXPECT_EQ(tileTagAt(noLayer, Point(3, 2)), 0);
    EXPECT_EQ(tileRectMake(noLayer, Point(1, 1)), Rect());
    EXPECT_EQ(tileRectMake(map, static_cast<Sprite*>(nullptr)), Rect());
    EXPECT_EQ(tileAt(noLayer, Point(0, 0), false), nullptr);
    EXPECT_EQ(getTileProperty(noLayer, Point(0, 0), "type", "dflt"), "dflt");
    EXPECT_EQ(getMaxGID(noMap), 0u);
    EXPECT_EQ(getTileCoordDictionary(map->getMapInfo()), nullptr);

    // A layer taken out of its map has no map to ask.
    Ref<TMXLayer> keep(board);
    // The map's reference goes here, and keep is what holds the layer alive for the two checks
    // after it.
    map->removeChild(board, true);
    EXPECT_EQ(getTileProperty(board, Point(0, 0), "type", "dflt"), "dflt");
    EXPECT_EQ(tileRectMake(board, Sprite::create()), Rect());
}

// A tag numbers the cells row by row: x + y * width, so (3, 2) on ten columns is 23, and back
// again 23 % 10 = 3 and 23 / 10 = 2. Valid tags of a 10 by 8 map run from 0 to 79; anything else
// gives (-1, -1).
TEST_F(TMXUtilsTest, TagsAndCoordinates)
{
    const Size size(10, 8);
    EXPECT_EQ(tileTagAt(size, Point(3, 2)), 23);
    EXPECT_EQ(tileTagAt(map, Point(3, 2)), 23);
    EXPECT_EQ(tileTagAt(board, Point(3, 2)), 23);
    EXPECT_TRUE(samePoint(coodinateAtTag(size, 23), Point(3, 2)));
    struct Case {
        int tag;
        Point want;
    } cases[] = {{23, {3, 2}}, {0, {0, 0}}, {79, {9, 7}}, {-1, {-1, -1}}, {80, {-1, -1}}, {85, {-1, -1}}};
    for (const Case& c : cases) EXPECT_TRUE(samePoint(tileCoordinateAt(c.tag, size), c.want)) << c.tag;
    // A map without width would divide by zero.
    EXPECT_TRUE(samePoint(tileCoordinateAt(5, Size(0, 8)), Point(-1, -1)));
    EXPECT_TRUE(samePoint(coodinateAtTag(Size(0, 8), 5), Point(-1, -1)));
}

TEST_F(TMXUtilsTest, GIDsAndFlipBitsInsideAndOutside)
{
    // One point beyond each of the four edges, so that a missing bound check on any side shows up.
    const Point outside[] = {{-1, 0}, {10, 0}, {0, -1}, {0, 8}};
    for (const Point& c : outside) {
        // Starts at a value other than zero, so the check after the call proves that the flags are
        // really written for a cell outside the map.
        uint32_t flags = 77;
        EXPECT_EQ(tileGIDAt(board, c, &flags), 0u) << c.x << "," << c.y;
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(tileGIDAtFlags(board, c), 0u);
        EXPECT_EQ(tileAt(board, c, false), nullptr);
        EXPECT_FALSE(isValidCoordinate(board, c));
        EXPECT_FALSE(removeTileAt(board, c));
    }
    uint32_t flags = 0;
    // The cell stores GID 1 together with two flip bits. tileGIDAt takes the bits off and reports
    // them separately if asked; tileGIDAtFlags returns the stored value whole.
    EXPECT_EQ(tileGIDAt(board, Point(3, 2), &flags), 1u);
    EXPECT_EQ(flags, D | H);
    EXPECT_EQ(tileGIDAt(board, Point(3, 2)), 1u);
    EXPECT_EQ(tileGIDAtFlags(board, Point(3, 2)), 1u | D | H);
    EXPECT_EQ(tileGIDAtFlags(board, Point(1, 0)), 2u);
}

// Tile sprites are made on demand. The child counts of zero show that asking about, showing or
// removing an empty cell makes none, while a filled cell counts as visible before it has a sprite.
TEST_F(TMXUtilsTest, RemoveAndVisibilityOfSingleTiles)
{
    const Point empty(2, 5), cell(4, 4);
    EXPECT_FALSE(removeTileAt(board, empty));
    EXPECT_EQ(board->getChildrenCount(), 0u);
    EXPECT_FALSE(getTileVisiblity(board, empty));
    setTileVisiblity(board, empty, true);
    EXPECT_EQ(board->getChildrenCount(), 0u);

    EXPECT_TRUE(getTileVisiblity(board, cell));  // no sprite yet
    // Visibility is kept on the sprite, so hiding the cell has to create one. Its tag is the
    // cell's, 4 + 4 * 10 = 44.
    setTileVisiblity(board, cell, false);
    Sprite* sprite = tileAt(board, cell, false);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTag(), tileTagAt(board, cell));
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_FALSE(getTileVisiblity(board, cell));
    // With true as the last argument, tileAt returns visible tiles only, so the hidden sprite is
    // not found until it is shown again.
    EXPECT_EQ(tileAt(board, cell, true), nullptr);
    setTileVisiblity(board, cell, true);
    EXPECT_EQ(tileAt(board, cell, true), sprite);

    EXPECT_TRUE(removeTileAt(board, cell));
    EXPECT_EQ(tileGIDAt(board, cell), 0u);
    // The first removal set the cell's GID to 0, so it now counts as empty and nothing is left to
    // remove.
    EXPECT_FALSE(removeTileAt(board, cell));
}

TEST_F(TMXUtilsTest, TileProperties)
{
    // (0, 0) holds GID 1 ("wall"), (2, 0) GID 3 ("goal", "g"), (1, 0) GID 2 (none).
    EXPECT_EQ(getTileProperty(board, Point(0, 0), "type", "-"), "wall");
    EXPECT_EQ(getTileProperty(board, Point(2, 0), "name", "-"), "g");
    EXPECT_EQ(getTileProperty(board, Point(2, 0), "missing", "-"), "-");
    EXPECT_EQ(getTileProperty(board, Point(1, 0), "type", "-"), "-");
    EXPECT_EQ(getTileProperty(board, Point(2, 5), "type", "-"), "-");  // empty cell
    EXPECT_EQ(getTileProperty(board, Point(10, 0), "type", "-"), "-");
    // Flip bits do not hide the GID's properties.
    EXPECT_EQ(getTileProperty(board, Point(3, 2), "type", "-"), "wall");

    Sprite* goal = tileAt(board, Point(2, 0), false);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(getTileProperty(goal, "type", "-"), "goal");
    EXPECT_TRUE(compareTileProperty(goal, "type", "goal"));
    // The comparison needs the whole value; a beginning such as "goa" is not enough.
    EXPECT_FALSE(compareTileProperty(goal, "type", "goa"));
    EXPECT_TRUE(compareTileProperty(board, Point(0, 0), "type", "wall"));
    EXPECT_FALSE(compareTileProperty(board, Point(0, 0), nullptr, "wall"));
    EXPECT_FALSE(compareTileProperty(board, Point(0, 0), "type", nullptr));
    EXPECT_FALSE(compareTileProperty(board, Point(-1, 0), "type", "wall"));
    // The cast picks the sprite overload. A null sprite, or one that is no tile, compares as false
    // instead of being looked up.
    EXPECT_FALSE(compareTileProperty(static_cast<Sprite*>(nullptr), "type", "wall"));
    EXPECT_FALSE(compareTileProperty(Sprite::create(), "type", "wall"));  // not a tile sprite
    EXPECT_EQ(tileRectMake(map, goal), Rect(128, 448, 64, 64));
}

TEST_F(TMXUtilsTest, SearchGIDAgainstTheBound)
{
    // First GIDs 1 + 5, plus the 4 tiles of the last layer's tileset.
    const uint32_t bound = getMaxGID(map);
    // The sum is an upper bound for the search, not the highest GID: the second tileset starts at
    // 5 and its 4 tiles end at 8.
    EXPECT_EQ(bound, 10u);
    EXPECT_EQ(searchGID(map, "type", "goal"), 3u);
    EXPECT_EQ(searchGID(map, "type", "item"), 6u);
    // A failed search returns the bound plus one, here 11, so callers can tell it from a GID found
    // within the bound.
    EXPECT_EQ(searchGID(map, "type", "nothing"), bound + 1);
    // The search stops at 2, before the goal tile. The 3 is therefore 2 + 1, meaning not found,
    // and only happens to equal the GID of the goal.
    EXPECT_EQ(searchGID(map, "type", "goal", 2), 3u);  // beyond the bound: none
    // Without a map, key or value there is no search, and the bound itself comes back: 7, not 7 +
    // 1.
    EXPECT_EQ(searchGID(map, nullptr, "goal", 7), 7u);
    EXPECT_EQ(searchGID(map, "type", nullptr, 7), 7u);
    EXPECT_EQ(searchGID(nullptr, "type", "goal", 7), 7u);

    // A map with an object group but no tile layer has no GIDs, so its bound is 0.
    TMXTiledMap* objectsOnly = TMXTiledMap::createWithXML(
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
        "<objectgroup name=\"o\"><object name=\"a\" x=\"1\" y=\"1\"/></objectgroup></map>",
        fixtures());
    ASSERT_NE(objectsOnly, nullptr);
    EXPECT_EQ(getMaxGID(objectsOnly), 0u);
}

TEST_F(TMXUtilsTest, CoveredCoordinatesOnAnOrthogonalMap)
{
    PointArray* points = PointArray::create(4);
    // Exactly one tile at its own rectangle: the edges it touches bring the right, upper and
    // upper-right neighbours.
    coordinateArray(map, tileRectMake(map, Point(4, 4)), points, false);
    // The rectangle runs from (256, 192) to (320, 256). Its far edges fall on column 5 and on row
    // 7 - 4 = 3. The result goes column by column, each from the bottom up.
    ASSERT_EQ(points->count(), 4u);
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(0), Point(4, 4)));
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(1), Point(4, 3)));
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(2), Point(5, 4)));
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(3), Point(5, 3)));

    // A fuller array is overwritten and cut back to what the rectangle covers.
    for (int i = 0; i < 10; ++i) points->addControlPoint(Point(99, 99));
    coordinateArray(board, Rect(10, 10, 20, 20), points);
    ASSERT_EQ(points->count(), 1u);
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(0), Point(0, 7)));

    // World rectangle through the map's position.
    map->setPosition(Point(100, 0));
    // With true the rectangle is in world coordinates, and the map's position is taken off first:
    // (110, 10) becomes (10, 10), which lies in the bottom left tile.
    coordinateArray(map, Rect(110, 10, 20, 20), points, true);
    ASSERT_EQ(points->count(), 1u);
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(0), Point(0, 7)));

    // Origin above the map: nothing, and the array is emptied.
    coordinateArray(map, Rect(110, 600, 20, 20), points, true);
    EXPECT_EQ(points->count(), 0u);

    // A null array or map is tolerated.
    coordinateArray(map, Rect(0, 0, 10, 10), nullptr, false);
    coordinateArray(static_cast<TMXTiledMap*>(nullptr), Rect(0, 0, 10, 10), points, false);
}

// Checks a row of cells, each with its own mix of flip bits, against the rotation and mirroring
// that give the same picture. The diagonal bit is the one that calls for a quarter turn.
TEST_F(TMXUtilsTest, OrientingFlippedTileSprites)
{
    struct Case {
        int x;
        uint32_t flags;
        float rotation;
        bool flipX, flipY;
    } cases[] = {
        {3, D | H, 90, false, false},  {4, D, 270, true, false},     {5, H, 0, true, false},
        {6, V, 0, false, true},        {7, D | V, 270, false, false}, {8, D | H | V, 90, true, false},
        {9, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        const Point coord(static_cast<float>(c.x), 2);
        // Checks the map file first, so that a wrong cell there is not mistaken for an error in
        // turning the sprite.
        ASSERT_EQ(tileGIDAtFlags(board, coord) & kTMXFlipedAllFlags, c.flags) << c.x;
        // The layer hands the sprite over unturned; the helper applies the bits.
        Sprite* plain = tileAt(board, coord, false);
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->isFlipX());
        EXPECT_EQ(plain->getRotation(), 0);

        Sprite* s = tileAtRotated(board, coord, false);
        ASSERT_EQ(s, plain) << c.x;
        EXPECT_EQ(s->getRotation(), c.rotation) << c.x;
        EXPECT_EQ(s->isFlipX(), c.flipX) << c.x;
        EXPECT_EQ(s->isFlipY(), c.flipY) << c.x;
        const Point corner = positionAt(board, coord);
        // A turned sprite must rotate about its middle or it would swing out of its cell. The
        // anchor moves to the centre and the position by half a tile to make up for it: (192, 320)
        // becomes (224, 352) for column 3.
        if (c.flags & D) {
            EXPECT_EQ(s->getAnchorPoint(), Point(0.5f, 0.5f));
            EXPECT_TRUE(samePoint(s->getPosition(), corner + Point(32, 32)));
        } else {
            EXPECT_EQ(s->getAnchorPoint(), Point(0, 0));
            EXPECT_TRUE(samePoint(s->getPosition(), corner));
        }
    }
    EXPECT_EQ(tileAtRotated(board, Point(2, 5), false), nullptr);
    EXPECT_EQ(tileAtRotated(board, Point(-1, 2), false), nullptr);
    setTileVisiblity(board, Point(9, 2), false);
    EXPECT_EQ(tileAtRotated(board, Point(9, 2), true), nullptr);
}

TEST_F(TMXUtilsTest, IsometricMapRoundTripsAndCoverage)
{
    TMXTiledMap* iso = TMXTiledMap::create(fixtures() + "iso.tmx");
    ASSERT_NE(iso, nullptr);
    ASSERT_EQ(iso->getMapOrientation(), kTMXOrientationIso);
    TMXLayer* layer = iso->layerNamed("board");
    // The centre of each diamond maps back to its tile.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Point c(static_cast<float>(x), static_cast<float>(y));
            const Point corner = positionAt(iso, c);
            EXPECT_TRUE(samePoint(corner, positionForIsoAt(iso, c)));
            EXPECT_TRUE(samePoint(positionAt(layer, c), layer->positionAt(c)));
            EXPECT_TRUE(samePoint(tileCoordinateAt(iso, corner + Point(32, 16)), c)) << x << "," << y;
        }
    // positionForIsoAt gives the lower left corner of the tile's box, positionIsoAt a point 32
    // further right and up, which for a 64 by 32 tile is the top of the diamond.
    EXPECT_TRUE(samePoint(positionForIsoAt(iso, Point(0, 0)), Point(96, 96)));
    EXPECT_TRUE(samePoint(positionIsoAt(iso, Point(0, 0)), Point(128, 128)));
    EXPECT_TRUE(samePoint(deconvertedIsoPosition2Coord(iso, Point(64, 64)), Point(2, 2)));

    // A small rectangle inside one diamond covers that tile only; one spanning the map covers all.
    PointArray* points = PointArray::create(0);
    // Spans 124 to 132 across and 108 to 116 up, close around the tile's centre at (128, 112), so
    // no neighbour is touched.
    coordinateArray(iso, Rect(96 + 28, 96 + 12, 8, 8), points, false);
    ASSERT_EQ(points->count(), 1u);
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(0), Point(0, 0)));
    coordinateArray(iso, Rect(0, 0, 256, 128), points, false);
    // Marks tiles by coordinate, so the test demands neither an order nor freedom from duplicates.
    // The validity check has to come first, because the coordinates are used as indices.
    bool seen[4][4] = {};
    for (const Point& p : points->points()) {
        ASSERT_TRUE(isValidCoordinate(iso, p));
        seen[static_cast<int>(p.y)][static_cast<int>(p.x)] = true;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_TRUE(seen[y][x]) << x << "," << y;
}

// Columns lie 48 points apart, three quarters of a 64 point tile, and odd ones hang 32 lower: 192
// - 32 = 160. Points cannot be turned back into tiles here, so the output, the returned point and
// the array all keep what they had.
TEST_F(TMXUtilsTest, HexagonalMapPositionsWithoutCoordinateConversion)
{
    TMXTiledMap* hex = TMXTiledMap::create(fixtures() + "hex.tmx");
    ASSERT_NE(hex, nullptr);
    ASSERT_EQ(hex->getMapOrientation(), kTMXOrientationHex);
    EXPECT_TRUE(samePoint(positionAt(hex, Point(0, 0)), Point(0, 192)));
    EXPECT_TRUE(samePoint(positionAt(hex, Point(1, 0)), Point(48, 160)));  // odd column half a tile down
    EXPECT_TRUE(samePoint(positionAt(hex, Point(2, 3)), Point(96, 0)));

    Point out(7, 7);
    tileCoordinateAt(hex, Point(100, 100), &out);
    EXPECT_TRUE(samePoint(out, Point(7, 7)));
    EXPECT_TRUE(samePoint(tileCoordinateAt(hex, Point(100, 100)), Point(100, 100)));

    PointArray* points = PointArray::create(0);
    points->addControlPoint(Point(5, 5));
    coordinateArray(hex, Rect(0, 0, 64, 64), points, false);
    ASSERT_EQ(points->count(), 1u);
    EXPECT_TRUE(samePoint(points->getControlPointAtIndex(0), Point(5, 5)));
}

TEST_F(TMXUtilsTest, FileTestAndDepth)
{
    EXPECT_TRUE(isTMXFileExists(fixtures() + "ortho.tmx"));
    EXPECT_FALSE(isTMXFileExists(fixtures() + "missing.tmx"));
    const std::string empty = engine::testing::Harness::scratchFolder() + "empty.tmx";
    // Leaves a file of zero length: it is on disk, yet it must not count as a map.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    EXPECT_FALSE(isTMXFileExists(empty));

    EXPECT_FLOAT_EQ(getVertexZForPosition(Point(0, 100), Size(200, 100)), -4);
    EXPECT_FLOAT_EQ(getVertexZForPositionIso(Point(0, 100), Size(200, 100)), -4);
    EXPECT_FLOAT_EQ(getVertexZForPositionOrtho(Point(0, 100), Size(200, 100)), -2);
    // A height of zero gives depth 0 instead of a division by zero.
    EXPECT_EQ(getVertexZForPositionOrtho(Point(0, 100), Size(200, 0)), 0);
}

}  // namespace
