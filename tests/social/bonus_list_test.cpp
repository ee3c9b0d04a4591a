// The bonus list: six fixed tiers, and the count of friends who used the player's code, fetched
// after each show.

#include <gtest/gtest.h>

#include <string>

#include "SocialTest.h"
#include "engine/labels/LabelAtlas.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "social/TokutenListLayer.h"
#include "support/SceneTest.h"

namespace {

using socialtest::PostCounter;

// Checks the count parsed from a reply body on its own, then the popup in a running scene against
// the local test server. open() puts the popup on the scene and starts its show; the request goes
// out after the show, so a test must set the player under "udid" and any server fault before that
// point. The count label exists from the start but is hidden, and a usable reply makes it visible,
// so its visibility is what the tests wait on.
TEST(BonusListCount, ReadsRowsOfAnArrayOneForAnObjectAndHidesAnythingElse)
{
    std::string twelve = "[";
    for (int i = 0; i < 12; ++i) twelve += std::string(i ? "," : "") + R"({"used_date":"2026-12-25 10:00:00"})";
    twelve += "]";
    const struct {
        std::string body;
        // -1 means the body gives no count, which differs from 0 for an empty array. Elements are
        // counted without a look at what they hold, so [1,2] gives 2.
        int count;
    } cases[] = {{"[]", 0}, {twelve, 12}, {R"({"used_date":"x"})", 1}, {"[1,2]", 2},
                 {"not json", -1}, {"5", -1}, {R"("text")", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(TokutenListLayer::friendCountFromBody(c.body), c.count) << c.body;
}

class BonusList : public socialtest::SocialFixture<SceneTest> {
protected:
    TokutenListLayer* open()
    {
        auto* popup = new TokutenListLayer();
        EXPECT_TRUE(popup->init());
        popup->setPosition(engine::Point(320, 568));
        scene->addChild(popup);
        // Gives back the reference from new: from here the scene alone keeps the popup alive, and
        // a test that removes it and still reads it must retain it first.
        popup->release();
        popup->show(nullptr, true);
        return popup;
    }
    static engine::LabelAtlas* friendCount(TokutenListLayer* popup)
    {
        // Callers use the result unchecked, so the label has to be there, hidden, before any reply
        // arrives.
        return dynamic_cast<engine::LabelAtlas*>(popup->getChildByTag(TokutenListLayer::kFriendCountTag));
    }
    // Whether the cell's picture under the tag shows that file.
    static bool shows(engine::Node* parent, int tag, const char* file)
    {
        auto* sprite = dynamic_cast<engine::Sprite*>(parent->getChildByTag(tag));
        // The cache hands out one texture per file, so equal pointers mean the same picture. A
        // missing child gives false.
        return sprite && sprite->getTexture() == engine::TextureCache::getInstance()->addImage(file);
    }
};

TEST_F(BonusList, SixTiersWithTheBottomRuleOnlyUnderTheLastAlsoAfterReuse)
{
    TokutenListLayer* popup = open();
    step();
    engine::TableView* table = popup->getTableView();
    ASSERT_EQ(table->numberOfCellsInUse(), 6u);
    const char* friends[] = {"mongon120.png", "mongon121.png", "mongon122.png",
                             "mongon123.png", "mongon124.png", "mongon125.png"};
    const char* counts[] = {"1", "1", "10", "1", "10", "1"};
    // Pass 0 sees the cells as first built, pass 1 after a reload. A cell that showed row 5 with
    // its rule visible may now serve row 2, so filling a cell has to hide the rule again as well
    // as show it.
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned i = 0; i < 6; ++i) {
            engine::TableViewCell* cell = table->cellAtIndex(i);
            ASSERT_NE(cell, nullptr) << i;
            EXPECT_TRUE(shows(cell, TokutenListLayer::kFriendPictureTag, friends[i])) << pass << " " << i;
            EXPECT_EQ(cell->getChildByTag(TokutenListLayer::kBottomRuleTag)->isVisible(), i == 5) << pass << " " << i;
            engine::Node* box = cell->getChildByTag(TokutenListLayer::kRewardBoxTag);
            auto* count = dynamic_cast<engine::LabelAtlas*>(box->getChildByTag(TokutenListLayer::kBonusCountTag));
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->getString(), counts[i]);
        }
        // Every cell goes back to the queue and is handed out again, in another order.
        table->reloadData();
    }
}

TEST_F(BonusList, TheCountShowsOnlyOnceTheServerAnswered)
{
    const std::string inviter = seedPlayer(R"({"invitation_code":"INVITE01"})");
    const std::string guest = seedPlayer();
    engine::UserDefault::getInstance()->setStringForKey("udid", guest);
    // Uses the inviter's code as the guest by a direct post, so the server already has one use to
    // report when the popup asks.
    const std::string body = R"(json={"udid":")" + guest + R"(","friend_invitation_code":"INVITE01"})";
    ASSERT_EQ(admin->Post((server->basePath() + "send_friend_code.php").c_str(), body, "text/plain")->status, 200);
    engine::UserDefault::getInstance()->setStringForKey("udid", inviter);

    TokutenListLayer* popup = open();
    step();
    EXPECT_FALSE(friendCount(popup)->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return friendCount(popup)->isVisible(); }));
    EXPECT_EQ(friendCount(popup)->getString(), "1");
    engine::Array* requests = journal();
    ASSERT_NE(requests, nullptr);
    auto* last = dynamic_cast<engine::Dictionary*>(requests->lastObject());
    EXPECT_EQ(text(last, "endpoint"), "get_used_friend_code_list.php");
    EXPECT_EQ(text(last, "body"), "udid=" + inviter);
}

TEST_F(BonusList, AFailedOrLateReplyLeavesTheCountHidden)
{
    engine::UserDefault::getInstance()->setStringForKey("udid", seedPlayer());
    PostCounter networkError(notificationName_showNetworkErrorPopup);
    adminPost("fault", R"({"kind":"internal","endpoint":"get_used_friend_code_list.php"})");
    TokutenListLayer* popup = open();
    // The classifier's own notice for HTTP 500 (with "mongon221.png"), then the popup's.
    ASSERT_TRUE(pumpUntil([&] { return networkError.count > 0; }));
    // The wait ends at the first post, yet both are expected at once: they come from the handling
    // of one reply.
    EXPECT_EQ(networkError.count, 2);
    EXPECT_FALSE(friendCount(popup)->isVisible());

    // Shown again, then taken off the screen before its reply: the reply is dropped.
    TokutenListLayer* second = open();
    popup->removeFromParent();
    // Still in time although the popup is already open, since its request waits for the end of the
    // show.
    adminPost("fault", R"({"delay_ms":300,"endpoint":"get_used_friend_code_list.php"})");
    ASSERT_TRUE(pumpUntil([&] { return second->getIsShowing() && !second->getIsShowActionRunning(); }));
    second->retain();
    second->removeFromParent();
    // Twice the delay of 300 ms, so the reply has come in by the time the label is read.
    pumpFor(600);
    EXPECT_FALSE(friendCount(second)->isVisible());
    EXPECT_EQ(second->getBonusRows(), nullptr);  // released on leaving
    second->release();
    EXPECT_EQ(networkError.count, 2);
}

}  // namespace
