// Codes: invitation codes, serial codes and the data-transfer code are each good once.

#include "devserver/Game.h"
#include "devserver/Store.h"
#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

class DevserverCodes : public DevserverTest {
protected:
    // The code goes between the quotes as it is, so the caller must already have escaped it for
    // JSON: a code ending in D"E is passed as D\"E. postJson expects status 200, so a refused code
    // is seen in the result text and not in the status.
    json::Doc sendCode(const char* file, const char* key, const std::string& udid, const std::string& codeJson)
    {
        return postJson(file, jsonBody(R"({"udid":")" + udid + R"(",")" + key + R"(":")" + codeJson + R"("})"));
    }
};

// The second try by the same guest must name the earlier use and carry no present member at all.
// The list of used codes belongs to the inviter: it has one entry for this guest, while the
// guest's own list stays empty.
TEST_F(DevserverCodes, AFriendsInvitationCodeRewardsOncePerPlayer)
{
    std::string inviter = newPlayer();
    std::string code = json::text(record(inviter), "invitation_code");
    std::string guest = newPlayer();

    json::Doc first = sendCode("send_friend_code.php", "friend_invitation_code", guest, code);
    ASSERT_TRUE(first.IsArray() && !first.Empty());
    EXPECT_EQ(json::text(first[0], "result"), "succeed");
    const json::Value* presents = json::member(first[0], "present");
    ASSERT_TRUE(presents && presents->IsArray() && !presents->Empty());
    EXPECT_TRUE(json::isText((*presents)[0], "name"));
    EXPECT_TRUE(json::integer((*presents)[0], "num").has_value());

    json::Doc second = sendCode("send_friend_code.php", "friend_invitation_code", guest, code);
    EXPECT_NE(json::text(second[0], "result").find("you already input code in past"), std::string::npos);
    EXPECT_EQ(json::member(second[0], "present"), nullptr);

    json::Doc used = postJson("get_used_friend_code_list.php", "udid=" + inviter);
    ASSERT_TRUE(used.IsArray());
    EXPECT_EQ(used.Size(), 1u);
    EXPECT_TRUE(postJson("get_used_friend_code_list.php", "udid=" + guest).Empty());
}

// The grant of a friend code is a table the tests set; a reset brings the default back.
TEST_F(DevserverCodes, TheFriendCodeGrantIsSetThroughTheAdminSurface)
{
    // The whole reply is compared as text further down, which fixes the names, the numbers and the
    // order of the presents.
    admin("friend_code_presents", R"({"present":[{"name":"matatabi","num":10},{"name":"ticket","num":1}]})");
    std::string code = json::text(record(newPlayer()), "invitation_code");
    json::Doc granted = sendCode("send_friend_code.php", "friend_invitation_code", newPlayer(), code);
    EXPECT_EQ(json::write(granted), R"([{"result":"succeed","present":[{"name":"matatabi","num":10},{"name":"ticket","num":1}]}])");
    // A present that is not an array is refused.
    admin("friend_code_presents", R"({"present":"none"})", 400);

    admin("reset");
    // The reset also forgot the players, so a new inviter and a new code are needed before the
    // default grant of 5 can be seen.
    code = json::text(record(newPlayer()), "invitation_code");
    granted = sendCode("send_friend_code.php", "friend_invitation_code", newPlayer(), code);
    EXPECT_EQ(json::write(*json::member(granted[0], "present")), R"([{"name":"matatabi","num":5}])");
}

// The player's own code, an unknown code and an empty one all fail, with a text that must differ
// from the one for a code already used. NOSUCHCD has eight characters like a real invitation code,
// so its length does not give it away.
TEST_F(DevserverCodes, WrongInvitationCodesAreRefused)
{
    std::string me = newPlayer();
    std::string own = json::text(record(me), "invitation_code");
    for (const std::string& code : {own, std::string("NOSUCHCD"), std::string()}) {
        json::Doc reply = sendCode("send_friend_code.php", "friend_invitation_code", me, code);
        std::string result = json::text(reply[0], "result");
        EXPECT_NE(result, "succeed") << code;
        EXPECT_EQ(result.find("you already input code in past"), std::string::npos) << code;
    }
    // Refusals do not use up the player's one friend code.
    std::string other = json::text(record(newPlayer()), "invitation_code");
    EXPECT_EQ(json::text(sendCode("send_friend_code.php", "friend_invitation_code", me, other)[0], "result"),
              "succeed");
}

// The code is compared after JSON decoding but without form decoding. Player a first sends it cut
// off before the quote, then with %41 turned into A; both fail, and neither stops the exact code
// from working for a afterwards.
TEST_F(DevserverCodes, SerialCodesWithFormCharactersMatchExactly)
{
    // The code holds & + % = and a quote; only the quote is escaped, by JSON.
    admin("seed_serial_code",
          R"({"code":"A&B+C%41=D\"E","present":[{"name":"nikukyuu","num":3},{"name":"ball","num":1}],"max_uses":2})");
    std::string a = newPlayer(), b = newPlayer(), c = newPlayer();

    EXPECT_NE(json::text(sendCode("send_serial_code.php", "serial_code", a, R"(A&B+C%41=D)")[0], "result"), "succeed");
    EXPECT_NE(json::text(sendCode("send_serial_code.php", "serial_code", a, R"(A&B+CA=D\"E)")[0], "result"),
              "succeed");  // a decoded %41 is another code

    json::Doc granted = sendCode("send_serial_code.php", "serial_code", a, R"(A&B+C%41=D\"E)");
    ASSERT_EQ(json::text(granted[0], "result"), "succeed");
    const json::Value* presents = json::member(granted[0], "present");
    ASSERT_TRUE(presents && presents->Size() == 2);
    EXPECT_EQ(json::text((*presents)[0], "name"), "nikukyuu");
    EXPECT_EQ(json::integer((*presents)[0], "num"), 3);

    // The repeat by a is refused without taking one of the two uses, since b still succeeds after
    // it.
    EXPECT_NE(json::text(sendCode("send_serial_code.php", "serial_code", a, R"(A&B+C%41=D\"E)")[0], "result")
                  .find("you already input code in past"),
              std::string::npos);
    EXPECT_EQ(json::text(sendCode("send_serial_code.php", "serial_code", b, R"(A&B+C%41=D\"E)")[0], "result"),
              "succeed");
    // Two uses allowed in all.
    std::string third = json::text(sendCode("send_serial_code.php", "serial_code", c, R"(A&B+C%41=D\"E)")[0], "result");
    // The third player meets a used-up code, not a repeat of their own, so the text must not claim
    // that they entered it before.
    EXPECT_NE(third, "succeed");
    EXPECT_EQ(third.find("you already input code in past"), std::string::npos);
}

// A transfer keeps the account but gives it a new udid and a new transfer code, which is what
// shuts out the old device and makes the code good once.
TEST_F(DevserverCodes, ATransferCodeMovesTheAccountOnce)
{
    std::string oldDevice = seedPlayer(R"({"matatabi_num":321})");
    // Read before the transfer, because the code and id are needed for comparison and the old udid
    // stops working afterwards.
    json::Doc moved = record(oldDevice);
    std::string code = json::text(moved, "device_transfer_code");
    std::string newDevice = newPlayer();

    json::Doc reply = postJson("send_device_transfer_code.php",
                               jsonBody(R"({"udid":")" + newDevice + R"(","device_transfer_code":")" + code + R"("})"));
    ASSERT_TRUE(reply.IsArray() && !reply.Empty());
    EXPECT_EQ(json::text(reply[0], "result"), "succeed");
    std::string adopted = json::text(reply[0], "udid");
    ASSERT_FALSE(adopted.empty());
    EXPECT_NE(adopted, oldDevice);

    json::Doc info = postJson("get_user_info.php", "udid=" + adopted);
    EXPECT_EQ(json::integer(info[0], "matatabi_num"), 321);
    // The same id shows that the account itself moved, rather than its values being copied into
    // the new device's account.
    EXPECT_EQ(json::integer(info[0], "id"), json::integer(moved, "id"));
    EXPECT_NE(json::text(info[0], "device_transfer_code"), code);

    // The old device's udid and the used code stop working.
    auto stale = post("get_notification.php", "udid=" + oldDevice);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->status, 503);
    json::Doc again = postJson("send_device_transfer_code.php",
                               jsonBody(R"({"udid":")" + newDevice + R"(","device_transfer_code":")" + code + R"("})"));
    EXPECT_EQ(json::text(again[0], "result"), "failed");
    EXPECT_EQ(json::member(again[0], "udid"), nullptr);
}

// An account cannot be transferred onto itself, and an empty code must not match anything. Both
// come back as "failed" in a normal 200 reply.
TEST_F(DevserverCodes, OwnOrEmptyTransferCodeFails)
{
    std::string me = newPlayer();
    std::string own = json::text(record(me), "device_transfer_code");
    for (const std::string& code : {own, std::string()}) {
        json::Doc reply = postJson("send_device_transfer_code.php",
                                   jsonBody(R"({"udid":")" + me + R"(","device_transfer_code":")" + code + R"("})"));
        EXPECT_EQ(json::text(reply[0], "result"), "failed") << code;
    }
}

// The reports whose replies the game ignores, checked on the store directly.
TEST(DevserverReports, LogBodySplitsAtTheFirstToAndRequestIdsAreKept)
{
    // The store lives in memory, so the row counts start from nothing and no file is left behind.
    Store store;
    ASSERT_TRUE(store.open(":memory:"));
    // A fixed clock keeps the test independent of the real time.
    Game game(store, [] { return int64_t{1700000000}; });
    auto user = game.createUser("", nullptr, "");
    ASSERT_TRUE(user);

    // The body has two "to" fields, and the first holds two ids, yet the request makes a single
    // log row.
    Reply logged = game.handle("log_sendGameRequestToAppUserFinished.php", "udid=" + user->udid + "&to=11,22&to=33");
    EXPECT_EQ(logged.status, 200);
    EXPECT_EQ(store.countRows("game_request_logs"), 1);

    Reply deleted = game.handle("delete_facebook_app_request_from_mobile_app.php",
                                R"(json={"udid":")" + user->udid +
                                    R"(","facebook_user_id":"fb","facebook_game_request_ids":["11","22","11"]})");
    EXPECT_EQ(deleted.status, 200);
    // Three ids were sent but 11 came twice, so two rows are kept.
    EXPECT_EQ(store.countRows("deleted_game_requests"), 2);
}

}  // namespace
}  // namespace devserver::testing
