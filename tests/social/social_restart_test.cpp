// A record update that failed on the friends screens stays saved, and the next boot of the game
// over the same writable folder sends it once: the server then holds the code's grant once.

#include <string>
#include <vector>

#include "SocialTest.h"
#include "core/BootFixture.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "social/FriendPresentScene.h"
#include "social/RewardLayer.h"

namespace {

using socialtest::PostCounter;

// The helpers look up the screen and popup afresh on each call, so they can be polled while scenes
// change and no pointer outlives its scene.
class SocialRestart : public socialtest::SocialFixture<BootTest> {
protected:
    static FriendPresentScene* screen()
    {
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        engine::Array* children = running ? running->getChildren() : nullptr;
        // Null while the running scene has no children or its first child is another layer, so
        // waits must test the result before using it.
        return children && children->count() ? dynamic_cast<FriendPresentScene*>(children->objectAtIndex(0)) : nullptr;
    }
    static RewardLayer* rewardList()
    {
        FriendPresentScene* s = screen();
        if (!s) return nullptr;
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(s))
            if (auto* r = dynamic_cast<RewardLayer*>(o)) return r;
        return nullptr;
    }
    int storedCatnip(const std::string& udid)
    {
        // Reads the server's copy of the count, which differs from the one in userInfo until an
        // update gets through.
        return intReading(lookupValue(serverRecord(udid), "matatabi_num"));
    }
};

TEST_F(SocialRestart, AnUpdateThatFailedOnTheCodeScreenIsSentOnceByTheNextBoot)
{
    adminPost("friend_code_presents", R"({"present":[{"name":"matatabi","num":10}]})");
    // This player only owns the code; the one seeded next enters it and starts with 1 matatabi.
    seedPlayer(R"({"invitation_code":"FRND2026"})");
    const std::string me = seedPlayer(R"({"matatabi_num":1})");
    // Must be set before the boot, which then loads this player's record.
    engine::UserDefault::getInstance()->setStringForKey("udid", me);
    ASSERT_EQ(boot(), (std::vector<std::string>{"get_server_timestamp", "get_user_info"}));

    ASSERT_TRUE(SceneFlow::pushWithFade(FriendPresentScene::scene()));
    ASSERT_TRUE(pumpUntil([] { return screen() && screen()->isBuilt(); }));
    screen()->getFriendCodeBox()->setText("FRND2026");
    screen()->editBoxEnter();
    // The list's menu is used only once its show action has ended.
    ASSERT_TRUE(pumpUntil([] {
        RewardLayer* r = rewardList();
        return r && r->getIsShowing() && !r->getIsShowActionRunning();
    }));
    // 1 + 10 = 11 is already in the local user info, while the server still holds 1.
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 11);

    PostCounter networkError(notificationName_showNetworkErrorPopup);
    // The fault has to be in place before the menu call, which leads to the update being sent.
    adminPost("fault", R"({"kind":"internal","endpoint":"update_user_info.php"})");
    rewardList()->menu(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return networkError.count > 0; }));
    // The error notice alone does not mean the client has finished, so wait for it before looking
    // at the saved request and the server record.
    engine::HttpClient::getInstance()->waitUntilIdle();
    ASSERT_TRUE(engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag))) << "the update stays saved";
    EXPECT_EQ(storedCatnip(me), 1);

    EXPECT_EQ(bootAgain(), (std::vector<std::string>{"get_server_timestamp", "get_user_info", "update_user_info"}));
    EXPECT_FALSE(engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag))) << "the answered update left the file";
    EXPECT_EQ(requestsTo("update_user_info.php").size(), 2u) << "the failed send and the boot's, nothing more";
    // 11 and not 21: the grant was applied once.
    EXPECT_EQ(storedCatnip(me), 11);
    // The boot asked for the user info before sending the update, when the server still held 1, so
    // that older count must not remain here.
    EXPECT_EQ(intReading(lookupValue(userInfo, "matatabi_num")), 11);
}

}  // namespace
