// The test hooks: who may use them, the server modes, one-off faults and reward headers.

#include <chrono>

#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

class DevserverAdmin : public DevserverTest {};

TEST(DevserverLoopback, OnlyLoopbackAddressesPass)
{
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},       {"127.8.9.10", true},    {"::1", true},
        {"::ffff:127.0.0.1", true}, {"10.0.0.1", false},     {"192.168.1.20", false},
        {"128.0.0.1", false},      {"0.0.0.0", false},      {"::ffff:10.1.2.3", false},
        {"fe80::1", false},        {"::", false},           {"", false},
        {"localhost", false},      {"127.0.0.1 ", false},   {"1.127.0.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLoopbackAddress(c.address), c.loopback) << "'" << c.address << "'";
}

TEST_F(DevserverAdmin, UnknownHooksAndBadBodiesAreRefused)
{
    admin("no_such_hook", "{}", 404);
    admin("mode", "[1]", 400);
    admin("fault", R"({"kind":"bogus"})", 400);
    admin("reward_headers", R"({"udid":"nobody","headers":[]})", 404);
}

TEST_F(DevserverAdmin, MaintenanceModeAnswersEveryEndpoint)
{
    std::string udid = newPlayer();
    admin("mode", R"({"maintenance":true})");
    const struct {
        const char* file;
        std::string body;
    } cases[] = {
        {"get_server_timestamp.php", ""},
        {"create_new_user.php", ""},
        {"get_user_info.php", "udid=" + udid},
        {"update_user_info.php", "json={\"udid\":\"" + udid + "\"}"},
        {"get_notification.php", "udid=" + udid},
        {"log_sendGameRequestToAppNonUserFinished.php", "udid=" + udid + "&to="},
    };
    for (const auto& c : cases) {
        auto res = post(c.file, c.body);
        ASSERT_TRUE(res) << c.file;
        EXPECT_EQ(res->status, 503) << c.file;
        EXPECT_EQ(res->body, "Server is maintanance.") << c.file;
        EXPECT_TRUE(res->has_header("App-Version")) << c.file;
    }
    admin("mode", R"({"maintenance":false})");
    auto res = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(DevserverAdmin, OldAppVersionsAreSentToTheStore)
{
    std::string udid = newPlayer();
    admin("mode", R"({"min_app_version":"1.5"})");
    const struct {
        const char* version;
        int status;
    } cases[] = {{"1.4", 503}, {"1.5", 200}, {"1.10", 200}, {"2.0", 200},
                 {"", 503},    {"0.9.9", 503}, {"1.5.0", 200}, {"99999999999999999999.1", 200}};
    for (const auto& c : cases) {
        auto res = post("get_user_info.php", "udid=" + udid, c.version);
        ASSERT_TRUE(res) << c.version;
        EXPECT_EQ(res->status, c.status) << c.version;
        if (c.status == 503) {
            EXPECT_EQ(res->body, "App version is old.") << c.version;
        }
    }
    // The log posts carry no version header and are not turned away for it.
    auto log = client->Post((server->basePath() + "log_sendGameRequestToAppUserFinished.php").c_str(),
                            "udid=" + udid + "&to=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->status, 200);

    admin("mode", R"({"min_app_version":"","forced_update":true})");
    auto forced = post("get_user_info.php", "udid=" + udid, "9.9");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->status, 503);
    EXPECT_EQ(forced->body, "App version is old.");
}

TEST_F(DevserverAdmin, AFaultAnswersTheNextRequestsOnly)
{
    std::string udid = newPlayer();
    const struct {
        const char* fault;
        int status;
        const char* body;
    } cases[] = {
        {R"({"kind":"timestamp"})", 503, "Timestamp is invalid."},
        {R"({"kind":"lost_record"})", 503, "User_info not found"},
        {R"({"kind":"internal"})", 500, "Internal Server Error"},
        {R"({"status":418,"body":"teapot"})", 418, "teapot"},
    };
    for (const auto& c : cases) {
        admin("fault", c.fault);
        auto failed = post("get_user_info.php", "udid=" + udid);
        ASSERT_TRUE(failed) << c.fault;
        EXPECT_EQ(failed->status, c.status) << c.fault;
        EXPECT_EQ(failed->body, c.body) << c.fault;
        auto next = post("get_user_info.php", "udid=" + udid);
        ASSERT_TRUE(next) << c.fault;
        EXPECT_EQ(next->status, 200) << c.fault;
    }

    admin("fault", R"({"kind":"internal","count":2,"endpoint":"update_user_info.php"})");
    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200);
    std::string update = "json={\"udid\":\"" + udid + "\",\"life_num\":3}";
    EXPECT_EQ(post("update_user_info.php", update)->status, 500);
    EXPECT_EQ(post("update_user_info.php", update)->status, 500);
    EXPECT_EQ(post("update_user_info.php", update)->status, 200);
    // A refused request changes nothing.
    EXPECT_EQ(json::integer(record(udid), "life_num"), 3);
}

TEST_F(DevserverAdmin, DelayedDroppedAndMalformedReplies)
{
    std::string udid = newPlayer();

    admin("fault", R"({"delay_ms":300})");
    auto start = std::chrono::steady_clock::now();
    auto slow = post("get_user_info.php", "udid=" + udid);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    EXPECT_GE(waited, std::chrono::milliseconds(300));

    admin("fault", R"({"drop":true})");
    auto dropped = post("get_user_info.php", "udid=" + udid);
    EXPECT_FALSE(dropped);

    admin("fault", R"({"malformed":true})");
    auto broken = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 200);
    json::Doc d;
    EXPECT_FALSE(json::parse(broken->body, d)) << broken->body;

    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200);
}

TEST_F(DevserverAdmin, RewardHeadersGoOutOnceWithThePlayersNextGoodReply)
{
    std::string alice = newPlayer();
    std::string bob = newPlayer();
    admin("reward_headers", R"({"udid":")" + alice +
                                R"(","headers":[{"name":"Reward-Item-matatabi","value":10},{"name":"Invitation-Bonus-ball","value":2}]})");

    EXPECT_FALSE(post("get_user_info.php", "udid=" + bob)->has_header("Reward-Item-matatabi"));
    // Neither an error reply nor a log post carries them away.
    admin("fault", R"({"kind":"internal"})");
    EXPECT_FALSE(post("get_user_info.php", "udid=" + alice)->has_header("Reward-Item-matatabi"));
    EXPECT_FALSE(post("log_sendGameRequestToAppUserFinished.php", "udid=" + alice + "&to=")
                     ->has_header("Reward-Item-matatabi"));

    auto rewarded = post("get_notification.php", "udid=" + alice);
    ASSERT_TRUE(rewarded);
    EXPECT_EQ(rewarded->get_header_value("Reward-Item-matatabi"), "10");
    EXPECT_EQ(rewarded->get_header_value("Invitation-Bonus-ball"), "2");
    EXPECT_FALSE(post("get_notification.php", "udid=" + alice)->has_header("Reward-Item-matatabi"));
}

TEST_F(DevserverAdmin, ResetForgetsPlayersAndModes)
{
    std::string udid = newPlayer();
    admin("mode", R"({"maintenance":true,"clock_offset":50})");
    admin("reset");
    auto res = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "");
    json::Doc modes = admin("mode");
    EXPECT_FALSE(json::flag(modes, "maintenance"));
    EXPECT_EQ(json::integer(modes, "clock_offset"), 0);
}

TEST_F(DevserverAdmin, SeededUsersKeepTheirCodesAndRefuseATakenUdid)
{
    json::Doc seeded = admin("seed_user", R"({"udid":"seed-1","record":{"invitation_code":"INVITE01","facebook_id":"fb-9"}})");
    EXPECT_EQ(json::text(seeded, "udid"), "seed-1");
    EXPECT_EQ(json::text(seeded, "invitation_code"), "INVITE01");
    json::Doc rec = record("seed-1");
    EXPECT_EQ(json::text(rec, "facebook_id"), "fb-9");
    EXPECT_EQ(json::integer(rec, "life_num"), 5);
    admin("seed_user", R"({"udid":"seed-1"})", 409);
}

}  // namespace
}  // namespace devserver::testing
