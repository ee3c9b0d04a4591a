// The game's stage maps load over the generated pictures, with their layers in map order, each
// drawing from the tileset its name says, and every painted head is a head of the cat tables.

#include <map>

#include "core/GameTables.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/tilemap/TMXUtils.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/StageTest.h"

using namespace engine;

namespace {

class StageMapsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The base set-up runs first, and the maps and their pictures are then looked up among the
        // game's resources.
        stagetest::useGameResources();
    }
};

TEST_F(StageMapsTest, FixtureStagesLoadWithTheirLayers)
{
    // This scene is never run or given a stage; it exists for readCatGroup(), on which the head
    // lookup in groupTileListDict below relies.
    auto scene = adoptRef(new GameScene());
    scene->readCatGroup();
    // Read with at(), which throws for a missing key, so a map with a layer name not listed here
    // fails the test instead of slipping through.
    const std::map<std::string, std::string> tilesetOf = {{"goal", "board"},   {"item", "stage_item"},
                                                          {"warp1", "board"},  {"warp2", "board"},
                                                          {"cats", "vezu"},    {"player", "vezu"}};
    // The layer names are compared as an ordered list, so a reordered, added or dropped layer
    // fails its row. The heads are the sum over the cats and player layers.
    const struct {
        int stage, width, height;
        std::vector<std::string> layers;
        int heads;  // cells of the cat layers holding a head tile
    } stages[] = {
        {1, 7, 7, {"goal", "cats", "player"}, 3},
        {2, 7, 7, {"goal", "cats", "player"}, 7},
        {3, 7, 8, {"goal", "cats", "player"}, 5},
        {4, 7, 8, {"goal", "item", "cats", "player"}, 8},
        {5, 7, 7, {"goal", "item", "cats", "player"}, 4},
        {6, 7, 7, {"goal", "cats", "player"}, 3},
        {7, 9, 9, {"goal", "item", "cats", "player"}, 3},
        {8, 7, 7, {"goal", "cats", "player"}, 5},
        {9, 7, 7, {"goal", "warp1", "warp2", "cats", "player"}, 2},
        {10, 7, 7, {"goal", "item", "cats", "player"}, 4},
        {11, 12, 12, {"goal", "warp1", "warp2", "cats", "player"}, 3},
        {12, 9, 9, {"goal", "cats", "player"}, 6},
        {13, 7, 7, {"goal", "item", "cats", "player"}, 3},
    };
    auto* heads = dynamic_cast<Dictionary*>(groupTileListDict->objectForKey("vezu"));
    ASSERT_TRUE(heads);
    for (const auto& s : stages) {
        SCOPED_TRACE("stage " + std::to_string(s.stage));
        TMXTiledMap* map = TMXTiledMap::create("stage" + std::to_string(s.stage) + ".tmx");
        ASSERT_TRUE(map);
        // A wrong size does not stop the row: the cell loops below run over the table's width and
        // height, not the map's.
        EXPECT_EQ(map->getMapSize(), Size(s.width, s.height));
        std::vector<std::string> names;
        int headCells = 0;
        for (Object* o : *map->getMapInfo()->getLayers()) {
            auto* info = static_cast<TMXLayerInfo*>(o);
            names.push_back(info->getName());
            TMXLayer* layer = map->layerNamed(info->getName());
            // A failed assertion ends the whole test, so the later stages then go unchecked.
            ASSERT_TRUE(layer && layer->getTileSet());
            EXPECT_EQ(layer->getTileSet()->getName(), tilesetOf.at(info->getName()));
            // Heads are counted in the cat layers alone; for stage 9 that leaves two layers of 49
            // cells, 98 lookups for 2 heads.
            if (layer->getTileSet()->getName() != "vezu") continue;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t gid = tavishe::tileGIDAt(layer, Point(x, y));
                    // A gid of 0 is an empty cell and is never looked up. Other gids add 1 only if
                    // the table has them as a key, so body tiles count nothing and a head missing
                    // from the table lowers the sum.
                    headCells += gid && heads->objectForKey(static_cast<int>(gid));
                }
        }
        EXPECT_EQ(names, s.layers);
        EXPECT_EQ(headCells, s.heads);
    }
}

// The table entries the fixture boards are drawn for: the move limits the boards are solvable
// in, and stages 23 and 25 turned to time stages so the split of move and time stages stays.
TEST(StageTableEntries, FixtureStagesHaveTheirLimits)
{
    // In each row the last of the three pads equals the limit, and neighbours may repeat, as in
    // "2,3,3". The values are compared as text, so the separators matter: "0:45.00" in the limit
    // but "0:45:00" in the pads.
    const struct {
        unsigned stage;
        const char *type, *limit, *pads;
    } entries[] = {
        {1, "move", "10", "5,7,10"},           {7, "time", "0:45.00", "0:20:00,0:30:00,0:45:00"},
        {8, "move", "4", "2,3,4"},
        {10, "move", "12", "6,9,12"},          {11, "move", "10", "4,6,10"},
        {12, "move", "15", "8,11,15"},         {13, "move", "3", "2,3,3"},
        {23, "time", "0:45.00", "0:20:00,0:30:00,0:45:00"},
        {25, "time", "0:40.00", "0:15:00,0:25:00,0:40:00"},
    };
    for (const auto& e : entries) {
        Dictionary* info = getStageInfo(e.stage);
        ASSERT_TRUE(info) << e.stage;
        EXPECT_EQ(stagetest::text(info->objectForKey("type")), e.type) << e.stage;
        EXPECT_EQ(stagetest::text(info->objectForKey("limit")), e.limit) << e.stage;
        EXPECT_EQ(stagetest::text(info->objectForKey("niku9")), e.pads) << e.stage;
    }
}

}  // namespace
