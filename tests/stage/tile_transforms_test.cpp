// The tileset of a layer, flip bits on a free tile sprite, and the two lookups over
// tilesetInfoArray (which only tests fill).

#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/StageTest.h"
#include "stage/TileTransforms.h"
#include "support/Textures.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// A 5x1 map over two tilesets of first GIDs 1 and 41, with one layer of the given cells.
TMXMapInfo* twoTilesetMap(const std::string& cells)
{
    return TMXMapInfo::formatWithXML(
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"5\" height=\"1\" tilewidth=\"80\" tileheight=\"80\">"
        "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"80\" tileheight=\"80\"><image source=\"a.png\" width=\"640\" "
        "height=\"400\"/></tileset>"
        "<tileset firstgid=\"41\" name=\"b\" tilewidth=\"80\" tileheight=\"80\"><image source=\"b.png\" width=\"400\" "
        "height=\"80\"/></tileset>"
        "<layer name=\"l\" width=\"5\" height=\"1\"><data encoding=\"csv\">" +
            cells + "</data></layer></map>",
        "/");
}

TEST(TileTransforms, TilesetOfALayer)
{
    const struct {
        const char* cells;
        const char* tileset;  // null: none
    } cases[] = {
        {"0,0,0,0,0", nullptr},
        {"1,2,3,40,0", "a"},
        {"41,42,43,44,45", "b"},
        // The highest first GID any cell reaches decides, wherever that cell lies.
        {"1,0,0,0,41", "b"},
        // Flip bits do not count towards the id.
        {"0,2684354561,0,0,0", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        TMXMapInfo* info = twoTilesetMap(c.cells);
        ASSERT_TRUE(info);
        auto* layer = static_cast<TMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
        TMXTilesetInfo* found = tilesetForLayerInfo(layer, info);
        EXPECT_EQ(found ? found->getName() : std::string("none"), c.tileset ? c.tileset : "none");
    }
    EXPECT_EQ(tilesetForLayerInfo(nullptr, nullptr), nullptr);
}

class RotateTileTest : public EngineLogicTest {};

TEST_F(RotateTileTest, FlipBitsTurnAndMirror)
{
    const uint32_t H = kTMXTileHorizontalFlag, V = kTMXTileVerticalFlag, D = kTMXTileDiagonalFlag;
    const struct {
        uint32_t flags;
        float rotation;
        bool flipX, flipY, centred;
    } cases[] = {
        {D | H, 90, false, false, true}, {D | V, 270, false, false, true}, {D | H | V, 90, true, false, true},
        {D, 270, true, false, true},     {H, 0, true, false, false},       {V, 0, false, true, false},
        {H | V, 0, true, true, false},   {0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Sprite* sprite = Sprite::create();
        sprite->setContentSize(Size(80, 40));
        sprite->setAnchorPoint(Point(0, 0));
        sprite->setPosition(Point(3, 4));
        rotateTile(7 | c.flags, sprite, Point(160, 240));
        EXPECT_EQ(sprite->getRotation(), c.rotation);
        EXPECT_EQ(sprite->isFlipX(), c.flipX);
        EXPECT_EQ(sprite->isFlipY(), c.flipY);
        if (c.centred) {
            EXPECT_EQ(sprite->getAnchorPoint(), Point(0.5f, 0.5f));
            // Turned a quarter, the tile's height lies along x.
            EXPECT_EQ(sprite->getPosition(), Point(160 + 20, 240 + 40));
        } else {
            EXPECT_EQ(sprite->getAnchorPoint(), Point(0, 0));
            EXPECT_EQ(sprite->getPosition(), Point(3, 4));
        }
    }
    rotateTile(D | H, nullptr, Point());  // nothing to turn
    Sprite* untouched = Sprite::create();
    rotateTile(0, untouched, Point(50, 50));
    EXPECT_EQ(untouched->getPosition(), Point(0, 0));
}

TEST(TileTransforms, TileRectangleInItsImage)
{
    Rect r;
    // Three 80-point tiles to a row of a 240x160 image: the fourth starts the second row.
    ASSERT_TRUE(tileRectInImage(3, Size(80, 80), Size(240, 160), &r));
    EXPECT_EQ(r, Rect(0, 80, 80, 80));
    EXPECT_FALSE(tileRectInImage(6, Size(80, 80), Size(240, 160), &r));  // row top at the bottom edge
    EXPECT_FALSE(tileRectInImage(0, Size(80, 80), Size(60, 160), &r));   // no whole column
    EXPECT_FALSE(tileRectInImage(0, Size(0, 80), Size(240, 160), &r));
}

class TilesetTableTest : public EngineTest {
protected:
    // Entries of first GIDs 1 and 41 (one as text, one as an integer), as readTilesetInfo makes them.
    void fillTable(const std::string& imageFolder)
    {
        tilesetInfoArray = new Array();
        Dictionary* a = Dictionary::create();
        a->setObject(String::create("1"), "firstgid");
        a->setObject(String::create("first"), "name");
        a->setObject(String::create(imageFolder + "sheet.png"), "source");
        a->setObject(Integer::create(80), "tilewidth");
        a->setObject(Integer::create(80), "tileheight");
        a->setObject(String::create("240"), "sourcewidth");
        a->setObject(String::create("160"), "sourceheight");
        tilesetInfoArray->addObject(a);
        Dictionary* b = Dictionary::create();
        b->setObject(Integer::create(41), "firstgid");
        b->setObject(String::create("second"), "name");
        tilesetInfoArray->addObject(b);
    }
    Ref<GameScene> scene = adoptRef(new GameScene());
};

TEST_F(TilesetTableTest, NameLookupByRange)
{
    EXPECT_EQ(scene->tilesetNameForGID(1), nullptr);  // empty table
    fillTable("");
    const struct {
        uint32_t gid;
        const char* name;
    } cases[] = {{0, nullptr},        {1, "first"},  {40, "first"}, {41, "second"}, {9998, "second"},
                 {9999, nullptr},     {41 | kTMXTileHorizontalFlag, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gid);
        const char* name = scene->tilesetNameForGID(c.gid);
        if (!c.name)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}

TEST_F(TilesetTableTest, FrameLookupCutsTheTileAndHandsOverOneReference)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("sheet.png"), 240, 160, Color4B(200, 100, 50, 255)));
    fillTable(dir.path());
    SpriteFrame* frame = scene->spriteFrameForGID(4);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getRect(), Rect(0, 80, 80, 80));
    EXPECT_EQ(frame->retainCount(), 1u);  // not in the autorelease pool
    frame->release();
    // The second entry has no image.
    EXPECT_EQ(scene->spriteFrameForGID(41), nullptr);
    EXPECT_EQ(scene->spriteFrameForGID(9999), nullptr);
}

}  // namespace
