// The test hooks: who may use them, the server modes, one-off faults and reward headers.

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/devserver/DevserverFixture.h"

namespace devserver::testing {
namespace {

// Adds nothing to DevserverTest; the name groups these tests in a suite of their own, and each one
// gets a fresh server from SetUp.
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

// A hook or player that does not exist gives 404, while a body of the wrong shape or an unknown
// fault kind gives 400. The status passed to admin() is itself the assertion.
TEST_F(DevserverAdmin, UnknownHooksAndBadBodiesAreRefused)
{
    admin("no_such_hook", "{}", 404);
    admin("mode", "[1]", 400);
    admin("fault", R"({"kind":"bogus"})", 400);
    admin("reward_headers", R"({"udid":"nobody","headers":[]})", 404);
}

// Maintenance comes before an endpoint's own work, so calls with no body, a form body, a JSON body
// and a log post must all get the same 503 text. The App-Version header still has to be on the
// refusal.
TEST_F(DevserverAdmin, MaintenanceModeAnswersEveryEndpoint)
{
    // The account is made before the mode is set, because create_new_user.php is refused during
    // maintenance too.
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
    // Switching the mode off is enough for the same player to be served again; no restart or new
    // account is needed.
    admin("mode", R"({"maintenance":false})");
    auto res = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// Versions compare part by part as numbers. Against 1.5, version 1.10 passes because 10 is more
// than 5, though as text it would sort lower, and 1.5.0 counts as equal to 1.5. A part of twenty
// digits must not overflow into a small number, and an empty version counts as old.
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

    // With the minimum cleared, forced_update alone has to turn away even 9.9.
    admin("mode", R"({"min_app_version":"","forced_update":true})");
    auto forced = post("get_user_info.php", "udid=" + udid, "9.9");
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->status, 503);
    EXPECT_EQ(forced->body, "App version is old.");
}

// A fault with no count is spent by one request, so each row is followed by a normal fetch that
// must give 200. The rows cover the named kinds, which bring their own status and text, and a
// fault that spells out both.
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

    // A fault tied to an endpoint waits for it: the fetch passes without using up either of the
    // two, then the updates get 500, 500 and 200.
    admin("fault", R"({"kind":"internal","count":2,"endpoint":"update_user_info.php"})");
    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200);
    std::string update = "json={\"udid\":\"" + udid + "\",\"life_num\":3}";
    EXPECT_EQ(post("update_user_info.php", update)->status, 500);
    EXPECT_EQ(post("update_user_info.php", update)->status, 500);
    EXPECT_EQ(post("update_user_info.php", update)->status, 200);
    // A refused request changes nothing.
    EXPECT_EQ(json::integer(record(udid), "life_num"), 3);
}

// These faults disturb the delivery rather than the status: a late reply and a malformed one both
// still say 200. The plain request at the end shows that none of them is left armed.
TEST_F(DevserverAdmin, DelayedDroppedAndMalformedReplies)
{
    std::string udid = newPlayer();

    admin("fault", R"({"delay_ms":300})");
    // The clock starts before the request is sent, so the server's whole delay falls inside the
    // measured span. Only a lower bound is checked, since a busy machine can only make the wait
    // longer.
    auto start = std::chrono::steady_clock::now();
    auto slow = post("get_user_info.php", "udid=" + udid);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    EXPECT_GE(waited, std::chrono::milliseconds(300));

    admin("fault", R"({"drop":true})");
    auto dropped = post("get_user_info.php", "udid=" + udid);
    // A false result means that no HTTP reply arrived at all, which differs from an error status.
    EXPECT_FALSE(dropped);

    admin("fault", R"({"malformed":true})");
    auto broken = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 200);
    json::Doc d;
    EXPECT_FALSE(json::parse(broken->body, d)) << broken->body;

    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200);
}

// Reward headers are held per udid until that player gets a good reply from a game endpoint.
// Another player's fetch, a failed fetch and a log post each leave them pending; the first
// notification fetch delivers both headers, and the second has none.
TEST_F(DevserverAdmin, RewardHeadersGoOutOnceWithThePlayersNextGoodReply)
{
    std::string alice = newPlayer();
    std::string bob = newPlayer();
    // The values are JSON numbers here but come back as header text, so 10 is compared with "10"
    // below.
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

// The old udid is unknown after a reset, which get_user_info.php reports as 200 with an empty
// body. That 200 also shows that maintenance ended with the reset.
TEST_F(DevserverAdmin, ResetForgetsPlayersAndModes)
{
    std::string udid = newPlayer();
    admin("mode", R"({"maintenance":true,"clock_offset":50})");
    admin("reset");
    auto res = post("get_user_info.php", "udid=" + udid);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "");
    // The mode hook replies with the current settings, so an empty object serves to read them.
    json::Doc modes = admin("mode");
    EXPECT_FALSE(json::flag(modes, "maintenance"));
    EXPECT_EQ(json::integer(modes, "clock_offset"), 0);
}

// Members given in the seed replace the defaults and the others keep them, so life_num is still 5.
// Seeding the same udid again gives 409 instead of overwriting the player.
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

TEST_F(DevserverAdmin, FaultCountsAndDelaysOutsideTheirRangeAreRefused)
{
    // Each would have wrapped to another number once cast to int.
    for (const char* fault : {R"({"count":-1})", R"({"count":4294967296})", R"({"count":1e12})",
                              R"({"delay_ms":-5})", R"({"delay_ms":4294967296})"})
        admin("fault", fault, 400);
    // A refused fault must leave nothing behind, so the next ordinary request has to succeed.
    std::string udid = newPlayer();
    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200) << "no fault was armed";
    admin("fault", R"({"count":1000000,"kind":"internal"})");
    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 500);
    // A count of 0 disarms: the fault before it had 999999 uses left, yet the next fetch gives
    // 200.
    admin("fault", R"({"count":0})");
    EXPECT_EQ(post("get_user_info.php", "udid=" + udid)->status, 200);
}

// The journal keeps game requests in order of arrival, each with its raw body and the status it
// was answered with. Admin calls are not listed, which is why only three rows are expected. The
// memo holds &, + and %20 to show that the body is stored without form decoding.
TEST_F(DevserverAdmin, TheJournalAndTheLastNewUdidShowWhatArrivedUntilReset)
{
    std::string udid = newPlayer();
    EXPECT_EQ(json::text(admin("last_udid"), "udid"), udid);
    const std::string update = "json={\"udid\":\"" + udid + "\",\"memo\":\"a&b+c%20\"}";
    // With no count the fault hits one request, so the same update is journaled once with 500 and
    // once with 200.
    admin("fault", R"({"kind":"internal","endpoint":"update_user_info.php"})");
    post("update_user_info.php", update);
    post("update_user_info.php", update);

    json::Doc journal = admin("journal");
    const json::Value* rows = json::member(journal, "requests");
    ASSERT_TRUE(rows && rows->IsArray());
    ASSERT_EQ(rows->Size(), 3u);
    const struct {
        const char* endpoint;
        std::string body;
        int status;
    } expected[] = {
        {"create_new_user.php", "", 200},
        {"update_user_info.php", update, 500},
        {"update_user_info.php", update, 200},
    };
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(json::text((*rows)[i], "endpoint"), expected[i].endpoint) << i;
        EXPECT_EQ(json::text((*rows)[i], "body"), expected[i].body) << i;
        EXPECT_EQ(json::integer((*rows)[i], "status"), expected[i].status) << i;
    }
    // Each header as it arrived, so a test can tell a header sent twice.
    const json::Value* headers = json::member((*rows)[1], "headers");
    ASSERT_TRUE(headers && headers->IsArray());
    int versions = 0;
    for (const json::Value& h : headers->GetArray())
        if (h.IsArray() && h.Size() == 2 && std::string(h[0].GetString()) == "App-Versoion") {
            ++versions;
            EXPECT_EQ(std::string(h[1].GetString()), "1.6");
        }
    EXPECT_EQ(versions, 1);

    // After the reset the journal still has its requests member, now as an empty array.
    admin("reset");
    EXPECT_EQ(json::text(admin("last_udid"), "udid"), "");
    journal = admin("journal");
    EXPECT_EQ(json::member(journal, "requests")->Size(), 0u);
}

// The deadline has to cover the whole request. Each slow client sends a byte about every 50 ms, so
// a limit on idle time alone would keep starting over and the connections would hold their
// workers. With a 300 ms deadline they are dropped and the ordinary request gets its turn.
TEST_F(DevserverAdmin, ClientsThatTrickleTheirRequestAreDroppedAtTheDeadline)
{
    Options options;
    options.readDeadlineMs = 300;
    // This replaces the server that SetUp started, so the port must be read after this call.
    startServer(options);
    // More slow clients than there are workers, each sending a byte of headers now and then.
    std::vector<int> slow;
    for (int i = 0; i < 24; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server->port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::send(fd, "POST /vezu/get_user_info.php HTTP/1.1\r\n", 40, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            // The server closes these sockets while the thread is still writing to them. Without
            // MSG_NOSIGNAL such a write would raise SIGPIPE and end the test process.
            for (int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    auto res = post("get_server_timestamp.php", "");
    const auto waited = std::chrono::steady_clock::now() - start;
    // The thread is joined before the descriptors are closed, because it still writes to them. It
    // also has to be joined before the next ASSERT: a failed one returns at once, and destroying a
    // joinable std::thread terminates the program.
    trickling = false;
    trickle.join();
    for (int fd : slow) ::close(fd);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The bound lies well under the client's read timeout of 10 seconds, so a request that merely
    // outlasted the slow clients would not pass.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

}  // namespace
}  // namespace devserver::testing
