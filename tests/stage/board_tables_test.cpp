// The cat-group tables and the board-item catalogue, read from the game's resources and from
// fixture sets that show the reader's rules.

#include "engine/data/Log.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/StageTest.h"
#include "support/LogCapture.h"

using stagetest::at;
using stagetest::text;
using stagetest::useFixtures;

namespace {

class BoardTablesTest : public stagetest::StageLogicTest {
protected:
    void readTables()
    {
        scene->readCatGroup();
        scene->readObstacleItem();
    }
    engine::Ref<GameScene> scene = engine::adoptRef(new GameScene());
};

TEST_F(BoardTablesTest, GameCatGroupsGiveTheBoardTables)
{
    EXPECT_TRUE(boardTablesMissing());
    readTables();
    EXPECT_FALSE(boardTablesMissing());

    EXPECT_EQ(text(at(groupTileListDict, "vezu")),
              "{1:[1,2],3:[3,4],5:[5,6],7:[7],9:[9,10,11],12:[12,13,14],17:[17,18]}");
    EXPECT_EQ(text(playerTileListDict), "{left:[3,4],right:[1,2]}");
    EXPECT_EQ(text(at(tileDirectionDict, "vezu")),
              "{1:right,2:right,3:left,4:left,5:right,6:right,7:right,9:left,10:left,11:left,12:right,13:right,"
              "14:right,17:left,18:left}");
    EXPECT_EQ(text(at(animTileForTileDict, "anim")),
              "{1:1,2:2,3:3,4:4,5:5,6:6,7:7,9:9,10:10,11:11,12:12,13:13,14:14,17:17,18:18}");
    EXPECT_EQ(text(at(tileGroupFileDict, "vezu")),
              "{1:group_right/group17.tmx,2:group_right/group17.tmx,3:group_left/group29.tmx,4:group_left/group29.tmx,"
              "5:group_right/group3.tmx,6:group_right/group3.tmx,7:group_right/group5.tmx,9:group_left/group4.tmx,"
              "10:group_left/group4.tmx,11:group_left/group4.tmx,12:group_right/group6.tmx,13:group_right/group6.tmx,"
              "14:group_right/group6.tmx,17:group_left/group27.tmx,18:group_left/group27.tmx}");
    // An anim tile's rectangle is its place in the anim sheet, laid out like the normal one.
    engine::Object* animRects = at(animTileRectDict, "anim");
    EXPECT_EQ(text(at(animRects, 1)), "(0,0,80,80)");
    EXPECT_EQ(text(at(animRects, 12)), "(240,80,80,80)");
    EXPECT_EQ(text(at(animRects, 18)), "(80,160,80,80)");

    const struct {
        const char* file;
        const char* rect;
    } groups[] = {
        {"group_right/group17.tmx", "(0,0,160,80)"},  {"group_left/group29.tmx", "(160,0,160,80)"},
        {"group_right/group3.tmx", "(320,0,160,80)"}, {"group_right/group5.tmx", "(480,0,80,80)"},
        {"group_left/group4.tmx", "(0,80,240,80)"},   {"group_right/group6.tmx", "(240,80,240,80)"},
        {"group_left/group27.tmx", "(0,160,160,80)"},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.file);
        EXPECT_EQ(text(catGroupInfoDict->objectForKey(g.file)),
                  std::string("{animated:") + g.rect + ",animatedImage:anim_tiles.png,normal:" + g.rect +
                      ",normalImage:vezu_tiles.png}");
    }
    // The chosen cats that no board uses have a picture file each, two cells of their own sheet in
    // the cat table's order, so every cat the picker offers lies on the board.
    const int skinGroups[] = {23, 24, 25, 26, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    ASSERT_EQ(catGroupInfoDict->count(), std::size(groups) + std::size(skinGroups));
    for (size_t i = 0; i < std::size(skinGroups); ++i) {
        const std::string file = "group_left/group" + std::to_string(skinGroups[i]) + ".tmx";
        SCOPED_TRACE(file);
        const std::string rect =
            "(" + std::to_string(i % 4 * 160) + "," + std::to_string(i / 4 * 80) + ",160,80)";
        EXPECT_EQ(text(catGroupInfoDict->objectForKey(file)),
                  "{animated:" + rect + ",animatedImage:animskin_tiles.png,normal:" + rect +
                      ",normalImage:vezuskin_tiles.png}");
    }
    EXPECT_EQ(text(catGroupOverrideDict),
              "{group1.tmx:{animated:(0,80,240,80),image:character_syusei_hachi1.png,normal:(0,0,240,80)},"
              "group15.tmx:{animated:(0,240,160,80),image:character_syusei_hachi1.png,normal:(0,160,160,80)},"
              "group27.tmx:{animated:(0,80,160,80),image:character_syusei_hachi2.png,normal:(0,0,160,80)}}");
    EXPECT_EQ(text(obstacleItemDict), "{1:bed,2:mouse,3:box,4:fish,5:sharpener}");
}

TEST_F(BoardTablesTest, ReadingAgainRebuildsRatherThanAppends)
{
    readTables();
    const std::string first = text(groupTileListDict) + text(playerTileListDict) + text(catGroupInfoDict);
    readTables();
    EXPECT_EQ(text(groupTileListDict) + text(playerTileListDict) + text(catGroupInfoDict), first);
}

TEST_F(BoardTablesTest, CatGroupReaderRules)
{
    useFixtures("catgroups");
    testsupport::LogCapture log;
    scene->readCatGroup();

    // Number 0 is read in every folder, 41 never; a gap at 5 stops nothing.
    EXPECT_TRUE(catGroupInfoDict->objectForKey("group_left/group0.tmx"));
    EXPECT_FALSE(catGroupInfoDict->objectForKey("group_left/group41.tmx"));
    EXPECT_TRUE(catGroupInfoDict->objectForKey("group_right/group6.tmx"));
    EXPECT_TRUE(catGroupInfoDict->objectForKey("group_right/group40.tmx"));

    // "TRUE" is not "true": only the "up" group is the player's.
    EXPECT_EQ(text(playerTileListDict), "{up:[7,8]}");
    EXPECT_EQ(text(at(at(tileDirectionDict, "vezu"), 7)), "up");

    // Three tiles side by side of a 240x80 image; tiles 4 and 5 of a 240x160 one.
    EXPECT_EQ(text(at(at(catGroupInfoDict, "group_right/group6.tmx"), "normal")),
              "(0,0,240,80)");
    EXPECT_EQ(text(groupTileListDict->objectForKey("row")), "{1:[1,2,3]}");
    EXPECT_EQ(text(at(at(catGroupInfoDict, "group_down/group4.tmx"), "normal")),
              "(0,80,160,80)");

    // An empty head cell: the tiles are known, but no head list starts.
    engine::Object* vezuFiles = at(tileGroupFileDict, "vezu");
    EXPECT_EQ(text(at(vezuFiles, 9)), "group_down/group1.tmx");
    EXPECT_EQ(text(at(vezuFiles, 10)), "group_down/group1.tmx");
    EXPECT_EQ(text(groupTileListDict->objectForKey("vezu")), "{1:[1,2],5:[5],7:[7,8],11:[11]}");

    // A tileset that no image source names has no image size: no rectangles, a line each.
    EXPECT_EQ(text(at(at(catGroupInfoDict, "group_down/group3.tmx"), "normal")),
              "(0,0,0,0)");
    EXPECT_EQ(text(at(tileGroupFileDict, "ghost")), "{1:group_down/group3.tmx,2:group_down/group3.tmx}");
    int noRect = 0;
    for (const std::string& line : log.texts()) noRect += line.find("group_down/group3.tmx: tile") != std::string::npos;
    EXPECT_EQ(noRect, 2);
}

TEST_F(BoardTablesTest, CatalogueReaderRules)
{
    // Only the first visible layer counts, only tiles it holds, only a "name" first property.
    useFixtures("catalogue/order");
    scene->readObstacleItem();
    EXPECT_EQ(text(obstacleItemDict), "{1:bed,5:sharpener}");

    useFixtures("catalogue/notiles");
    scene->readObstacleItem();
    EXPECT_EQ(text(obstacleItemDict), "{}");

    testsupport::LogCapture log;
    useFixtures("catalogue/missing");
    scene->readObstacleItem();
    ASSERT_TRUE(obstacleItemDict);
    EXPECT_EQ(obstacleItemDict->count(), 0u);
    const std::vector<std::string> lines = log.texts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("stage_item.tmx cannot be read") != std::string::npos; }),
              1);
}

}  // namespace
