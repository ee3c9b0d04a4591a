// The boot road: server time, a new account, fetching the record, the daily bonus mark.

#include <cctype>
#include <cstdlib>
#include <ctime>

#include "support/TempDir.h"
#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

class DevserverBoot : public DevserverTest {};

// Follows the first boot in order: the server time, a new account, then its record. Both JSON
// replies are arrays holding a single object, and the game reads the fields from element 0.
TEST_F(DevserverBoot, FirstBootCreatesAnAccountWhoseRecordCanBeFetched)
{
    auto ts = post("get_server_timestamp.php", "");
    ASSERT_TRUE(ts);
    ASSERT_EQ(ts->status, 200);
    ASSERT_FALSE(ts->body.empty());
    // The digits are checked one by one because strtoll stops quietly at the first other
    // character. The cast is needed since isdigit is undefined for negative char values.
    for (char c : ts->body) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << ts->body;
    EXPECT_NEAR(std::strtoll(ts->body.c_str(), nullptr, 10), static_cast<long long>(std::time(nullptr)), 5);

    auto created = post("create_new_user.php", "");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 200);
    json::Doc reply;
    ASSERT_TRUE(json::parse(created->body, reply));
    ASSERT_TRUE(reply.IsArray() && reply.Size() == 1 && reply[0].IsObject()) << created->body;
    std::string udid = json::text(reply[0], "udid");
    EXPECT_EQ(udid.size(), 32u);

    auto fetched = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(fetched);
    ASSERT_EQ(fetched->status, 200);
    EXPECT_TRUE(fetched->has_header("User-Timestamp"));
    EXPECT_EQ(fetched->get_header_value("App-Version"), "1.6");
    EXPECT_EQ(fetched->get_header_value("Movie-AD-Timing"), "3");
    json::Doc info;
    ASSERT_TRUE(json::parse(fetched->body, info));
    ASSERT_TRUE(info.IsArray() && info.Size() == 1 && info[0].IsObject()) << fetched->body;
    const json::Value& rec = info[0];
    EXPECT_EQ(json::text(rec, "udid"), udid);
    EXPECT_EQ(json::integer(rec, "life_num"), 5);
    EXPECT_EQ(json::text(rec, "my_vezu"), "mike");
    EXPECT_EQ(json::text(rec, "invitation_code").size(), 8u);
    EXPECT_FALSE(json::text(rec, "device_transfer_code").empty());
    EXPECT_TRUE(json::integer(rec, "id").has_value());
}

TEST_F(DevserverBoot, TwoAccountsGetDifferentUdidsAndCodes)
{
    std::string a = newPlayer(), b = newPlayer();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_NE(json::text(record(a), "invitation_code"), json::text(record(b), "invitation_code"));
    EXPECT_NE(json::text(record(a), "device_transfer_code"), json::text(record(b), "device_transfer_code"));
}

// The status stays 200, so only the empty body tells an unknown player from a known one. A
// well-formed udid that was never issued and an empty one are treated alike.
TEST_F(DevserverBoot, UnknownUdidGetsAnEmptyRecordReply)
{
    // An empty body tells the title to create a new account.
    for (const char* body : {"udid=0123456789abcdef0123456789abcdef", "udid="}) {
        auto res = post("get_user_info.php", body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << body;
        EXPECT_EQ(res->body, "") << body;
    }
}

// The referer value contains =, & and percent escapes of its own and must still be accepted. A
// body that is not empty but has no key and value, such as "nonsense", gives 400.
TEST_F(DevserverBoot, RefererOfANewAccountIsAccepted)
{
    auto res = post("create_new_user.php", "referer=https://fb.me/x?a=1&request_ids=11%2C22");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto bad = post("create_new_user.php", "nonsense");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

// The offset is in seconds, so 86400 puts the server one day ahead. The body and the
// User-Timestamp header must both move, or the client would see two clocks.
TEST_F(DevserverBoot, ServerClockFollowsTheOffset)
{
    admin("mode", R"({"clock_offset":86400})");
    auto ts = post("get_server_timestamp.php", "");
    ASSERT_TRUE(ts);
    EXPECT_NEAR(std::strtoll(ts->body.c_str(), nullptr, 10), static_cast<long long>(std::time(nullptr)) + 86400, 5);
    EXPECT_NEAR(std::strtoll(ts->get_header_value("User-Timestamp").c_str(), nullptr, 10),
                static_cast<long long>(std::time(nullptr)) + 86400, 5);
}

// The fetch itself raises the flag when the server's day has changed. It is 0 on the day the
// account is made, 1 on the first fetch a day later, and stays 0 once the client has cleared it
// that day.
TEST_F(DevserverBoot, FirstFetchOfANewDayMarksTheDailyBonus)
{
    std::string udid = newPlayer();
    json::Doc today = postJson("get_user_info.php", "udid=" + udid);
    EXPECT_EQ(json::integer(today[0], "daily_login_bonus_flag"), 0);

    // Moving the server's clock reaches the next day without waiting for it.
    admin("mode", R"({"clock_offset":86400})");
    json::Doc tomorrow = postJson("get_user_info.php", "udid=" + udid);
    EXPECT_EQ(json::integer(tomorrow[0], "daily_login_bonus_flag"), 1);

    // The card played, the game sends the flag back as 0; the same day does not mark it again.
    json::Doc sent = postJson("update_user_info.php",
                              jsonBody(R"({"udid":")" + udid + R"(","daily_login_bonus_flag":0})"));
    EXPECT_EQ(json::integer(sent[0], "daily_login_bonus_flag"), 0);
    json::Doc again = postJson("get_user_info.php", "udid=" + udid);
    EXPECT_EQ(json::integer(again[0], "daily_login_bonus_flag"), 0);
}

// Each startServer call builds a new DevServer, so the value 77 can only come back through the
// database file.
TEST_F(DevserverBoot, AccountsSurviveARestartWithADatabaseFile)
{
    const testsupport::TempDir dir;
    Options options;
    options.dbPath = dir.file("server.db");
    startServer(options);
    std::string udid = newPlayer();
    postJson("update_user_info.php", jsonBody(R"({"udid":")" + udid + R"(","matatabi_num":77})"));
    // Stopped by hand because startServer constructs the new server before the assignment destroys
    // the old one.
    server->stop();

    startServer(options);
    json::Doc info = postJson("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(info.IsArray() && !info.Empty());
    EXPECT_EQ(json::integer(info[0], "matatabi_num"), 77);
    // The server is a fixture member and would outlive the local directory, so it is destroyed
    // first, while its database file's directory still exists.
    server.reset();
}

// A base path given as "game" gains both slashes in basePath(), while baseUrl() leaves off the
// last one. Once it is set, the usual /vezu/ path gives 404, as do an unknown endpoint and the
// bare base path.
TEST_F(DevserverBoot, EndpointsLiveUnderTheBasePath)
{
    Options options;
    options.basePath = "game";
    startServer(options);
    EXPECT_EQ(server->basePath(), "/game/");
    EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()) + "/game");
    auto inside = client->Post("/game/get_server_timestamp.php", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->status, 200);
    for (const char* path : {"/vezu/get_server_timestamp.php", "/game/no_such_endpoint.php", "/game/"}) {
        auto outside = client->Post(path, "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(outside);
        EXPECT_EQ(outside->status, 404) << path;
    }
}

}  // namespace
}  // namespace devserver::testing
