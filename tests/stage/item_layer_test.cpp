// The item popup over a running stage, against the local game server: its six rows, prices and
// counts, the row at the cap as the table scrolls, the catnip caption, the stage's reports of a
// new count and balance, and the offer wall with the update sent after it; a picture of it.

#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/platform/NativeCodeAD.h"
#include "core/VeskHttpClient.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/views/TableView.h"
#include "platform/desktop/DesktopJava.h"
#include "stage/ItemLayer.h"
#include "stage/ItemsTest.h"

using namespace engine;
using stagetest::ItemsTest;

namespace {

// Opens the item popup over stage 8 and checks what its rows, buttons and catnip caption show
// while the user info, the stage's notifications and the offer wall change beneath it. A test
// calls openOver first, since it fills the stage, popup and table pointers that the other helpers
// read. Rows are then found by item id and read through their labels, while the buttons come from
// the popup itself. The offer wall tests start a notification log after the popup is open, press
// the wall's button and pump the server's answer through.
class ItemPopup : public ItemsTest {
protected:
    // The stage entered with these members in the user info, and its item popup open, as a
    // press on a button of an item none of is owned opens it.
    ItemLayer* openOver(const std::string& members)
    {
        // The members go in before the stage is entered, so that the stage and its popup start
        // from these counts and this balance.
        installPlayer(members);
        stage = enterStage(8);
        // A null return leaves popup and table unset, so callers assert on the result before they
        // use either.
        if (!stage) return nullptr;
        press(stage, 10002);  // heater: none owned in these tests
        // The item help is also found under tag 2345, so the cast tells the two apart and gives
        // null for the wrong one.
        popup = dynamic_cast<ItemLayer*>(stage->getChildByTag(2345));
        run(90);
        table = popup ? dynamic_cast<TableView*>(popup->getChildByTag(ItemLayer::kTableTag)) : nullptr;
        return popup;
    }

    // A null row, a missing label and a child of another type all come back as "none", so a wrong
    // row shows up as a failed comparison and not as a crash.
    static std::string idOf(Node* row)
    {
        auto* label = row ? dynamic_cast<LabelTTF*>(row->getChildByTag(ItemLayer::kItemId)) : nullptr;
        return label ? label->getString() : "none";
    }
    static std::string countOf(Node* row)
    {
        auto* label = row ? dynamic_cast<tavishe::ScoreLabel*>(row->getChildByTag(ItemLayer::kCount)) : nullptr;
        return label ? label->getString() : "none";
    }
    // Follows the button's normal image to its first child and on to that child's first child, the
    // price label. The casts below the button are unchecked, so a change in the order of those
    // children breaks this helper.
    std::string priceOf(Node* row)
    {
        auto* button = dynamic_cast<MenuItemSprite*>(popup->buttonForRow(row));
        if (!button) return "none";
        Node* caption = static_cast<Node*>(button->getNormalImage()->getChildren()->firstObject());
        return static_cast<tavishe::ScoreLabel*>(caption->getChildren()->firstObject())->getString();
    }
    // Both casts are unchecked: the button must be a non-null MenuItemSprite whose normal image is
    // a Sprite.
    static Color3B faceColour(MenuItem* button)
    {
        return static_cast<Sprite*>(static_cast<MenuItemSprite*>(button)->getNormalImage())->getColor();
    }
    // Searches by id, so callers do not depend on a row's index. The result is null when no cell
    // carries the id, which idOf and countOf accept.
    TableViewCell* rowOf(const std::string& id)
    {
        for (unsigned i = 0; i < 6; ++i)
            if (TableViewCell* row = table->cellAtIndex(i); row && idOf(row) == id) return row;
        return nullptr;
    }

    // Set by openOver and held as plain pointers; the fixture takes no reference of its own.
    GameScene* stage = nullptr;
    ItemLayer* popup = nullptr;
    TableView* table = nullptr;
};

TEST_F(ItemPopup, SixRowsInTableOrderWithTheirPricesAndCounts)
{
    // Counts may be text or fractions: "4" is read as 4 and 2.5 is shown as 2. The four items not
    // listed must show 0.
    ASSERT_NE(openOver(R"("matatabi_num":14,"item_data":{"nezumi":"4","ball":2.5})"), nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(popup->numberOfCellsInTableView(table), 6u);
    std::vector<std::string> rows;
    for (unsigned i = 0; i < 6; ++i) {
        TableViewCell* row = table->cellAtIndex(i);
        ASSERT_NE(row, nullptr) << i;
        // Id, count and price joined into one string, such as "nezumi 4 9", let a single
        // comparison check the order and the contents together.
        rows.push_back(idOf(row) + " " + countOf(row) + " " + priceOf(row));
        MenuItem* button = popup->buttonForRow(row);
        EXPECT_TRUE(button->isEnabled() && button->isVisible()) << idOf(row);
        // White is the untinted face; a row at the cap has 166 in each channel instead.
        EXPECT_EQ(faceColour(button), Color3B(255, 255, 255));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"nekojarashi 0 5", "osakana 0 9", "catfood 0 5", "ball 2 5", "nezumi 4 9",
                                              "heater 0 9"}));
    EXPECT_EQ(popup->matatabiLabel->getString(), "14");
    writeScreen("stage8_item_popup.png");
}

TEST_F(ItemPopup, ARowAtTheCapStaysGreyAndDisabledAsTheTableScrolls)
{
    // 30 catnip is more than any price in the table, so the disabled button can only come from the
    // count of 99.
    ASSERT_NE(openOver(R"("matatabi_num":30,"item_data":{"osakana":99})"), nullptr);
    const Color3B grey(166, 166, 166);
    // The row is looked up again on every call, so the check holds whichever cell the table uses
    // for it after a scroll.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        TableViewCell* capped = rowOf("osakana");
        ASSERT_NE(capped, nullptr);
        MenuItem* button = popup->buttonForRow(capped);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(faceColour(button), grey);
        // A neighbour with none owned must stay enabled, or a table disabled as a whole would pass
        // too.
        EXPECT_TRUE(popup->buttonForRow(rowOf("catfood"))->isEnabled());
    };
    check("shown");
    // Kept so that the table can be put back exactly; the move away is two view heights, enough to
    // clear all the rows.
    const Point top = table->getContentOffset();
    // Every row scrolled out of the view: their buttons hide and take no touch.
    table->setContentOffset(Point(top.x, top.y + 2 * table->getViewSize().height), false);
    step();
    unsigned shown = 0;
    // The row buttons sit in one menu inside the table's container and not in the cells, so they
    // are examined apart from the rows.
    for (Object* o : *table->getContainer()->getChildByTag(ItemLayer::kRowMenuTag)->getChildren()) {
        auto* button = static_cast<MenuItem*>(o);
        // Adds one for a button that is visible or enabled, so a total of 0 needs both to be off
        // for each button.
        shown += button->isVisible() || button->isEnabled();
    }
    EXPECT_EQ(shown, 0u);
    table->setContentOffset(top, false);
    step();
    check("scrolled back");

    // The stage reports 99 for another row: it turns grey; 98 changes the count alone.
    Dictionary* report = Dictionary::create();
    // One dictionary serves all three reports: catfood with the number 98, catfood with the text
    // "99", then an unknown id still carrying "99".
    report->setObject(String::create("catfood"), "id");
    report->setObject(Integer::create(98), "num");
    NotificationCenter::getInstance()->postNotification(notificationName_itemNumUpdated, report);
    EXPECT_EQ(countOf(rowOf("catfood")), "98");
    EXPECT_TRUE(popup->buttonForRow(rowOf("catfood"))->isEnabled());
    report->setObject(String::create("99"), "num");
    NotificationCenter::getInstance()->postNotification(notificationName_itemNumUpdated, report);
    EXPECT_EQ(countOf(rowOf("catfood")), "99");
    EXPECT_FALSE(popup->buttonForRow(rowOf("catfood"))->isEnabled());
    EXPECT_EQ(faceColour(popup->buttonForRow(rowOf("catfood"))), grey);
    // An id no row shows changes nothing.
    report->setObject(String::create("spoon"), "id");
    NotificationCenter::getInstance()->postNotification(notificationName_itemNumUpdated, report);
    // Had the unknown id fallen back to the first row, its count would now read 99.
    EXPECT_EQ(countOf(rowOf("nekojarashi")), "0");
}

TEST_F(ItemPopup, TheCaptionEndFollowsTheCatnipsWidth)
{
    ASSERT_NE(openOver(R"("matatabi_num":9)"), nullptr);
    Node* background = popup->getChildByTag(ItemLayer::kBackgroundTag);
    Node* end = background->getChildByTag(ItemLayer::kCaptionEndTag);
    const float before = end->getPositionX();
    // The caption's end starts 5 to the right of the label's edge.
    EXPECT_FLOAT_EQ(before, popup->matatabiLabel->boundingBox().getMaxX() + 5);
    const float glyph = popup->matatabiLabel->getContentSize().width;  // one digit
    // The notification carries no number, so the new balance must be in the user info before it is
    // posted.
    userInfo->setObject(Float::create(10), "matatabi_num");
    NotificationCenter::getInstance()->postNotification(notificationName_matatabiNumUpdated);
    EXPECT_EQ(popup->matatabiLabel->getString(), "10");
    // From "9" to "10" the label gains one digit, so the end moves right by one glyph's width.
    EXPECT_FLOAT_EQ(end->getPositionX(), before + glyph);
}

TEST_F(ItemPopup, TheOfferWallsDismissalSendsOneUpdateAndShowsTheCredit)
{
    ASSERT_NE(openOver(R"("matatabi_num":9)"), nullptr);
    // The credit is made on the server alone; the popup learns of it through the update's reply,
    // as 9 + 11 = 20.
    adminPost("credit", R"({"udid":")" + udid + R"(","matatabi":11})");
    NotificationLog log({notificationName_showLoadingSprite, notificationName_dismissLoadingSprite_Soon,
                         notificationName_matatabiNumUpdated, notificationName_showNetworkErrorPopup});
    MenuItem* wall = dynamic_cast<MenuItem*>(popup->getMenu()->getChildByTag(ItemLayer::kOfferWallTag));
    ASSERT_NE(wall, nullptr);
    wall->activate();  // the stand-in's default script ends with the dismissal
    EXPECT_TRUE(pumpUntil([&] { return log.count(notificationName_matatabiNumUpdated) > 0; }));
    // The extra wait gives a second update time to arrive before the requests are counted.
    pumpFor(50);
    EXPECT_EQ(bodies("update_user_info.php").size(), 1u) << "exactly one update";
    EXPECT_EQ(popup->matatabiLabel->getString(), "20");
    EXPECT_EQ(catnip(), 20);
    HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    EXPECT_EQ(saved, nullptr) << "the answered entry is gone";
    // The lookup hands over a reference that must be released. The check before it does not end
    // the test, so the release runs even if an entry was found.
    safeRelease(saved);
    // A failed wall leaves just 16 and 18. Here a second 16 and 18 follow with 20 between them, so
    // the order of the whole exchange is fixed.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "18", "16", "20", "18"}));
}

TEST_F(ItemPopup, AMalformedReplyKeepsTheUserInfoAndTheSavedUpdate)
{
    ASSERT_NE(openOver(R"("matatabi_num":9)"), nullptr);
    adminPost("credit", R"({"udid":")" + udid + R"(","matatabi":11})");
    // The fault is set before the wall opens and spoils one reply, the one to the update sent
    // after the dismissal.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","malformed":true})");
    CCDictionaryNoCheat* before = userInfo;
    NotificationLog log({notificationName_showNetworkErrorPopup, notificationName_matatabiNumUpdated});
    static_cast<MenuItem*>(popup->getMenu()->getChildByTag(ItemLayer::kOfferWallTag))->activate();
    EXPECT_TRUE(pumpUntil([&] { return log.count(notificationName_showNetworkErrorPopup) > 0; }));
    pumpFor(50);
    // Compares the pointer: a bad reply must not swap in another dictionary, even one with equal
    // contents.
    EXPECT_EQ(userInfo, before);
    EXPECT_EQ(catnip(), 9);
    EXPECT_EQ(popup->matatabiLabel->getString(), "9");
    EXPECT_EQ(log.count(notificationName_matatabiNumUpdated), 0);
    HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    EXPECT_NE(saved, nullptr) << "kept for a later send";
    safeRelease(saved);
}

TEST_F(ItemPopup, AFailedOfferWallOnlyTakesTheIndicatorAway)
{
    ASSERT_NE(openOver(R"("matatabi_num":9)"), nullptr);
    // Replaces the default script, which ends with a dismissal, by a lone failure; it must be set
    // before the button is activated.
    java().setOfferWallScript({platform::desktop::OfferWallEvent::RequestFailure});
    NotificationLog log({notificationName_showLoadingSprite, notificationName_dismissLoadingSprite_Soon,
                         notificationName_showNetworkErrorPopup});
    static_cast<MenuItem*>(popup->getMenu()->getChildByTag(ItemLayer::kOfferWallTag))->activate();
    run(10);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "18"}));
    // No longer listening: a late dismissal sends nothing.
    Java_jp_co_brinmoor_vezu_NativeCodeAD_tapjoyOnContentDismiss(nullptr, nullptr);
    // Time for an unwanted request to reach the server, without which the empty list below would
    // prove little.
    pumpFor(100);
    EXPECT_EQ(log.names().size(), 2u);
    EXPECT_TRUE(bodies("update_user_info.php").empty());
}

}  // namespace
