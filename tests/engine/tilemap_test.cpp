/*
 * Tests the TMX map loader from the bottom up: the cell decoders and parsed records first, then
 * the node tree built from them, then the pixels drawn. The parsing tests feed fixture files or
 * inline XML to TMXMapInfo and compare GIDs, properties and sizes with values computed here. The
 * node tests build a TMXTiledMap and fetch tile sprites by cell, and the drawing tests run that
 * map in a scene, step a frame and sample pixels. FileUtils is a shared singleton, so both base
 * fixtures reset it around each test. Small helpers build maps, base64 text and zlib streams, so
 * malformed input can be written inline.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// One-letter names keep flagged GIDs short: 1 | D | H is tile 1 with two flip bits set in the same
// 32-bit word.
constexpr uint32_t H = kTMXTileHorizontalFlag, V = kTMXTileVerticalFlag, D = kTMXTileDiagonalFlag;

// Absolute, whichever way the compiler was handed this file.
std::string fixtures()
{
    // The trailing slash matters, because callers append bare file names and also pass the result
    // as the base folder for inline XML.
    return testsupport::fixtureFolder(__FILE__) + "tmx/";
}

// The cells of the "bg" layer in every grid_* fixture.
std::vector<uint32_t> expectedBg()
{
    // Filled row by row with y in the outer loop, so cell (x, y) lands at index x + 10 * y, the
    // same order as getTiles().
    std::vector<uint32_t> v;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            // The base pattern cycles through GIDs 1 to 4. Cell (9, 0) gives 1 + 9 % 4 = 2 and
            // cell (0, 7) gives 1 + 7 % 4 = 4; the sprite and drawing tests below rely on both
            // values.
            uint32_t g = 1 + (x + y) % 4;
            // The only empty cell of the layer; TileSpritesOnDemand uses it to check that a zero
            // GID yields no sprite.
            if (x == 2 && y == 5) g = 0;
            // From here four neighbouring cells in row 2 replace the pattern with flagged GIDs, so
            // an encoding that loses or reorders the high bits fails the comparison.
            if (x == 3 && y == 2) g = 1 | D | H;
            if (x == 4 && y == 2) g = 2 | H;
            if (x == 5 && y == 2) g = 3 | V | D;
            if (x == 6 && y == 2) g = 4 | H | V | D;
            v.push_back(g);
        }
    return v;
}

// The cast is unchecked and the index follows document order, groups included, so tests whose
// layer count is in question assert it before calling.
TMXLayerInfo* layerInfo(TMXMapInfo* info, unsigned i) { return static_cast<TMXLayerInfo*>(info->getLayers()->objectAtIndex(i)); }
TMXTilesetInfo* tileset(TMXMapInfo* info, unsigned i) { return static_cast<TMXTilesetInfo*>(info->getTilesets()->objectAtIndex(i)); }

std::string text(Dictionary* d, const char* key)
{
    auto* s = objectForKeyAs<String>(d, key);
    return s ? s->str() : "<none>";
}

// Encodes three bytes at a time as four 6-bit indices into the alphabet. For {1, 2, 3} the 24-bit
// number is 0x010203, the indices are 0, 16, 8 and 3, and the text is "AQID".
std::string base64(const std::vector<uint8_t>& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size is unsigned: size - 2 would wrap to a huge value for an
    // empty or one-byte input.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t n = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += t[(n >> s) & 63];
    }
    // One byte is left over. Its 8 bits need two characters, and two padding signs complete the
    // group of four: {4} becomes "BA==".
    if (i + 1 == in.size()) {
        uint32_t n = uint32_t(in[i]) << 16;
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes are left over. Their 16 bits need three characters, the last of which carries
        // only four of them, and then one padding sign.
        uint32_t n = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        out += t[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& raw)
{
    // compressBound gives the worst-case size, so the output buffer is large enough even for data
    // that does not shrink.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(n);
    // On entry n is the room in the buffer and on return it is the number of bytes written, which
    // is why the resize below must follow this call.
    compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(n);
    return out;
}

// A one-layer map of w x h cells around the given <data> element.
std::string mapXML(int w, int h, const std::string& data, const std::string& mapAttrs = "")
{
    // The data text goes in unescaped, so it has to be valid XML itself. Extra attributes land
    // directly behind the closing quote of tileheight and must begin with a space. The declared
    // 128 x 128 image holds 2 x 2 tiles of 64 pixels, which are GIDs 1 to 4.
    return "<map orientation=\"orthogonal\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" tilewidth=\"64\" tileheight=\"64\"" + mapAttrs +
           "><tileset firstgid=\"1\" name=\"t\"><image source=\"tiles.png\" width=\"128\" height=\"128\"/></tileset>"
           "<layer name=\"l\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + data +
           "</layer></map>";
}

// Needs no director or window, as parsing alone is tested. It only keeps file lookup state and
// pooled objects from leaking into the next test.
class TMXInfoTest : public ::testing::Test {
protected:
    void SetUp() override { FileUtils::getInstance()->resetForTests(); }
    void TearDown() override
    {
        FileUtils::getInstance()->resetForTests();
        // The tests hold plain pointers and release nothing themselves, so draining the pool is
        // what lets go of objects autoreleased during the test. Pointers taken from a parsed map
        // must not be used after this.
        AutoreleasePool::instance().drain();
    }
};

}  // namespace

// Each file is compared with the computed grid rather than with another file, so a mistake shared
// by all the decoders would still show.
TEST_F(TMXInfoTest, EveryEncodingGivesIdenticalGIDs)
{
    const std::vector<uint32_t> want = expectedBg();
    for (const char* enc : {"csv", "base64", "zlib", "gzip", "xml"}) {
        TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(fixtures() + "grid_" + enc + ".tmx");
        ASSERT_NE(info, nullptr) << enc;
        ASSERT_EQ(info->getLayers()->count(), 3u) << enc;
        TMXLayerInfo* bg = layerInfo(info, 0);
        // Has to be fatal: the next line builds a vector from this pointer, and a null one would
        // be undefined behaviour.
        ASSERT_NE(bg->getTiles(), nullptr) << enc;
        EXPECT_EQ(std::vector<uint32_t>(bg->getTiles(), bg->getTiles() + bg->getTileCount()), want) << enc;
        TMXLayerInfo* empty = layerInfo(info, 2);
        // A layer full of zero cells still owns a cell array. Null is kept for layers whose data
        // was refused, as HostileMapsFailCleanly checks.
        ASSERT_NE(empty->getTiles(), nullptr) << enc;
        EXPECT_EQ(empty->getMaxGID(), 0u) << enc;
    }
}

TEST_F(TMXInfoTest, MapLayerTilesetAndTileRecords)
{
    TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(fixtures() + "grid_csv.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), kTMXOrientationOrtho);
    EXPECT_EQ(info->getMapSize(), Size(10, 8));
    EXPECT_EQ(info->getTileSize(), Size(64, 64));
    EXPECT_EQ(text(info->getProperties(), "player"), "cat01");
    EXPECT_EQ(text(info->getProperties(), "note"), "a & b");

    ASSERT_EQ(info->getTilesets()->count(), 2u);
    TMXTilesetInfo* tiles = tileset(info, 0);
    EXPECT_EQ(tiles->getName(), "tiles");
    EXPECT_EQ(tiles->getFirstGid(), 1u);
    EXPECT_EQ(tiles->getSourceImage(), "tiles.png");
    EXPECT_EQ(tiles->getImagePath(), fixtures() + "tiles.png");  // beside the TMX file
    EXPECT_EQ(tiles->getImageSize(), Size(128, 128));
    // The first tileset covers GIDs 1 to 4, so the second one starts at 5.
    EXPECT_EQ(tileset(info, 1)->getFirstGid(), 5u);

    // Tile properties are keyed by first GID + id.
    auto* props = static_cast<Dictionary*>(info->getTileProperties()->objectForKey(2));
    EXPECT_EQ(text(props, "name"), "white");
    // GID 5 is the first GID of the second tileset plus id 0, which shows that ids restart in each
    // tileset while the keys do not collide.
    props = static_cast<Dictionary*>(info->getTileProperties()->objectForKey(5));
    EXPECT_EQ(text(props, "name"), "goal");
    EXPECT_EQ(text(props, "kind"), "mark");
    // A tile without properties has no entry at all, rather than an empty dictionary.
    EXPECT_EQ(info->getTileProperties()->objectForKey(1), nullptr);

    TMXLayerInfo* bg = layerInfo(info, 0);
    EXPECT_EQ(bg->getName(), "bg");
    EXPECT_TRUE(bg->isVisible());
    EXPECT_EQ(bg->getOpacity(), 255);
    EXPECT_EQ(bg->getLayerSize(), Size(10, 8));
    EXPECT_EQ(text(bg->getProperties(), "depth"), "0");
    TMXLayerInfo* goal = layerInfo(info, 1);
    EXPECT_EQ(goal->getName(), "goal");
    EXPECT_FALSE(goal->isVisible());  // hidden layers stay readable
    EXPECT_EQ(goal->getOpacity(), 128);
    // Cells are stored row by row, so (0, 7) in a layer 10 wide is index 70.
    EXPECT_EQ(goal->getTiles()[0 + 10 * 7], 5u);
}

TEST_F(TMXInfoTest, ObjectGroupsConvertYAndTakeProperties)
{
    TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(fixtures() + "objects.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getLayers()->count(), 0u);  // object groups alone make a map
    ASSERT_EQ(info->getObjectGroups()->count(), 2u);

    auto* touch = static_cast<TMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(touch->getGroupName(), "touch");
    ASSERT_NE(touch->propertyNamed("kind"), nullptr);
    EXPECT_EQ(touch->propertyNamed("kind")->str(), "buttons");
    ASSERT_EQ(touch->getObjects()->count(), 2u);
    Dictionary* start = touch->objectNamed("start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(text(start, "type"), "button");
    EXPECT_EQ(text(start, "x"), "12.5");                 // the file's own text
    // The file measures y downwards to the object's top edge, while the engine measures upwards to
    // its bottom edge. In a map 640 pixels high, an object at y 40 with height 60 ends up at 640 -
    // 40 - 60 = 540.
    EXPECT_EQ(text(start, "y"), std::to_string(640 - 40 - 60));
    EXPECT_EQ(text(start, "width"), "100");
    EXPECT_EQ(text(start, "gid"), "<none>");
    Dictionary* marker = touch->objectNamed("marker");
    EXPECT_EQ(text(marker, "y"), "631");  // a missing height counts as 0
    EXPECT_EQ(text(marker, "type"), "");

    auto* vezu = static_cast<TMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    Dictionary* cat = vezu->objectNamed("cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(text(cat, "y"), "260");      // 640 - 300 - 80
    EXPECT_EQ(text(cat, "x"), "100");
    EXPECT_EQ(text(cat, "gid"), "3");
    EXPECT_EQ(text(cat, "type"), "sleeper");  // a property replaces the attribute
    EXPECT_EQ(text(cat, "speed"), "2");
    // Converted numbers such as y are put back as String too, so readers can fetch any value of an
    // object by one type.
    for (const auto& e : *cat) EXPECT_NE(dynamic_cast<String*>(e.value), nullptr) << e.strKey;
    EXPECT_EQ(vezu->objectNamed("dog"), nullptr);

    // The external tileset file supplies name, image (beside the .tsx) and tile properties.
    ASSERT_EQ(info->getTilesets()->count(), 1u);
    TMXTilesetInfo* sheet = tileset(info, 0);
    EXPECT_EQ(sheet->getName(), "sheet");
    EXPECT_EQ(sheet->getFirstGid(), 1u);
    EXPECT_EQ(sheet->getImagePath(), fixtures() + "tiles.png");
    // The key is the map's first GID plus the id inside the external file: 1 + 2 = 3.
    EXPECT_EQ(text(static_cast<Dictionary*>(info->getTileProperties()->objectForKey(3)), "name"), "cat");
}

// Checks the orientation and the stagger axis together. Orthogonal and isometric maps report "y"
// as well, so the axis alone does not tell a staggered map from a plain one.
TEST_F(TMXInfoTest, Orientations)
{
    struct Case {
        const char* file;
        TMXOrientation orientation;
        const char* axis;
    } cases[] = {
        {"grid_csv.tmx", kTMXOrientationOrtho, "y"},
        {"iso.tmx", kTMXOrientationIso, "y"},
        {"staggered.tmx", kTMXOrientationStaggered, "y"},
        {"hex.tmx", kTMXOrientationHex, "x"},
    };
    for (const auto& c : cases) {
        TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(fixtures() + c.file);
        ASSERT_NE(info, nullptr) << c.file;
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.file;
        EXPECT_EQ(info->getStaggerAxis(), c.axis) << c.file;
        EXPECT_NE(layerInfo(info, 0)->getTiles(), nullptr) << c.file;
    }
    EXPECT_EQ(TMXMapInfo::formatWithTMXFile(fixtures() + "hex.tmx")->getHexSideLength(), 32);
}

TEST_F(TMXInfoTest, TileRectangles)
{
    TMXTilesetInfo ts;
    // Starting at 10 rather than 1 shows that the first GID is subtracted: the four tiles of this
    // sheet are GIDs 10 to 13.
    ts.setFirstGid(10);
    ts.setTileSize(Size(32, 32));
    ts.setSpacing(2);
    ts.setMargin(1);
    ts.setImageSize(Size(100, 70));  // (100 - 2 + 2) / 34 = 2 columns, 2 rows
    // Columns and rows advance by tile size plus spacing, starting at the margin. GID 13 is local
    // index 3, so column 1 and row 1, and its origin is 1 + 34 = 35 on both axes; its flip bits
    // are ignored. GID 14 is one past the last tile and GID 9 lies below the first GID.
    struct Case {
        uint32_t gid;
        bool has;
        Rect rect;
    } cases[] = {
        {10, true, Rect(1, 1, 32, 32)},   {11, true, Rect(35, 1, 32, 32)},
        {12, true, Rect(1, 35, 32, 32)},  {13 | H | V | D, true, Rect(35, 35, 32, 32)},
        {14, false, Rect()},              {9, false, Rect()},
        {0x1FFFFFFF, false, Rect()},
    };
    for (const auto& c : cases) {
        Rect r;
        EXPECT_EQ(ts.rectForGID(c.gid, &r), c.has) << c.gid;
        // The origin is compared only for GIDs that have a tile; for the others the test relies on
        // the return value and the empty size.
        if (c.has) {
            EXPECT_EQ(r.origin, c.rect.origin) << c.gid;
        }
        // The short form has no success flag, so a GID without a tile shows itself by a rectangle
        // of zero size.
        EXPECT_EQ(ts.rectForGID(c.gid).size, c.rect.size) << c.gid;
    }
    ts.setImageSize(Size(20, 70));  // narrower than a tile: no columns, never a division by zero
    EXPECT_EQ(ts.columns(), 0u);
    // The output pointer is optional, which lets a caller ask just whether a GID has a tile.
    EXPECT_FALSE(ts.rectForGID(10, nullptr));
    ts.setImageSize(Size());
    EXPECT_FALSE(ts.rectForGID(10, nullptr));
}

TEST_F(TMXInfoTest, DecodersTolerateWhiteSpaceAndRejectGarbage)
{
    std::vector<uint32_t> cells;
    EXPECT_TRUE(tmx::parseCSV(" 1 ,\r\n2,\t3 \r\n", cells));
    EXPECT_EQ(cells, (std::vector<uint32_t>{1, 2, 3}));
    // Emptied between calls so that the expected values hold whether the decoder appends or
    // replaces.
    cells.clear();
    // 4294967295 is the largest value that fits in 32 bits and must pass, since flip bits occupy
    // the top of the word. The next number, 4294967296, is in the refused list below.
    EXPECT_TRUE(tmx::parseCSV("4294967295,0", cells));
    EXPECT_EQ(cells, (std::vector<uint32_t>{0xFFFFFFFFu, 0}));
    // White space may surround a number but does not separate two of them, so "1 2" is refused
    // instead of being read as 12 or as two cells.
    for (const char* bad : {"1 2", "4294967296", "1,x", "-1", "1.5"}) {
        cells.clear();
        EXPECT_FALSE(tmx::parseCSV(bad, cells)) << bad;
    }
    std::vector<uint8_t> bytes;
    // White space may fall inside the text, even between groups: "AQID" gives 1, 2, 3 and "BA=="
    // gives 4.
    EXPECT_TRUE(tmx::decodeBase64(" AQID\r\n BA== ", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    // In turn: a character outside the alphabet, more data after the padding, and a single
    // character, whose 6 bits cannot make a byte.
    for (const char* bad : {"AQ!D", "AQ==AQ==", "A"}) {
        bytes.clear();
        EXPECT_FALSE(tmx::decodeBase64(bad, bytes)) << bad;
    }
}

TEST_F(TMXInfoTest, HostileMapsFailCleanly)
{
    std::string good;
    {
        FileUtils* fu = FileUtils::getInstance();
        good = fu->getStringFromFile(fixtures() + "grid_zlib.tmx");
        // The cut cases are prefixes of this text. Were it empty, they would collapse into the
        // "empty" case and prove nothing about truncation.
        ASSERT_FALSE(good.empty());
    }
    // Each of these must give null for the whole map. A bound on the product of the sides is not
    // enough: 1e10 by 1e-9 is only 10 cells, so each side has to be a whole, positive and
    // reasonable number by itself.
    struct Case {
        const char* label;
        std::string xml;
    } nullCases[] = {
        {"truncated", good.substr(0, good.size() * 2 / 3)},
        {"cut after the map opens", good.substr(0, good.find("<tileset"))},
        {"not a map", "<plist><dict/></plist>"},
        {"no layers or object groups", "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"/>"},
        {"unknown orientation", mapXML(1, 1, "<data encoding=\"csv\">1</data>", " orientation=\"spiral\"")},
        {"oversized map", "<map orientation=\"orthogonal\" width=\"100000\" height=\"100000\" tilewidth=\"8\" "
                          "tileheight=\"8\"><layer name=\"l\"/></map>"},
        {"map nested in a map", "<map><map/><layer name=\"l\"/></map>"},
        {"map width 1e10 with height 1e-9", "<map orientation=\"orthogonal\" width=\"1e10\" height=\"1e-9\" "
                                            "tilewidth=\"8\" tileheight=\"8\"><layer name=\"l\"/></map>"},
        {"map width not whole", "<map width=\"2.5\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"><layer name=\"l\"/></map>"},
        {"map height negative", "<map width=\"2\" height=\"-2\" tilewidth=\"8\" tileheight=\"8\"><layer name=\"l\"/></map>"},
        {"map width zero", "<map width=\"0\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"><layer name=\"l\"/></map>"},
        {"tile width 1e30", mapXML(1, 1, "<data encoding=\"csv\">1</data>", " tilewidth=\"1e30\"")},
        {"tileset image width 1e30", "<map width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\">"
                                     "<image source=\"tiles.png\" width=\"1e30\" height=\"8\"/></tileset>"
                                     "<layer name=\"l\"><data encoding=\"csv\">1</data></layer></map>"},
        {"not xml", "map width=3"},
        {"empty", ""},
    };
    for (const auto& c : nullCases)
        EXPECT_EQ(TMXMapInfo::formatWithXML(c.xml, fixtures()), nullptr) << c.label;
    EXPECT_EQ(TMXMapInfo::formatWithTMXFile(fixtures() + "missing.tmx"), nullptr);
    testsupport::TempDir dir;
    // A file that exists but holds nothing takes another path than a missing one, and must end in
    // null too.
    EXPECT_EQ(TMXMapInfo::formatWithTMXFile(dir.write("empty.tmx", "")), nullptr);

    // Bad cell data leaves the map readable and that layer without data.
    std::vector<uint8_t> bomb = zlibOf(std::vector<uint8_t>(8u << 20, 0));  // 8 MB for 4 cells
    // Four cells of four bytes each: 16 bytes is exactly what a 2 x 2 layer needs.
    std::vector<uint8_t> fourCells = zlibOf(std::vector<uint8_t>(16, 0));
    // A zlib stream ends in a four-byte checksum. Dropping three bytes leaves the compressed cells
    // whole but the stream unfinished, so the decoder has to insist on reaching its end and not
    // just on having enough bytes.
    fourCells.resize(fourCells.size() - 3);
    // A 2 x 2 layer takes exactly 4 cells, no fewer and no more. The three cases with a bad xml
    // gid supply four tile elements each, so the count is right and the gid alone is what gets
    // refused.
    Case noData[] = {
        {"too few cells", mapXML(2, 2, "<data encoding=\"csv\">1,2,3</data>")},
        {"too many cells", mapXML(2, 2, "<data encoding=\"csv\">1,2,3,4,5</data>")},
        {"csv garbage", mapXML(2, 2, "<data encoding=\"csv\">1,2,x,4</data>")},
        {"bad base64", mapXML(2, 2, "<data encoding=\"base64\">!!!!</data>")},
        {"base64 of a wrong length", mapXML(2, 2, "<data encoding=\"base64\">" + base64({1, 2, 3}) + "</data>")},
        {"inflates too far", mapXML(2, 2, "<data encoding=\"base64\" compression=\"zlib\">" + base64(bomb) + "</data>")},
        {"truncated stream", mapXML(2, 2, "<data encoding=\"base64\" compression=\"gzip\">" + base64(fourCells) + "</data>")},
        {"not compressed", mapXML(2, 2, "<data encoding=\"base64\" compression=\"zlib\">" + base64(std::vector<uint8_t>(16, 0)) + "</data>")},
        {"unknown compression", mapXML(2, 2, "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>")},
        {"unknown encoding", mapXML(2, 2, "<data encoding=\"hex\">00</data>")},
        {"too few xml tiles", mapXML(2, 2, "<data><tile gid=\"1\"/></data>")},
        {"xml gid -1", mapXML(2, 2, "<data><tile gid=\"-1\"/><tile/><tile/><tile/></data>")},
        {"xml gid not a number", mapXML(2, 2, "<data><tile gid=\"1x\"/><tile/><tile/><tile/></data>")},
        {"xml gid beyond 32 bits", mapXML(2, 2, "<data><tile gid=\"4294967296\"/><tile/><tile/><tile/></data>")},
        {"layer width 1e10 with height 1e-9", "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
                                              "<layer name=\"l\" width=\"1e10\" height=\"1e-9\"><data encoding=\"csv\">"
                                              "1,1,1,1,1,1,1,1,1,1</data></layer></map>"},
        {"oversized layer", "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
                            "<layer name=\"l\" width=\"100000\" height=\"100000\"><data encoding=\"csv\">1</data></layer></map>"},
    };
    for (const auto& c : noData) {
        TMXMapInfo* info = TMXMapInfo::formatWithXML(c.xml, fixtures());
        // The map has to survive here, unlike in the first table: one unreadable layer does not
        // cost the caller the rest of the file.
        ASSERT_NE(info, nullptr) << c.label;
        EXPECT_EQ(layerInfo(info, 0)->getTiles(), nullptr) << c.label;
        // Nothing computes with a size that was refused.
        const Size size = layerInfo(info, 0)->getLayerSize();
        // The cap is 4096 x 4096, which is 2 to the power 24. A float holds that exactly, so the
        // comparison is not blurred by rounding.
        EXPECT_TRUE(size.width * size.height <= float(TMXMapInfo::kMaxCells) && size.width == std::floor(size.width))
            << c.label;
    }
    // The control case: the same wrapper with four good cells parses, so the results above come
    // from the data and not from the surrounding XML.
    ASSERT_NE(TMXMapInfo::formatWithXML(mapXML(2, 2, "<data encoding=\"csv\">1,2,3,4</data>"), fixtures()), nullptr);
}

// An empty field counts as a zero cell and adds to the tally, while one closing comma is
// tolerated. In "1,," the first comma opens an empty field and the second is the closing one,
// giving {1, 0} and a tally of 1.
TEST_F(TMXInfoTest, EmptyCsvFieldsAreZeroCellsAndSaySo)
{
    struct Case {
        const char* text;
        std::vector<uint32_t> cells;
        size_t empty;
    } const cases[] = {
        {"1,,3", {1, 0, 3}, 1}, {",2", {0, 2}, 1}, {"1, ,3", {1, 0, 3}, 1}, {"1,,", {1, 0}, 1},
        {"1,2,", {1, 2}, 0},  // one comma at the end opens no field
        {"1,\r\n2", {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint32_t> cells;
        // Starts at a value no case expects, so the parser must write the tally even when it is
        // zero.
        size_t empty = 99;
        ASSERT_TRUE(tmx::parseCSV(c.text, cells, &empty));
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(empty, c.empty);
    }
    std::vector<std::string> lines;
    // The sink captures the local vector by reference, so it may not outlive this test.
    setLogSink([&](LogPriority, const char*, const char* message) { lines.emplace_back(message); });
    TMXMapInfo* info = TMXMapInfo::formatWithXML(mapXML(2, 2, "<data encoding=\"csv\">1,,3,4</data>"), fixtures());
    // Removed before the assertions, because a failing ASSERT returns at once and would leave the
    // sink pointing at a destroyed vector.
    setLogSink({});
    ASSERT_NE(info, nullptr);
    TMXLayerInfo* layer = layerInfo(info, 0);
    ASSERT_NE(layer->getTiles(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(layer->getTiles(), layer->getTiles() + 4), (std::vector<uint32_t>{1, 0, 3, 4}));
    // Exactly one line: the layer is reported, and nothing else in this map gives cause for a
    // message.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("empty CSV field"), std::string::npos) << lines[0];
}

// Groups are flattened: their layers join the map's list in document order and take on the
// combined look of the groups around them. Opacities multiply, so "inner" gets 0.5 * 0.5 * 255 =
// 63.75, rounded to 64, and "deep" gets 127.5, rounded to 128. One hidden group hides what it
// contains.
TEST_F(TMXInfoTest, LayersInsideGroupsLoadWithTheGroupsLook)
{
    const std::string xml =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<layer name=\"top\"><data encoding=\"csv\">1,1</data></layer>"
        "<group name=\"g\" opacity=\"0.5\">"
        "<layer name=\"inner\" opacity=\"0.5\"><data encoding=\"csv\">2,3</data></layer>"
        "<group visible=\"0\"><layer name=\"deep\"><data encoding=\"csv\">4,5</data></layer>"
        "<objectgroup name=\"marks\"><object name=\"m\" x=\"1\" y=\"2\"/></objectgroup></group>"
        "</group>"
        "<layer name=\"last\"><data encoding=\"csv\">6,7</data></layer>"
        "</map>";
    TMXMapInfo* info = TMXMapInfo::formatWithXML(xml, fixtures());
    ASSERT_NE(info, nullptr);
    struct Want {
        const char* name;
        bool visible;
        uint8_t opacity;
        std::vector<uint32_t> cells;
    } const want[] = {
        {"top", true, 255, {1, 1}}, {"inner", true, 64, {2, 3}}, {"deep", false, 128, {4, 5}}, {"last", true, 255, {6, 7}},
    };
    // Fatal, because the loop below indexes the list by the size of the expected table.
    ASSERT_EQ(info->getLayers()->count(), std::size(want));
    for (unsigned i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].name);
        TMXLayerInfo* layer = layerInfo(info, i);
        EXPECT_EQ(layer->getName(), want[i].name);
        EXPECT_EQ(layer->isVisible(), want[i].visible);
        EXPECT_EQ(layer->getOpacity(), want[i].opacity);
        ASSERT_NE(layer->getTiles(), nullptr);
        // The layers declare no size of their own and take the map's 2 x 1, hence two cells.
        EXPECT_EQ(std::vector<uint32_t>(layer->getTiles(), layer->getTiles() + 2), want[i].cells);
    }
    // Object groups are collected from nested groups in the same way, into their own list.
    ASSERT_EQ(info->getObjectGroups()->count(), 1u);
    auto* marks = static_cast<TMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(marks->getGroupName(), "marks");
    EXPECT_NE(marks->objectNamed("m"), nullptr);
}

TEST_F(TMXInfoTest, TheWholeMapHoldsAtMostItsCellCap)
{
    // 4096 x 4096 is the cap; a layer's declared cells count whether its data is good or not.
    auto map = [](int firstHeight, const std::string& secondData, int secondHeight) {
        // Neither layer gives a width, so both take 4096 from the map and the heights alone decide
        // the total.
        return "<map orientation=\"orthogonal\" width=\"4096\" height=\"4096\" tilewidth=\"8\" tileheight=\"8\">"
               "<layer name=\"a\" height=\"" + std::to_string(firstHeight) + "\"><data encoding=\"csv\">1</data></layer>"
               "<layer name=\"b\" height=\"" + std::to_string(secondHeight) + "\"><data encoding=\"csv\">" + secondData +
               "</data></layer></map>";
    };
    std::string row;
    // One full row of 4096 cells, which is exactly what the second layer needs at height 1.
    for (int i = 0; i < 4096; ++i) row += i ? ",1" : "1";
    struct Case {
        const char* label;
        std::string xml;
        bool secondLoads;
    } const cases[] = {
        {"second layer fills the cap exactly", map(4095, row, 1), true},
        {"second layer passes the cap", map(4096, row, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TMXMapInfo* info = TMXMapInfo::formatWithXML(c.xml, fixtures());
        ASSERT_NE(info, nullptr);
        // Null in both cases, since a single value cannot fill the layer. Its declared cells are
        // still charged to the map.
        EXPECT_EQ(layerInfo(info, 0)->getTiles(), nullptr);
        EXPECT_EQ(layerInfo(info, 1)->getTiles() != nullptr, c.secondLoads);
    }
}

TEST_F(TMXInfoTest, InflateBufferGrowsWithTheData)
{
    const std::vector<uint8_t> sixteen = zlibOf(std::vector<uint8_t>(16, 7));
    const std::vector<uint8_t> mebibyte = zlibOf(std::vector<uint8_t>(1u << 20, 7));
    // Half of a valid stream: the header is good, so the failure shows only once the input runs
    // out.
    std::vector<uint8_t> cut = mebibyte;
    cut.resize(cut.size() / 2);
    struct Case {
        const char* label;
        // Points at the vectors above, which live until the end of the test, so the streams are
        // not copied into the table.
        const std::vector<uint8_t>* in;
        size_t max;
        bool ok;
        size_t size;
    } const cases[] = {
        {"exact", &sixteen, 16, true, 16},
        {"one byte over", &sixteen, 15, false, 15},
        {"short stream, big allowance", &sixteen, 64u << 20, true, 16},
        {"many growth steps", &mebibyte, 1u << 20, true, 1u << 20},
        {"cut stream", &cut, 1u << 20, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> out;
        EXPECT_EQ(tmx::inflateData(*c.in, c.max, out), c.ok);
        // Zero means the output size is not checked: how much a cut stream yields before it fails
        // is left open. For "one byte over" the output stops at the allowance of 15 bytes.
        if (c.size) {
            EXPECT_EQ(out.size(), c.size);
        }
        // Nothing like the allowance is set aside for a stream that does not fill it.
        EXPECT_LE(out.capacity(), 2 * std::max<size_t>(out.size(), 64u << 10));
    }
}

// ---- nodes ---------------------------------------------------------------------------

namespace {

// Adds the FileUtils reset to the engine fixture. Set-up runs the base first and tear-down runs it
// last, so the reset happens while the engine is up.
class TileMapTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FileUtils::getInstance()->resetForTests();
    }
    void TearDown() override
    {
        FileUtils::getInstance()->resetForTests();
        EngineTest::TearDown();
    }
    TMXTiledMap* grid() { return TMXTiledMap::create(fixtures() + "grid_csv.tmx"); }
};

}  // namespace

TEST_F(TileMapTest, MapNodeChildrenAndQueries)
{
    TMXTiledMap* map = grid();
    ASSERT_NE(map, nullptr);
    // Map size times tile size: 10 * 64 by 8 * 64.
    EXPECT_EQ(map->getContentSize(), Size(640, 512));
    EXPECT_EQ(map->getMapSize(), Size(10, 8));
    EXPECT_EQ(map->getTileSize(), Size(64, 64));
    EXPECT_EQ(map->getMapOrientation(), kTMXOrientationOrtho);
    ASSERT_EQ(map->getChildrenCount(), 3u);
    const char* names[] = {"bg", "goal", "empty"};
    for (unsigned i = 0; i < 3; ++i) {
        auto* layer = dynamic_cast<TMXLayer*>(map->getChildren()->objectAtIndex(i));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getLayerName(), names[i]);
        // Each layer gets its index as z order, so layers stack in document order and other nodes
        // can be placed among them by z.
        EXPECT_EQ(layer->getZOrder(), static_cast<int>(i));
    }
    TMXLayer* goal = map->layerNamed("goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_FALSE(goal->isVisible());
    EXPECT_FALSE(goal->getLayerInfo()->isVisible());
    EXPECT_EQ(goal->getTileSet()->getName(), "items");
    EXPECT_EQ(map->layerNamed("bg")->getTileSet()->getName(), "tiles");
    // A layer's tileset is found through the GIDs it uses, so a layer with only zero cells has
    // none to show.
    EXPECT_EQ(map->layerNamed("empty")->getTileSet(), nullptr);  // no tiles, no tileset
    EXPECT_EQ(map->layerNamed("Goal"), nullptr);

    ASSERT_NE(map->propertyNamed("player"), nullptr);
    EXPECT_EQ(map->propertyNamed("player")->str(), "cat01");
    EXPECT_EQ(map->propertyNamed("none"), nullptr);
    EXPECT_EQ(text(map->propertiesForGID(2), "name"), "white");
    // Flip bits are stripped before the lookup, so a raw value from the cell array can be passed
    // in directly.
    EXPECT_EQ(text(map->propertiesForGID(5 | H | D), "name"), "goal");
    EXPECT_EQ(map->propertiesForGID(3), nullptr);
    EXPECT_EQ(map->getTilesets()->count(), 2u);
    EXPECT_EQ(map->getObjectGroups()->count(), 0u);

    // Other children of any z live beside the layers; removing a layer with cleanup works.
    Node* grid = Node::create();
    map->addChild(grid, -1);
    // The largest int as z order must sort correctly beside -1, where comparing by subtraction
    // would overflow.
    map->addChild(Sprite::create(), 2147483647);
    map->addChild(Node::create(), 10);
    map->removeChild(goal, true);
    EXPECT_EQ(map->layerNamed("goal"), nullptr);
    EXPECT_NE(map->layerNamed("empty"), nullptr);
    // Three layers and three added nodes, less the removed layer. Looking up layers by name has to
    // skip children that are not layers.
    EXPECT_EQ(map->getChildrenCount(), 5u);
}

TEST_F(TileMapTest, TileSpritesOnDemand)
{
    TMXTiledMap* map = grid();
    ASSERT_NE(map, nullptr);
    TMXLayer* bg = map->layerNamed("bg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getLayerSize(), Size(10, 8));
    EXPECT_EQ(bg->getMapTileSize(), Size(64, 64));
    // No sprites exist until a cell is asked for; the layer draws the other cells without them.
    EXPECT_EQ(bg->getChildrenCount(), 0u);

    Sprite* s = bg->tileAt(Point(0, 7));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPosition(), Point(0, 0));
    // The tag is the cell index x + 10 * y, here 70. Cell rows count from the top while positions
    // count from the bottom, so row 7 of 8 sits at y 0.
    EXPECT_EQ(s->getTag(), 70);
    Sprite* corner = bg->tileAt(Point(9, 0));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getTag(), 9);
    // Column 9 gives 9 * 64 = 576, and row 0 lies seven rows above the bottom: 7 * 64 = 448.
    EXPECT_EQ(corner->getPosition(), Point(576, 448));
    EXPECT_EQ(corner->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(corner->getContentSize(), Size(64, 64));
    EXPECT_EQ(corner->getParent(), bg);
    EXPECT_EQ(corner->getBatchNode(), bg);
    EXPECT_EQ(corner->getTextureRect().origin, Point(64, 0));  // GID 2: the second tile of row 0
    EXPECT_EQ(bg->tileAt(Point(9, 0)), corner);                // the same object every time
    EXPECT_NE(corner->getID(), s->getID());
    EXPECT_EQ(bg->getChildByTag(9), corner);

    // An empty cell and one outside the layer give the same answer, so callers need not check
    // bounds first.
    EXPECT_EQ(bg->tileAt(Point(2, 5)), nullptr);   // empty cell
    EXPECT_EQ(bg->tileAt(Point(10, 0)), nullptr);  // outside
    EXPECT_EQ(bg->tileAt(Point(-1, 0)), nullptr);
    EXPECT_EQ(bg->tileAt(Point(0, 8)), nullptr);

    // Flip bits: reported by the GID query, never applied to the fetched sprite.
    uint32_t flags = 0;
    EXPECT_EQ(bg->tileGIDAt(Point(3, 2), &flags), 1u);
    EXPECT_EQ(flags, D | H);
    EXPECT_EQ(bg->getTiles()[3 + 10 * 2], 1u | D | H);
    Sprite* turned = bg->tileAt(Point(3, 2));
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getRotation(), 0.0f);
    EXPECT_FALSE(turned->isFlipX());
    EXPECT_FALSE(turned->isFlipY());
    // A query outside the layer clears the flags as well; otherwise D | H from the query above
    // would still be there.
    EXPECT_EQ(bg->tileGIDAt(Point(20, 20), &flags), 0u);
    EXPECT_EQ(flags, 0u);

    // Removing a tile empties the cell and drops its sprite; removing the sprite does too.
    bg->removeTileAt(Point(9, 0));
    EXPECT_EQ(bg->tileGIDAt(Point(9, 0)), 0u);
    EXPECT_EQ(bg->getChildByTag(9), nullptr);
    EXPECT_EQ(bg->tileAt(Point(9, 0)), nullptr);
    // The cell is emptied along with the sprite, so the tile does not reappear as a drawn cell.
    // The pointer s is not used after this call.
    bg->removeChild(s, true);
    EXPECT_EQ(bg->tileGIDAt(Point(0, 7)), 0u);
    // Three sprites were fetched and two are gone, which leaves the one for cell (3, 2).
    EXPECT_EQ(bg->getChildrenCount(), 1u);

    EXPECT_EQ(map->layerNamed("empty")->tileAt(Point(0, 0)), nullptr);
    EXPECT_EQ(text(bg->getProperties(), "depth"), "0");
}

TEST_F(TileMapTest, PositionsPerOrientation)
{
    // Isometric x is 32 * (4 + x - y - 1) and y is 16 * (8 - x - y - 2), so (3, 1) lands at (160,
    // 32). Staggered rows are 16 apart and odd ones shift right by half a tile: (2, 1) gives 2 *
    // 64 + 32 = 160 and (4 - 1 - 1) * 16 = 32.
    struct Case {
        const char* file;
        Point coord;
        Point position;
    } cases[] = {
        // 4 x 4 maps; iso and staggered tiles 64 x 32, hexagonal 64 x 64.
        {"iso.tmx", Point(0, 0), Point(32 * 3, 16 * 6)},
        {"iso.tmx", Point(3, 1), Point(32 * 5, 16 * 2)},
        {"staggered.tmx", Point(0, 0), Point(0, 48)},
        {"staggered.tmx", Point(2, 1), Point(160, 32)},
        {"hex.tmx", Point(0, 0), Point(0, 192)},
        {"hex.tmx", Point(1, 0), Point(48, 160)},
        {"grid_csv.tmx", Point(3, 2), Point(192, 320)},
    };
    for (const auto& c : cases) {
        TMXTiledMap* map = TMXTiledMap::create(fixtures() + c.file);
        ASSERT_NE(map, nullptr) << c.file;
        auto* layer = static_cast<TMXLayer*>(map->getChildren()->objectAtIndex(0));
        // Hexagonal columns are (64 + 32) / 2 = 48 apart, and odd ones sit half a tile lower: (1,
        // 0) is at 192 - 32 = 160. On the orthogonal grid (3, 2) gives 3 * 64 = 192 and (8 - 1 -
        // 2) * 64 = 320.
        EXPECT_EQ(layer->positionAt(c.coord), c.position) << c.file << " " << c.coord.x << "," << c.coord.y;
        Sprite* s = layer->tileAt(c.coord);
        ASSERT_NE(s, nullptr) << c.file;
        // The fetched sprite must agree with positionAt, or the tile would jump when its sprite
        // takes over from the drawn cell.
        EXPECT_EQ(s->getPosition(), c.position) << c.file;
    }
}

TEST_F(TileMapTest, CreateFailsWithNull)
{
    EXPECT_EQ(TMXTiledMap::create(fixtures() + "missing.tmx"), nullptr);
    EXPECT_EQ(TMXTiledMap::create(""), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("<map", fixtures()), nullptr);
    // A missing tileset image leaves the map usable; its cells have no sprites.
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<tileset firstgid=\"1\"><image source=\"nothere.png\" width=\"8\" height=\"8\"/></tileset>"
        "<layer name=\"l\"><data encoding=\"csv\">1</data></layer></map>",
        fixtures());
    ASSERT_NE(map, nullptr);
    // The cell still holds GID 1, but without a texture there is nothing to make a sprite from.
    EXPECT_EQ(map->layerNamed("l")->tileAt(Point(0, 0)), nullptr);
    Scene* scene = Scene::create();
    scene->addChild(map);
    director()->runWithScene(scene);
    step();  // draws without a texture
}

TEST_F(TileMapTest, ResolvesNamesThroughSearchPaths)
{
    FileUtils* fu = FileUtils::getInstance();
    // The bare file name in the next line can be found only through this root. The fixture's
    // tear-down clears it again.
    fu->setResourceRoot(fixtures());
    TMXTiledMap* map = TMXTiledMap::create("grid_gzip.tmx");
    ASSERT_NE(map, nullptr);
    // The map keeps the resolved path rather than the name it was given, since image paths are
    // worked out from the map's folder.
    EXPECT_EQ(map->getMapInfo()->getTMXFileName(), fixtures() + "grid_gzip.tmx");
    // An image path that is not beside the map is found by name through the search paths.
    testsupport::TempDir dir;
    std::string xml = fu->getStringFromFile(fixtures() + "iso.tmx");
    // The copy lies in a folder without tiles.png, so the path beside the map leads nowhere and
    // the lookup has to fall back to the search paths.
    std::string elsewhere = dir.write("maps/iso_copy.tmx", xml);
    TMXMapInfo* info = TMXMapInfo::formatWithTMXFile(elsewhere);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(tileset(info, 0)->getImagePath(), fixtures() + "tiles.png");
}

// ---- drawing -------------------------------------------------------------------------

namespace {

// Colours of tile 1's quadrants as they should appear on screen: TL, TR, BL, BR.
const Color4B R(255, 0, 0, 255), G(0, 255, 0, 255), B(0, 0, 255, 255), Y(255, 255, 0, 255);

// One combination of flip bits with the colour expected in each quadrant. Unflipped, the tile
// reads R G over B Y. With D | H it turns clockwise: bottom left moves to top left and top left to
// top right, giving B R over Y G.
struct FlipCase {
    uint32_t bits;
    const char* label;
    Color4B tl, tr, bl, br;
};

// From the editor's table: D+H turns 90 degrees clockwise, D+V 270, D+H+V 90 and mirrors,
// D alone 270 and mirrors; without D, H and V mirror.
const FlipCase kFlips[] = {
    {0, "none", R, G, B, Y},          {H, "H", G, R, Y, B},           {V, "V", B, Y, R, G},
    {H | V, "HV", Y, B, G, R},        {D | H, "DH (90)", B, R, Y, G}, {D | V, "DV (270)", G, Y, R, B},
    {D | H | V, "DHV (90, flipX)", Y, G, B, R}, {D, "D (270, flipX)", R, B, G, Y},
};

class TileMapDrawTest : public TileMapTest {
protected:
    // One row of eight tile-1 cells, each with the flip bits of kFlips, then two cells whose
    // GIDs have no rectangle (beyond the image), drawn at the origin of a plain scene.
    TMXTiledMap* showFlipRow()
    {
        std::string csv;
        // Each value is followed by a comma, so the two GIDs added after the loop complete the ten
        // cells without an empty field.
        for (const auto& f : kFlips) csv += std::to_string(1u | f.bits) + ",";
        csv += "9,1000";
        std::string xml =
            "<map orientation=\"orthogonal\" width=\"10\" height=\"1\" tilewidth=\"64\" tileheight=\"64\">"
            "<tileset firstgid=\"1\" name=\"t\"><image source=\"tiles.png\" width=\"128\" height=\"128\"/></tileset>"
            "<layer name=\"row\"><data encoding=\"csv\">" + csv + "</data></layer></map>";
        TMXTiledMap* map = TMXTiledMap::createWithXML(xml, fixtures());
        if (!map) return nullptr;
        Scene* scene = Scene::create();
        scene->addChild(map);
        director()->runWithScene(scene);
        // One frame has to be drawn before the callers read any pixels.
        step();
        return map;
    }
    // The four quadrant centres of cell x in row 0 of a one-row map.
    static Point quadrant(int x, int qx, int qy) { return Point(x * 64 + 16 + qx * 32, 48 - qy * 32); }
};

}  // namespace

TEST_F(TileMapDrawTest, CellsHonourFlipBits)
{
    TMXTiledMap* map = showFlipRow();
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < 8; ++i) {
        const FlipCase& f = kFlips[i];
        // The quadrant's second index counts downwards while y on screen grows upwards, so 0 is
        // the upper half. The centre of the lower right quadrant of cell 4 is (4 * 64 + 16 + 32,
        // 48 - 32) = (304, 16).
        EXPECT_TRUE(pixelNear(quadrant(i, 0, 0), f.tl, 2)) << f.label << " TL";
        EXPECT_TRUE(pixelNear(quadrant(i, 1, 0), f.tr, 2)) << f.label << " TR";
        EXPECT_TRUE(pixelNear(quadrant(i, 0, 1), f.bl, 2)) << f.label << " BL";
        EXPECT_TRUE(pixelNear(quadrant(i, 1, 1), f.br, 2)) << f.label << " BR";
    }
    // GIDs beyond the image draw nothing.
    Color4B clear = harness().pixelAtDesign(Point(32, 200));
    // The reference colour comes from y 200, well above the 64-pixel row, so it is plain
    // background. Cells 8 and 9 hold GIDs 9 and 1000, while the sheet has only four tiles.
    EXPECT_TRUE(pixelNear(Point(8 * 64 + 32, 32), clear, 2));
    EXPECT_TRUE(pixelNear(Point(9 * 64 + 32, 32), clear, 2));
}

TEST_F(TileMapDrawTest, FetchedSpriteStandsInForItsCell)
{
    TMXTiledMap* map = showFlipRow();
    ASSERT_NE(map, nullptr);
    TMXLayer* row = map->layerNamed("row");
    Color4B clear = harness().pixelAtDesign(Point(32, 200));

    // The D+H cell, once fetched, shows the tile unrotated through its sprite.
    Sprite* turned = row->tileAt(Point(4, 0));
    ASSERT_NE(turned, nullptr);
    step();
    // Drawn from the cell, this corner was B. Through the sprite it is R, as fetching a tile drops
    // its flip bits from the picture while the cell keeps them.
    EXPECT_TRUE(pixelNear(quadrant(4, 0, 0), R, 2));
    EXPECT_TRUE(pixelNear(quadrant(4, 1, 1), Y, 2));

    // Hiding the sprite hides the tile; its opacity shows.
    turned->setVisible(false);
    Sprite* plain = row->tileAt(Point(0, 0));
    ASSERT_NE(plain, nullptr);
    // Once a cell has a sprite, the sprite alone decides what is seen. If the cell were drawn as
    // well, the tile would still show at opacity 0.
    plain->setOpacity(0);
    step();
    EXPECT_TRUE(pixelNear(quadrant(4, 0, 0), clear, 2));
    EXPECT_TRUE(pixelNear(quadrant(0, 0, 0), clear, 2));
    // Other cells still draw.
    EXPECT_TRUE(pixelNear(quadrant(1, 0, 0), G, 2));

    // A hidden layer draws none of its cells.
    row->setVisible(false);
    step();
    // This cell was green a frame earlier and has no sprite of its own, so the layer's visibility
    // alone removes it.
    EXPECT_TRUE(pixelNear(quadrant(1, 0, 0), clear, 2));
}

TEST_F(TileMapDrawTest, HiddenLayerOfAFileIsNotDrawn)
{
    TMXTiledMap* map = grid();
    ASSERT_NE(map, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(map);
    director()->runWithScene(scene);
    step();
    // Cell (0, 7) of the hidden "goal" layer would be grey; the bg tile there is GID 4 (cyan).
    EXPECT_TRUE(pixelNear(Point(32, 32), Color4B(0, 255, 255, 255), 2));
    // The file's flag sets only the starting state; the node can be shown at run time without
    // loading the map again.
    map->layerNamed("goal")->setVisible(true);
    step();
    // Now grey at half the layer opacity over cyan.
    Color4B mixed = harness().pixelAtDesign(Point(32, 32));
    // Layer opacity 128 is about half. A mid grey near 128 adds 64 to each channel and half of
    // cyan adds nothing to red but about 127 to green and blue, hence 64, 191 and 191.
    EXPECT_NEAR(mixed.r, 64, 3);
    EXPECT_NEAR(mixed.g, 191, 3);
    EXPECT_NEAR(mixed.b, 191, 3);
}
