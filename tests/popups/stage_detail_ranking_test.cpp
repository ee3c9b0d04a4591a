// The friends' ranking of the stage detail against the local game server: the ranking request,
// the cells in reply order, the heart rule, and the life present after the Facebook answer.

#include "StageDetailTest.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/labels/LabelTTF.h"
#include "engine/views/ScrollView.h"

namespace {

using Outcome = platform::desktop::FacebookStandIn::Outcome;

class StageDetailRankingTest : public StageDetailTest {
protected:
    void SetUp() override
    {
        StageDetailTest::SetUp();
        setClock(1798195800);  // 2026-12-25 10:10:00 UTC
        fb().setLoggedIn(true);
        setMe(R"({"id":"fb_me","first_name":"Mio"})");
        // The server's id for the new player becomes the stored udid, which ties the requests sent
        // by the popup to this seeded record. The local play data repeats the server's 6 moves on
        // stage 12.
        me = seedPlayer(R"({"facebook_id":"fb_me","my_vezu":"mike","play_data":)" + plays(6) + "}");
        engine::UserDefault::getInstance()->setStringForKey("udid", me);
        installUserInfo("[{\"play_data\":" + plays(6) + "}]");
    }

    // "play_data" up to stage 12 whose stage-12 entry has that many moves.
    static std::string plays(int moves)
    {
        // Stages 1 to 11 get 3 moves each and only stage 12 varies, so plays(6) and plays(9)
        // differ in the ranked stage alone.
        std::string rows;
        for (int s = 1; s <= 12; ++s)
            rows += (s > 1 ? "," : "") + std::string(R"({"stage_no":)") + std::to_string(s) + R"(,"score_time":0,"score_move":)" +
                    std::to_string(s == 12 ? moves : 3) + "}";
        return "[" + rows + "]";
    }
    void friends(int count)
    {
        // Ids and names share a number from 1 up, fb_f1 being Friend1. This only makes them
        // friends on Facebook; a friend also needs seedPlayer to have a record on the game server.
        std::vector<platform::desktop::FacebookStandIn::Person> people;
        for (int i = 1; i <= count; ++i) people.push_back({"fb_f" + std::to_string(i), "Friend" + std::to_string(i), ""});
        fb().setFriends(people);
    }
    StageDetailLayer* openRanked(unsigned expectedCells)
    {
        StageDetailLayer* popup = openDetail(12);
        // Cells and an idle client are both awaited, so no request is still running when the test
        // goes on. More cells than expected also end the wait, so a test that needs the exact
        // number checks it itself. A timeout is reported, but the popup is returned all the same.
        EXPECT_TRUE(pumpUntil([&] { return popup->rankingCellCount >= expectedCells && clientsIdle(); }))
            << popup->rankingCellCount;
        step();
        return popup;
    }
    static bool clientsIdle() { return VeskHttpClient::getInstance()->isIdle(); }
    // The cells' names in rank order.
    static std::vector<std::string> names(StageDetailLayer* popup)
    {
        // Rank is read from the x position, not from the order of the children, so the names come
        // out as a player sees them from left to right.
        std::vector<std::pair<float, std::string>> cells;
        for (engine::Object* o : *popup->rankingContainer->getChildren()) {
            auto* cell = static_cast<engine::Node*>(o);
            // The menu with the hearts sits in the same container as the cells and has to be
            // passed over.
            if (dynamic_cast<engine::Menu*>(cell)) continue;
            for (engine::Object* c : *cell->getChildren())
                if (auto* l = dynamic_cast<engine::LabelTTF*>(c)) cells.push_back({cell->getPositionX(), l->getString()});
        }
        std::sort(cells.begin(), cells.end());
        std::vector<std::string> out;
        for (auto& c : cells) out.push_back(c.second);
        return out;
    }
    static std::vector<engine::MenuItemToggle*> hearts(StageDetailLayer* popup)
    {
        std::vector<engine::MenuItemToggle*> out;
        // The hearts' menu is found by a tag equal to the popup's own id. When there is no such
        // menu the result is empty, so callers check the size before they index. The items come in
        // child order, which the tests take as rank order.
        auto* menu = static_cast<engine::Node*>(popup->rankingContainer->getChildByTag(static_cast<int>(popup->getID())));
        if (!menu) return out;
        for (engine::Object* o : *menu->getChildren()) out.push_back(static_cast<engine::MenuItemToggle*>(o));
        return out;
    }

    // The game server's id for the player, sent as "udid". It is not the Facebook id, which is
    // fb_me throughout.
    std::string me;
};

TEST_F(StageDetailRankingTest, TheRequestCarriesTheFriendsInOrderAndNeverThePlayer)
{
    friends(5);
    // The friends have no server records here, so waiting for a single cell, the player's own, is
    // enough.
    openRanked(1);
    const std::vector<std::string> sent = bodies("get_ranking.php");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so the order of the keys, the order of the friends and the
    // absence of fb_me from the list are all fixed by this one check.
    EXPECT_EQ(sent[0], R"(json={"udid":")" + me +
                           R"(","stage_no":12,"type":"move","friend_list":["fb_f1","fb_f2","fb_f3","fb_f4","fb_f5"]})");
}

TEST_F(StageDetailRankingTest, RowsAreRankedInReplyOrderSkippingUnknownIds)
{
    friends(2);
    // The planted reply has five elements, of which three may become cells: fb_stranger is neither
    // the player nor a friend, and the bare 17 is not a record. Friend2 stands before Friend1, the
    // reverse of the friend list, so the names below show that the reply's order is kept.
    adminPost("fault", R"({"count":1,"endpoint":"get_ranking.php","status":200,"body":"[)"
                       R"({\"facebook_id\":\"fb_me\",\"my_vezu\":\"mike\",\"score_move\":5},)"
                       R"({\"facebook_id\":\"fb_stranger\",\"my_vezu\":\"mike\",\"score_move\":6},)"
                       R"({\"facebook_id\":\"fb_f2\",\"my_vezu\":\"syam\",\"score_move\":7.9,\"send_date\":\"\"},)"
                       R"({\"facebook_id\":\"fb_f1\",\"my_vezu\":\"mike\",\"score_move\":9},)"
                       R"(17]"})");
    StageDetailLayer* popup = openRanked(3);
    EXPECT_EQ(popup->rankingCellCount, 3u);
    EXPECT_EQ(names(popup), (std::vector<std::string>{"Mio", "Friend2", "Friend1"}));
    EXPECT_TRUE(has(digitTexts(popup->rankingContainer), "7")) << "the fraction dropped";
    std::vector<engine::MenuItemToggle*> h = hearts(popup);
    ASSERT_EQ(h.size(), 3u);
    // The player's own heart is off and shows its second state, while Friend2's empty send_date
    // means nothing was sent yet and leaves that heart on.
    EXPECT_FALSE(h[0]->isEnabled()) << "the player's own";
    EXPECT_EQ(h[0]->getSelectedIndex(), 1u);
    EXPECT_TRUE(h[1]->isEnabled());
    EXPECT_EQ(popup->getChildByTag(StageDetailLayer::kLoadingTag), nullptr);
    EXPECT_TRUE(popup->rankingScrollView->isVisible());
    EXPECT_NE(popup->myRankingCell, nullptr);
}

TEST_F(StageDetailRankingTest, WithoutAMeRecordThePlayersRowIsSkipped)
{
    // Both the answer about the player and the global record are cleared before the popup opens,
    // so nothing left from the setup can supply a name for the fb_me row.
    setMe("");
    engine::safeRelease(dictionaryFBMe);
    friends(1);
    adminPost("fault", R"({"count":1,"endpoint":"get_ranking.php","status":200,"body":"[)"
                       R"({\"facebook_id\":\"fb_me\",\"score_move\":5},{\"facebook_id\":\"fb_f1\",\"score_move\":9}]"})");
    StageDetailLayer* popup = openRanked(1);
    EXPECT_EQ(names(popup), (std::vector<std::string>{"Friend1"}));
    // Without a row for the player this pointer stays null, so code that updates the player's icon
    // has to allow for that.
    EXPECT_EQ(popup->myRankingCell, nullptr);
}

TEST_F(StageDetailRankingTest, ASixthCellTakesTheRankFiveMark)
{
    friends(5);
    // The friends get 7 to 11 moves behind the player's 6. No two scores are equal, so the
    // expected order does not depend on how ties are settled.
    for (int i = 1; i <= 5; ++i)
        seedPlayer(R"({"facebook_id":"fb_f)" + std::to_string(i) + R"(","my_vezu":"mike","play_data":)" + plays(6 + i) + "}");
    StageDetailLayer* popup = openRanked(6);
    EXPECT_EQ(names(popup), (std::vector<std::string>{"Mio", "Friend1", "Friend2", "Friend3", "Friend4", "Friend5"}));
    // There is no mark beyond five: the fifth and the sixth cell both use this picture, hence two
    // of them.
    EXPECT_EQ(spritesOf(popup->rankingContainer, "tomodachi_nikukyuu_number5.png").size(), 2u);
}

struct HeartCase {
    const char* name;
    const char* sendDate;
    const char* serverTime;
    // The text goes into the JSON unquoted, so "59.9" arrives as a number; an empty one leaves the
    // key out entirely.
    const char* limit;  // JSON of "limit_minutes", "" for none
    int delFlag;
    bool available;
};

// The rule is a plain function of one row, so these cases need neither the popup nor the server.
class HeartRule : public ::testing::TestWithParam<HeartCase> {};

TEST_P(HeartRule, DecidesTheHeart)
{
    const HeartCase c = GetParam();
    std::string json = std::string(R"([{"send_date":")") + c.sendDate + R"(","server_time":")" + c.serverTime + "\"";
    if (*c.limit) json += std::string(R"(,"limit_minutes":)") + c.limit;
    json += ",\"del_flag\":" + std::to_string(c.delFlag) + "}]";
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(isHeartAvailable(static_cast<engine::Dictionary*>(rows->firstObject())), c.available) << c.name;
}

// A heart is open if nothing was sent, or if del_flag is 1 and the limit has passed. From 09:30 to
// 10:30 is exactly 60 minutes and suffices. From 09:31 it is 59: too short for the default of 60,
// yet enough for 59.9, whose fraction is dropped. A date that cannot be read keeps the heart shut.
INSTANTIATE_TEST_SUITE_P(
    Rows, HeartRule,
    ::testing::Values(HeartCase{"never sent", "", "2026-12-25 10:30:00", "60", 0, true},
                      HeartCase{"30 minutes ago", "2026-12-25 10:00:00", "2026-12-25 10:30:00", "60", 1, false},
                      HeartCase{"61 minutes, kept", "2026-12-25 09:29:00", "2026-12-25 10:30:00", "60", 0, false},
                      HeartCase{"61 minutes, accepted", "2026-12-25 09:29:00", "2026-12-25 10:30:00", "60", 1, true},
                      HeartCase{"exactly 60, accepted", "2026-12-25 09:30:00", "2026-12-25 10:30:00", "60", 1, true},
                      HeartCase{"no limit reads 60", "2026-12-25 09:31:00", "2026-12-25 10:30:00", "", 1, false},
                      HeartCase{"59.9 reads 59", "2026-12-25 09:31:00", "2026-12-25 10:30:00", "59.9", 1, true},
                      HeartCase{"broken send_date", "yesterday", "2026-12-25 10:30:00", "60", 1, false},
                      HeartCase{"broken server_time", "2026-12-25 09:00:00", "later", "60", 1, false}));

class StageDetailHeartTest : public StageDetailRankingTest {
protected:
    void SetUp() override
    {
        StageDetailRankingTest::SetUp();
        // The one friend has 9 moves against the player's 6, so the friend is always second and
        // the friend's heart has index 1.
        friends(1);
        seedPlayer(R"({"facebook_id":"fb_f1","my_vezu":"syam","play_data":)" + plays(9) + "}");
    }
    engine::MenuItemToggle* friendHeart(StageDetailLayer* popup)
    {
        std::vector<engine::MenuItemToggle*> h = hearts(popup);
        // A function that returns a value cannot use ASSERT, so a wrong count is recorded here and
        // null is returned; the callers then stop on the null.
        EXPECT_EQ(h.size(), 2u);
        return h.size() == 2 ? h[1] : nullptr;
    }
};

// One way the Facebook dialog can end, whether a present goes to the game server after it, and
// whether that present carries a request id.
struct AnswerCase {
    const char* name;
    Outcome outcome;
    bool sends;
    bool withRequestId;
};

class StageDetailHeartAnswers : public StageDetailHeartTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(StageDetailHeartAnswers, TheAnswerDecidesThePresent)
{
    const AnswerCase c = GetParam();
    fb().setGameRequestOutcome(c.outcome);
    // The log starts before the popup opens, so the exact comparison below also rules out loading
    // notifications posted during the opening.
    NotificationLog log({notificationName_showLoadingSprite, notificationName_dismissLoadingSprite_Soon});
    StageDetailLayer* popup = openRanked(2);
    engine::MenuItemToggle* heart = friendHeart(popup);
    ASSERT_NE(heart, nullptr);
    ASSERT_TRUE(heart->isEnabled());
    tap(heart);
    ASSERT_NE(fb().lastRequest("sendGameRequest"), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return log.count(notificationName_dismissLoadingSprite_Soon) == 1; }));
    // The dismissal alone does not prove that the present has gone out, so the client must fall
    // idle too. The short extra wait gives a stray second request or notification time to appear.
    EXPECT_TRUE(pumpUntil([&] { return clientsIdle(); }));
    pumpFor(50);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "18"})) << c.name;
    const std::vector<std::string> sent = bodies("send_present.php");
    if (!c.sends) {
        EXPECT_TRUE(sent.empty()) << c.name;
        // After a cancel the heart is back in its first state and can be tapped again, as nothing
        // was sent.
        EXPECT_TRUE(heart->isEnabled());
        EXPECT_EQ(heart->getSelectedIndex(), 0u);
        return;
    }
    ASSERT_EQ(sent.size(), 1u) << c.name;
    const std::string id = c.withRequestId ? R"("facebook_game_request_id":")" : "";
    EXPECT_EQ(sent[0].find("facebook_game_request_id") != std::string::npos, c.withRequestId) << sent[0];
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    // Together with the check for the ending it leaves the middle free, where the request id may
    // or may not stand.
    EXPECT_EQ(sent[0].rfind(R"(json={"udid":")" + me + R"(","receiver_fb_id":"fb_f1",)", 0), 0u) << sent[0];
    EXPECT_NE(sent[0].find(R"("present_type":1})"), std::string::npos) << sent[0];
    EXPECT_FALSE(heart->isEnabled());
    EXPECT_EQ(heart->getSelectedIndex(), 1u);

    // The next ranking knows of the present.
    popup->removeFromParent();
    StageDetailLayer* again = openRanked(2);
    // This heart belongs to a newly built popup that asked for the ranking again, so its being off
    // comes from the server's row and not from the tap on the first popup.
    engine::MenuItemToggle* later = friendHeart(again);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->isEnabled());
}

// Only a cancel holds the present back. A failed Facebook request still sends it, just without an
// id, since there is none to pass on.
INSTANTIATE_TEST_SUITE_P(Answers, StageDetailHeartAnswers,
                         ::testing::Values(AnswerCase{"cancelled", Outcome::Cancel, false, false},
                                           AnswerCase{"failed", Outcome::Fail, true, false},
                                           AnswerCase{"sent", Outcome::Succeed, true, true}));

TEST_F(StageDetailHeartTest, AHeartScrolledOutOfViewSendsNothing)
{
    StageDetailLayer* popup = openRanked(2);
    engine::MenuItemToggle* heart = friendHeart(popup);
    ASSERT_NE(heart, nullptr);
    // The content is moved 2000 units to the left, which takes the hearts out of the visible strip
    // while they remain in the menu. The tap must then neither send a request nor change the
    // heart's state.
    popup->rankingScrollView->setContentOffset(engine::Point(-2000, 0));
    step();
    tap(heart);
    run(3);
    EXPECT_EQ(fb().lastRequest("sendGameRequest"), nullptr);
    EXPECT_EQ(heart->getSelectedIndex(), 0u);
    EXPECT_TRUE(heart->isEnabled());
}

TEST_F(StageDetailRankingTest, AServerErrorShowsTheNetworkErrorAndKeepsTheIndicator)
{
    friends(2);
    NotificationLog log({notificationName_showNetworkErrorPopup});
    adminPost("fault", R"({"count":1,"endpoint":"get_ranking.php","kind":"internal"})");
    StageDetailLayer* popup = openDetail(12);
    EXPECT_TRUE(pumpUntil([&] { return log.count(notificationName_showNetworkErrorPopup) >= 1 && clientsIdle(); }));
    // The wait above ends at the first error or later, once the client is idle; the exact number
    // is checked here. One failed request posts the notification twice, from two places.
    EXPECT_EQ(log.count(notificationName_showNetworkErrorPopup), 2) << "the shared check's, then the popup's";
    EXPECT_NE(popup->getChildByTag(StageDetailLayer::kLoadingTag), nullptr);
    EXPECT_EQ(popup->rankingCellCount, 0u);
}

TEST_F(StageDetailRankingTest, AReplyAfterThePopupLeftIsIgnored)
{
    friends(2);
    // The server journals a request once it has answered it, so the test waits for the request
    // in flight instead; the delay keeps the reply back until the popup has gone.
    adminPost("fault", R"({"count":1,"endpoint":"get_ranking.php","delay_ms":1000})");
    StageDetailLayer* popup = openDetail(12);
    // The popup is read after its removal, so the test holds a reference of its own.
    engine::Ref<StageDetailLayer> kept(popup);
    // The popup must leave while the request is under way. Removing it earlier could mean that no
    // request was sent, and the test would pass without a late reply.
    EXPECT_TRUE(pumpUntil([&] { return !VeskHttpClient::getInstance()->isIdle(); }));
    popup->removeFromParent();
    EXPECT_TRUE(pumpUntil([&] { return clientsIdle(); }));
    EXPECT_EQ(bodies("get_ranking.php").size(), 1u) << "the reply came";
    pumpFor(50);
    EXPECT_EQ(popup->rankingCellCount, 0u);
    // The late reply must neither build cells nor be kept in the popup.
    EXPECT_EQ(popup->rankingResponse, nullptr);
}

TEST_F(StageDetailHeartTest, ANewCatReplacesThePlayersIconAtOnce)
{
    StageDetailLayer* popup = openRanked(2);
    ASSERT_NE(popup->myRankingCell, nullptr);
    engine::Node* before = popup->myRankingCell->getChildByTag(StageDetailLayer::kIconTag);
    ASSERT_NE(before, nullptr);
    engine::NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated,
                                                                engine::String::create("syam"));
    engine::Node* icon = popup->myRankingCell->getChildByTag(StageDetailLayer::kIconTag);
    ASSERT_NE(icon, nullptr);
    // Unlike the cat button, which keeps its sprite and changes the texture, the ranking cell gets
    // a new icon node under the same tag.
    EXPECT_NE(icon, before);
    // The new icon stands at full size at once, with no action running, whereas the icons of a
    // fresh ranking grow in.
    EXPECT_FLOAT_EQ(icon->getScale(), 1.f);
    EXPECT_EQ(icon->numberOfRunningActions(), 0u) << "no pop-in";
}

TEST_F(StageDetailHeartTest, ScreenshotLoggedInWithThreeCells)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    friends(2);
    // With 11 moves this friend comes after the player's 6 and the first friend's 9, which makes
    // the third cell.
    seedPlayer(R"({"facebook_id":"fb_f2","my_vezu":"mike","play_data":)" + plays(11) + "}");
    StageDetailLayer* popup = openRanked(3);
    run(60);  // the icons' pop-in
    const engine::Rect b = popup->getChildByTag(StageDetailLayer::kStageFrameTag)->boundingBox();
    EXPECT_TRUE(rgbNear(engine::Point(b.origin.x + 20, b.getMidY()), engine::Color3B(0xff, 0xf4, 0xe0), 3));
    EXPECT_TRUE(harness().savePNG(shotPath("stage_detail_logged_in.png")));
}

TEST_F(StageDetailHeartTest, ScreenshotLoggedInOnAShortWindow)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    // The size is changed before the popup opens, so that the layout is worked out for the shorter
    // window.
    harness().setDesignSize(engine::Size(640, 1024));
    friends(2);
    seedPlayer(R"({"facebook_id":"fb_f2","my_vezu":"mike","play_data":)" + plays(11) + "}");
    StageDetailLayer* popup = openRanked(3);
    run(60);
    EXPECT_LT(popup->getScale(), 1.f) << "shrunk to keep the close button clear of the top";
    engine::Node* close = popup->getMenu()->getChildByTag(StageDetailLayer::kCloseTag);
    // The button's top edge, measured in world units with the popup's scale included, may reach
    // 1024 - 95 = 929 at most; the 0.01 allows for float rounding.
    EXPECT_LE(tavishe::getNodeWorldRect(close).getMaxY(), 1024 - 95 + 0.01f);
    EXPECT_TRUE(harness().savePNG(shotPath("stage_detail_logged_in_1024.png")));
}

}  // namespace
