// A claw game left while the server fails: the payment and the won cat stay in the saved update,
// and the next boot of the game over the same writable folder sends it; the server's record then
// holds both exactly once.

#include "CatcherTest.h"
#include "core/LocalServerTest.h"
#include "core/BootFixture.h"
#include "core/CCJson.h"
#include "engine/network/HttpClient.h"

namespace {

// The server fixture is laid over BootTest, so real boots run against the local game server. Each
// test starts from a seeded player whose udid is kept for reading the record back.
class ClawRestartTest : public coretest::LocalServerTest<BootTest> {
protected:
    void SetUp() override
    {
        coretest::LocalServerTest<BootTest>::SetUp();
        // hasResources is set by the base SetUp, so this check must follow it; the skip also keeps
        // the test body from running.
        if (!hasResources) GTEST_SKIP() << "the resources build is missing";
        catchertest::useGameResources();
        gametables::resetForTests();
        // The meat starts at 45 and the test expects 15 after one play, a payment of 30.
        const std::string seeded =
            adminPost("seed_user", R"({"record":{"niku9_num":45,"ticket_num":0,"vezu_data":["mike"]}})");
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(seeded));
        auto* ids = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        ASSERT_NE(ids, nullptr);
        udid = engine::objectForKeyAs<engine::String>(ids, "udid")->str();
        // The boot must ask for the seeded player, so the udid is stored before any scene runs.
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
    }
    std::string stored() { return adminPost("get_user", "{\"udid\":\"" + udid + "\"}"); }
    static size_t occurrences(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        // Moving on by one character also counts overlapping matches: "aa" is found twice in
        // "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    std::string udid;
};

TEST_F(ClawRestartTest, AnUpdateLeftByAFailedLeaveIsSentByTheNextBoot)
{
    ASSERT_EQ(boot(), (std::vector<std::string>{"get_server_timestamp", "get_user_info"}));
    engine::Scene* scene = CatCatcherScene::scene();
    director()->pushScene(scene);
    step();
    auto* game = static_cast<CatCatcherScene*>(scene->getChildren()->objectAtIndex(0));
    const std::string id = payAndWin(game);
    ASSERT_FALSE(id.empty());
    ASSERT_NE(game->successPopup, nullptr);

    // The log hears only posts made after it is built, so it must exist before the leave.
    NotificationLog log({notificationName_showNetworkErrorPopup});
    // With a count of 1 only the leave's update fails, and the resend by the next boot can
    // succeed.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":500})");
    game->keyBackClicked();
    ASSERT_TRUE(pumpUntil([&] { return log.count(notificationName_showNetworkErrorPopup) > 0; }));
    engine::HttpClient::getInstance()->waitUntilIdle();
    ASSERT_NE(savedUpdateBody().find("\"" + id + "\""), std::string::npos) << "the request stays saved";
    // The failed update must not have reached the record, or the later check would prove nothing
    // about the resend.
    EXPECT_EQ(stored().find("\"niku9_num\":15"), std::string::npos);

    // The third tag is the saved update, sent after the user info is fetched.
    EXPECT_EQ(bootAgain(), (std::vector<std::string>{"get_server_timestamp", "get_user_info", "update_user_info"}));
    EXPECT_EQ(savedUpdateBody(), "") << "the answered request left the file";
    const std::string record = stored();
    EXPECT_NE(record.find("\"niku9_num\":15"), std::string::npos) << record;
    // The quotes around the id stop it from matching inside a longer one, such as 1 in 12.
    EXPECT_EQ(occurrences(record, "\"" + id + "\""), 1u) << record;
    EXPECT_EQ(intReading(lookupValue(userInfo, "niku9_num")), 15);
}

}  // namespace
