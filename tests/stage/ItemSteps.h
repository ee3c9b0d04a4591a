#pragma once
// What the item tests do on a running stage: the heads-up item buttons and their badges, a
// press as the menu sends it, the counts owned and saved, and an item dragged from where it
// lies onto a board cell. Stateless, for any stage fixture to take in.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "stage/GameScene.h"
#include "support/BoardCells.h"

namespace stagetest {

struct ItemSteps {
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

    // A finger on the placed item carried so that the item comes to rest on `cell`, then lifted:
    // the item drag moves the item 1.5 times the finger's travel at the board's scale.
    static void dragItemTo(GameScene* stage, const engine::Point& cell)
    {
        ASSERT_NE(stage->placedItemSprite, nullptr);
        const engine::Point from = tavishe::getNodeWorldPosition(stage->placedItemSprite);
        const engine::Point to = testsupport::boardCellPoint(stage, cell);
        const float scale = std::fabs(stage->tileMap->getScale());
        const engine::Point finger = (to - from) * (testsupport::fingerTravelFor(stage, 1) / (scale * 1.5f));
        engine::testing::Harness::instance().touchBegin(1, from);
        engine::testing::Harness::instance().touchMove(1, from + finger);
        engine::testing::Harness::instance().touchEnd(1, from + finger);
    }
};

}  // namespace stagetest
