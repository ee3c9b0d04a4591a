// The item shop against the local game server: the list and its rows, the prices, the art the
// server names, the row buttons as the table scrolls, and the offer-wall flow with the user-info
// update after it.

#include <string>
#include <vector>

#include "PopupServerTest.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/views/TableView.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "platform/desktop/DesktopJava.h"
#include "popups/ShopLayer.h"

namespace {

// Gives the local server a purchase list, a credit or a fault, lets a ShopLayer fetch it, and
// compares the rows and the sequence of notices with what that data calls for. The owner writes
// delegate calls and loading notifications into one list, so their order can be checked as well as
// their number. A test prepares the server before openShop(), as the shop asks for its list while
// it opens. With its default argument openShop() also sets table, which the row helpers need. In
// the offer-wall tests, userInfo and the saved request show how the update ended.
const char* const kAdClass = "jp/co/brinmoor/vezu/NativeCodeAD";

// Every notice the owner gets and every loading notification, in one sequence; the offer wall's
// opening is noted with the delegate's start.
class ShopOwner : public PopupTestScene {
public:
    // Notes how often the wall had been opened when the notice came, so "after 1 wall" proves that
    // the wall opens first. The base class then adds its own "tapjoyStarted", which is why one
    // notice leaves two entries.
    void onShopLayerTapjoyStarted(ShopLayer* shop) override
    {
        calls.push_back("tapjoyStarted after " +
                        std::to_string(platform::desktop::DesktopJava::instance().count(kAdClass, "showTapjoyAD")) +
                        " wall");
        PopupTestScene::onShopLayerTapjoyStarted(shop);
    }
    void heard16(engine::Object*) { calls.push_back("16"); }
    void heard18(engine::Object*) { calls.push_back("18"); }
};

class ShopLayerTest : public PopupServerTest {
protected:
    void SetUp() override
    {
        PopupServerTest::SetUp();
        owner = new ShopOwner();
        owner->init();
        opener->getParent()->addChild(owner);
        // The parent keeps the owner alive from here, and the member pointer is only borrowed.
        owner->release();
        auto* nc = engine::NotificationCenter::getInstance();
        nc->addObserver(owner, engine::sel(&ShopOwner::heard16), notificationName_showLoadingSprite);
        nc->addObserver(owner, engine::sel(&ShopOwner::heard18), notificationName_dismissLoadingSprite_Soon);
        // One player goes to three places: the server's record, the stored udid and the local
        // userInfo. Both records start at 5 matatabi, so a later 35 can only come from a credit of
        // 30 that was fetched back.
        udid = seedPlayer(R"({"matatabi_num":5})");
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        installUserInfo(R"([{"udid":")" + udid + R"(","matatabi_num":5,"life_num":5}])");
    }
    void TearDown() override
    {
        // Done while the owner still exists, so that no later notification is sent to a node the
        // base has torn down.
        engine::NotificationCenter::getInstance()->removeAllObservers(owner);
        PopupServerTest::TearDown();
    }

    // Takes a whole JSON array. An empty one leaves the shop with its offer-wall row alone.
    void seedItems(const std::string& itemsJson) { adminPost("purchase_items", R"({"items":)" + itemsJson + "}"); }

    ShopLayer* openShop(bool waitForList = true)
    {
        auto* shop = new ShopLayer();
        EXPECT_TRUE(shop->init());
        // The owner is set twice, for two kinds of notice: here for the offer wall, and through
        // setDelegate for menu presses such as close.
        shop->setShopLayerDelegate(owner);
        shop->ignoreAnchorPointForPosition(false);
        shop->setAnchorPoint(engine::Point(0.5f, 0.5f));
        shop->setDelegate(owner);
        owner->addChild(shop, 1, 3333);
        shop->release();
        shop->setPosition(engine::Point(winSize().width * 0.5f, winSize().height * 0.5f));
        shop->show(nullptr, false);
        // Pass false when the list will fail or come late: the table would not appear in time, and
        // table then stays null.
        if (waitForList) {
            EXPECT_TRUE(pumpUntil([&] { return shop->getChildByTag(ShopLayer::kTableTag) != nullptr; }));
            step();
            table = static_cast<engine::TableView*>(shop->getChildByTag(ShopLayer::kTableTag));
        }
        return shop;
    }

    // The buttons are not children of their cells. They share one menu inside the table's
    // container, so they scroll with the content, and each points to its cell through its user
    // object.
    engine::Menu* rowMenu() const
    {
        return static_cast<engine::Menu*>(table->getContainer()->getChildByTag(ShopLayer::kRowMenuTag));
    }
    // Row i brought into view, then its cell.
    engine::TableViewCell* row(unsigned i)
    {
        const float h = table->getDataSource()->tableCellSizeForIndex(table, i).height;
        const float content = table->getContainer()->getContentSize().height;
        // Offset 0 shows the bottom of the content and -(content - view) the top; each row further
        // down adds one height. With content 1000, view 400 and rows of 100, row 0 needs -600 and
        // row 2 needs -400. Row 8 would need 200 and is held at 0, as is any list shorter than the
        // view.
        float y = -(content - table->getViewSize().height) + i * h;
        if (y > 0) y = 0;
        table->setContentOffset(engine::Point(0, y));
        // The table reuses cells, so finish reading this one before bringing another row into
        // view.
        return table->cellAtIndex(i);
    }
    // Null when no button points to the cell. The price and badge helpers use the result
    // unchecked, so they need a row that is in view.
    engine::MenuItemSprite* buttonOf(engine::Node* cell) const
    {
        for (engine::Object* o : *rowMenu()->getChildren())
            if (static_cast<engine::Node*>(o)->getUserObject() == cell) return static_cast<engine::MenuItemSprite*>(o);
        return nullptr;
    }
    // The price label sits on the button's normal picture, not in the cell. "none" stands for a
    // hidden label, whatever text it still holds.
    std::string price(engine::Node* cell) const
    {
        engine::Node* face = buttonOf(cell)->getNormalImage();
        if (!face->getChildByTag(ShopLayer::kPrice)->isVisible()) return "none";
        return static_cast<tavishe::ScoreLabel*>(face->getChildByTag(ShopLayer::kPrice))->getString();
    }
    static bool shows(engine::Node* cell, int tag) { return cell->getChildByTag(tag)->isVisible(); }
    static engine::SpriteFrame* frame(const char* name)
    {
        return engine::SpriteFrameCache::getInstance()->spriteFrameByName(name);
    }
    static bool artIs(engine::Node* cell, const char* name)
    {
        return static_cast<engine::Sprite*>(cell->getChildByTag(ShopLayer::kArt))->isFrameDisplayed(frame(name));
    }
    // The error picture is looked for by texture and not by tag. The cache returns the same
    // texture object for the same file, so comparing pointers is enough.
    static bool showsError(ShopLayer* shop)
    {
        engine::Texture* error = engine::TextureCache::getInstance()->addImage("mongon92.png");
        for (engine::Object* o : *shop->getChildren()) {
            auto* s = dynamic_cast<engine::Sprite*>(o);
            if (s && s->getTexture() == error) return true;
        }
        return false;
    }
    bool badge(engine::Node* cell) const
    {
        return buttonOf(cell)->getNormalImage()->getChildByTag(ShopLayer::kSaleBadge)->isVisible();
    }

    ShopOwner* owner = nullptr;
    engine::TableView* table = nullptr;
    std::string udid;
};

// The fraction of the price is dropped before the eight percent are added: 99.9 counts as 99, and
// 106.92 rounds up to 107, where 107.892 would have given 108. 100 and 1800 come out whole and
// must not be pushed up by one, and a negative price shows as 0.
TEST(ShopPrice, AddsEightPercentRoundedUp)
{
    const std::pair<double, long long> cases[] = {{0, 0},     {1, 2},       {100, 108}, {120, 130},  {360, 389},
                                                  {1800, 1944}, {99.9, 107}, {240, 260}, {-5, 0}};
    for (auto& c : cases) EXPECT_EQ(shownShopPrice(c.first), c.second) << c.first;
}

TEST_F(ShopLayerTest, EveryRowShowsItsPriceAsTheServerGaveIt)
{
    // Prices come as numbers and as strings, and "1800" must show the same as 1800. The first
    // entry is free.
    seedItems(R"([{"purchase_id":"a","price":0,"num":1},{"purchase_id":"b","price":1,"num":1},
        {"purchase_id":"c","price":100,"num":1},{"purchase_id":"d","price":120,"num":1},
        {"purchase_id":"e","price":360,"num":1},{"purchase_id":"f","price":1800,"num":1},
        {"purchase_id":"g","price":"1800","num":1},{"purchase_id":"h","price":99.9,"num":1},
        {"purchase_id":"i","price":"240","num":3}])");
    openShop();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->getDataSource()->numberOfCellsInTableView(table), 10u) << "the offer-wall row first";
    // Row i shows list entry i - 1. The two "none" are the offer wall and the free item, and 389
    // is 360 * 1.08 = 388.8 rounded up.
    const char* expected[] = {"none", "none", "2", "108", "130", "389", "1944", "1944", "107", "260"};
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(price(row(i)), expected[i]) << "row " << i;
    engine::TableViewCell* free = row(1);
    EXPECT_TRUE(shows(free, ShopLayer::kFreeCaption));
    EXPECT_FALSE(shows(free, ShopLayer::kAmount));
    EXPECT_TRUE(buttonOf(free)->getNormalImage()->getChildByTag(ShopLayer::kFreeMark)->isVisible());
    engine::TableViewCell* three = row(9);
    EXPECT_EQ(static_cast<tavishe::ScoreLabel*>(three->getChildByTag(ShopLayer::kAmount))->getString(), "3");
    EXPECT_TRUE(shows(three, ShopLayer::kAmountCaption));
    EXPECT_FALSE(shows(three, ShopLayer::kFreeCaption));
}

TEST_F(ShopLayerTest, TheOfferWallRowAndTheClawGameRowAndTheArt)
{
    // The entries cover in turn a claw-game ticket, an item with art and a sale badge, one whose
    // pictures do not exist, and two whose names lead out of the search paths.
    seedItems(R"([{"purchase_id":"jp.co.brinmoor.vezu_catcatcher.ticket5","price":240,"image":"item_kakin_ticket1.png","num":5},
        {"purchase_id":"item.matatabi.35","price":360,"image":"item_kakin_matatabi2.png","price_off_image":"off_signage_icon1.png","num":35},
        {"purchase_id":"item.matatabi.200","price":1800,"image":"no_such_art.png","price_off_image":"no_such_sale.png","num":200},
        {"purchase_id":"up","price":10,"image":"../item_kakin_ticket1.png","price_off_image":"../off_signage_icon1.png","num":1},
        {"purchase_id":"abs","price":10,"image":"/etc/passwd","num":1}])");
    openShop();
    engine::TableViewCell* wall = row(0);
    EXPECT_EQ(static_cast<engine::LabelTTF*>(wall->getChildByTag(ShopLayer::kPurchaseId))->getString(), "");
    EXPECT_TRUE(artIs(wall, "item_kakin_matatabi1.png"));
    EXPECT_FALSE(shows(wall, ShopLayer::kAmountCaption));
    EXPECT_TRUE(shows(wall, ShopLayer::kFreeCaption));
    EXPECT_FALSE(badge(wall));

    engine::TableViewCell* claw = row(1);
    // The ticket row hides all three captions, although the server sent an amount of 5 for it.
    EXPECT_FALSE(shows(claw, ShopLayer::kAmount));
    EXPECT_FALSE(shows(claw, ShopLayer::kAmountCaption));
    EXPECT_FALSE(shows(claw, ShopLayer::kFreeCaption));
    EXPECT_TRUE(artIs(claw, "item_kakin_ticket1.png"));
    const float w = claw->getChildByTag(ShopLayer::kRowBackground)->getContentSize().width;
    // The ticket's art stands 80 units further right than that of an ordinary row, which is at 15
    // percent of the width, as the sale row shows below.
    EXPECT_FLOAT_EQ(claw->getChildByTag(ShopLayer::kArt)->getPositionX(), w * 0.15f + 80);
    EXPECT_EQ(price(claw), "260");

    engine::TableViewCell* sale = row(2);
    EXPECT_TRUE(badge(sale));
    EXPECT_TRUE(artIs(sale, "item_kakin_matatabi2.png"));
    EXPECT_FLOAT_EQ(sale->getChildByTag(ShopLayer::kArt)->getPositionX(), w * 0.15f);
    engine::TableViewCell* missing = row(3);
    EXPECT_TRUE(artIs(missing, "item_kakin_matatabi1.png")) << "the default art";
    EXPECT_FALSE(badge(missing));
    for (unsigned i : {4u, 5u}) {
        engine::TableViewCell* refused = row(i);
        EXPECT_TRUE(artIs(refused, "item_kakin_matatabi1.png")) << "a name outside the search paths, row " << i;
        EXPECT_FALSE(badge(refused)) << i;
    }
    // The refused names must not have entered the shared frame cache either, where another screen
    // could find them.
    EXPECT_EQ(frame("../item_kakin_ticket1.png"), nullptr);
    EXPECT_EQ(frame("/etc/passwd"), nullptr);
}

TEST_F(ShopLayerTest, ButtonsFollowTheirRowsAsTheTableScrolls)
{
    std::string items;
    // Entry i has the price 100 + i and the amount i + 1, so a row that kept the content of an
    // earlier one shows up at once.
    for (int i = 0; i < 20; ++i)
        items += std::string(i ? "," : "") + R"({"purchase_id":"item.)" + std::to_string(i) + R"(","price":)" +
                 std::to_string(100 + i) + R"(,"num":)" + std::to_string(i + 1) + "}";
    seedItems("[" + items + "]");
    openShop();
    run(5);
    const engine::Rect view = tavishe::getNodeWorldRect(table);
    auto check = [&](const char* when) {
        for (engine::Object* o : *rowMenu()->getChildren()) {
            auto* button = static_cast<engine::MenuItem*>(o);
            auto* cell = static_cast<engine::Node*>(button->getUserObject());
            engine::Node* bg = cell->getChildByTag(ShopLayer::kRowBackground);
            // A cell waiting for reuse has no parent. That is tested first, as such a cell has no
            // place on the screen to compare with the view.
            const bool inView = cell->getParent() && tavishe::getNodeWorldRect(bg).intersectsRect(view);
            EXPECT_EQ(button->isVisible(), inView) << when;
            EXPECT_EQ(button->isEnabled(), inView) << when;
            if (inView) {
                const engine::Rect r = tavishe::getNodeWorldRect(bg);
                // Button and cell have different parents, so both are compared in world
                // coordinates: the button belongs at three quarters of the row's width, at half
                // its height.
                const engine::Point at = button->getParent()->convertToWorldSpace(button->getPosition());
                EXPECT_NEAR(at.x, r.origin.x + r.size.width * 0.75f, 0.5f) << when;
                EXPECT_NEAR(at.y, r.getMidY(), 0.5f) << when;
            }
        }
    };
    check("at the top");
    // Counted before any scrolling, as the measure for the check at the end.
    const unsigned buttons = rowMenu()->getChildrenCount();
    row(15);
    step();
    check("scrolled down");
    EXPECT_GT(table->numberOfQueuedCells() + table->numberOfCellsInUse(), 0u);
    engine::TableViewCell* reused = table->cellAtIndex(15);
    ASSERT_NE(reused, nullptr);
    // Row 15 holds item.14, because the offer wall takes row 0. Its price of 114 comes to 123.12
    // and shows as 124.
    EXPECT_EQ(static_cast<engine::LabelTTF*>(reused->getChildByTag(ShopLayer::kPurchaseId))->getString(), "item.14");
    EXPECT_EQ(price(reused), std::to_string(shownShopPrice(114)));
    row(0);
    step();
    check("back at the top");
    // Buttons are reused along with their cells; one for each of the 21 rows would exceed the two
    // allowed on top.
    EXPECT_LE(rowMenu()->getChildrenCount(), buttons + 2) << "scrolling makes no button per row";
}

TEST_F(ShopLayerTest, TheOfferWallSendsTheUserInfoAndInstallsTheCreditedRecord)
{
    seedItems("[]");
    ShopLayer* shop = openShop();
    ASSERT_EQ(table->getDataSource()->numberOfCellsInTableView(table), 1u) << "the offer-wall row alone";
    run(5);
    // Changes the server's record only. The local count stays at 5 until the reply to the update
    // brings the new record.
    adminPost("credit", R"({"udid":")" + udid + R"(","matatabi":30})");
    owner->calls.clear();
    engine::TableViewCell* wall = row(0);
    tap(buttonOf(wall));
    EXPECT_TRUE(pumpUntil([&] {
        return std::find(owner->calls.begin(), owner->calls.end(), "tapjoyFinished") != owner->calls.end();
    }));
    // The first "16" and "18" frame the opening of the wall and the second pair the update that
    // follows. "tapjoyFinished" comes last, so the owner hears of it once the indicator has been
    // told to close.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"16", "tapjoyStarted after 1 wall", "tapjoyStarted", "18", "16",
                                                      "18", "tapjoyFinished"}));
    EXPECT_EQ(getSavedHttpRequestForTag("update_user_info"), nullptr) << "the saved entry is gone";
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 35) << "the credited record installed";
    EXPECT_TRUE(shop->getIsShowing());
}

TEST_F(ShopLayerTest, AFailedOfferWallOnlyClosesTheIndicator)
{
    // Set before the tap, since the wall plays its script when it is opened.
    java().setOfferWallScript({platform::desktop::OfferWallEvent::RequestFailure});
    seedItems("[]");
    openShop();
    run(5);
    owner->calls.clear();
    tap(buttonOf(row(0)));
    run(10);
    // No second "16": a wall that failed is not followed by an update.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"16", "tapjoyStarted after 1 wall", "tapjoyStarted", "18"}));
    // The shop no longer listens.
    java().sendOfferWallEvent(platform::desktop::OfferWallEvent::ContentDismiss);
    run(5);
    // A shop still listening would take this dismissal for a finished wall and start the update,
    // adding to the four entries.
    EXPECT_EQ(owner->calls.size(), 4u);
}

TEST_F(ShopLayerTest, AnUpdateReplyWithoutARecordIsAFailure)
{
    seedItems("[]");
    ShopLayer* shop = openShop();
    run(5);
    // The reply has status 200 and valid JSON, but its array holds no record, so success cannot be
    // judged by the status alone.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":200,"body":"[]"})");
    owner->calls.clear();
    tap(buttonOf(row(0)));
    // The sixth entry and an idle client mark the end of the update. The further pumping gives a
    // wrong "tapjoyFinished" time to appear.
    EXPECT_TRUE(pumpUntil([&] { return owner->calls.size() >= 6 && VeskHttpClient::getInstance()->isIdle(); }));
    pumpFor(50);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"16", "tapjoyStarted after 1 wall", "tapjoyStarted", "18", "16", "18"}));
    engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    EXPECT_NE(saved, nullptr) << "kept for a later try";
    // The lookup returned a reference that belongs to the caller.
    engine::safeRelease(saved);
    EXPECT_TRUE(showsError(shop));
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 5);
}

TEST_F(ShopLayerTest, AListThatIsNotJsonListsTheOfferWallAlone)
{
    // The request itself succeeds and only the body cannot be parsed, which gives a short list and
    // not the error picture of a failed request.
    adminPost("fault", R"({"count":1,"endpoint":"get_purchase_item_list.php","status":200,"body":"the shop is shut"})");
    openShop();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDataSource()->numberOfCellsInTableView(table), 1u);
    EXPECT_EQ(static_cast<engine::LabelTTF*>(row(0)->getChildByTag(ShopLayer::kPurchaseId))->getString(), "");
}

TEST_F(ShopLayerTest, ARowWithAPurchaseIdSellsNothingFromTheClient)
{
    seedItems(R"([{"purchase_id":"item.matatabi.10","price":120,"num":10}])");
    openShop();
    run(5);
    owner->calls.clear();
    tap(buttonOf(row(1)));
    run(5);
    // Not even the loading notification is posted, so the press starts no request that would show
    // the indicator.
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(java().count(kAdClass, "showTapjoyAD"), 0u);
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 5);
}

TEST_F(ShopLayerTest, AFailedListShowsTheErrorAndCloseStillWorks)
{
    adminPost("fault", R"({"count":1,"endpoint":"get_purchase_item_list.php","kind":"internal"})");
    // Opened without waiting, because the table never comes; the error picture is what the test
    // waits for.
    ShopLayer* shop = openShop(false);
    EXPECT_TRUE(pumpUntil([&] { return showsError(shop); }));
    // The loading picture has to go on failure too, or it would stay beside the error.
    EXPECT_EQ(shop->getChildByTag(ShopLayer::kLoadingTag), nullptr);
    EXPECT_EQ(shop->getChildByTag(ShopLayer::kTableTag), nullptr);
    owner->calls.clear();
    tap(shop->getMenu()->getChildByTag(ShopLayer::kCloseTag));
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"menu 300"}));
}

TEST_F(ShopLayerTest, AListReplyAfterTheShopLeftIsIgnored)
{
    // The delay keeps the reply back until after the shop has been removed below.
    adminPost("fault", R"({"count":1,"endpoint":"get_purchase_item_list.php","delay_ms":300})");
    ShopLayer* shop = openShop(false);
    // Keeps the shop alive after its parent lets go, so that its fields can still be read when the
    // reply has come.
    engine::Ref<ShopLayer> kept(shop);
    shop->removeFromParent();
    EXPECT_TRUE(pumpUntil([&] { return VeskHttpClient::getInstance()->isIdle(); }));
    // An idle client has its reply; the extra time lets anything still on its way to the shop
    // arrive before the null checks.
    pumpFor(50);
    EXPECT_EQ(shop->itemListResponse, nullptr);
    EXPECT_EQ(shop->getChildByTag(ShopLayer::kTableTag), nullptr);
}

TEST_F(ShopLayerTest, ScreenshotOfTheDefaultList)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    // No items are seeded here, so the picture shows the list the server has by default.
    ShopLayer* shop = openShop();
    run(10);
    const engine::Rect f = tavishe::getNodeWorldRect(shop->getChildByTag(ShopLayer::kFrameTag));
    EXPECT_TRUE(rgbNear(engine::Point(f.origin.x + 12, f.getMidY()), engine::Color3B(0xff, 0xf4, 0xe0), 3));
    EXPECT_TRUE(harness().savePNG(shotPath("shop.png")));
}

TEST_F(ShopLayerTest, WithoutAShopDelegateTheOfferWallStillRunsItsCourse)
{
    seedItems("[]");
    ShopLayer* shop = openShop();
    // Cleared after the opening, which leaves the ordinary popup delegate in place.
    shop->setShopLayerDelegate(nullptr);
    EXPECT_EQ(shop->getShopLayerDelegate(), nullptr);
    run(5);
    adminPost("credit", R"({"udid":")" + udid + R"(","matatabi":30})");
    owner->calls.clear();
    tap(buttonOf(row(0)));
    // No "tapjoyFinished" can arrive without a shop delegate, so the wait is for the credited
    // record: 5 + 30 = 35.
    EXPECT_TRUE(pumpUntil([&] { return intReading(lookupValue(userInfo, "matatabi_num")) == 35; }));
    EXPECT_EQ(java().count(kAdClass, "showTapjoyAD"), 1u);
    // The loading notices only: no owner heard of the wall.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"16", "18", "16", "18"}));
    EXPECT_TRUE(shop->getIsShowing());
}

}  // namespace
