// Friends: presents, requests and their answers, the inbox, rankings, news and the shop list.

#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

// Players who know each other by Facebook id. Rankings and friends' info take the friends from the
// request, so a test decides who is whose friend by the list it passes.
class DevserverSocial : public DevserverTest {
protected:
    // A player logged in to Facebook with the given id and chosen cat.
    std::string friendPlayer(const std::string& facebookId, const std::string& extra = "")
    {
        // The extra text goes in just before the closing brace, so it must start with a comma, as
        // in ,"play_data":[...]; the empty default leaves valid JSON.
        return seedPlayer(R"({"facebook_id":")" + facebookId + R"(","my_vezu":"kuro")" + extra + "}");
    }

    json::Doc inbox(const std::string& udid)
    {
        json::Doc d = postJson("get_notification.php", "udid=" + udid);
        // EXPECT is used because the helper returns a value, and the ASSERT macros only work in
        // functions returning void. The inbox is an array holding a single object with all the
        // lists.
        EXPECT_TRUE(d.IsArray() && d.Size() == 1 && d[0].IsObject());
        return d;
    }

    // Returns a reference into the reply, so the reply must outlive it. In list(inbox(bob),
    // "present").Size() the temporary lives to the end of the full expression, which is long
    // enough.
    static const json::Value& list(const json::Doc& inboxReply, const char* key)
    {
        // Static, so the reference stays valid after the return. An absent list and an empty one
        // thus both read as size 0.
        static const json::Value kEmpty(rapidjson::kArrayType);
        const json::Value* v = json::member(inboxReply[0], key);
        return v && v->IsArray() ? *v : kEmpty;
    }

    // The friends are a raw JSON array of Facebook ids, and the type is "move" or "time", which
    // picks the score to order by.
    json::Doc ranking(const std::string& udid, int stage, const char* type, const std::string& friends)
    {
        return postJson("get_ranking.php", jsonBody(R"({"udid":")" + udid + R"(","stage_no":)" +
                                                    std::to_string(stage) + R"(,"type":")" + type +
                                                    R"(","friend_list":)" + friends + "}"));
    }
};

TEST_F(DevserverSocial, ALifePresentReachesTheInboxAndItsAcceptanceShowsInTheRanking)
{
    // Both players have a score on stage 1, since only players with one get a ranking row there.
    std::string alice = friendPlayer("fb-a", R"(,"play_data":[{"stage_no":1,"score_move":9}])");
    std::string bob = friendPlayer("fb-b", R"(,"play_data":[{"stage_no":1,"score_move":7}])");

    json::Doc sent = postJson("send_present.php", jsonBody(R"({"udid":")" + alice +
                                                          R"(","receiver_fb_id":"fb-b","facebook_game_request_id":"g1","present_type":1})"));
    EXPECT_EQ(json::text(sent[0], "result"), "succeed");

    json::Doc box = inbox(bob);
    ASSERT_EQ(list(box, "present").Size(), 1u);
    // The entry names the sender, because the receiver's answer further down has to say whose
    // present it takes.
    EXPECT_EQ(json::text(list(box, "present")[0], "facebook_id"), "fb-a");
    EXPECT_EQ(json::text(list(box, "present")[0], "my_vezu"), "kuro");

    // Alice's heart for Bob: sent, not yet taken.
    json::Doc before = ranking(alice, 1, "move", R"(["fb-b"])");
    // Only Bob was listed as a friend, so the second row is Alice's own: the asking player is
    // ranked among the friends.
    ASSERT_EQ(before.Size(), 2u);
    const json::Value& bobRow = before[0];  // 7 moves ranks first
    EXPECT_EQ(json::text(bobRow, "facebook_id"), "fb-b");
    // In a friend's row these members describe the asking player's present to that friend: a date
    // means one was sent, and del_flag 0 means it is still waiting.
    EXPECT_FALSE(json::text(bobRow, "send_date").empty());
    EXPECT_EQ(json::integer(bobRow, "del_flag"), 0);
    EXPECT_EQ(json::integer(bobRow, "limit_minutes"), 60);
    // The clock moves, so only the length is checked; a date and time down to the second, such as
    // 2026-12-01 10:00:00, takes 19 characters.
    EXPECT_EQ(json::text(bobRow, "server_time").size(), 19u);

    // The answer names the sender and the kind but not "g1", so the present must be found without
    // its game-request id.
    postJson("send_response.php", jsonBody(R"({"udid":")" + bob +
                                           R"(","response":[{"facebook_id":"fb-a","notification_type":"life_present","my_vezu":"kuro","test_facebook_name":""}]})"));
    EXPECT_EQ(list(inbox(bob), "present").Size(), 0u);
    // The earlier reply is a snapshot, so the ranking is asked for again. The flag turning to 1 is
    // how Alice learns that her present was taken.
    json::Doc after = ranking(alice, 1, "move", R"(["fb-b"])");
    EXPECT_EQ(json::integer(after[0], "del_flag"), 1);
}

TEST_F(DevserverSocial, AnsweringALifeRequestSendsTheAskerALife)
{
    std::string alice = friendPlayer("fb-a");
    std::string bob = friendPlayer("fb-b");
    // Of the three receivers one plays, one is unknown and one is the asker. Only Bob may get a
    // request, and the other two must not spoil it for him.
    postJson("send_request.php", jsonBody(R"({"udid":")" + alice +
                                          R"(","receiver_fb_id_list":["fb-b","fb-nobody","fb-a"],"request_type":1,"facebook_game_request_id":"g7"})"));
    json::Doc box = inbox(bob);
    ASSERT_EQ(list(box, "request").Size(), 1u);
    EXPECT_EQ(json::integer(list(box, "request")[0], "request_type"), 1);
    // A life request carries no stage, so the member is left out altogether instead of being sent
    // empty.
    EXPECT_EQ(json::member(list(box, "request")[0], "extra"), nullptr);
    EXPECT_EQ(list(inbox(alice), "request").Size(), 0u);  // never to oneself

    // The answer carries "g8" although the request was "g7", and it still closes the request, so
    // the match does not depend on that id. The body is kept because it is sent twice.
    std::string answer = jsonBody(R"({"udid":")" + bob +
                                  R"(","response":[{"facebook_id":"fb-a","notification_type":"life_request","facebook_game_request_id":"g8"}]})");
    postJson("send_response.php", answer);
    EXPECT_EQ(list(inbox(bob), "request").Size(), 0u);
    json::Doc aliceBox = inbox(alice);
    ASSERT_EQ(list(aliceBox, "present").Size(), 1u);
    // The direction turns round: the asker's present comes from the player who answered.
    EXPECT_EQ(json::text(list(aliceBox, "present")[0], "facebook_id"), "fb-b");

    // Answering again with no open request gives nothing more.
    postJson("send_response.php", answer);
    // The first answer closed the request, so the repeat finds nothing open and the count stays at
    // one present instead of two.
    EXPECT_EQ(list(inbox(alice), "present").Size(), 1u);
}

TEST_F(DevserverSocial, HelpingWithAStageUnlockAddsTheHelperToTheAskersRecord)
{
    std::string alice = friendPlayer("fb-a");
    std::string bob = friendPlayer("fb-b");
    // Type 2 asks for help with a stage, and "extra" carries the stage number, here 37.
    postJson("send_request.php", jsonBody(R"({"udid":")" + alice +
                                          R"(","receiver_fb_id_list":["fb-b"],"extra":37,"request_type":2})"));
    json::Doc box = inbox(bob);
    ASSERT_EQ(list(box, "request").Size(), 1u);
    EXPECT_EQ(json::integer(list(box, "request")[0], "request_type"), 2);
    // The stage was sent as a number but comes back as text, and the answer below returns it as
    // text too. The server has to accept both forms.
    EXPECT_EQ(json::text(list(box, "request")[0], "extra"), "37");

    postJson("send_response.php", jsonBody(R"({"udid":")" + bob +
                                           R"(","response":[{"facebook_id":"fb-a","notification_type":"stage_unlock_request","extra":"37"}]})"));
    // The answer came from Bob, but the change is in Alice's record: the unlock belongs to the
    // player who asked.
    json::Doc rec = record(alice);
    const json::Value* unlocks = json::member(rec, "unlock_stage_info");
    ASSERT_TRUE(unlocks && unlocks->IsArray());
    ASSERT_EQ(unlocks->Size(), 1u);
    EXPECT_EQ(json::integer((*unlocks)[0], "stage_no"), 37);
    // The entry holds the helper's numeric player id, not the Facebook id used in the requests.
    EXPECT_EQ(json::integer((*unlocks)[0], "unlock_user_id"), json::integer(record(bob), "id"));
    EXPECT_EQ(json::integer((*unlocks)[0], "enable_flag"), 1);
    EXPECT_EQ(json::integer((*unlocks)[0], "del_flag"), 0);
}

TEST_F(DevserverSocial, RankingOrdersFriendsByTheStagesScore)
{
    // A stage's row is found at index stage - 1, so each list starts with a bare row for stage 1.
    // The scores are chosen to give opposite orders by moves (10, 15, 30) and by time (2000, 3000,
    // 4000).
    std::string me = friendPlayer("fb-me", R"(,"play_data":[{"stage_no":1},{"stage_no":2,"score_time":3000,"score_move":15}])");
    friendPlayer("fb-1", R"(,"play_data":[{"stage_no":1},{"stage_no":2,"score_time":2000,"score_move":30}])");
    friendPlayer("fb-2", R"(,"play_data":[{"stage_no":1},{"stage_no":2,"score_time":4000,"score_move":10}])");
    friendPlayer("fb-3", R"(,"play_data":[{"stage_no":1}])");  // never cleared stage 2
    // With 1 and 1 this player would lead both rankings if friends were not filtered by the sent
    // list.
    friendPlayer("fb-x", R"(,"play_data":[{"stage_no":1},{"stage_no":2,"score_time":1,"score_move":1}])");

    // Reduces a reply to its ids in row order, so one comparison covers who is listed as well as
    // the order.
    auto ids = [](const json::Doc& rows) {
        std::vector<std::string> out;
        for (const json::Value& r : rows.GetArray()) out.push_back(json::text(r, "facebook_id"));
        return out;
    };
    const std::string friends = R"(["fb-1","fb-2","fb-3"])";  // fb-x is nobody's friend here
    // 10 moves come before 15 and 30; fb-3 has a row for stage 1 only and is left out.
    EXPECT_EQ(ids(ranking(me, 2, "move", friends)), (std::vector<std::string>{"fb-2", "fb-me", "fb-1"}));
    EXPECT_EQ(ids(ranking(me, 2, "time", friends)), (std::vector<std::string>{"fb-1", "fb-me", "fb-2"}));
    json::Doc rows = ranking(me, 2, "time", friends);
    EXPECT_EQ(json::integer(rows[0], "score_time"), 2000);
    // Row 1 is the asking player, to whom no present was sent, so the date is an empty text.
    EXPECT_EQ(json::text(rows[1], "send_date"), "");
    // Nobody has a row for stage 9, and stage 0 would mean index -1. Both give an empty list and
    // not an error.
    EXPECT_TRUE(ranking(me, 9, "move", friends).Empty());
    EXPECT_TRUE(ranking(me, 0, "move", friends).Empty());
}

TEST_F(DevserverSocial, FriendsInfoListsOnlyPlayingFriends)
{
    std::string me = friendPlayer("fb-me");
    friendPlayer("fb-1", R"(,"test_facebook_name":"Tester")");
    // The list holds a player, an unknown id, the caller and a repeat of the first. Just one row
    // may come back, so unknown ids, oneself and duplicates all drop out.
    json::Doc rows = postJson("get_fb_friends_info.php",
                              jsonBody(R"({"udid":")" + me +
                                       R"(","friend_list":["fb-1","fb-unknown","fb-me","fb-1"],"request_type":1,"stage_no":0})"));
    ASSERT_TRUE(rows.IsArray());
    ASSERT_EQ(rows.Size(), 1u);
    EXPECT_EQ(json::text(rows[0], "facebook_id"), "fb-1");
    EXPECT_EQ(json::text(rows[0], "my_vezu"), "kuro");
    EXPECT_EQ(json::text(rows[0], "test_facebook_name"), "Tester");
}

TEST_F(DevserverSocial, NewsCountsInTheInboxUntilRead)
{
    std::string me = newPlayer();
    // In the raw literal \n is still a backslash and an n, which JSON decodes to a line break. The
    // body read back below must hold that real line break.
    admin("seed_news", R"({"display_date":"2026/12/01","body":"first\nline two"})");
    admin("seed_news", R"({"display_date":"2026/12/24","body":"second"})");
    EXPECT_EQ(list(inbox(me), "information").Size(), 2u);

    // Asking for the news is what marks it as read for this player, so the inbox is looked at
    // before and after.
    json::Doc news = postJson("get_information.php", "udid=" + me);
    ASSERT_EQ(news.Size(), 2u);
    EXPECT_EQ(json::text(news[0], "body"), "second");  // newest at the top
    EXPECT_EQ(json::text(news[1], "body"), "first\nline two");
    EXPECT_EQ(list(inbox(me), "information").Size(), 0u);

    admin("seed_news", R"({"display_date":"2026/12/25","body":"third"})");
    // Only the item added after the reading counts as unread, although the next request still
    // lists all three.
    EXPECT_EQ(list(inbox(me), "information").Size(), 1u);
    EXPECT_EQ(postJson("get_information.php", "udid=" + me).Size(), 3u);
}

TEST_F(DevserverSocial, ShopListComesFromTheStore)
{
    std::string me = newPlayer();
    json::Doc rows = postJson("get_purchase_item_list.php", "udid=" + me);
    ASSERT_TRUE(rows.IsArray());
    // Nothing was seeded, so the store must already offer at least one item of its own.
    ASSERT_FALSE(rows.Empty());
    EXPECT_TRUE(json::isText(rows[0], "purchase_id"));
    EXPECT_TRUE(json::integer(rows[0], "price").has_value());

    // The given list replaces the stored one; appending would leave more than the single row
    // expected below.
    admin("purchase_items",
          R"({"items":[{"purchase_id":"jp.co.brinmoor.vezu_catcatcher1","price":120,"image":"a.png","num":1}]})");
    json::Doc replaced = postJson("get_purchase_item_list.php", "udid=" + me);
    ASSERT_EQ(replaced.Size(), 1u);
    EXPECT_EQ(json::text(replaced[0], "purchase_id"), "jp.co.brinmoor.vezu_catcatcher1");
}

// A seeded request carries its game-request id; the game's deletion of app requests closes
// exactly the caller's open requests with a listed id.
TEST_F(DevserverSocial, DeletedAppRequestsLeaveOnlyTheCallersInbox)
{
    std::string alice = friendPlayer("fb-a");
    std::string bob = friendPlayer("fb-b");
    // Bob gets three requests: one with "fbreq-1", one with "fbreq-2" and one without an id. Alice
    // gets one that shares "fbreq-1", to show that the id alone does not decide.
    admin("seed_request", R"({"from_udid":")" + alice + R"(","to_udid":")" + bob +
                              R"(","request_type":1,"facebook_game_request_id":"fbreq-1"})");
    admin("seed_request", R"({"from_udid":")" + alice + R"(","to_udid":")" + bob +
                              R"(","request_type":2,"extra":37,"facebook_game_request_id":"fbreq-2"})");
    admin("seed_request", R"({"from_udid":")" + alice + R"(","to_udid":")" + bob + R"(","request_type":1})");
    admin("seed_request", R"({"from_udid":")" + bob + R"(","to_udid":")" + alice +
                              R"(","request_type":1,"facebook_game_request_id":"fbreq-1"})");
    ASSERT_EQ(list(inbox(bob), "request").Size(), 3u);

    // The empty entry in the list is deliberate: Bob's request without an id must not count as a
    // match for it.
    postJson("delete_facebook_app_request_from_mobile_app.php",
             jsonBody(R"({"udid":")" + bob + R"(","facebook_user_id":"fb-b","facebook_game_request_ids":["fbreq-1",""]})"));
    json::Doc box = inbox(bob);
    ASSERT_EQ(list(box, "request").Size(), 2u) << "an empty id closes nothing";
    // The survivors keep their order: first "fbreq-2" with type 2, then the one without an id with
    // type 1.
    EXPECT_EQ(json::integer(list(box, "request")[0], "request_type"), 2);
    EXPECT_EQ(json::integer(list(box, "request")[1], "request_type"), 1);
    EXPECT_EQ(list(inbox(alice), "request").Size(), 1u) << "another player's request of that id stays";
}

}  // namespace
}  // namespace devserver::testing
