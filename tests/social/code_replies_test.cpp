// Codes against the local server, two accounts: a friend's code typed with blanks around it is
// granted once, its presents merge into the user info, and closing the reward list sends the
// record back; the code's owner then sees the use in the bonus list; a second attempt, a serial
// code with form characters, server errors and late replies.

#include <gtest/gtest.h>

#include <string>

#include "CodeScreenTest.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/helpers/CommonHelpers.h"
#include "core/SavedRequests.h"
#include "engine/labels/LabelAtlas.h"
#include "engine/menus/Menu.h"
#include "engine/network/HttpRequest.h"
#include "social/RewardLayer.h"
#include "social/TokutenListLayer.h"

namespace {

using socialtest::CodeScreenTest;
using socialtest::PostCounter;
using socialtest::shoot;

// Plays whole code exchanges against the local server and compares three places: the client's user
// info, the requests the server logged and the record it stores. A granted code first merges its
// presents into the user info and saves an update request; closing the reward list then sends that
// request through the queue, and a good answer clears both the queue and the saved copy. Counters
// on the indicator's notices show how far an exchange has come, so their running totals matter
// across a test. A player has to be seeded and made current before the screen is opened.
constexpr const char* kPartyTrack = "jp/co/brinmoor/vezu/NativeCodePartyTrack";

class CodeReplies : public CodeScreenTest {
protected:
    // The screen's menu item at the index (bonus list, copy, send, back).
    static engine::Node* button(unsigned index)
    {
        // Takes the first menu among the screen's direct children, so the indexes hold only while
        // the screen's own menu comes before any other.
        for (engine::Object* o : *screen()->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(o))
                return dynamic_cast<engine::Node*>(m->getChildren()->objectAtIndex(index));
        return nullptr;
    }
    // owned() reads the client's number and stored() the server's. Between a grant and the closing
    // of the reward list the two differ, which is why the tests check them separately.
    static double owned(const char* key) { return numericReading(lookupValue(userInfo, key)); }
    static double stored(engine::Dictionary* record, const char* key) { return numericReading(lookupValue(record, key)); }
    void leave()
    {
        // One back key closes one popup. The limit of three keeps a popup that refuses to close
        // from hanging the test; in that case the key below closes a popup instead of the screen
        // and the wait for the map fails.
        for (int i = 0; i < 3 && !popups().empty(); ++i) {
            harness().back();
            ASSERT_TRUE(settle());
            step();
        }
        harness().back();
        ASSERT_TRUE(pumpUntil([this] { return director()->getRunningScene() == map; }));
    }
    // Every common header once.
    static void expectCommonHeadersOnce(engine::Dictionary* request)
    {
        // The names are matched letter for letter with what the client sends, so another spelling
        // here would count 0. Exactly 1 also catches a header added twice, for instance when a
        // saved request is built up again before sending.
        for (const char* name : {"Device-Type", "App-Versoion", "User-Timestamp"})
            EXPECT_EQ(headerCount(request, name), 1) << name;
    }
    template <class T>
    static T* popupOf()
    {
        // Gives the first popup of the class, or null while there is none, which lets the tests
        // use it as a wait condition.
        for (tavishe::SimplePopup* p : popups())
            if (auto* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }
};

TEST_F(CodeReplies, AFriendsCodeGrantsOnceAndClosingTheListSendsTheMergedRecord)
{
    adminPost("friend_code_presents", R"({"present":[{"name":"matatabi","num":10},{"name":"ticket","num":1}]})");
    const std::string a = seedPlayer(R"({"invitation_code":"FRND2026"})");
    // B starts with 100 and 2, so the presents of 10 and 1 have to give 110 and 3 on the client
    // and later on the server.
    const std::string b = seedPlayer(R"({"matatabi_num":100,"ticket_num":2})");
    becomePlayer(b);
    PostCounter loading(notificationName_showLoadingSprite), dismissed(notificationName_dismissLoadingSprite),
        catnip(notificationName_matatabiNumUpdated), tickets(notificationName_ticketNumUpdated);
    FriendPresentScene* s = open();
    type(s->getFriendCodeBox(), " \t FRND2026");
    // type() ends with the box's return, which trims, while setText() does not. The blanks put
    // back here therefore reach the send button, and the clean code in the logged body shows that
    // sending trims as well.
    s->getFriendCodeBox()->setText(s->getFriendCodeBox()->getText() + "\t\n ");  // a pasted line feed
    tap(button(2));
    EXPECT_EQ(loading.count, 1);
    // Both conditions are needed: the reward list must be up and the indicator dismissed once, or
    // the totals below would be read too early.
    ASSERT_TRUE(pumpUntil([&] { return popupOf<RewardLayer>() != nullptr && dismissed.count == 1; }));
    ASSERT_TRUE(settle());

    const auto sent = requestsTo("send_friend_code.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0], "body"), R"(json={"udid":")" + b + R"(","friend_invitation_code":"FRND2026"})");
    expectCommonHeadersOnce(sent[0]);
    EXPECT_EQ(owned("matatabi_num"), 110);
    EXPECT_EQ(owned("ticket_num"), 3);
    // play_data must stay out of the user info, as otherwise it would travel back to the server in
    // the update body checked further down.
    EXPECT_EQ(userInfo->objectForKey("play_data"), nullptr);
    // One notice per changed number, even though both presents came in one reply.
    EXPECT_EQ(catnip.count, 1);
    EXPECT_EQ(tickets.count, 1);
    EXPECT_EQ(java().count(kPartyTrack, "sendEvent"), 2u);
    EXPECT_EQ(java().last(kPartyTrack, "sendEvent")->args[0].asInt(), 43153);
    EXPECT_TRUE(requestsTo("update_user_info.php").empty());  // saved, not sent
    engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    // The lookup gives its caller a reference to hand back, hence the release after the check; the
    // saved copy itself stays in place for the sending below.
    ASSERT_NE(saved, nullptr);
    saved->release();
    EXPECT_EQ(s->getDimLayer()->getParent(), s);
    shoot("reward_list");

    // Closing the list sends the saved record through the queue, with the indicator up.
    tap(popupOf<RewardLayer>()->getMenu()->getChildByTag(RewardLayer::kCloseButtonTag));
    // The first dismissal belonged to the code request, the second belongs to the record.
    ASSERT_TRUE(pumpUntil([&] { return dismissed.count == 2; }));
    EXPECT_EQ(loading.count, 2);
    const auto updates = requestsTo("update_user_info.php");
    ASSERT_EQ(updates.size(), 1u);
    const std::string body = text(updates[0], "body");
    // The record carries the new total, 110, and not the 10 that was added, so sending it a second
    // time could not grant the present twice.
    EXPECT_NE(body.find("\"matatabi_num\":110"), std::string::npos) << body;
    EXPECT_EQ(body.find("play_data"), std::string::npos);
    expectCommonHeadersOnce(updates[0]);
    engine::Dictionary* record = serverRecord(b);
    EXPECT_EQ(stored(record, "matatabi_num"), 110);
    EXPECT_EQ(stored(record, "ticket_num"), 3);
    // The saved copy and the queue entry go away together once the server has accepted the record;
    // one left behind would be sent again later.
    EXPECT_EQ(getSavedHttpRequestForTag("update_user_info"), nullptr);
    EXPECT_EQ(httpReqestQueue->count(), 0u);
    ASSERT_TRUE(settle());
    step();
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(s->getDimLayer()->getParent(), nullptr);

    // The code's owner sees one friend in the bonus list.
    leave();
    becomePlayer(a);
    open()->tokutenList();
    // Two stages: the list popup has to exist before its label can be looked up, and the label
    // turns visible later, when the list's own reply is in.
    ASSERT_TRUE(pumpUntil([&] {
        auto* list = popupOf<TokutenListLayer>();
        return list && list->getChildByTag(TokutenListLayer::kFriendCountTag)->isVisible();
    }));
    EXPECT_EQ(dynamic_cast<engine::LabelAtlas*>(
                  popupOf<TokutenListLayer>()->getChildByTag(TokutenListLayer::kFriendCountTag))
                  ->getString(),
              "1");
    shoot("bonus_list");

    // A second code for B: refused, with the already-used notice.
    leave();
    becomePlayer(b);
    s = open();
    s->getFriendCodeBox()->setText("FRND2026");
    s->editBoxEnter();
    // The bonus list opened for the code's owner posted no dismissal, so the total goes from 2
    // straight to 3 with the refusal.
    ASSERT_TRUE(pumpUntil([&] { return !popups().empty() && dismissed.count == 3; }));
    ASSERT_TRUE(settle());
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_TRUE(showsPicture(popups()[0], "mongon73.png"));
    // "mongon73.png" is the general failure picture, also shown for an unknown serial code;
    // "mongon227.png" is added when a code was already used.
    EXPECT_TRUE(showsPicture(popups()[0], "mongon227.png"));
    EXPECT_EQ(owned("matatabi_num"), 110);
    shoot("failure_already_used");
}

TEST_F(CodeReplies, ASerialCodeArrivesByteExactAndAnUnknownOneShowsThePlainFailure)
{
    // Form decoding would damage this code: the ampersand would end the field, the plus and %20
    // would turn into blanks. It has to arrive unchanged inside the JSON, where only the quote
    // gets a backslash.
    const std::string code = R"(A&B+C%20=D"E)";
    adminPost("seed_serial_code", R"({"code":"A&B+C%20=D\"E","present":[{"name":"nikukyuu","num":3}]})");
    const std::string b = seedPlayer(R"({"niku9_num":4})");
    becomePlayer(b);
    FriendPresentScene* s = open();
    s->getSerialCodeBox()->setText(code);
    s->editBoxEnter();
    ASSERT_TRUE(pumpUntil([&] { return popupOf<RewardLayer>() != nullptr; }));
    const auto sent = requestsTo("send_serial_code.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0], "body"), R"(json={"udid":")" + b + R"(","serial_code":"A&B+C%20=D\"E"})");
    expectCommonHeadersOnce(sent[0]);
    // The present is called "nikukyuu" but is kept under "niku9_num": 4 owned and 3 granted make
    // 7.
    EXPECT_EQ(owned("niku9_num"), 7);

    ASSERT_TRUE(settle());
    popupOf<RewardLayer>()->menu(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return popups().empty(); }));
    // The friend's box was left empty throughout. With text in both boxes the screen would show
    // its both-codes failure and send nothing.
    s->getSerialCodeBox()->setText("NOSUCHCODE");
    s->editBoxEnter();
    ASSERT_TRUE(pumpUntil([&] { return !popups().empty(); }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(showsPicture(popups()[0], "mongon73.png"));
    EXPECT_FALSE(showsPicture(popups()[0], "mongon227.png"));
}

// Each failure of a code request: the classifier's own notice first, then the network-error
// notice; nothing merges and the indicator is left to the overlay.
TEST_F(CodeReplies, ServerErrorsOnACodeRequestPostTheClassifiersNoticeThenTheNetworkError)
{
    const struct {
        const char* fault;
        const char* notice;
    } cases[] = {
        {R"({"kind":"internal"})", notificationName_showNetworkErrorPopup},
        {R"({"kind":"maintenance"})", notificationName_showServerMaintenancePopup},
        {R"({"kind":"app_version"})", notificationName_showAppForceUpdatePopup},
        {R"({"kind":"timestamp"})", notificationName_forceReplaceSceneToTitleScene},
        {R"({"kind":"lost_record"})", notificationName_forceReplaceSceneToTitleScene},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string b = seedPlayer();
        becomePlayer(b);
        FriendPresentScene* s = open();
        // Made anew in each round, so the counts start from 0 for every fault.
        PostCounter notice(c.notice), networkError(notificationName_showNetworkErrorPopup),
            dismissed(notificationName_dismissLoadingSprite);
        // Keeps the scene where it is: the test looks at the posts, not at the overlay's answer.
        engine::NotificationCenter::getInstance()->removeAllObservers(
            engine::Director::getInstance()->getNotificationNode());
        // Inserts the endpoint right behind the opening brace: {"kind":"internal"} becomes
        // {"endpoint":"send_friend_code.php","kind":"internal"}.
        adminPost("fault", std::string(c.fault).insert(1, R"("endpoint":"send_friend_code.php",)"));
        s->getFriendCodeBox()->setText("ANYCODE1");
        s->editBoxEnter();
        ASSERT_TRUE(pumpUntil([&] { return networkError.count > 0 && notice.count > 0; }));
        // Leaves time for a surplus post to turn up, since the count of network errors below has
        // to be exact.
        pumpFor(100);
        EXPECT_GE(notice.count, 1);
        // For "internal" the classifier's notice is itself the network error, so 2 posts less 1
        // leave 1; for "maintenance" there is 1 post and nothing to take off. What remains is the
        // screen's own notice.
        EXPECT_EQ(networkError.count - (c.notice == notificationName_showNetworkErrorPopup ? 1 : 0), 1);
        EXPECT_EQ(dismissed.count, 0);
        EXPECT_TRUE(popups().empty());
        director()->popScene();
        ASSERT_TRUE(pumpUntil([this] { return director()->getRunningScene() == map; }));
    }
}

TEST_F(CodeReplies, AFailedRecordStaysQueuedAndSavedAndGoesOutOnceWhenSentAgain)
{
    adminPost("friend_code_presents", R"({"present":[{"name":"matatabi","num":10}]})");
    seedPlayer(R"({"invitation_code":"FRND2026"})");
    const std::string b = seedPlayer(R"({"matatabi_num":1})");
    becomePlayer(b);
    PostCounter networkError(notificationName_showNetworkErrorPopup);
    FriendPresentScene* s = open();
    s->getFriendCodeBox()->setText("FRND2026");
    s->editBoxEnter();
    ASSERT_TRUE(pumpUntil([&] { return popupOf<RewardLayer>() != nullptr; }));
    ASSERT_TRUE(settle());
    // Set after the code's reply and before the list is closed, so the fault meets the record. It
    // is used up by that one request: the second sending below succeeds without any clearing.
    adminPost("fault", R"({"kind":"internal","endpoint":"update_user_info.php"})");
    // Takes away the overlay's observers and no others; the counter still has to receive both
    // posts.
    engine::NotificationCenter::getInstance()->removeAllObservers(engine::Director::getInstance()->getNotificationNode());
    popupOf<RewardLayer>()->menu(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return networkError.count >= 2; }));
    ASSERT_EQ(httpReqestQueue->count(), 1u);
    engine::HttpRequest* saved = getSavedHttpRequestForTag("update_user_info");
    ASSERT_NE(saved, nullptr);
    saved->release();
    // The client already owns 11 while the server still has 1. The queued request is what closes
    // that gap.
    EXPECT_EQ(stored(serverRecord(b), "matatabi_num"), 1);

    // The next sender sends it once; the server then holds the grant once.
    RequestQueueHook hook;
    // The hook names the screen on whose behalf the queue is sent; the queue entry itself is the
    // one left by the failed attempt.
    hook.screen = s;
    sendHttpRequestQueueHead(hook);
    ASSERT_TRUE(pumpUntil([&] { return httpReqestQueue->count() == 0; }));
    EXPECT_EQ(requestsTo("update_user_info.php").size(), 2u);
    // 1 and 10 make 11. The two logged requests are the failed one and the repeat, and the failed
    // one changed nothing.
    EXPECT_EQ(stored(serverRecord(b), "matatabi_num"), 11);
    EXPECT_EQ(getSavedHttpRequestForTag("update_user_info"), nullptr);
}

TEST_F(CodeReplies, AReplyAfterTheScreenLeftIsIgnored)
{
    seedPlayer(R"({"invitation_code":"FRND2026"})");
    const std::string b = seedPlayer(R"({"matatabi_num":1})");
    becomePlayer(b);
    PostCounter dismissed(notificationName_dismissLoadingSprite), networkError(notificationName_showNetworkErrorPopup);
    // The first round holds back a normal reply and the second an error, because each could do its
    // own harm on a screen that is gone: a merge or a notice.
    for (const char* fault : {R"({"delay_ms":400,"endpoint":"send_friend_code.php"})",
                              R"({"delay_ms":400,"kind":"internal","endpoint":"send_friend_code.php"})"}) {
        SCOPED_TRACE(fault);
        FriendPresentScene* s = open();
        // The screen is read after it has been popped, so the test needs its own reference, given
        // back at the end of the round.
        s->retain();
        adminPost("fault", fault);
        s->getFriendCodeBox()->setText("FRND2026");
        s->editBoxEnter();
        // Runs well inside the 400 ms delay, so the reply is still on its way when the screen
        // goes.
        leave();
        pumpFor(700);
        // Waits for the request to finish, then the short pump gives its reply frames in which it
        // could be delivered. Without both, a reply handled wrongly might come after the checks.
        engine::HttpClient::getInstance()->waitUntilIdle();
        pumpFor(50);
        EXPECT_EQ(getAddedPopupCount(s), 0u);
        s->release();
    }
    EXPECT_EQ(owned("matatabi_num"), 1);
    // Even the dismissal is left out: a reply that is dropped must not touch an indicator that
    // another screen may be using.
    EXPECT_EQ(dismissed.count, 0);
    EXPECT_EQ(networkError.count, 0);  // errors included: the classifier never sees the late reply
}

}  // namespace
