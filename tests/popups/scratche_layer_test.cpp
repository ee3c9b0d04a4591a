// The daily scratch card: one award under the tapped spot with the caps of its kind, saved at
// once and so that a restart shows no second card; the rest uncovering at the seeded paces;
// the back key dead until all show; and the saved update sent once when the card closes, in
// queue order, against the local server.

#include <algorithm>
#include <cmath>

#include "MapPopupServerTest.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/data/Random.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "engine/network/HttpClient.h"
#include "engine/progress/ProgressTimer.h"
#include "popups/ScratcheLayer.h"

namespace {

using coretest::NotificationLog;

// Plays the card as the map would: a test installs a player record, opens a card over nine reward
// names, taps a spot and reads what changed in userInfo, UserDefault, the saved request and the
// server's journal. The random seed and the bonus flag are set before each test, so shuffles
// repeat and a cleared flag is the work of the tap. Some tests check the award right after the
// tap. Others let the card uncover and dismiss it, and then pump until the reply's notification
// arrives, because the dismissal is what starts the sending.
class ScratcheTest : public MapPopupServerTest {
protected:
    void SetUp() override
    {
        MapPopupServerTest::SetUp();
        engine::random::srand48(23);
        // The flag starts at 1, so a 0 read later was written by the card, and a 1 shows that the
        // card left it alone.
        engine::UserDefault::getInstance()->setIntegerForKey("dailyLoginBonusFlag", 1);
    }

    // Nine names, each its own object.
    static engine::Array* names(std::initializer_list<const char*> list)
    {
        engine::Array* a = engine::Array::create();
        for (const char* n : list) a->addObject(engine::String::create(n));
        return a;
    }
    // With the same name under every spot the award is known whatever order the shuffle leaves.
    static engine::Array* nine(const char* name)
    {
        return names({name, name, name, name, name, name, name, name, name});
    }

    ScratcheLayer* open(engine::Array* list) { return openAsMap<ScratcheLayer>(list); }
    // A picture carries the number of its spot as its tag. The cast gives null if the tag belongs
    // to another kind of node.
    static engine::ProgressTimer* picture(ScratcheLayer* card, int tag)
    {
        return dynamic_cast<engine::ProgressTimer*>(card->getChildByTag(tag));
    }
    // Spots count from 1, and the menu item of a spot has that number as its tag. The step lets
    // the scene move on before the caller reads any result.
    static void scratch(ScratcheLayer* card, int spot)
    {
        tap(card->getMenu()->getChildByTag(spot));
        step();
    }
    // From the tap until every picture shows and the back-to-map button has come up.
    static void uncoverAll() { run(3 * 60); }

    static int number(const char* key) { return userInfo ? intReading(userInfo->objectForKey(key)) : -1; }
    // Gives -1 when there is no user info or no item_data dictionary in it, which keeps both apart
    // from a count of 0.
    static int item(const char* name)
    {
        auto* items = userInfo ? engine::objectForKeyAs<CCDictionaryNoCheat>(userInfo, "item_data") : nullptr;
        return items ? intReading(items->objectForKey(name)) : -1;
    }
};

// One award, with the record before it and each trace it must leave: the new count, the entry in
// login_bonus_item_data and one notification.
struct AwardCase {
    const char* name;
    const char* members;  // the player's record before the card
    const char* key;      // what changes: a top-level number, or "item:<name>"
    // The count after the cap has been applied.
    int after;
    // The size of the award, which the cap does not cut: matatabi10 on 9995 stops at 9999 but is
    // still recorded as 10.
    int recorded;
    // Expected even when the cap leaves the count unchanged, as for meet9 at 9999.
    const char* notification;
};

class ScratcheAward : public ScratcheTest, public ::testing::WithParamInterface<AwardCase> {};

// The card stays open to the end of this test, so everything checked here must already be in place
// one step after the tap.
TEST_P(ScratcheAward, AddsTheRewardUnderTheTappedSpotWithItsCap)
{
    const AwardCase c = GetParam();
    player(c.members);
    // Made before the tap so that it hears the posts of the award. It listens for the
    // notifications of all the reward kinds, so a total of one post also rules out a wrong one.
    NotificationLog log({"20", "21", "22", "23"});
    ScratcheLayer* card = open(nine(c.name));
    scratch(card, 5);
    const std::string key = c.key;
    // Cuts the five characters of the prefix, so "item:ball" is looked up as "ball" inside
    // item_data; a key without the prefix is read at the top level.
    if (key.rfind("item:", 0) == 0)
        EXPECT_EQ(item(key.substr(5).c_str()), c.after);
    else
        EXPECT_EQ(number(c.key), c.after);
    EXPECT_EQ(log.count(c.notification), 1) << c.notification;
    EXPECT_EQ(log.posts().size(), 1u);
    // Exactly one entry for the bonus, the flag down, saved, and the setting cleared with it.
    auto* won = engine::objectForKeyAs<CCDictionaryNoCheat>(userInfo, "login_bonus_item_data");
    ASSERT_NE(won, nullptr);
    EXPECT_EQ(won->count(), 1u);
    EXPECT_EQ(intReading(won->objectForKey(c.name)), c.recorded);
    EXPECT_EQ(number("daily_login_bonus_flag"), 0);
    EXPECT_EQ(userInfo->objectForKey("play_data"), nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", -1), 0);
    // The lookup hands over a reference of its own, which adoptRef takes without retaining again.
    auto saved = engine::adoptRef(getSavedHttpRequestForTag("update_user_info"));
    ASSERT_TRUE(saved);
    const std::vector<char> data = saved->getRequestData();
    // The request data is a run of bytes with no closing zero, so the string is built from its two
    // ends.
    const std::string body(data.begin(), data.end());
    EXPECT_NE(body.find("login_bonus_item_data"), std::string::npos);
    EXPECT_TRUE(journal().empty()) << "nothing is sent before the card closes";
}

// Top-level numbers stop at 9999 and items at 99: 9995 + 10 gives 9999, and 98 + 1 gives 99. A
// count already above the cap is brought down to it, 120 to 99. An item missing from item_data, or
// a null item_data, counts from 0 and ends at 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScratcheAward,
    ::testing::Values(AwardCase{"matatabi10", R"("matatabi_num":9995)", "matatabi_num", 9999, 10, "20"},
                      AwardCase{"matatabi", R"("matatabi_num":3)", "matatabi_num", 4, 1, "20"},
                      AwardCase{"meet9", R"("niku9_num":9999)", "niku9_num", 9999, 1, "22"},
                      AwardCase{"ball", R"("item_data":{"ball":98})", "item:ball", 99, 1, "21"},
                      AwardCase{"catfood", R"("item_data":{"catfood":120})", "item:catfood", 99, 1, "21"},
                      AwardCase{"nekojarashi", R"("item_data":{"ball":2})", "item:nekojarashi", 1, 1, "21"},
                      AwardCase{"ball", R"("item_data":null)", "item:ball", 1, 1, "21"},
                      AwardCase{"life", R"("life_num":2)", "life_num", 3, 1, "23"}));

// Five pictures share one name, so comparing names could not tell which was won. The array's
// pointers can, since each name is an object of its own.
TEST_F(ScratcheTest, OfFiveLivesOnlyTheTappedOneCountsAndASecondTapDoesNothing)
{
    player(R"("life_num":1,"matatabi_num":0)");
    ScratcheLayer* card = open(names({"life", "life", "matatabi", "life", "ball", "life", "catfood", "life", "meet9"}));
    engine::Array* shuffled = card->getRewardNames();
    ASSERT_EQ(shuffled->count(), 9u);
    int spot = 0;
    // Stops at the first life. Index i lies under spot i + 1, which leaves 0 free to mean not
    // found yet.
    for (unsigned i = 0; i < 9 && !spot; ++i)
        if (static_cast<engine::String*>(shuffled->objectAtIndex(i))->str() == "life") spot = static_cast<int>(i) + 1;
    scratch(card, spot);
    EXPECT_EQ(card->getWonRewardName(), shuffled->objectAtIndex(static_cast<unsigned>(spot - 1))) << "by identity";
    EXPECT_EQ(number("life_num"), 2);
    // Any spot but the one already scratched: 1, or 2 if 1 was the winner.
    scratch(card, spot == 1 ? 2 : 1);
    uncoverAll();
    // Read again after the uncovering, because the other four lives come into view then and must
    // add nothing.
    EXPECT_EQ(number("life_num"), 2);
    EXPECT_EQ(number("matatabi_num"), 0);
    EXPECT_EQ(item("ball"), -1);
}

TEST_F(ScratcheTest, TheRestUncoverAtTheSeededPacesAndOnlyThenTheBackKeyWorks)
{
    player(R"("matatabi_num":0)");
    engine::random::srand48(5);
    // The draws the card makes: nine picks for the shuffle, then one pace per other picture.
    std::vector<double> draws;
    for (int i = 0; i < 17; ++i) draws.push_back(engine::random::unitLrand48());
    // Back to the start of the sequence, so that the card meets the same seventeen draws. Nothing
    // else may draw before its last pace is taken, or the forecast shifts.
    engine::random::srand48(5);
    ScratcheLayer* card = open(nine("matatabi"));
    EXPECT_FALSE(card->isKeypadEnabled()) << "off from the end of the show";
    scratch(card, 1);
    run(90);  // the 1.5 s before the others start
    std::vector<float> paces;
    // A draw from 0 up to 1 gives a divisor of 1 to 4: 0.6 becomes 1 + floor(2.4) = 3, a pace of a
    // third of a second. The shuffle used draws 0 to 8, and with spot 1 tapped, draw 9 + k belongs
    // to the picture at spot k + 2.
    for (int k = 0; k < 8; ++k) paces.push_back(1.0f / (1 + std::floor(4 * draws[9 + k])));
    // Just past the quickest pace: exactly the pictures of that pace show whole.
    const float quickest = *std::min_element(paces.begin(), paces.end());
    // Rounded up with one frame to spare. A quarter of a second gives 16 frames, still short of
    // the 20 that the next slower pace needs.
    run(static_cast<int>(std::ceil(quickest * 60)) + 1);
    for (int k = 0; k < 8; ++k) {
        const float percentage = picture(card, k + 2)->getPercentage();
        // Comparing floats exactly works here, as quickest is a copy of one of these values.
        if (paces[k] == quickest)
            EXPECT_FLOAT_EQ(percentage, 100) << k;
        else
            EXPECT_LT(percentage, 100) << k;
    }
    EXPECT_FALSE(card->isKeypadEnabled());
    EXPECT_FALSE(card->getMenu()->getChildByTag(ScratcheLayer::kBackToMap)->isVisible());
    // Enough for the slowest pace, one second or 60 frames: even after a quickest pace of a
    // quarter second, 16 + 70 = 86 frames have passed since the others started.
    run(70);
    EXPECT_TRUE(card->isKeypadEnabled());
    engine::Node* back = card->getMenu()->getChildByTag(ScratcheLayer::kBackToMap);
    EXPECT_TRUE(back->isVisible());
    opener->calls.clear();
    tap(back);
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 300"}));
}

TEST_F(ScratcheTest, WithoutAUserInfoTheCardUncoversButWritesNothing)
{
    // The test installs no player, so userInfo is null from the opening to the close.
    ScratcheLayer* card = open(nine("matatabi"));
    scratch(card, 3);
    uncoverAll();
    EXPECT_EQ(userInfo, nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", -1), 1);
    EXPECT_FALSE(engine::adoptRef(getSavedHttpRequestForTag("update_user_info")));
    NotificationLog log({"16"});
    dismissAsMap(card);
    // Half a second in which a wrongly started send would show itself, so that the count of 0
    // means something.
    run(30);
    EXPECT_EQ(log.count("16"), 0);
}

TEST_F(ScratcheTest, ClosingSendsOneUpdateThatTheServerKeeps)
{
    player(R"("matatabi_num":5)");
    // "11" is posted for a network error. Listening for it makes the exact list below fail if one
    // occurs.
    NotificationLog log({"16", "17", "11"});
    ScratcheLayer* card = open(nine("matatabi10"));
    scratch(card, 2);
    uncoverAll();
    dismissAsMap(card);
    ASSERT_TRUE(pumpUntil([&] { return log.count("17") == 1; }));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "17"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"update_user_info.php"}));
    // Read from the server's own record, which shows that the update was stored and not merely
    // answered: 5 + 10 = 15.
    const std::string stored = serverRecord();
    EXPECT_NE(stored.find(R"("login_bonus_item_data":{"matatabi10":10})"), std::string::npos) << stored;
    EXPECT_NE(stored.find(R"("daily_login_bonus_flag":0)"), std::string::npos) << stored;
    EXPECT_NE(stored.find(R"("matatabi_num":15)"), std::string::npos) << stored;
    EXPECT_FALSE(engine::adoptRef(getSavedHttpRequestForTag("update_user_info")));
    run(60);
    EXPECT_EQ(journal().size(), 1u) << "sent once";
}

TEST_F(ScratcheTest, AQueuedRequestGoesFirstAndOnlyTheLastReplyClosesTheIndicator)
{
    player(R"("matatabi_num":5)");
    // Queued before the card opens, so the update joins behind it at the dismissal.
    enqueueHttpRequest(gameRequest("get_notification.php", "udid=" + udid));
    NotificationLog log({"16", "17"});
    ScratcheLayer* card = open(nine("matatabi"));
    scratch(card, 4);
    uncoverAll();
    dismissAsMap(card);
    ASSERT_TRUE(pumpUntil([&] { return log.count("17") == 1; }));
    // Both requests are in the journal by the first "17", so the reply to the first one did not
    // post it.
    EXPECT_EQ(journal(), (std::vector<std::string>{"get_notification.php", "update_user_info.php"}));
    EXPECT_EQ(log.count("17"), 1);
    EXPECT_TRUE(!httpReqestQueue || httpReqestQueue->empty());
    EXPECT_NEAR(number("matatabi_num"), 6, 0) << "the newest record is the one installed";
}

TEST_F(ScratcheTest, AFailedReplyPostsTheNetworkErrorAndKeepsTheUpdateSaved)
{
    player(R"("matatabi_num":5)");
    // The fault is used up by one request, the update sent when the card closes.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":500})");
    NotificationLog log({"11", "17"});
    ScratcheLayer* card = open(nine("matatabi"));
    scratch(card, 6);
    uncoverAll();
    dismissAsMap(card);
    ASSERT_TRUE(pumpUntil([&] { return log.count("11") >= 1; }));
    EXPECT_EQ(log.count("17"), 0);
    EXPECT_TRUE(engine::adoptRef(getSavedHttpRequestForTag("update_user_info")));
    EXPECT_EQ(number("matatabi_num"), 6) << "the local change stays";
}

TEST_F(ScratcheTest, ARestartBetweenTapAndCloseReplaysTheUpdateAndShowsNoSecondCard)
{
    player(R"("matatabi_num":5)");
    ScratcheLayer* card = open(nine("matatabi10"));
    scratch(card, 1);
    // Taken out without a dismissal, so the update has been saved but not sent.
    card->removeFromParent();
    // A new process over the same writable folder: the game's state gone, its files kept.
    engine::HttpClient::getInstance()->waitUntilIdle();
    resetCoreState();
    engine::UserDefault::getInstance()->resetForTests();
    // The default of -1 tells a lost setting from a stored 0, so this shows that the tap's write
    // survived the restart.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", -1), 0);
    // The boot: the record fetched first (the server still says the card is due, as it has not
    // seen the update), then the saved update replayed.
    engine::Ref<engine::Array> boot(new engine::Array());
    // The new array starts with one reference and the Ref adds its own; this drops the first and
    // leaves boot as the only owner.
    boot->release();
    boot->addObject(gameRequest("get_user_info.php", "udid=" + udid));
    engine::Ref<engine::Array> savedRequests = engine::Ref<engine::Array>::adopt(getSavedHttpRequests());
    ASSERT_TRUE(savedRequests);
    for (engine::Object* o : *savedRequests) enqueueHttpRequest(static_cast<engine::HttpRequest*>(o));
    NotificationLog log({"17"});
    RequestQueueHook hook;
    hook.screen = opener;
    // The front queue is served before the shared queue that holds the saved update, which puts
    // the fetch first.
    hook.frontQueue = boot.get();
    sendHttpRequestQueueHead(hook);
    ASSERT_TRUE(pumpUntil([&] { return log.count("17") == 1; }));
    EXPECT_EQ(journal(), (std::vector<std::string>{"get_user_info.php", "update_user_info.php"}));
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", -1), 0) << "no second card";
    // 5 + 10 once. Replaying the award on top of the local change would give 25.
    EXPECT_EQ(number("matatabi_num"), 15) << "one award";
    const std::string stored = serverRecord();
    EXPECT_NE(stored.find(R"("matatabi_num":15)"), std::string::npos) << stored;
    EXPECT_NE(stored.find(R"("daily_login_bonus_flag":0)"), std::string::npos) << stored;
}

TEST_F(ScratcheTest, Screenshots)
{
    player(R"("matatabi_num":5)");
    ScratcheLayer* card = open(names({"matatabi", "matatabi10", "life", "meet9", "nekojarashi", "ball", "catfood",
                                      "life", "matatabi"}));
    shoot("scratch_card_covered.png", card, 0.5f, 0.2f);
    scratch(card, 5);
    // Well inside the 90 frames before the others start, so only the scratched spot has begun to
    // show.
    run(20);
    shoot("scratch_card_won.png", card, 0.5f, 0.2f);
    uncoverAll();
    shoot("scratch_card_uncovered.png", card, 0.5f, 0.2f);
}

}  // namespace
