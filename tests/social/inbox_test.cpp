// The inbox: rows only from listed friends, all ticked; OK takes presents in the order they were
// ticked up to the lives cap, answers life requests with one Facebook game request and reports
// the answered rows to the server.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "InboxTest.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/textures/TextureCache.h"
#include "support/SceneTest.h"

namespace {

using socialtest::FriendListFixture;
using socialtest::PostCounter;
using socialtest::shoot;
using Outcome = platform::desktop::FacebookStandIn::Outcome;

// Checks how a request's type is read, then the inbox over the map, with friends from the desktop
// Facebook and rows from the local server. Opening it fetches the friends, then the notifications,
// and lists the rows whose sender is a friend, all ticked. OK sorts the ticked rows into presents
// taken, stage unlocks and life requests; the life requests wait for the answer to a game request
// before one report goes to the server. Seeds, login state and the outcome of the game request
// therefore have to be set before the step that uses them.
class InboxRequestType : public EngineLogicTest {};

TEST_F(InboxRequestType, OnlyOneReadsAsALifeRequest)
{
    const struct {
        engine::Object* value;
        // The value may come as a number or as text, and fractions are cut off, so 1.7 reads as 1.
        // Null, negative values and a boolean read as 0, which is no request type; true must not
        // pass for 1.
        int64_t reading;
    } cases[] = {
        {engine::Integer::create(1), 1}, {engine::String::create("1"), 1}, {engine::Double::create(1.7), 1},
        {engine::Integer::create(2), 2}, {engine::String::create("2"), 2}, {engine::Integer::create(0), 0},
        {nullptr, 0},                    {engine::Integer::create(-1), 0}, {engine::String::create("-3"), 0},
        {engine::Bool::create(true), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ReceiveMessageLayer::requestTypeReading(c.value), c.reading);
}

class Inbox : public FriendListFixture<EngineTest> {
protected:
    ReceiveMessageLayer* openWithRows(unsigned rows)
    {
        becomePlayer(players["1000"]);
        ReceiveMessageLayer* inbox = map->openInbox();
        // The list and the show animation end independently, so both are awaited. Expectations are
        // used here because a function that returns a value cannot contain gtest's ASSERT macros.
        EXPECT_TRUE(pumpUntil([&] {
            return inbox->getChildByTag(ReceiveMessageLayer::kLoadingTag) == nullptr && inbox->getIsShowing() &&
                   !inbox->getIsShowActionRunning();
        }));
        // A null array counts as no rows.
        EXPECT_EQ(inbox->getNotificationRows() ? inbox->getNotificationRows()->count() : 0u, rows);
        return inbox;
    }
    static std::string rowText(ReceiveMessageLayer* inbox, unsigned i, const char* key)
    {
        auto* row = dynamic_cast<engine::Dictionary*>(inbox->getNotificationRows()->objectAtIndex(i));
        // A missing value, or one that is not a string, gives an empty text, so a comparison fails
        // where a crash would hide the reason.
        auto* s = dynamic_cast<engine::String*>(lookupValue(row, key));
        return s ? s->str() : std::string();
    }
    static engine::MenuItemToggle* checkBoxOf(ReceiveMessageLayer* inbox, unsigned row)
    {
        auto* table = dynamic_cast<engine::TableView*>(inbox->getChildByTag(ReceiveMessageLayer::kTableTag));
        // The table has cells just for rows on screen; for another row, or before the table
        // exists, the result is null. In the toggle that is returned, index 0 is ticked and 1 is
        // unticked.
        engine::TableViewCell* cell = table ? table->cellAtIndex(row) : nullptr;
        engine::Node* menu = cell ? cell->getChildByTag(ReceiveMessageLayer::kCellMenuTag) : nullptr;
        return menu ? dynamic_cast<engine::MenuItemToggle*>(menu->getChildren()->objectAtIndex(0)) : nullptr;
    }
    static std::vector<int> checkedOrder(ReceiveMessageLayer* inbox)
    {
        std::vector<int> out;
        // The dictionary is keyed by row number but walked in the order of insertion, and that
        // order is the order of ticking.
        for (const engine::Dictionary::Entry& e : *inbox->getCheckedRows()) out.push_back(e.intKey);
        return out;
    }
    void seedTheInbox()
    {
        seedPresent("1001");
        seedPresent("1004");
        seedRequest("1002", 1);
        // Type 2 asks for a stage unlock, and 37 is the stage that comes back as the row's "extra"
        // text.
        seedRequest("1003", 2, 37);
        seedPresent("1005");          // a stranger: not among the friends
        seedPresent("1000", "1000");  // the player's own id
    }
};

TEST_F(Inbox, ListsOnlyFriendsAllTickedAndTakesPresentsInTickOrderUnderTheCap)
{
    seedTheInbox();
    PostCounter loading(notificationName_showLoadingSprite), dismissed(notificationName_dismissLoadingSprite);
    // Six entries are seeded and four listed: the stranger and the player's own id drop out.
    ReceiveMessageLayer* inbox = openWithRows(4);
    const char* ids[] = {"1001", "1004", "1002", "1003"};
    const char* kinds[] = {"life_present", "life_present", "life_request", "stage_unlock_request"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(rowText(inbox, i, "facebook_id"), ids[i]) << i;
        EXPECT_EQ(rowText(inbox, i, "notification_type"), kinds[i]) << i;
        ASSERT_NE(checkBoxOf(inbox, i), nullptr);
        EXPECT_EQ(checkBoxOf(inbox, i)->getSelectedIndex(), 0u) << i;
    }
    EXPECT_EQ(rowText(inbox, 3, "extra"), "37");
    // The badge counts the listed rows and not the six entries on the server.
    EXPECT_EQ(sceneBadgeNumber_notification, 4);
    auto* cell = dynamic_cast<engine::TableView*>(inbox->getChildByTag(ReceiveMessageLayer::kTableTag))->cellAtIndex(0);
    EXPECT_EQ(dynamic_cast<engine::LabelTTF*>(cell->getChildByTag(ReceiveMessageLayer::kNameTag))->getString(), "たろう");
    shoot("inbox");

    // 1001's present unticked and ticked again goes to the end of the order.
    tap(checkBoxOf(inbox, 0));
    EXPECT_EQ(checkBoxOf(inbox, 0)->getSelectedIndex(), 1u);
    tap(checkBoxOf(inbox, 0));
    // Unticking removed key 0 and ticking put it back at the end. This decides below which present
    // is still taken when there is room for one.
    EXPECT_EQ(checkedOrder(inbox), (std::vector<int>{1, 2, 3, 0}));

    // The request stays open until the test answers it, so the state in between can be looked at.
    fb().setGameRequestOutcome(Outcome::Never);
    tap(inbox->getMenu()->getChildByTag(ReceiveMessageLayer::kOkButtonTag));
    const auto* gameRequest = fb().lastRequest("sendGameRequest");
    ASSERT_NE(gameRequest, nullptr);
    // The recipient is 1002 alone. 1003 asked for a stage unlock, which needs no game request.
    EXPECT_EQ(gameRequest->args, (std::vector<std::string>{"ライフをプレゼント", "ライフ", "1002", "0"}));
    EXPECT_EQ(loading.count, 1);
    step();
    fb().answerSuccess(gameRequest->requestId, "fbreq-1", "1002");
    ASSERT_TRUE(pumpUntil([&] { return dismissed.count == 1; }));

    const auto sent = requestsTo("send_response.php");
    ASSERT_EQ(sent.size(), 1u);
    // 1004's present comes first, as 1001's was moved to the end and no longer fits under the cap,
    // so it is not reported at all. 1002's row is last because it had to wait for the game
    // request, whose id it carries.
    EXPECT_EQ(text(sent[0], "body"),
              R"(json={"udid":")" + players["1000"] +
                  R"(","response":[{"facebook_id":"1004","notification_type":"life_present","my_vezu":"tya","test_facebook_name":""},)"
                  R"({"facebook_id":"1003","notification_type":"stage_unlock_request","my_vezu":"kuro","test_facebook_name":"","extra":"37"},)"
                  R"({"facebook_id":"1002","notification_type":"life_request","my_vezu":"mike","test_facebook_name":"","facebook_game_request_id":"fbreq-1"}]})");
    // 5 is the cap. The one present taken reaches it, which is why 1001's present is left.
    EXPECT_EQ(numericReading(lookupValue(userInfo, "life_num")), 5);
    ASSERT_EQ(httpReqestQueue->count(), 1u);  // the saved update waits for the next screen
    EXPECT_TRUE(requestsTo("update_user_info.php").empty());
    EXPECT_EQ(sceneBadgeNumber_notification, 0);
    // The first request filled the inbox; after the report the list is asked for once more.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("get_notification.php").size() == 2; }));

    // On the server only 1001's present is left for the player, and 1002 got a life back.
    engine::HttpClient::getInstance()->waitUntilIdle();
    auto* left = firstRecord(
        admin->Post((server->basePath() + "get_notification.php").c_str(), "udid=" + players["1000"], "text/plain")->body);
    auto* presents = engine::objectForKeyAs<engine::Array>(left, "present");
    ASSERT_NE(presents, nullptr);
    std::vector<std::string> from;
    for (engine::Object* o : *presents) from.push_back(text(dynamic_cast<engine::Dictionary*>(o), "facebook_id"));
    // 1004's present was taken; 1001's stays, beside the entries the inbox never lists.
    EXPECT_EQ(from, (std::vector<std::string>{"1001", "1005", "1000"}));
    // Both requests were answered, so neither may be offered again.
    EXPECT_EQ(engine::objectForKeyAs<engine::Array>(left, "request")->count(), 0u);
}

TEST_F(Inbox, ACancelledOrFailedGameRequestStillReportsTheOtherRows)
{
    // After a cancel 1002's row is left out, so the request remains open. After a failure it is
    // reported without a game request id. The text starts with a comma because it is joined to the
    // present's row.
    const struct {
        Outcome outcome;
        const char* lifeRequestRow;  // how 1002's row is reported, or "" when it is not
    } cases[] = {
        {Outcome::Cancel, ""},
        {Outcome::Fail, R"(,{"facebook_id":"1002","notification_type":"life_request","my_vezu":"mike","test_facebook_name":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // Clears what the round before left on the server, so the players have to be seeded again
        // and get new ids.
        adminPost("reset");
        // Four lives leave room for exactly the one present, which is then reported in both
        // rounds.
        players["1000"] = seedPlayer(R"({"facebook_id":"1000","life_num":4})");
        for (const char* id : {"1001", "1002"}) players[id] = seedPlayer(R"({"facebook_id":")" + std::string(id) +
                                                                         R"(","my_vezu":"mike"})");
        seedPresent("1001");
        seedRequest("1002", 1);
        PostCounter dismissed(notificationName_dismissLoadingSprite);
        ReceiveMessageLayer* inbox = openWithRows(2);
        fb().setGameRequestOutcome(c.outcome);
        inbox->getMenu()->getChildByTag(ReceiveMessageLayer::kOkButtonTag);
        // Hands the OK item straight to the map, which handles the popup's buttons, in place of a
        // tap.
        map->onSimplePopupMenuTouched(inbox, dynamic_cast<engine::MenuItem*>(
                                                 inbox->getMenu()->getChildByTag(ReceiveMessageLayer::kOkButtonTag)));
        ASSERT_TRUE(pumpUntil([&] { return dismissed.count == 1; }));
        const auto sent = requestsTo("send_response.php");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(text(sent[0], "body"),
                  R"(json={"udid":")" + players["1000"] +
                      R"(","response":[{"facebook_id":"1001","notification_type":"life_present","my_vezu":"mike","test_facebook_name":""})" +
                      c.lifeRequestRow + "]}");
        // The next round resets the server, so the old inbox has to be gone first.
        ASSERT_TRUE(pumpUntilRemoved(inbox));
    }
}

TEST_F(Inbox, OnlyLifeRequestsTickedAndCancelledSendNothingAndCloseTheIndicatorAtOnce)
{
    seedRequest("1002", 1);
    seedPresent("1001");
    // With nothing to report there is no reply that could end the indicator, so it is closed by
    // this other notice.
    PostCounter soon(notificationName_dismissLoadingSprite_Soon);
    ReceiveMessageLayer* inbox = openWithRows(2);
    engine::Ref<ReceiveMessageLayer> held(inbox);  // looked at after its dismissal
    tap(checkBoxOf(inbox, 0));  // 1001's present off
    fb().setGameRequestOutcome(Outcome::Cancel);
    map->onSimplePopupMenuTouched(
        inbox, dynamic_cast<engine::MenuItem*>(inbox->getMenu()->getChildByTag(ReceiveMessageLayer::kOkButtonTag)));
    ASSERT_TRUE(pumpUntil([&] { return soon.count == 1; }));
    // Time for a request sent by mistake to reach the server's log before that is checked.
    pumpFor(200);
    EXPECT_TRUE(requestsTo("send_response.php").empty());
    // The collected life requests are let go after a cancel, so a later OK cannot send them again.
    EXPECT_EQ(inbox->getLifeRequestRows(), nullptr);
}

TEST_F(Inbox, TheCheckAllToggleClearsAndTicksEveryRow)
{
    seedTheInbox();
    ReceiveMessageLayer* inbox = openWithRows(4);
    tap(inbox->getCheckAllToggle());
    EXPECT_EQ(inbox->getCheckedRows()->count(), 0u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(checkBoxOf(inbox, i)->getSelectedIndex(), 1u) << i;
    tap(checkBoxOf(inbox, 2));
    EXPECT_EQ(inbox->getCheckAllToggle()->getSelectedIndex(), 1u);  // single rows leave the toggle alone
    tap(inbox->getCheckAllToggle());
    // Row 2 was already ticked, yet it stands in its place: the toggle starts from an empty set
    // and adds the rows from the top. Adding just the missing ones would give 2, 0, 1, 3.
    EXPECT_EQ(checkedOrder(inbox), (std::vector<int>{0, 1, 2, 3}));
    // OK with presents over the cap only: lives at the cap, nothing but the stage unlock goes out.
    tap(checkBoxOf(inbox, 2));
    // At 5 lives neither present can be taken, and the life request was unticked just above, so of
    // four rows the stage unlock alone is left to answer.
    userInfo->setObject(engine::Float::create(5), "life_num");
    inbox->sendResponseToFriendRequest();
    ASSERT_EQ(inbox->getResponseRows()->count(), 1u);
    EXPECT_EQ(inbox->getPresentLivesTaken(), 0);
}

TEST_F(Inbox, LoggedOutOrWithoutFriendsNoRowsAndNoRequest)
{
    seedTheInbox();
    // Has to be set before the inbox opens, since the login decides whether it asks for friends at
    // all.
    fb().setLoggedIn(false);
    becomePlayer(players["1000"]);
    ReceiveMessageLayer* inbox = map->openInbox();
    ASSERT_TRUE(pumpUntil([&] { return inbox->getIsShowing() && !inbox->getIsShowActionRunning(); }));
    EXPECT_EQ(inbox->getChildByTag(ReceiveMessageLayer::kLoadingTag), nullptr);
    pumpFor(200);
    EXPECT_TRUE(requestsTo("get_notification.php").empty());
    inbox->sendResponseToFriendRequest();  // nothing to answer
    // Null and not an empty array: without rows the answer is not even begun.
    EXPECT_EQ(inbox->getResponseRows(), nullptr);

    fb().setLoggedIn(true);
    fb().setFriends({});
    ReceiveMessageLayer* second = map->openInbox();
    // When logged in the inbox first has to ask for the friends. The loading animation goes once
    // the empty answer is in, and there is then no reason to ask the server.
    ASSERT_TRUE(pumpUntil([&] { return second->getChildByTag(ReceiveMessageLayer::kLoadingTag) == nullptr; }));
    pumpFor(200);
    EXPECT_TRUE(requestsTo("get_notification.php").empty());
}

TEST_F(Inbox, AFailedListKeepsTheLoadingAnimationAndALateReplyIsIgnored)
{
    seedTheInbox();
    PostCounter networkError(notificationName_showNetworkErrorPopup);
    // Without its observers the overlay cannot react to the error and move the scene away from the
    // inbox.
    engine::NotificationCenter::getInstance()->removeAllObservers(engine::Director::getInstance()->getNotificationNode());
    adminPost("fault", R"({"kind":"internal","endpoint":"get_notification.php"})");
    becomePlayer(players["1000"]);
    ReceiveMessageLayer* inbox = map->openInbox();
    ASSERT_TRUE(pumpUntil([&] { return networkError.count == 2; }));  // the classifier's, then the inbox's
    EXPECT_NE(inbox->getChildByTag(ReceiveMessageLayer::kLoadingTag), nullptr);
    EXPECT_EQ(inbox->getChildByTag(ReceiveMessageLayer::kTableTag), nullptr);

    // Set before the second inbox opens, so its list request meets the delay.
    adminPost("fault", R"({"delay_ms":400,"endpoint":"get_notification.php"})");
    ReceiveMessageLayer* late = map->openInbox();
    inbox->removeFromParent();
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("get_notification.php").size() == 2 || late->getIsShowing(); }));
    // Removing the popup during its show would test something else; it leaves after the show and
    // before the delayed reply.
    ASSERT_TRUE(pumpUntil([&] { return late->getIsShowing() && !late->getIsShowActionRunning(); }));
    late->retain();
    late->removeFromParent();
    // Longer than the delay of 400 ms, so the reply has arrived at an inbox that is off the screen
    // but kept alive by the test.
    pumpFor(700);
    EXPECT_EQ(late->getNotificationRows(), nullptr);
    late->release();
    EXPECT_EQ(networkError.count, 2);
}

// The friend-picture path the product keeps off: no cat icon, the picture asked for once per
// row, and an arrived picture popping into its row.
TEST_F(Inbox, WithFriendPicturesEachRowAsksForItsPictureAndShowsItWhenItArrives)
{
    struct Restore {
        // Runs also when an ASSERT leaves the test early. The flag is global, and left false it
        // would change the rows of the tests that follow.
        ~Restore() { isFriendIconIsMyVezu = true; }
    } restore;
    isFriendIconIsMyVezu = false;
    fb().setGraphAnswer("me/friends",
                        R"({"data":[{"id":"1001","first_name":"たろう","picture":{"data":{"url":"http://127.0.0.1:1/a.png"}}},)"
                        R"({"id":"1004","first_name":"ゆき","picture":{"data":{"url":"http://127.0.0.1:1/b.png"}}}]})");
    seedPresent("1001");
    seedPresent("1004");
    ReceiveMessageLayer* inbox = openWithRows(2);
    auto* table = dynamic_cast<engine::TableView*>(inbox->getChildByTag(ReceiveMessageLayer::kTableTag));
    ASSERT_NE(table, nullptr);
    engine::TableViewCell* cell = table->cellAtIndex(0);
    EXPECT_EQ(cell->getChildByTag(ReceiveMessageLayer::kCatIconTag), nullptr);
    std::vector<std::string> asked;
    // Null means that nothing is pending; the list then stays empty and the comparison below
    // reports it.
    if (engine::Array* pending = inbox->getPendingImageRequests())
        for (engine::Object* o : *pending) asked.push_back(dynamic_cast<engine::HttpRequest*>(o)->getUrl());
    EXPECT_EQ(asked, (std::vector<std::string>{"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"}));
    table->reloadData();  // rebuilt rows ask for nothing while a request of their tag is on its way
    EXPECT_EQ(inbox->getPendingImageRequests()->count(), 2u);

    engine::Texture* texture = engine::TextureCache::getInstance()->addImage("syam-s01.png");
    // Delivers a picture by hand, as a finished download would. The text "0" is the request's tag
    // and names the row.
    inbox->onIconTextureCreated("0", texture, nullptr);
    engine::Node* icon = cell->getChildByTag(ReceiveMessageLayer::kFriendPictureTag);
    ASSERT_NE(icon, nullptr);
    // The sprite is also kept under its row number, apart from the cell, because cells are handed
    // to other rows.
    EXPECT_EQ(inbox->getIconSprites()->objectForKey(0), icon);
    // Starts at nothing and grows to full size, so the scale is checked here and again after the
    // animation has run.
    EXPECT_FLOAT_EQ(icon->getScale(), 0);
    run(60);
    EXPECT_NEAR(icon->getScale(), 1, 0.01);
}

// A cat taller than the row fits 90 % of it; a shorter one shows at 90 % of its own size.
TEST_F(Inbox, CatIconsFitTheRow)
{
    seedPresent("1001");  // syam, 200 high (the claw game's size)
    seedPresent("1004");  // tya, 100 high
    ReceiveMessageLayer* inbox = openWithRows(2);
    auto* table = dynamic_cast<engine::TableView*>(inbox->getChildByTag(ReceiveMessageLayer::kTableTag));
    const float row = 1.1f * iconSizeHeight;
    // Scaled by this factor the 200 high picture comes out at exactly 0.9 of the row. The picture
    // of 100 is not taller than the row, so its factor does not depend on the row and it shows 90
    // high.
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getChildByTag(ReceiveMessageLayer::kCatIconTag)->getScale(), 0.9f * row / 200);
    EXPECT_FLOAT_EQ(table->cellAtIndex(1)->getChildByTag(ReceiveMessageLayer::kCatIconTag)->getScale(), 0.9f);
}

}  // namespace
