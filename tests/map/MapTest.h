#pragma once
// Fixture of the world map's tests: the boot fixture (GL, the game's process-wide objects, the
// generated art of this build), a page table read afresh for every test, and helpers to open a
// map on the book of this build, on a hand-written page set of tests/map/fixtures, or with the
// placeholder boards of all the book's stages.

#include <string>
#include <vector>

#include "../core/BootFixture.h"
#include "core/StageGate.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Dictionary.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/ScoreLabel.h"
#include "map/MapPageInfo.h"
#include "map/MapScene.h"
#include "support/Fixtures.h"

namespace maptest {

class MapTest : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        if (!hasResources) GTEST_SKIP() << "the resources build is missing";
        NotificationNode::installIntoDirector();
        useRoots({});
    }

    void TearDown() override
    {
        stagegate::setGateStageListForTests("");
        tavishe::SimplePopupActionManager::purgeForTests();
        BootTest::TearDown();
    }

    // Searched after the game's folders: the placeholder boards of the book's stages.
    static std::string bookBoards() { return NEKO_MAP_TEST_BOARDS; }
    // A hand-written page set of tests/map/fixtures.
    static std::string fixtureSet(const std::string& name) { return testsupport::fixtureFolder(__FILE__) + name + "/"; }

    // The folders searched: `first`, the game's, then `last`.
    static void useRoots(const std::vector<std::string>& first, const std::vector<std::string>& last = {})
    {
        std::vector<std::string> paths = first;
        paths.push_back("images/hd");
        paths.push_back("images/hd/mongon");
        paths.insert(paths.end(), last.begin(), last.end());
        engine::FileUtils::getInstance()->setSearchPaths(paths);
    }

    // A map of a new scene run at once; its loading runs a frame after the entry.
    MapScene* enterMap(bool showSpotlight = false, int frames = 3)
    {
        engine::Scene* scene = MapScene::scene(showSpotlight);
        if (director()->getRunningScene())
            director()->replaceScene(scene);
        else
            director()->runWithScene(scene);
        run(frames);
        return runningLayer<MapScene>();
    }

public:
    static void setSetting(const char* key, int value)
    {
        engine::UserDefault::getInstance()->setIntegerForKey(key, value);
    }
    static int setting(const char* key, int fallback = 0)
    {
        return engine::UserDefault::getInstance()->getIntegerForKey(key, fallback);
    }

    // The player's record with the last play on `lastStage` (none for 0).
    static void playerRecord(int lastStage, const std::string& more = "")
    {
        std::string json = "[{\"udid\":\"map-test\",\"life_num\":5,\"matatabi_num\":12,\"niku9_num\":3";
        if (lastStage > 0) json += ",\"play_data\":[{\"stage_no\":" + std::to_string(lastStage) + "}]";
        json += more + "}]";
        coretest::CoreTest::installUserInfo(json);
    }

    static engine::MenuItem* stageButton(MapScene* map, int stage)
    {
        CCMenuExt* menu = map ? map->getStageMenu() : nullptr;
        return menu ? dynamic_cast<engine::MenuItem*>(menu->getChildByTag(stage)) : nullptr;
    }

    // The numbers on the page's stage buttons, in file order.
    static std::vector<int> buttonTags(MapScene* map)
    {
        std::vector<int> tags;
        if (CCMenuExt* menu = map ? map->getStageMenu() : nullptr)
            for (engine::Object* o : *menu->getChildren()) tags.push_back(static_cast<engine::Node*>(o)->getTag());
        return tags;
    }
};

}  // namespace maptest

using maptest::MapTest;
