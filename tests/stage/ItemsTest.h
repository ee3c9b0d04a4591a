#pragma once
// A running stage with the local game server in-process and a player seeded there whose user
// info holds item counts and catnip; the heads-up item buttons, their badges, the saved update
// and an item dragged from where it lies onto a board cell.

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
#include "stage/StageSceneTest.h"
#include "stage/StageTest.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"
#include "support/Pixels.h"
#include "support/Textures.h"

namespace stagetest {

// The heads-up item buttons and their badges, the counts owned and an item dragged from where it
// lies onto a board cell, for any running stage's tests.
struct ItemBoard {
    static TileGroup* pieceAt(GameScene* stage, const engine::Point& cell)
    {
        return dynamic_cast<TileGroup*>(
            stage->tileGroupsByTileTag->objectForKey(tavishe::tileTagAt(stage->tileMap, cell)));
    }

    static engine::MenuItemSprite* itemButton(GameScene* stage, int tag)
    {
        return stage->hudMenu ? dynamic_cast<engine::MenuItemSprite*>(stage->hudMenu->getChildByTag(tag)) : nullptr;
    }
    static engine::Sprite* badgeOf(GameScene* stage, int tag)
    {
        engine::MenuItemSprite* button = itemButton(stage, tag);
        engine::Node* face = button ? button->getNormalImage() : nullptr;
        return face ? dynamic_cast<engine::Sprite*>(face->getChildByTag(2)) : nullptr;
    }
    // The badge's number as shown, "" while it is hidden.
    static std::string badgeText(GameScene* stage, int tag)
    {
        engine::Sprite* badge = badgeOf(stage, tag);
        engine::Array* children = badge ? badge->getChildren() : nullptr;
        auto* label = children && !children->empty() ? dynamic_cast<tavishe::ScoreLabel*>(children->firstObject())
                                                     : nullptr;
        if (!label) return "no label";
        return label->isVisible() ? label->getString() : "";
    }

    // A press of the heads-up button, as its menu sends it.
    static void press(GameScene* stage, int tag) { stage->itemButtonTouched(itemButton(stage, tag)); }

    static int ownedCount(const char* id)
    {
        auto* items = userInfo ? dynamic_cast<engine::Dictionary*>(userInfo->objectForKey("item_data")) : nullptr;
        return items ? intReading(lookupValue(items, id)) : -1;
    }
    static int catnip() { return userInfo ? intReading(lookupValue(userInfo, "matatabi_num")) : -1; }

    // A finger on the placed item carried so that the item comes to rest on `cell`, then lifted:
    // the item drag moves the item 1.5 times the finger's travel at the board's scale.
    static void dragItemTo(GameScene* stage, const engine::Point& cell)
    {
        ASSERT_NE(stage->placedItemSprite, nullptr);
        engine::testing::Harness::instance().touchEnd(1, carryItemTo(stage, cell));
    }
    // The same with the finger still down; where the finger is.
    static engine::Point carryItemTo(GameScene* stage, const engine::Point& cell)
    {
        if (!stage->placedItemSprite) return {};
        const engine::Point from = tavishe::getNodeWorldPosition(stage->placedItemSprite);
        const engine::Point to = testsupport::boardCellPoint(stage, cell);
        const float scale = std::fabs(stage->tileMap->getScale());
        const engine::Point finger = (to - from) * (testsupport::fingerTravelFor(stage, 1) / (scale * 1.5f));
        engine::testing::Harness::instance().touchBegin(1, from);
        engine::testing::Harness::instance().touchMove(1, from + finger);
        return from + finger;
    }
};

class ItemsTest : public coretest::LocalServerTest<StageSceneTest>, protected ItemBoard {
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

    // The saved update's body, "" without one: what leaving the stage will send.
    static std::string savedBody()
    {
        engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
        if (!saved) return {};
        const std::vector<char> data = saved->getRequestData();
        saved->release();
        return std::string(data.begin(), data.end());
    }
    // Its record, or null.
    static engine::Dictionary* savedRecord()
    {
        const std::string body = savedBody();
        if (body.compare(0, 5, "json=") != 0) return nullptr;
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString("[" + body.substr(5) + "]"));
        return rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
    }
    static int savedCount(const char* id)
    {
        engine::Dictionary* record = savedRecord();
        auto* items = record ? dynamic_cast<engine::Dictionary*>(record->objectForKey("item_data")) : nullptr;
        return items ? intReading(lookupValue(items, id)) : -1;
    }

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
