// The ask-friends popup: the friends who play, all ticked; OK asks them with one Facebook game
// request for a life or a stage unlock and reports it to the server, where the friends find it
// in their inboxes. Its window rules, its log-in path, check boxes out of view, its place over
// another popup and answers that come late.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InboxTest.h"
#include "core/Numbers.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "social/FriendRows.h"
#include "engine/menus/MenuItem.h"
#include "library/values/CCScore.h"
#include "support/SceneTest.h"

namespace {

using socialtest::FriendListFixture;
using socialtest::PostCounter;
using socialtest::shoot;
using Outcome = platform::desktop::FacebookStandIn::Outcome;

class AskFriends : public FriendListFixture<EngineTest> {
protected:
    // Installs player 1000 first, as the popup's server request carries that udid, then waits for
    // both the list and the show animation, which may end in either order. The checks are EXPECTs,
    // so a popup with the wrong number of rows is still returned; a null list counts as 0 rows.
    SendMessageLayer* openWithRows(SendMessageLayerMessageType kind, unsigned rows)
    {
        becomePlayer(players["1000"]);
        SendMessageLayer* popup = map->openAskFriends(kind);
        EXPECT_TRUE(pumpUntil([&] {
            return popup->getChildByTag(SendMessageLayer::kLoadingTag) == nullptr && popup->getIsShowing() &&
                   !popup->getIsShowActionRunning();
        }));
        EXPECT_EQ(popup->getFriendLst() ? popup->getFriendLst()->count() : 0u, rows);
        return popup;
    }
    static engine::TableView* tableOf(SendMessageLayer* popup)
    {
        return dynamic_cast<engine::TableView*>(popup->getChildByTag(SendMessageLayer::kTableTag));
    }
    static engine::MenuItem* button(SendMessageLayer* popup, int tag)
    {
        return dynamic_cast<engine::MenuItem*>(popup->getMenu()->getChildByTag(tag));
    }
};

// For both kinds: what goes to the server and to Facebook; then 1001 finds the request.
TEST_F(AskFriends, AsksTheTickedFriendsAndTheirInboxesListTheRequest)
{
    // Both kinds send this stage as stage_no when they ask for the friends, but only the stage
    // kind repeats it as extra in the request itself.
    lastSelectedStageTag->setValue(37);
    const struct {
        SendMessageLayerMessageType kind;
        const char* message;
        const char* title;
        int requestType;
        const char* extra;
        const char* inboxKind;
    } kinds[] = {
        {SendMessageLayerMessageTypeLife, "ライフ回復をお願い", "ライフ", 1, "", "life_request"},
        {SendMessageLayerMessageTypeStage, "ステージ解放をお願い", "ステージ", 2, R"("extra":37,)", "stage_unlock_request"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.title);
        // Each round starts from a reset server, so the counts of one below hold for both kinds
        // and the players need new udids. 1004 is not seeded again, which is why four Facebook
        // friends give three rows.
        adminPost("reset");
        players["1000"] = seedPlayer(R"({"facebook_id":"1000","life_num":2})");
        for (const char* id : {"1001", "1002", "1003"})
            players[id] = seedPlayer(R"({"facebook_id":")" + std::string(id) + R"(","my_vezu":"syam"})");
        PostCounter dismissed(notificationName_dismissLoadingSprite);
        SendMessageLayer* popup = openWithRows(k.kind, 3);
        const auto info = requestsTo("get_fb_friends_info.php");
        ASSERT_EQ(info.size(), 1u);
        EXPECT_EQ(text(info[0], "body"), R"(json={"udid":")" + players["1000"] +
                                             R"(","friend_list":["1001","1002","1003","1004"],"request_type":)" +
                                             std::to_string(k.requestType) + R"(,"stage_no":37})");
        // 1002 unticked: the request goes to the others.
        tap(friendrows::checkBoxOf(tableOf(popup)->cellAtIndex(1)));
        // Never leaves the game request open, so the test can read its arguments and id and then
        // answer it by hand.
        fb().setGameRequestOutcome(Outcome::Never);
        map->onSimplePopupMenuTouched(popup, button(popup, SendMessageLayer::kOkButtonTag));
        const auto* gameRequest = fb().lastRequest("sendGameRequest");
        ASSERT_NE(gameRequest, nullptr);
        EXPECT_EQ(gameRequest->args, (std::vector<std::string>{k.message, k.title, "1001,1003", "0"}));
        step();
        fb().answerSuccess(gameRequest->requestId, "fbreq-2", "1001,1003");
        ASSERT_TRUE(pumpUntil([&] { return dismissed.count == 1; }));
        const auto sent = requestsTo("send_request.php");
        ASSERT_EQ(sent.size(), 1u);
        // Facebook got the receivers as "1001,1003"; the server gets them as a JSON array. In the
        // stage round the middle reads "extra":37,"request_type":2, while the life round has no
        // extra key.
        EXPECT_EQ(text(sent[0], "body"), R"(json={"udid":")" + players["1000"] +
                                             R"(","receiver_fb_id_list":["1001","1003"],)" + k.extra +
                                             R"("request_type":)" + std::to_string(k.requestType) +
                                             R"(,"facebook_game_request_id":"fbreq-2"})");
        ASSERT_TRUE(pumpUntilRemoved(popup));

        // 1001's own inbox, on 1001's device.
        fb().setMe({"1001", "たろう", "Sato"});
        fb().setFriends({{"1000", "じぶん", "Self"}});
        dictionaryFBMe->setObject(engine::String::create("1001"), "id");
        becomePlayer(players["1001"]);
        ReceiveMessageLayer* inbox = map->openInbox();
        ASSERT_TRUE(pumpUntil([&] { return inbox->getNotificationRows() != nullptr; }));
        ASSERT_EQ(inbox->getNotificationRows()->count(), 1u);
        auto* row = dynamic_cast<engine::Dictionary*>(inbox->getNotificationRows()->objectAtIndex(0));
        EXPECT_EQ(text(row, "facebook_id"), "1000");
        EXPECT_EQ(text(row, "notification_type"), k.inboxKind);
        map->onSimplePopupKeyBackClicked(inbox);
        ASSERT_TRUE(pumpUntilRemoved(inbox));
        // Back to 1000 for the next round; openWithRows installs the player record itself.
        fb().setMe({"1000", "じぶん", "Self"});
        fb().setFriends({{"1001", "たろう", "Sato"}, {"1002", "はなこ", "Suzuki"}, {"1003", "けん", "Ito"},
                         {"1004", "ゆき", "Kato"}});
        dictionaryFBMe->setObject(engine::String::create("1000"), "id");
    }
}

// Each window gets a fresh popup: 1024 must shrink it to 0.95 and raise it by 35, while 1080 and
// 1136 share scale 1 and raise 45. The frame sits at half the content height plus the raise, so
// content height 1000 with raise 45 gives y 545.
TEST_F(AskFriends, TheWindowDecidesScaleRaiseAndFrame)
{
    const struct {
        int height;
        float scale;
        float raise;
        const char* shot;
    } windows[] = {{1024, 0.95f, 35, "ask_friends_1024"}, {1080, 1, 45, ""}, {1136, 1, 45, "ask_friends_1136"}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.height);
        harness().setFrameSize(640, w.height);
        harness().setDesignSize(engine::Size(640, w.height));
        SendMessageLayer* popup = openWithRows(SendMessageLayerMessageTypeLife, 4);
        EXPECT_FLOAT_EQ(popup->getScale(), w.scale);
        EXPECT_FLOAT_EQ(popup->getRaise(), w.raise);
        EXPECT_FALSE(popup->getIsShortWindow());
        auto* frame = dynamic_cast<engine::Sprite*>(popup->getChildByTag(SendMessageLayer::kFrameTag));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), engine::TextureCache::getInstance()->addImage("big_pop.png"));
        EXPECT_FLOAT_EQ(frame->getPositionY(), popup->getContentSize().height / 2 + w.raise);
        // The whole popup and its Facebook panel stay on the window.
        EXPECT_GE(tavishe::getNodeWorldRect(button(popup, SendMessageLayer::kInviteButtonTag)).getMinY(), 0);
        EXPECT_LE(tavishe::getNodeWorldRect(button(popup, SendMessageLayer::kCloseButtonTag)).getMinY(), w.height);
        if (*w.shot) shoot(w.shot);
        map->onSimplePopupKeyBackClicked(popup);
        ASSERT_TRUE(pumpUntilRemoved(popup));
    }
}

// Opens the popup twice while logged out: first to show that OK without rows only closes it, then
// to show that a login started from it loads the list in place, without reopening.
TEST_F(AskFriends, OpenedLoggedOutALogInFromTheInviteButtonBringsTheRows)
{
    fb().setLoggedIn(false);
    becomePlayer(players["1000"]);
    SendMessageLayer* popup = map->openAskFriends(SendMessageLayerMessageTypeLife);
    ASSERT_TRUE(pumpUntil([&] { return popup->getIsShowing() && !popup->getIsShowActionRunning(); }));
    EXPECT_EQ(popup->getChildByTag(SendMessageLayer::kLoadingTag), nullptr);
    // A request that must not happen gives nothing to wait for, so frames run for a fixed 100 ms
    // before the journal is read.
    pumpFor(100);
    EXPECT_TRUE(requestsTo("get_fb_friends_info.php").empty());
    map->onSimplePopupMenuTouched(popup, button(popup, SendMessageLayer::kOkButtonTag));  // nothing to send
    EXPECT_EQ(fb().lastRequest("sendGameRequest"), nullptr);
    ASSERT_TRUE(pumpUntilRemoved(popup));

    popup = map->openAskFriends(SendMessageLayerMessageTypeLife);
    ASSERT_TRUE(pumpUntil([&] { return popup->getIsShowing() && !popup->getIsShowActionRunning(); }));
    map->onSimplePopupMenuTouched(popup, button(popup, SendMessageLayer::kInviteButtonTag));
    // The flag shows that the press took the logged-out branch; the invite itself waits for a
    // dismissal, while the open popup starts loading its list after the login.
    EXPECT_TRUE(map->pendingInvite);
    ASSERT_TRUE(pumpUntil([&] { return popup->getChildByTag(SendMessageLayer::kLoadingTag) != nullptr; }, 20000));
    ASSERT_TRUE(pumpUntil([&] { return popup->getFriendLst() && popup->getFriendLst()->count() == 4 && tableOf(popup); },
                          20000));
}

TEST_F(AskFriends, ACheckBoxWhollyOutOfViewKeepsItsStateAndOneInViewTurns)
{
    std::vector<platform::desktop::FacebookStandIn::Person> many;
    for (int i = 1; i <= 9; ++i) {
        const std::string id = std::to_string(2000 + i);
        players[id] = seedPlayer(R"({"facebook_id":")" + id + R"(","my_vezu":"tya"})");
        many.push_back({id, "f" + std::to_string(i), ""});
    }
    fb().setFriends(many);
    SendMessageLayer* popup = openWithRows(SendMessageLayerMessageTypeLife, 9);
    engine::TableView* t = tableOf(popup);
    // Row 0's cell keeps its bottom 20 units in view: its box lies wholly above the view.
    const float rowHeight = friendrows::rowHeight();
    // Rows run from the top, so the offset showing row 0 is the view height minus all rows. With a
    // view of 500 and rows of 100, top is 500 - 900 = -400; the offset set next is -320, where row
    // 0 spans 480 to 580 and only its lowest 20 units are inside.
    const float top = t->getViewSize().height - 9 * rowHeight;
    t->setContentOffset(engine::Point(0, top + rowHeight - 20), false);
    step();
    engine::MenuItemToggle* hidden = friendrows::checkBoxOf(t->cellAtIndex(0));
    ASSERT_NE(hidden, nullptr);
    // Activated directly, since a tap could not land on a box outside the view. Index 0 is ticked
    // and index 1 unticked, and getCheckedRows holds an entry under the row number only while that
    // row is ticked.
    hidden->activate();
    EXPECT_EQ(hidden->getSelectedIndex(), 0u);
    EXPECT_NE(popup->getCheckedRows()->objectForKey(0), nullptr);
    engine::MenuItemToggle* shown = friendrows::checkBoxOf(t->cellAtIndex(2));
    ASSERT_NE(shown, nullptr);
    shown->activate();
    EXPECT_EQ(shown->getSelectedIndex(), 1u);
    EXPECT_EQ(popup->getCheckedRows()->objectForKey(2), nullptr);
    // Scrolled back, the rows keep their states.
    t->setContentOffset(engine::Point(0, top), false);
    step();
    // The boxes are looked up again, so the states come from the cells the table holds after
    // scrolling.
    EXPECT_EQ(friendrows::checkBoxOf(t->cellAtIndex(0))->getSelectedIndex(), 0u);
    EXPECT_EQ(friendrows::checkBoxOf(t->cellAtIndex(2))->getSelectedIndex(), 1u);
}

// Opened over the stage's out-of-lives popup: one step ahead of it, its menu one more.
TEST_F(AskFriends, OverAnotherPopupItsButtonsAndCheckBoxesTakeTheTaps)
{
    struct Below : tavishe::SimplePopupDelegate {
        void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override { ++touches; }
        void onSimplePopupMenuTouched(tavishe::SimplePopup*, engine::MenuItem*) override { ++presses; }
        int touches = 0, presses = 0;
    } below;
    tavishe::SimplePopup* outOfLives = tavishe::SimplePopup::create();
    outOfLives->setContentSize(engine::Size(640, 1136));
    outOfLives->setDelegate(&below);
    map->addChild(outOfLives, 1);
    outOfLives->show(nullptr, false);
    step();

    becomePlayer(players["1000"]);
    auto* popup = new SendMessageLayer();
    // Repeats the steps of MapStandIn::place, with the touch priorities and a higher z order added
    // before the show.
    popup->init(SendMessageLayerMessageTypeLife);
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
    popup->setDelegate(map);
    // A smaller number is asked first. The menu's priority is taken from the popup's new one, so
    // these two lines must stay in order: if the lower popup had -200, this one would get -201 and
    // its menu -202.
    popup->setTouchPriority(outOfLives->getTouchPriority() - 1);
    popup->getMenu()->setTouchPriority(popup->getTouchPriority() - 1);
    map->addChild(popup, 2);
    popup->release();
    popup->setPosition(engine::Point(320, -popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
    ASSERT_TRUE(pumpUntil([&] { return tableOf(popup) != nullptr && !popup->getIsShowActionRunning(); }));
    step();
    tap(friendrows::checkBoxOf(tableOf(popup)->cellAtIndex(0)));
    EXPECT_EQ(popup->getCheckedRows()->objectForKey(0), nullptr);
    // Row 0 is already unticked; one tap on the check-all box must clear the remaining rows as
    // well.
    tap(popup->getCheckAllToggle());
    EXPECT_EQ(popup->getCheckedRows()->count(), 0u);
    tap(button(popup, SendMessageLayer::kCloseButtonTag));
    ASSERT_TRUE(pumpUntilRemoved(popup));
    // The lower popup covers the same window, so zero for both counts means none of the taps above
    // got through to it.
    EXPECT_EQ(below.touches, 0);
    EXPECT_EQ(below.presses, 0);
    // This popup points at the local delegate, so it leaves the scene before the test returns.
    outOfLives->removeFromParent();
}

TEST_F(AskFriends, AnswersAfterTheDismissalSendNothingAndAFailedListKeepsTheLoadingAnimation)
{
    // The Facebook answer comes after the popup released its receivers.
    SendMessageLayer* popup = openWithRows(SendMessageLayerMessageTypeLife, 4);
    // The map holds the only lasting reference, so this one keeps the popup readable through its
    // dismissal and the late answer; the release further down balances it.
    popup->retain();
    fb().setGameRequestOutcome(Outcome::Never);
    // Called directly instead of through the OK button, so the map starts no dismissal and
    // dismissFinished alone ends the popup.
    popup->sendMessageToServer();
    const auto* gameRequest = fb().lastRequest("sendGameRequest");
    ASSERT_NE(gameRequest, nullptr);
    popup->dismissFinished();  // what the dismissal's end does, here with no indicator holding it
    EXPECT_EQ(popup->getReceiverIds(), nullptr);
    fb().answerSuccess(gameRequest->requestId, "fbreq-9", "1001");
    pumpFor(150);
    EXPECT_TRUE(requestsTo("send_request.php").empty());
    popup->removeFromParent();
    popup->release();
    // The indicator its OK put up closes, so the scene runs again.
    engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite, nullptr);

    PostCounter networkError(notificationName_showNetworkErrorPopup);
    // Stops the overlay node from reacting to the error; the counter is an observer of its own and
    // still hears it. This has to follow the post above, which the node must still receive to
    // close the indicator.
    engine::NotificationCenter::getInstance()->removeAllObservers(engine::Director::getInstance()->getNotificationNode());
    adminPost("fault", R"({"kind":"internal","endpoint":"get_fb_friends_info.php"})");
    SendMessageLayer* failed = map->openAskFriends(SendMessageLayerMessageTypeLife);
    // Waits for the second error post; the condition is equality, so the count must be seen at
    // exactly 2 after some frame.
    ASSERT_TRUE(pumpUntil([&] { return networkError.count == 2; }));
    EXPECT_NE(failed->getChildByTag(SendMessageLayer::kLoadingTag), nullptr);
    EXPECT_EQ(tableOf(failed), nullptr);
}

}  // namespace
