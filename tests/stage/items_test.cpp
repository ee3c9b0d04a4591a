// The stage's usable items: the heads-up buttons by stage kind and their badges, the exchange
// of catnip for an item, the free cell an item lands on, each item dragged onto its target and
// used (its effect, the count, the badge and the saved update), taking an item back, and the
// item popup and item help opened from the buttons; pictures of a placed item and the help.

#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/VeskTimer.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/values/CCScore.h"
#include "popups/ShopLayer.h"
#include "stage/ItemHelpLayer.h"
#include "stage/ItemLayer.h"
#include "stage/ItemsTest.h"

using namespace engine;
using stagetest::ItemsTest;

namespace {

// Plays the stage's items from button to board: a press places an item, a drag onto a target uses
// it, and a purchase notification exchanges catnip for one more. Most checks compare the same
// count in several places, namely the user info, the button's badge and the saved update, which
// must agree after each change. Stage 8 is limited by moves and stage 7 by time, so the two offer
// different items and gain different things from them. Player data is installed before the stage
// is entered, and loops enter a new stage for each row, so that one case's changes do not reach
// the next.
constexpr int kBall = 10000, kCatfood = 10001, kHeater = 10002, kNekojarashi = 10003, kNezumi = 10004,
              kOsakana = 10005;

class Items : public ItemsTest {
protected:
    // Counts the effects recorded since the last clear of the sound log, so a test clears it just
    // before the action it measures.
    size_t effectsPlayed(const std::string& name) const
    {
        size_t n = 0;
        // The name may be any part of the path, so folder and extension can be left out; each
        // match adds 1.
        for (const RecordingSoundBackend::Call& c : sound->calls())
            n += c.op == "playEffect" && c.path.find(name) != std::string::npos;
        return n;
    }
};

// Returns the tags in the order of the menu's children, so comparing the list checks the order of
// the buttons as well as the choice.
std::vector<int> itemTags(GameScene* stage)
{
    std::vector<int> tags;
    for (Object* o : *stage->hudMenu->getChildren()) {
        const int tag = static_cast<Node*>(o)->getTag();
        // The item tags start at kBall, the lowest of them; the menu's other buttons, such as help
        // with tag 2, fall below it.
        if (tag >= kBall) tags.push_back(tag);
    }
    return tags;
}

TEST_F(Items, TheStageKindChoosesTheButtonsAndTheBadgesShowTheCountsOwned)
{
    // Counts as the server may hold them: text, a float, and none at all.
    installPlayer(R"("matatabi_num":0,"item_data":{"nekojarashi":"3","nezumi":3.7,"catfood":12})");
    struct Row {
        int stage;
        std::vector<int> tags;
    };
    // The first two items are offered on both stages and the last two depend on the kind of limit.
    for (const Row& row : {Row{8, {kNekojarashi, kNezumi, kCatfood, kHeater}},
                           Row{7, {kNekojarashi, kNezumi, kBall, kOsakana}}}) {
        SCOPED_TRACE(row.stage);
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(itemTags(stage), row.tags);
        EXPECT_EQ(badgeText(stage, kNekojarashi), "3");
        // 3.7 shows as 3: the fraction is cut off, not rounded.
        EXPECT_EQ(badgeText(stage, kNezumi), "3");
        const int third = row.tags[2], fourth = row.tags[3];
        // The fourth item, heater or osakana, is missing from item_data on both stages and counts
        // as none.
        EXPECT_EQ(badgeText(stage, fourth), "") << "none owned: no number";
        // The cache gives the same texture for the same picture, so comparing pointers tells which
        // badge is drawn.
        EXPECT_EQ(badgeOf(stage, fourth)->getTexture(), TextureCache::getInstance()->addImage("syoji_kosuu_nashi.png"));
        EXPECT_EQ(badgeOf(stage, kNezumi)->getTexture(),
                  TextureCache::getInstance()->addImage("stage_footer_item_syojikosuu.png"));
        // Only stage 8 has the catfood button, and 12 is the only count here with two digits.
        if (row.stage == 8) {
            EXPECT_EQ(badgeText(stage, third), "12");
            auto* label = static_cast<Node*>(badgeOf(stage, third)->getChildren()->firstObject());
            EXPECT_FLOAT_EQ(label->getScaleX(), 0.65f) << "two digits drawn narrower";
        }
        // The four stand in one row under the header, left to right.
        float lastX = -1e9f;
        const float top = itemButton(stage, row.tags[0])->getPositionY();
        for (int tag : row.tags) {
            EXPECT_GT(itemButton(stage, tag)->getPositionX(), lastX);
            EXPECT_FLOAT_EQ(itemButton(stage, tag)->getPositionY(), top);
            lastX = itemButton(stage, tag)->getPositionX();
        }
    }
}

TEST_F(Items, ABadgeKeepsItsRectangleWhenItsPictureChanges)
{
    installPlayer(R"("matatabi_num":0,"item_data":{"nezumi":2})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    Sprite* badge = badgeOf(stage, kNezumi);
    // Taken while the badge shows 2, before any change of picture.
    const Rect rect = badge->getTextureRect();
    const Point position = badge->getPosition();
    // From 2 the badge goes to the empty picture, back to the numbered one, and through both
    // again, so the change is tried in each direction.
    for (unsigned count : {0u, 5u, 0u, 1u}) {
        SCOPED_TRACE(count);
        stage->updateBadge("nezumi", count);
        EXPECT_EQ(badge->getTextureRect(), rect);
        EXPECT_EQ(badge->getPosition(), position);
        EXPECT_EQ(badgeText(stage, kNezumi), count ? std::to_string(count) : "");
    }
    // An item the stage shows no button for changes nothing.
    stage->updateBadge("ball", 4);
    // Stage 8 has no ball button; the update must neither fail on that nor create one.
    EXPECT_EQ(itemButton(stage, kBall), nullptr);
}

TEST_F(Items, TheExchangeSpendsCatnipForOneMoreUpToTheCap)
{
    struct Row {
        const char* what;
        const char* members;
        const char* id;
        int count, catnip;  // after the exchange
        bool posted;
    };
    // Catfood and ball cost 5, nezumi and heater 9: 20 catnip less one nezumi leaves 11. The row
    // at 99 has exactly the price, so it is the cap and not the balance that refuses it.
    const Row rows[] = {
        {"exactly the price leaves no catnip", R"("matatabi_num":5,"item_data":{})", "catfood", 1, 0, true},
        {"a missing item_data is made", R"("matatabi_num":20)", "nezumi", 1, 11, true},
        {"98 becomes 99", R"("matatabi_num":9,"item_data":{"heater":98})", "heater", 99, 0, true},
        {"at 99 nothing changes", R"("matatabi_num":9,"item_data":{"heater":99})", "heater", 99, 9, false},
        {"an item without a button here still counts", R"("matatabi_num":5,"item_data":{})", "ball", 1, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        installPlayer(row.members);
        GameScene* stage = enterStage(8);
        ASSERT_NE(stage, nullptr);
        // Cleared after the stage is entered, so that an event found below was sent by this
        // exchange.
        java().reset();
        java().install();
        NotificationLog log({notificationName_itemNumUpdated, notificationName_matatabiNumUpdated});
        // The exchange is driven by the notification alone, with the item's id as its object and
        // no popup open.
        NotificationCenter::getInstance()->postNotification(notificationName_itemPurchased, String::create(row.id));
        EXPECT_EQ(ownedCount(row.id), row.count);
        EXPECT_EQ(catnip(), row.catnip);
        EXPECT_EQ(log.count(notificationName_itemNumUpdated), row.posted ? 1 : 0);
        EXPECT_EQ(log.count(notificationName_matatabiNumUpdated), row.posted ? 1 : 0);
        const auto* event = java().last("jp/co/brinmoor/vezu/NativeCodePartyTrack", "sendEvent");
        // The tracking event goes with a completed exchange; a refused one must send none.
        EXPECT_EQ(event != nullptr, row.posted);
        if (event) {
            EXPECT_EQ(event->args[0].asInt(), vesk::NativeCodePartyTrack::_exchangeEventId(1010));
        }
        if (row.posted) {
            // The first post must carry the dictionary of id and count, so the item's count is
            // reported before the new balance.
            auto* report = dynamic_cast<Dictionary*>(log.posts().front().object);
            ASSERT_NE(report, nullptr);
            EXPECT_EQ(stagetest::text(report), std::string("{id:") + row.id + ",num:" + std::to_string(row.count) + "}");
            EXPECT_EQ(savedCount(row.id), row.count) << "saved for the next send";
        }
        const std::string id = row.id;
        // Ball maps to 0, as stage 8 has no button for it and so no badge to read.
        const int tag = id == "catfood" ? kCatfood : id == "heater" ? kHeater : id == "nezumi" ? kNezumi : 0;
        if (tag) {
            EXPECT_EQ(badgeText(stage, tag), std::to_string(row.count));
        }
        EXPECT_EQ(stage->getChildByTag(3333), nullptr) << "no shop";
    }
}

TEST_F(Items, ShortCatnipOpensTheShopOnceUnderThePopupItCovers)
{
    // The item at the cap and too little catnip: the catnip is looked at first.
    installPlayer(R"("matatabi_num":4,"item_data":{"catfood":99})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    // Catfood is owned, so its button would place one; heater, with none owned, is the way to the
    // popup.
    press(stage, kHeater);  // none owned: the item popup
    auto* itemPopup = dynamic_cast<ItemLayer*>(stage->getChildByTag(2345));
    ASSERT_NE(itemPopup, nullptr);
    run(90);
    // The saved update and the log are both taken after the popup is open, so only the two refused
    // purchases can change them.
    const std::string saved = savedBody();
    NotificationLog log({notificationName_itemNumUpdated, notificationName_matatabiNumUpdated});
    NotificationCenter::getInstance()->postNotification(notificationName_itemPurchased, String::create("catfood"));
    auto* shop = dynamic_cast<ShopLayer*>(stage->getChildByTag(3333));
    ASSERT_NE(shop, nullptr);
    // The priorities step down by one from popup to shop to the shop's menu, so no two of them
    // share a value and the touch order is settled.
    EXPECT_EQ(shop->getTouchPriority(), itemPopup->getTouchPriority() - 1);
    ASSERT_NE(shop->getMenu(), nullptr);
    EXPECT_EQ(shop->getMenu()->getTouchPriority(), itemPopup->getTouchPriority() - 2);
    EXPECT_EQ(shop->getZOrder(), 4);
    EXPECT_EQ(shop->getShopLayerDelegate(), static_cast<ShopLayerDelegate*>(stage));
    // Heater costs 9 against 4 catnip, so this purchase also falls short; with the shop already
    // open it must not add a second one.
    NotificationCenter::getInstance()->postNotification(notificationName_itemPurchased, String::create("heater"));
    unsigned shops = 0;
    for (Object* o : *stage->getChildren()) shops += dynamic_cast<ShopLayer*>(o) != nullptr;
    EXPECT_EQ(shops, 1u);
    // Neither refusal may report a count or a balance.
    EXPECT_TRUE(log.posts().empty());
    EXPECT_EQ(ownedCount("catfood"), 99);
    EXPECT_EQ(catnip(), 4);
    EXPECT_EQ(savedBody(), saved) << "nothing saved";
}

TEST_F(Items, AnItemLandsOnTheFirstFreeCellOfTheSpiralWithinItsLimit)
{
    installPlayer(R"("matatabi_num":0)");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    Point cell;
    ASSERT_TRUE(stage->findFreeCellForItem(&cell));
    EXPECT_EQ(cell, Point(3, 3)) << "the middle of the 7 by 7 board";

    // Every cell taken but one: the spiral tests w x h - 2 = 47 positions, which end on (4,0);
    // (5,0) and (6,0) are the 48th and 49th.
    TileGroup* filler = pieceAt(stage, Point(0, 6));
    // One piece stands in for all the others: it is entered under every cell's key, as the search
    // needs only to find the cells taken.
    ASSERT_NE(filler, nullptr);
    struct Row {
        Point free;
        bool found;
    };
    // The first row has a cell beside the middle, the second the last position tested. The other
    // two cells are free but lie past the limit, so the search must report failure.
    for (const Row& row : {Row{{3, 4}, true}, Row{{4, 0}, true}, Row{{5, 0}, false}, Row{{6, 0}, false}}) {
        SCOPED_TRACE(std::to_string(int(row.free.x)) + "," + std::to_string(int(row.free.y)));
        // The whole board is filled again on each pass, because the pass before took one key out.
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 7; ++y)
                stage->tileGroupsByTileTag->setObject(filler, tavishe::tileTagAt(stage->tileMap, Point(x, y)));
        stage->tileGroupsByTileTag->removeObjectForKey(tavishe::tileTagAt(stage->tileMap, row.free));
        Point found(-1, -1);
        EXPECT_EQ(stage->findFreeCellForItem(&found), row.found);
        if (row.found) {
            EXPECT_EQ(found, row.free);
        }
    }
}

// Gives the player two of one item, uses one on its target and checks that everything tied to that
// use changed exactly once, while the effects of the other items did not occur.
TEST_F(Items, EachItemTakesItsEffectOnceOnItsTarget)
{
    struct Row {
        const char* id;
        int tag;
        int stage;
        Point target;
    };
    // Catfood adds 5 moves and heater 10, ball 30 seconds and osakana 60; the first two items
    // remove cats and leave the moves alone.
    const Row rows[] = {
        {"nekojarashi", kNekojarashi, 8, {1, 6}},  // the three-cell cat
        {"nezumi", kNezumi, 8, {4, 0}},            // one of the three cats drawn alike
        {"catfood", kCatfood, 8, {0, 3}},          // the player
        {"heater", kHeater, 8, {1, 3}},
        {"ball", kBall, 7, {4, 7}},
        {"osakana", kOsakana, 7, {4, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Builds the members text for the row's item, for instance "item_data":{"nezumi":2}.
        installPlayer(std::string(R"("matatabi_num":0,"item_data":{")") + row.id + R"(":2})");
        GameScene* stage = enterStage(row.stage);
        ASSERT_NE(stage, nullptr);
        run(2);
        // The values to compare with are read before the item is placed. On stage 8 there is no
        // countdown timer, so remaining is 0 and is not used.
        const int moves = stage->remainingMoves->getValue();
        const float remaining = stage->timeLimitTimer ? stage->timeLimitTimer->getRemaining() : 0;
        const float used = stage->countdownTimeUsed();
        press(stage, row.tag);
        ASSERT_NE(stage->placedItemSprite, nullptr);
        EXPECT_EQ(stage->placedItemSprite->getParent(), stage->tileMap);
        // Drops the sounds of entering and placing, so that the count below covers the use alone.
        sound->clear();
        dragItemTo(stage, row.target);

        EXPECT_EQ(stage->placedItemSprite, nullptr) << "the item is gone";
        EXPECT_EQ(stage->selectedItemTag, 0);
        EXPECT_EQ(stage->itemTargets->count(), 0u);
        // Placing takes nothing from the count; one use brings it from 2 to 1 in the user info,
        // the badge and the saved update alike.
        EXPECT_EQ(ownedCount(row.id), 1);
        EXPECT_EQ(badgeText(stage, row.tag), "1");
        EXPECT_EQ(savedCount(row.id), 1);
        EXPECT_EQ(effectsPlayed("item_siyouji"), 1u);
        EXPECT_FALSE(stage->hudMenu->getChildByTag(2)->isVisible()) << "the help button hidden again";

        const std::string id = row.id;
        // Removed pieces stay in tileGroups with their disable flag set, so they are counted by
        // the flag and not by the size of the list.
        unsigned gone = 0;
        for (Object* o : *stage->tileGroups) gone += static_cast<TileGroup*>(o)->getIsDisable();
        if (id == "nekojarashi") {
            EXPECT_EQ(gone, 1u);
            // Besides the flag, the cell's entry must be gone, or the cat would still block the
            // way.
            EXPECT_TRUE(pieceAt(stage, Point(1, 6)) == nullptr) << "its cells are free";
        } else if (id == "nezumi") {
            EXPECT_EQ(gone, 3u) << "the three cats drawn alike";
            EXPECT_FALSE(pieceAt(stage, Point(0, 6))->getIsDisable()) << "the other cat stays";
        } else {
            EXPECT_EQ(gone, 0u);
        }
        if (row.stage == 8) {
            EXPECT_EQ(stage->remainingMoves->getValue(), moves + (id == "catfood" ? 5 : id == "heater" ? 10 : 0));
        } else {
            const float added = id == "ball" ? 30.f : 60.f;
            // The tolerance covers the little time that runs off the countdown during the press
            // and the drag.
            EXPECT_NEAR(stage->timeLimitTimer->getRemaining(), remaining + added, 0.1f);
            EXPECT_FLOAT_EQ(stage->bonusSeconds, added);
            // The time score's running total goes on across the restarted countdown.
            EXPECT_NEAR(stage->countdownTimeUsed(), used, 0.1f);
        }
    }
}

TEST_F(Items, TheMouseNeverSweepsThePlayerDrawnLikeTheCatUnderIt)
{
    // Board 320: stage 8 with a cat on the cats layer cut from the player's own tiles.
    installPlayer(R"("matatabi_num":0,"item_data":{"nezumi":1})");
    GameScene* stage = enterStage(320);
    ASSERT_NE(stage, nullptr);
    TileGroup* cat = pieceAt(stage, Point(4, 0));
    TileGroup* player = pieceAt(stage, Point(0, 3));
    ASSERT_TRUE(cat && player);
    ASSERT_FALSE(cat->getIsPlayer());
    ASSERT_TRUE(player->getIsPlayer());
    // These must hold for the test to mean anything: if the two pieces differed in picture, the
    // player would be spared for that reason alone.
    ASSERT_EQ(cat->getFrameAnimated()->getRect(), player->getFrameAnimated()->getRect())
        << "the fixture draws both alike";
    ASSERT_EQ(cat->getFrameAnimated()->getTexture(), player->getFrameAnimated()->getTexture());
    press(stage, kNezumi);
    // The drop is at (5,0), yet it has to count for the cat that was looked up at (4,0).
    dragItemTo(stage, Point(5, 0));
    EXPECT_TRUE(cat->getIsDisable());
    // Matching by picture alone would remove the player too, so the sweep must also look at
    // whether a piece is the player.
    EXPECT_FALSE(player->getIsDisable());
    EXPECT_FALSE(pieceAt(stage, Point(4, 5))->getIsDisable()) << "a cat drawn otherwise stays";
    EXPECT_EQ(ownedCount("nezumi"), 0);

    // A mouse over the player itself finds no target and stays.
    installPlayer(R"("matatabi_num":0,"item_data":{"nezumi":1})");
    stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    press(stage, kNezumi);
    // Cell (0,3) is the player's own; with no target there the drop is not a use, so the sprite
    // stays and the count is kept.
    dragItemTo(stage, Point(0, 3));
    EXPECT_NE(stage->placedItemSprite, nullptr);
    EXPECT_EQ(ownedCount("nezumi"), 1);
}

TEST_F(Items, TheSameButtonTwiceTakesTheItemBackAndAnotherReplacesIt)
{
    installPlayer(R"("matatabi_num":0,"item_data":{"nekojarashi":1,"catfood":1})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    Node* help = stage->hudMenu->getChildByTag(2);
    // The saved update before any press, to compare with once both items have been placed and the
    // last taken back.
    const std::string saved = savedBody();
    press(stage, kNekojarashi);
    Sprite* first = stage->placedItemSprite;
    ASSERT_NE(first, nullptr);
    run(1);  // the held spotlight shows its targets again once the frame is drawn
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(stage->selectedItemTag, kNekojarashi);
    EXPECT_EQ(stagetest::text(stage->selectedItemInfo->objectForKey("id")), "nekojarashi");

    press(stage, kCatfood);
    ASSERT_NE(stage->placedItemSprite, nullptr);
    // From the second press on, the first sprite is used only as an address to compare with, since
    // the stage may have let go of it.
    EXPECT_NE(stage->placedItemSprite, first);
    unsigned onBoard = 0;
    for (Object* o : *stage->tileMap->getChildren()) onBoard += o == stage->placedItemSprite;
    EXPECT_EQ(onBoard, 1u);

    // The second press on the same button clears the placed sprite, the selected tag and the help
    // button together.
    press(stage, kCatfood);
    EXPECT_EQ(stage->placedItemSprite, nullptr);
    EXPECT_EQ(stage->selectedItemTag, 0);
    EXPECT_FALSE(help->isVisible());
    // Both counts are still 1: an item is spent when it is used on a target, not when it is placed
    // or replaced.
    EXPECT_EQ(ownedCount("catfood"), 1);
    EXPECT_EQ(ownedCount("nekojarashi"), 1);
    EXPECT_EQ(savedBody(), saved) << "taking back saves nothing";
}

TEST_F(Items, ANoneOwnedPressOpensTheItemPopupWhoseExchangeRaisesTheCount)
{
    // 12 catnip pays for two catfood at 5 each and leaves 2, so a third press has to fail.
    installPlayer(R"("matatabi_num":12,"item_data":{"catfood":1})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    press(stage, kCatfood);
    ASSERT_NE(stage->placedItemSprite, nullptr);
    // The last catfood used, the next press opens the popup and takes nothing from the board.
    dragItemTo(stage, Point(0, 3));
    EXPECT_EQ(ownedCount("catfood"), 0);
    // The same button that placed an item a moment ago now opens the popup, because the count has
    // reached 0.
    press(stage, kCatfood);
    auto* popup = dynamic_cast<ItemLayer*>(stage->getChildByTag(2345));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getDelegate(), static_cast<tavishe::SimplePopupDelegate*>(stage));
    EXPECT_EQ(stage->placedItemSprite, nullptr);
    run(90);
    EXPECT_TRUE(stage->timersPausedByChild) << "the clocks stand still under it";

    // The catfood row's button, as the player presses it.
    auto* table = dynamic_cast<TableView*>(popup->getChildByTag(ItemLayer::kTableTag));
    ASSERT_NE(table, nullptr);
    // Catfood is the third row of the table, at index 2.
    MenuItem* button = popup->buttonForRow(table->cellAtIndex(2));
    ASSERT_NE(button, nullptr);
    button->activate();
    EXPECT_EQ(ownedCount("catfood"), 1);
    // 12 - 5 = 7, and the badge on the stage behind the popup must follow at once, with no need to
    // close it.
    EXPECT_EQ(catnip(), 7);
    EXPECT_EQ(badgeText(stage, kCatfood), "1");
    EXPECT_EQ(savedCount("catfood"), 1);
    // The first of these two presses takes the catnip from 7 to 2; the second finds 2 against a
    // price of 5.
    button->activate();
    button->activate();
    EXPECT_EQ(catnip(), 2);
    EXPECT_EQ(ownedCount("catfood"), 2) << "the third press had too little catnip";
    EXPECT_NE(stage->getChildByTag(3333), nullptr) << "and opened the shop";
}

TEST_F(Items, ThePlacedItemWithItsTargetsLitAndTheItemHelpAsPictures)
{
    installPlayer(R"("matatabi_num":0,"item_data":{"nezumi":3})");
    GameScene* stage = enterStage(8);
    ASSERT_NE(stage, nullptr);
    run(240);  // past the start spotlight
    press(stage, kNezumi);
    ASSERT_NE(stage->placedItemSprite, nullptr);
    run(40);  // its elastic growth is over
    // The elastic growth has to end at exactly full size before the picture is taken.
    EXPECT_FLOAT_EQ(stage->placedItemSprite->getScale(), 1);
    writeScreen("stage8_nezumi_placed.png");
    // The finger rests over a cat: the three drawn alike are lit as targets.
    const Point from = tavishe::getNodeWorldPosition(stage->placedItemSprite);
    const Point to = testsupport::boardCellPoint(stage, Point(4, 5));
    // The sign is dropped, so that a board with a negative scale does not turn the finger's path
    // round.
    const float scale = std::fabs(stage->tileMap->getScale());
    harness().touchBegin(1, from);
    // The finger covers only a scaled share of the way from the item to the cell, worked out from
    // the board's scale and fingerTravelFor, so that the item itself ends over the cat.
    harness().touchMove(1, from + (to - from) * (testsupport::fingerTravelFor(stage, 1) / (scale * 1.5f)));
    // The targets are gathered while the finger is still down, before anything is used.
    EXPECT_EQ(stage->itemTargets->count(), 3u);
    run(30);
    writeScreen("stage8_nezumi_over_cat.png");
    // Cancelled and not ended, so that the mouse is not used up and is still the selected item
    // when the help is opened.
    harness().touchCancel(1, to);
    run(300);  // the item's cut-in has slid out

    stage->menu(stage->hudMenu->getChildByTag(2));
    // The help sits under the same tag as the item popup; the cast makes sure that it is the help
    // that opened.
    auto* help = dynamic_cast<ItemHelpLayer*>(stage->getChildByTag(2345));
    ASSERT_NE(help, nullptr);
    run(10);
    EXPECT_TRUE(help->isVisible());
    writeScreen("stage8_item_help.png");
    // Its pictures are the mouse's, in one column: name, help, description, OK.
    TextureCache* cache = TextureCache::getInstance();
    // Finds a child sprite of the help by its texture and returns its height. A missing picture is
    // recorded as a failure and gives 0, so the remaining comparisons still run.
    auto heightOf = [&](const char* picture) {
        for (Object* o : *help->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(o);
            if (sprite && sprite->getTexture() == cache->addImage(picture)) return sprite->getPositionY();
        }
        ADD_FAILURE() << "no " << picture;
        return 0.f;
    };
    // (The mouse's help picture is its drawing, its description the text.)
    EXPECT_GT(heightOf("mongon106.png"), heightOf("setumei_item_mouse.png"));
    // A greater y is higher on the screen, so together with the line above this puts the three
    // pictures in order from top to bottom.
    EXPECT_GT(heightOf("setumei_item_mouse.png"), heightOf("mongon107.png"));
}

}  // namespace
