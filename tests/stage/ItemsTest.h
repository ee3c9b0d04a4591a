#pragma once
// A running stage with the local game server in-process and a player seeded there whose user
// info holds item counts and catnip, with the item steps of ItemSteps.h: the heads-up item
// buttons, their badges, the saved update and an item dragged from where it lies onto a cell.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/platform/JniExports.h"
#include "core/ui/CCMenuExt.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "platform/desktop/DesktopJava.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "stage/ItemSteps.h"
#include "stage/StageSceneTest.h"
#include "stage/StageTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"
#include "support/Pixels.h"
#include "support/Textures.h"

namespace stagetest {

class ItemsTest : public coretest::LocalServerTest<StageSceneTest>, public ItemSteps {
protected:
    // The Java side's stand-ins: the offer wall, its switches and the analytics recorder.
    void SetUp() override
    {
        LocalServerTest::SetUp();
        listJniExports();
        java().reset();
        java().install();
    }
    void TearDown() override
    {
        java().reset();
        LocalServerTest::TearDown();
    }
    static platform::desktop::DesktopJava& java() { return platform::desktop::DesktopJava::instance(); }

    // A player on the local server and the same record as the user info; `members` is JSON text
    // without braces added to the record, such as "item_data":{"ball":2}.
    void installPlayer(const std::string& members)
    {
        const std::string record = R"({"life_num":5,"my_vezu":"mike","play_data":[],)" + members + "}";
        udid = seedPlayer(record);
        ASSERT_FALSE(udid.empty());
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        installUser(R"({"udid":")" + udid + "\"," + record.substr(1));
    }

    static TileGroup* pieceAt(GameScene* stage, const engine::Point& cell)
    {
        return dynamic_cast<TileGroup*>(
            stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stage->tileMap, cell)));
    }

    static int catnip() { return userInfo ? intReading(lookupValue(userInfo, "matatabi_num")) : -1; }

    // The window as drawn in the last frame, written top row first.
    static std::string writeScreen(const std::string& name)
    {
        const testsupport::Pixels screen = testsupport::readScreen();
        const std::string path = ::testing::TempDir() + name;
        EXPECT_TRUE(testsupport::writePNG(path, screen.w, screen.h,
                                          [&](int x, int y) { return screen.at(x, screen.h - 1 - y); }));
        std::printf("picture: %s\n", path.c_str());
        return path;
    }

    std::string udid;
};

}  // namespace stagetest
