// The game's stage maps load over the generated pictures, with their layers in map order, each
// drawing from the tileset its name says, and every painted head is a head of the cat tables.

#include <map>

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
        stagetest::useGameResources();
    }
};

TEST_F(StageMapsTest, FixtureStagesLoadWithTheirLayers)
{
    auto scene = adoptRef(new GameScene());
    scene->readCatGroup();
    const std::map<std::string, std::string> tilesetOf = {{"goal", "board"},   {"item", "stage_item"},
                                                          {"warp1", "board"},  {"warp2", "board"},
                                                          {"cats", "vezu"},    {"player", "vezu"}};
    const struct {
        int stage, width;
        std::vector<std::string> layers;
        int heads;  // cells of the cat layers holding a head tile
    } stages[] = {
        {1, 7, {"goal", "cats", "player"}, 3},
        {7, 9, {"goal", "item", "cats", "player"}, 3},
        {10, 7, {"goal", "item", "cats", "player"}, 4},
        {11, 12, {"goal", "warp1", "warp2", "cats", "player"}, 3},
        {12, 9, {"goal", "cats", "player"}, 6},
        {13, 7, {"goal", "item", "cats", "player"}, 3},
    };
    auto* heads = dynamic_cast<Dictionary*>(groupTileListDict->objectForKey("vezu"));
    ASSERT_TRUE(heads);
    for (const auto& s : stages) {
        SCOPED_TRACE("stage " + std::to_string(s.stage));
        TMXTiledMap* map = TMXTiledMap::create("stage" + std::to_string(s.stage) + ".tmx");
        ASSERT_TRUE(map);
        EXPECT_EQ(map->getMapSize(), Size(s.width, s.width));
        std::vector<std::string> names;
        int headCells = 0;
        for (Object* o : *map->getMapInfo()->getLayers()) {
            auto* info = static_cast<TMXLayerInfo*>(o);
            names.push_back(info->getName());
            TMXLayer* layer = map->layerNamed(info->getName());
            ASSERT_TRUE(layer && layer->getTileSet());
            EXPECT_EQ(layer->getTileSet()->getName(), tilesetOf.at(info->getName()));
            if (layer->getTileSet()->getName() != "vezu") continue;
            for (int y = 0; y < s.width; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t gid = tavishe::tileGIDAt(layer, Point(x, y));
                    headCells += gid && heads->objectForKey(static_cast<int>(gid));
                }
        }
        EXPECT_EQ(names, s.layers);
        EXPECT_EQ(headCells, s.heads);
    }
}

}  // namespace
