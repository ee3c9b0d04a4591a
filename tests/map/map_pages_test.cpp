// The map's pages: the page table read from the page files, the numbering of stages and objects
// across pages, what a page build makes, the last page and the coming-soon panel, the images
// released two pages away, and the mended faults of choosing the page and the icon's stage.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "MapTest.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "support/LogCapture.h"

namespace {

using engine::SpriteFrameCache;

std::string name(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// "page:start-end/cats" for each page, "page:-" for a page whose stages are not counted.
std::string tableText()
{
    std::string out;
    if (!mapPageInfo) return "none";
    for (const auto& [page, entry] : *mapPageInfo) {
        out += (out.empty() ? "" : " ") + std::to_string(page) + ":";
        out += entry.counted ? std::to_string(entry.startStageIdx) + "-" + std::to_string(entry.endStageIdx) + "/" +
                                   std::to_string(entry.vezuNum)
                             : "-";
    }
    return out;
}

engine::Sprite* base(MapScene* map, int key)
{
    return dynamic_cast<engine::Sprite*>(map->getStageMarkSprites()->objectForKey(key));
}

bool shows(engine::Node* node, const std::string& frame)
{
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    engine::SpriteFrame* f = SpriteFrameCache::getInstance()->spriteFrameByName(frame);
    return sprite && f && sprite->isFrameDisplayed(f);
}

engine::Sprite* buttonImage(MapScene* map, int stage)
{
    auto* button = dynamic_cast<engine::MenuItemSprite*>(MapTest::stageButton(map, stage));
    return button ? dynamic_cast<engine::Sprite*>(button->getNormalImage()) : nullptr;
}

tavishe::ScoreLabel* numberOn(engine::Node* node)
{
    if (!node || !node->getChildren()) return nullptr;
    for (engine::Object* o : *node->getChildren())
        if (auto* label = dynamic_cast<tavishe::ScoreLabel*>(o)) return label;
    return nullptr;
}

TEST_F(MapTest, ThePageTableCountsStagesAndCatSpotsOfEverySet)
{
    const struct {
        const char* set;
        const char* table;
    } cases[] = {
        {"A", "1:1-3/1 2:4-6/0"},
        {"B", "1:1-5/1 2:6-9/1 3:10-12/1"},
        {"C", "1:1-3/0 2:- 3:4-5/0"},  // page 2's first group is "tapjoy": nothing of it counts
        {"D", "1:1-2/1 2:3-4/0"},
        {"E", "1:- 2:1-2/0 3:3-5/0"},  // page 1 has no "touch" group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        useRoots({fixtureSet(c.set)});
        delete mapPageInfo;
        mapPageInfo = nullptr;
        loadMapPageInfo();
        EXPECT_EQ(tableText(), c.table);
    }
    EXPECT_EQ(mapPageFirstObjectIndex(3), 3);
}

TEST_F(MapTest, SetAContinuesTheObjectIndexAcrossPagesAndConvertsTheFilesY)
{
    useRoots({fixtureSet("A")});
    loadMapPageInfo();
    EXPECT_EQ(mapPageFirstObjectIndex(2), 5);
    engine::TMXTiledMap* page = engine::TMXTiledMap::create("map1.tmx");
    ASSERT_NE(page, nullptr);
    auto* first = dynamic_cast<engine::Dictionary*>(page->objectGroupNamed("touch")->getObjects()->objectAtIndex(0));
    // 2048 (page height) - 1728 (the file's top-down y) - 80 (height).
    EXPECT_EQ(engine::objectForKeyAs<engine::String>(first, "y")->intValue(), 240);
}

TEST_F(MapTest, APageBuildNumbersButtonsRoadsAndTheCatSpotFromItsFirstIndexes)
{
    useRoots({fixtureSet("B")});
    playerRecord(10);  // the stage after the last play is 11, on page 3
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 3);
    EXPECT_EQ(map->getIconStage(), 11);
    EXPECT_EQ(buttonTags(map), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(map->getPageFirstObjectIndex(), 12);
    EXPECT_EQ(map->getStageNumberCursor(), 13);
    EXPECT_EQ(currentStageIdx, 16);
    EXPECT_EQ(map->getPageLastStage(), 12);
    // Objects in file order: stage 10, stage 11, the cat spot of stage 12, stage 12.
    const struct {
        int key, index;
        bool reached;
    } roads[] = {{10, 12, true}, {11, 13, true}, {10012, 14, false}, {12, 15, false}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.key);
        EXPECT_TRUE(shows(base(map, r.key), name(r.reached ? "map_btn_stage_%d.png" : "map_btn_stage_%d_off.png",
                                                 r.index)));
    }
    ASSERT_NE(numberOn(base(map, 10012)), nullptr);
    EXPECT_EQ(numberOn(base(map, 10012))->getString(), "12");
    // Every button shows the page's first frame: reached on, the rest off and disabled.
    EXPECT_TRUE(shows(buttonImage(map, 10), "map_btn_stage_12.png"));
    EXPECT_TRUE(shows(buttonImage(map, 11), "map_btn_stage_12.png"));
    EXPECT_TRUE(shows(buttonImage(map, 12), "map_btn_stage_12_off.png"));
    EXPECT_TRUE(stageButton(map, 10)->isEnabled());
    EXPECT_TRUE(stageButton(map, 11)->isEnabled());
    EXPECT_FALSE(stageButton(map, 12)->isEnabled());
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), base(map, 11)->getPosition());
    EXPECT_TRUE(map->getPlayerIconSprite()->isVisible());
}

TEST_F(MapTest, TheStageAfterTheCatSpotWinsThePlayersSpot)
{
    useRoots({fixtureSet("B")});
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getIconStage(), 12);
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), base(map, 12)->getPosition());
    EXPECT_TRUE(stageButton(map, 12)->isEnabled());
}

TEST_F(MapTest, NumbersUseTheStripOfTheirWidth)
{
    useRoots({}, {bookBoards()});
    playerRecord(99);  // stage 100 opens page 5 (81 to 100)
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(currentPageNo, 5);
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    EXPECT_EQ(numberOn(buttonImage(map, 99))->getTexture(), cache->addImage("map_stage_number2.png"));
    EXPECT_EQ(numberOn(buttonImage(map, 100))->getTexture(), cache->addImage("map_stage_number3.png"));
    map->loadPage(1);
    EXPECT_EQ(numberOn(buttonImage(map, 9))->getTexture(), cache->addImage("map_stage_number1.png"));
    EXPECT_EQ(numberOn(buttonImage(map, 10))->getTexture(), cache->addImage("map_stage_number2.png"));
}

TEST_F(MapTest, TheLastPageIsFoundByEachOfItsThreeCauses)
{
    struct Case {
        const char* why;
        std::vector<std::string> first, last;
        int lastPlay, maxStage, lastPage;
    };
    const Case cases[] = {
        {"no next page file", {fixtureSet("B")}, {}, 10, 374, 3},
        {"no board after the page", {fixtureSet("D")}, {}, 0, 374, 1},
        {"beyond the stages of version 1.4", {}, {bookBoards()}, 370, 374, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        delete mapPageInfo;
        mapPageInfo = nullptr;
        isGotoCurrentStagePageAndPosition = true;
        useRoots(c.first, c.last);
        maxStageNo = c.maxStage;
        playerRecord(c.lastPlay);
        MapScene* map = enterMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(currentPageNo, c.lastPage);
        // The panel exists, so the top pull still works; the next build shows it instead.
        ASSERT_NE(map->getComingSoonSprite(), nullptr);
        EXPECT_TRUE(map->getHasNextPage());
        EXPECT_EQ(map->getComingSoonSprite()->getParent(), nullptr);
        map->loadPage(currentPageNo + 1);
        EXPECT_EQ(currentPageNo, c.lastPage);
        EXPECT_NE(map->getComingSoonSprite()->getParent(), nullptr);
        EXPECT_FALSE(map->getHasNextPage());
    }
}

TEST_F(MapTest, BuildingPageFiveReleasesThePicturesOfPagesThreeAndSevenOnly)
{
    useRoots({}, {bookBoards()});
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    std::vector<engine::Ref<engine::Texture>> held;  // held, so that the purge of unused ones keeps them
    for (int page : {3, 4, 6, 7}) {
        for (const char* f : {"road_sprites%d.png", "map_room%d.png", "stage_room%d.png", "map_btn_stage_all%d.png"})
            held.emplace_back(cache->addImage(name(f, page)));
        frames->addSpriteFramesWithFile(name("road_sprites%d.plist", page));
    }
    map->loadPage(5);
    for (int page : {3, 4, 6, 7}) {
        SCOPED_TRACE(page);
        const bool released = page == 3 || page == 7;
        for (const char* f : {"road_sprites%d.png", "map_room%d.png", "stage_room%d.png", "map_btn_stage_all%d.png"})
            EXPECT_EQ(cache->textureForKey(name(f, page)) == nullptr, released) << f;
        // The page's first object index names a frame of its sheet.
        EXPECT_EQ(frames->spriteFrameByName(name("map_btn_stage_%d.png", mapPageFirstObjectIndex(page))) == nullptr,
                  released);
    }
    EXPECT_EQ(stageBgImgFile, "stage_room5.png");
}

TEST_F(MapTest, TurningThroughTheBookNumbersPageTwentyFourFrom461To476)
{
    useRoots({}, {bookBoards()});
    maxStageNo = 476;
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    for (int page = 2; page <= 24; ++page) {
        map->loadPage(currentPageNo + 1);
        ASSERT_EQ(currentPageNo, page);
        ASSERT_EQ(buttonTags(map).front(), (page - 1) * 20 + 1);
    }
    std::vector<int> last;
    for (int s = 461; s <= 476; ++s) last.push_back(s);
    EXPECT_EQ(buttonTags(map), last);
    EXPECT_EQ(map->getPageFirstObjectIndex(), 461 + 23);
    EXPECT_NE(map->getComingSoonSprite(), nullptr);
}

// Mended: with every stage cleared the stage after the last lies on no page; the map opens the
// page of the last stage, numbered from its own first stage.
TEST_F(MapTest, EveryStageClearedOpensTheLastPageRightlyNumbered)
{
    useRoots({}, {bookBoards()});
    maxStageNo = 476;
    playerRecord(476);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 24);
    EXPECT_EQ(map->getIconStage(), 476);
    EXPECT_EQ(buttonTags(map).front(), 461);
    EXPECT_EQ(buttonTags(map).back(), 476);
}

// Mended: the fall back to a playable stage ends at stage 1 without any board file.
TEST_F(MapTest, WithoutAnyBoardTheMapOpensPageOneOnStageOne)
{
    useRoots({fixtureSet("D_noboards")});
    playerRecord(1);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_EQ(map->getIconStage(), 1);
    EXPECT_EQ(setting("currentIconPosition"), 1);
}

TEST_F(MapTest, AStageOpeningAnUnplayablePageShowsThePageBeforeWithTheCatAtItsEnd)
{
    useRoots({fixtureSet("D")});
    playerRecord(2);  // stage 3 opens page 2 and has no board
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_EQ(map->getIconStage(), 3);
    // The cat stands on the page's cat spot of stage 3, 80 below it.
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), base(map, 10003)->getPosition() + engine::Point(0, -80));
}

// Mended: outside numbers are clamped before use.
TEST_F(MapTest, OutsideStageNumbersAreClampedIntoTheBook)
{
    const struct {
        int lastPlay, storedIcon, icon;
    } cases[] = {{-5, 1, 1}, {-2000000000, 7, 1}, {3, 100000, 4}};
    useRoots({fixtureSet("B")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastPlay);
        isGotoCurrentStagePageAndPosition = true;
        setSetting("currentIconPosition", c.storedIcon);
        playerRecord(0, ",\"play_data\":[{\"stage_no\":" + std::to_string(c.lastPlay) + "}]");
        MapScene* map = enterMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getIconStage(), c.icon);
        EXPECT_FALSE(stageButton(map, 5) && stageButton(map, 5)->isEnabled());
    }
}

// Mended: an object without its road frames still numbers, holds the icon and counts.
TEST_F(MapTest, AnObjectWithoutRoadFramesGetsAnEmptyPlaceholder)
{
    useRoots({fixtureSet("E")});
    testsupport::LogCapture log;
    playerRecord(3);  // stage 4, the object without frames, on page 3
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 3);
    EXPECT_EQ(buttonTags(map), (std::vector<int>{3, 4, 5}));
    ASSERT_NE(base(map, 4), nullptr);
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), base(map, 4)->getPosition());
    bool logged = false;
    for (const std::string& line : log.texts()) logged |= line.find("no road frames") != std::string::npos;
    EXPECT_TRUE(logged);
    // A page without "touch" builds its picture and its offer-wall button only.
    isGotoCurrentStagePageAndPosition = false;
    currentPageNo = 1;
    map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_EQ(map->getStageMenu(), nullptr);
    EXPECT_NE(map->getPageMap(), nullptr);
    EXPECT_NE(map->getPageMap()->getChildByTag(kMapTagOfferWallMenu), nullptr);
}

}  // namespace
