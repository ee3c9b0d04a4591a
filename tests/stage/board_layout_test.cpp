// The grouping rules of the player layer, the background with the scroll view's size and
// offset, the grid under the map, the placing of the map, and the lookup across warp layers.

#include "core/Globals.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/StageTest.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/Textures.h"

using namespace engine;

namespace {

// CSV of `count` empty cells.
std::string emptyCells(int count)
{
    // One cell first and then count - 1 more leaves no trailing comma: 3 gives "0,0,0".
    std::string csv = "0";
    for (int i = 1; i < count; ++i) csv += ",0";
    return csv;
}

// A map of 80-point tiles over one 640x240 tileset "vezu" (the cat-group tables' name), its
// layers given as name and CSV rows, in the scratch folder with its picture.
class BoardLayoutTest : public EngineTest {
protected:
    // The scratch folder becomes the only place to look, so a picture name without a folder is
    // found among the files a test has written there. The base SetUp runs first, so nothing it
    // sets can replace this.
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("tiles.png"), 640, 240, Color4B(90, 160, 220, 255)));
        FileUtils::getInstance()->setResourceRoot(dir.path());
        FileUtils::getInstance()->setSearchPaths({});
    }

    // At 80 points a tile the picture holds 8 columns and 3 rows, so GIDs 1 to 24 have a tile and
    // 0 is an empty cell. Each CSV text must hold width * height numbers. The picture is named
    // without a folder, hence the folder passed beside the XML.
    TMXTiledMap* makeMap(int width, int height, const std::vector<std::pair<std::string, std::string>>& layers)
    {
        std::string xml = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(width) +
                          "\" height=\"" + std::to_string(height) +
                          "\" tilewidth=\"80\" tileheight=\"80\"><tileset firstgid=\"1\" name=\"vezu\" tilewidth=\"80\" "
                          "tileheight=\"80\"><image source=\"tiles.png\" width=\"640\" height=\"240\"/></tileset>";
        for (const auto& [name, cells] : layers)
            xml += "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                   std::to_string(height) + "\"><data encoding=\"csv\">" + cells + "</data></layer>";
        return TMXTiledMap::createWithXML(xml + "</map>", dir.path());
    }

    // The board's window-sized scroll view and its container, as the loader makes them.
    bool makeScrollView()
    {
        // The new view starts with a reference of its own and addChild takes one for the scene, so
        // the release leaves the scene as owner. Released any earlier, the view would be gone
        // before the scene held it.
        scene->scrollView = new tavishe::CCScrollViewPinch();
        if (!scene->scrollView->initWithViewSize(winSize())) return false;
        scene->addChild(scene->scrollView);
        scene->scrollView->release();
        scene->mapContainer = Node::create();
        scene->scrollView->setContainer(scene->mapContainer);
        return true;
    }

    testsupport::TempDir dir;
    Ref<GameScene> scene = adoptRef(new GameScene());
};

TEST_F(BoardLayoutTest, SamePropertyComparesParentTurnAndFlips)
{
    // GIDs 1 and 2 differ, yet the first check expects a match, so the GID plays no part in the
    // comparison. The tile of the second layer fails by its parent.
    TMXTiledMap* map = makeMap(3, 1, {{"cats", "1,2,3"}, {"other", "4,0,0"}});
    ASSERT_TRUE(map);
    TMXLayer* cats = map->layerNamed("cats");
    Sprite* a = tavishe::tileAt(cats, Point(0, 0), false);
    Sprite* b = tavishe::tileAt(cats, Point(1, 0), false);
    Sprite* elsewhere = tavishe::tileAt(map->layerNamed("other"), Point(0, 0), false);
    ASSERT_TRUE(a && b && elsewhere);
    EXPECT_TRUE(scene->isSameProperty(a, b));
    EXPECT_FALSE(scene->isSameProperty(a, elsewhere));
    // Each row sets both turns and both of b's flips, so nothing carries over from the row before;
    // a stays unflipped throughout.
    const struct {
        float rotationA, rotationB;
        bool flipXB, flipYB, same;
    } cases[] = {
        {90, 270, false, false, false}, {270, 270, false, false, true}, {270, 270, true, false, false},
        {0, 0, false, true, false},
    };
    for (const auto& c : cases) {
        a->setRotation(c.rotationA);
        b->setRotation(c.rotationB);
        b->setFlipX(c.flipXB);
        b->setFlipY(c.flipYB);
        EXPECT_EQ(scene->isSameProperty(a, b), c.same) << c.rotationA << " " << c.rotationB;
    }
}

// Where a cat's body lies from its head tile, by the tile's turn and flips.
TEST_F(BoardLayoutTest, SearchDirectionFollowsTurnAndFlips)
{
    struct Row {
        float rotation;
        bool flipX, flipY;
        int direction;
    };
    // Unturned, flipX alone decides (1 without it, 0 with it) and flipY changes nothing. At 90 the
    // answer is 2 and at 270 it is 3; flipX swaps the two, and flipY overrides both with 1. At 180
    // it is 1 with or without flipX.
    const Row rows[] = {
        {0, false, false, 1}, {0, true, false, 0},  {0, true, true, 0},   {0, false, true, 1},
        {90, false, false, 2}, {90, true, false, 3}, {90, false, true, 1}, {90, true, true, 1},
        {270, false, false, 3}, {270, true, false, 2}, {270, false, true, 1}, {270, true, true, 1},
        {180, false, false, 1}, {180, true, false, 1},
    };
    for (const Row& row : rows) {
        Sprite* tile = Sprite::create();
        tile->setRotation(row.rotation);
        tile->setFlipX(row.flipX);
        tile->setFlipY(row.flipY);
        EXPECT_EQ(scene->getSearchDirection(tile), row.direction) << row.rotation << row.flipX << row.flipY;
    }
}

TEST_F(BoardLayoutTest, SameGroupNeedsOneLayerAndOneGroupFile)
{
    // The group tables are read from the game's resources into globals, so they outlast the switch
    // back to the scratch folder.
    stagetest::useGameResources();
    scene->readCatGroup();
    FileUtils::getInstance()->setResourceRoot(dir.path());
    FileUtils::getInstance()->setSearchPaths({});
    // 5 and 6 are one cat (group3), 7 another (group5); 20 and 21 belong to no group.
    TMXTiledMap* map = makeMap(4, 1, {{"cats", "5,6,7,20"}, {"more", "6,0,0,21"}});
    ASSERT_TRUE(map);
    TMXLayer* cats = map->layerNamed("cats");
    TMXLayer* more = map->layerNamed("more");
    Sprite* t5 = tavishe::tileAt(cats, Point(0, 0), false);
    Sprite* t6 = tavishe::tileAt(cats, Point(1, 0), false);
    Sprite* t7 = tavishe::tileAt(cats, Point(2, 0), false);
    Sprite* t20 = tavishe::tileAt(cats, Point(3, 0), false);
    Sprite* other6 = tavishe::tileAt(more, Point(0, 0), false);
    Sprite* other21 = tavishe::tileAt(more, Point(3, 0), false);
    const Point p;
    EXPECT_TRUE(scene->isSameGroup(t5, 5, p, t6, 6, p));
    EXPECT_FALSE(scene->isSameGroup(t6, 6, p, t7, 7, p));
    // The same sprite stands on both sides, so the layer cannot be what fails: two tiles without a
    // group do not count as sharing one, not even with equal GIDs as in the last check.
    EXPECT_FALSE(scene->isSameGroup(t20, 20, p, t20, 21, p));  // neither has a group
    EXPECT_FALSE(scene->isSameGroup(t5, 5, p, other6, 6, p));  // another layer
    EXPECT_FALSE(scene->isSameGroup(t5, 5, p, nullptr, 6, p));
    EXPECT_FALSE(scene->isSameGroup(other21, 21, p, other21, 21, p));
}

TEST_F(BoardLayoutTest, GridLiesCentredUnderTheMapsLayers)
{
    ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("stage_masu6.png"), 480, 480, Color4B(255, 255, 255, 255)));
    TMXTiledMap* map = makeMap(6, 6, {{"cats", emptyCells(36)}});
    ASSERT_TRUE(map);
    // Map and picture both measure 6 * 80 = 480 points, so the centre is at 240. The scale of
    // 1.015 makes the grid 487.2 points wide, 3.6 beyond the map on each side.
    scene->drawGrid(map);
    Node* grid = map->getChildByTag(kStageGridTag);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getContentSize(), Size(480, 480));
    EXPECT_EQ(grid->getPosition(), Point(240, 240));
    EXPECT_EQ(grid->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(grid->getScale(), 1.015f);
    EXPECT_LT(grid->getZOrder(), map->layerNamed("cats")->getZOrder());
}

TEST_F(BoardLayoutTest, BackgroundSizesTheScrollViewAndCarriesTheMap)
{
    ASSERT_TRUE(testsupport::writeSolidPNG(dir.file("stage_room1.png"), 770, 1310, Color4B(240, 220, 200, 255)));
    ASSERT_TRUE(makeScrollView());

    stageBgImgFile = "stage_room1.png";
    scene->drawBG();
    Node* background = scene->mapContainer->getChildByTag(kStageBackgroundTag);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(background->getPosition(), Point(0, 0));
    EXPECT_EQ(scene->scrollView->getContentSize(), Size(770, 1310));
    // 65 points of background left of a 640-point board, 87.5 below a 960-point one, the rest
    // of the window shared on both sides.
    EXPECT_EQ(scene->scrollView->getContentOffset(), Point(-65, -87.5f + (testsupport::kHeight - 960) * 0.5f));

    TMXTiledMap* map = makeMap(9, 9, {{"cats", emptyCells(81)}});
    ASSERT_TRUE(map);
    // Scaled before it is placed, as the expected centre contains half the scaled side: 720 *
    // 0.775 = 558, half is 279, so the centre lies at (384, 569) and the lower left corner at
    // (105, 290).
    map->setScale(0.775f);
    scene->mapContainer->addChild(map);
    scene->updateMapPosition(map);
    EXPECT_EQ(map->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(map->getPositionX(), 105 + 720 * 0.775f / 2);
    EXPECT_FLOAT_EQ(map->getPositionY(), 290 + 720 * 0.775f / 2);
}

TEST_F(BoardLayoutTest, MissingBackgroundIsAnEmptyWindowSizedOne)
{
    ASSERT_TRUE(makeScrollView());
    testsupport::LogCapture log;
    for (const char* name : {"", "stage_room9.png"}) {
        stageBgImgFile = name;
        // The background of the pass before carries the same tag and could be found in place of
        // the new one.
        scene->mapContainer->removeAllChildren();
        scene->drawBG();
        Node* background = scene->mapContainer->getChildByTag(kStageBackgroundTag);
        ASSERT_TRUE(background) << name;
        EXPECT_EQ(background->getContentSize(), winSize()) << name;
    }
    EXPECT_GE(log.texts().size(), 2u);
}

TEST_F(BoardLayoutTest, WarpLookupSkipsTheGivenLayer)
{
    TMXTiledMap* map = makeMap(2, 1, {{"warp1", "3,0"}, {"warp2", "0,0"}, {"warp3", "4,0"}});
    ASSERT_TRUE(map);
    Array* warps = Array::create();
    for (const char* name : {"warp1", "warp2", "warp3"}) warps->addObject(map->layerNamed(name));
    // Cell (0,0) holds 3 in warp1, nothing in warp2 and 4 in warp3. Asked from warp1, its own 3
    // and the empty cell are passed over, which leaves 4.
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp1"), warps, Point(0, 0)), 4u);
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp3"), warps, Point(0, 0)), 3u);
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp1"), warps, Point(1, 0)), 0u);
    // Index 2 is warp3, so only the asking layer still has a tile at (0,0) and the answer is 0.
    // The same 0 comes back for no array at all and for x = 5 on a map two cells wide.
    warps->removeObjectAtIndex(2);
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp1"), warps, Point(0, 0)), 0u);
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp1"), nullptr, Point(0, 0)), 0u);
    EXPECT_EQ(scene->tileGIDAtForWarpLayer(map->layerNamed("warp1"), warps, Point(5, 0)), 0u);
}

}  // namespace
