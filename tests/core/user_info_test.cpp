/*
 * Checks the functions that change the player record: rewards, lives, installing a new record and
 * purging the local data. Each test installs a record from JSON, makes one change, and looks at
 * the values, the posted notifications and what was saved or queued for the server. Lives are tied
 * to the life timer, which runs below the full number and is ended at or above it. A saved but
 * unsent update also matters later, because it can decide whether a flag in a newly installed
 * record is believed.
 */
#include "CoreTest.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/network/HttpRequest.h"

using engine::Array;
using engine::Dictionary;
using engine::String;

namespace {

class CoreUserInfo : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        setClock(1717171717);
    }
    static int number(const char* key) { return intReading(userInfo->objectForKey(key)); }
    static int item(const char* name)
    {
        auto* items = engine::objectForKeyAs<CCDictionaryNoCheat>(userInfo, "item_data");
        // A missing item_data gives -1, which cannot be mistaken for an item held zero times.
        return items ? intReading(items->objectForKey(name)) : -1;
    }
};

}  // namespace

TEST_F(CoreUserInfo, RewardsAreCappedAndPostTheirNotification)
{
    struct Case {
        const char* name;
        int held;
        int count;
        const char* key;  // null: an item count
        int expected;
        std::vector<std::string> posted;
    };
    // The sums are cut to the range of each counter: 9980 + 50 = 10030 becomes 9999, 30 - 45 = -15
    // becomes 0, and 98 + 5 = 103 lives become 99. A ticket added at the cap changes nothing, yet
    // its notification is still posted.
    const Case cases[] = {
        {"matatabi", 9980, 50, "matatabi_num", 9999, {"20"}},
        {"matatabi", 30, -45, "matatabi_num", 0, {"20"}},
        {"niku9", 10, 5, "niku9_num", 15, {"22"}},
        {"ticket", 9999, 1, "ticket_num", 9999, {"24"}},
        {"life", 98, 5, "life_num", 99, {"23"}},
        {"heater", 0, 3, nullptr, 3, {"21"}},
        {"ball", 98, 4, nullptr, 99, {"21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.count));
        // Item rows have no top-level key, so `held` is not written for them. The 98 balls come
        // from this JSON, and the heater is absent and starts from nothing.
        installUserInfo(c.key ? R"({"udid":"u"})" : R"({"udid":"u","item_data":{"ball":98}})");
        if (c.key) userInfo->setObject(String::createWithFormat("%d", c.held), c.key);
        // The log is made after the record is set up, so it holds only what the reward posts.
        NotificationLog log({"20", "21", "22", "23", "24"});
        EXPECT_TRUE(natural_AddRewardToUserInfo(c.name, c.count));
        EXPECT_EQ(c.key ? number(c.key) : item(c.name), c.expected);
        EXPECT_EQ(log.names(), c.posted);
    }

    NotificationLog log({"20", "21", "22", "23", "24"});
    EXPECT_FALSE(natural_AddRewardToUserInfo("Matatabi", 1)) << "names compare exactly";
    EXPECT_FALSE(natural_AddRewardToUserInfo(nullptr, 1));
    // Without a record the reward functions must report false and post nothing.
    engine::safeRelease(userInfo);
    EXPECT_FALSE(natural_AddRewardToUserInfo("matatabi", 1));
    EXPECT_FALSE(setRewardToUserInfo("x", "matatabi_num", 1, 9999));
    EXPECT_FALSE(addRewardToItemData("x", "ball", 1, 99));
    EXPECT_TRUE(log.posts().empty());
}

TEST_F(CoreUserInfo, ItemRewardWithoutItemDataMakesIt)
{
    installUserInfo(R"({"udid":"u"})");
    EXPECT_TRUE(natural_AddRewardToUserInfo("heater", 2));
    auto* items = engine::objectForKeyAs<CCDictionaryNoCheat>(userInfo, "item_data");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->count(), 1u);
    // This call goes through CCDictionaryNoCheat and gives the real count. The qualified call that
    // follows picks the base class version and so sees the stored value, which must differ from 2.
    EXPECT_EQ(intReading(items->objectForKey("heater")), 2);
    // Held masked, like every item count.
    EXPECT_NE(intReading(items->Dictionary::objectForKey("heater")), 2);
}

TEST_F(CoreUserInfo, LivesAndTheLifeTimer)
{
    struct Case {
        const char* label;
        int held;
        int delta;
        bool fromTimer;
        int expected;
        bool timerAfter;
        bool posted;
        unsigned queued;
    };
    // Lives from the timer stop at lifeMax, so 3 + 4 gives 5, but 7 stays 7. Lives given by hand
    // may pass it and stop at 99: 97 + 5 = 102 becomes 99. A change of either kind is saved as the
    // pending update, while only one from the timer is also put in the queue.
    const Case cases[] = {
        {"timed refill to the full", 4, 1, true, 5, false, true, 1},
        {"timed refill at the full changes nothing", 5, 1, true, 5, false, false, 0},
        {"timed refill never lowers lives above the full", 7, 1, true, 7, false, false, 0},
        {"timed refill stops at lifeMax", 3, 4, true, 5, false, true, 1},
        {"a gift above the full ends the timer", 4, 3, false, 7, false, true, 0},
        {"a life used starts the timer", 5, -1, false, 4, true, true, 0},
        {"lives never go below zero", 1, -5, false, 0, true, true, 0},
        {"lives stop at 99", 97, 5, false, 99, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CoreTest::resetCoreState();
        // An update saved by the previous row would otherwise be found by the check at the end of
        // this one.
        purgetAllSavedHttpRequest();
        setClock(1717171717);
        installUserInfo(R"({"udid":"u","play_data":[]})");
        userInfo->setObject(engine::Float::create(static_cast<float>(c.held)), "life_num");
        // Each row starts in the state the game keeps, with a timer running only below the full
        // number. In the row that uses a life from 5, the timer can only have come from
        // updateLifeNum.
        if (c.held < lifeMax) {
            lifeTimer = new VeskTimer("lifeTimer");
            lifeTimer->start(lifeInterval, true, true);
        }
        NotificationLog log({"23"});
        updateLifeNum(c.delta, c.fromTimer);
        EXPECT_EQ(number("life_num"), c.expected);
        EXPECT_EQ(lifeTimer != nullptr, c.timerAfter);
        if (lifeTimer) {
            EXPECT_FALSE(lifeTimer->getIsEnded());
            EXPECT_TRUE(lifeTimer->getIsRepeat());
            EXPECT_FLOAT_EQ(lifeTimer->getInterval(), 900);
        }
        EXPECT_EQ(log.count("23"), c.posted ? 1 : 0);
        // The queue may not have been made yet, which counts as empty.
        EXPECT_EQ(httpReqestQueue ? httpReqestQueue->count() : 0u, c.queued);
        auto saved = engine::Ref<engine::HttpRequest>::adopt(getSavedHttpRequestForTag("update_user_info"));
        EXPECT_EQ(static_cast<bool>(saved), c.posted) << "the change is saved as the pending update";
    }
}

TEST_F(CoreUserInfo, LifeGivenByHandAdvancesTheRunningTimerWithoutFiring)
{
    installUserInfo(R"({"udid":"u","life_num":2})");
    lifeTimer = new VeskTimer("lifeTimer");
    lifeTimer->start(900, true, true);
    // This uses up 300 s of the interval, so 600 s remain to the next life.
    lifeTimer->update(300);
    NotificationLog fires({"6"});
    updateLifeNum(1, false);
    EXPECT_EQ(number("life_num"), 3);
    ASSERT_NE(lifeTimer, nullptr);
    // A notice here would be turned into a further life by the life timer's delegate, on top of
    // the one just given.
    EXPECT_TRUE(fires.posts().empty());
    EXPECT_TRUE(lifeTimer->getIsStarted());
    // The phase is kept: an advance by whole intervals leaves the same time to the next life.
    EXPECT_NEAR(lifeTimer->getRemaining(), 600, 0.01);
}

TEST_F(CoreUserInfo, LivesNeedAUserInfo)
{
    NotificationLog log({"23"});
    updateLifeNum(1, true);
    EXPECT_TRUE(log.posts().empty());
    EXPECT_EQ(lifeTimer, nullptr);
    // With no record there is nothing to save, so not even the file of pending requests is made.
    EXPECT_FALSE(fileExists(kSavedRequestsFile));
}

TEST_F(CoreUserInfo, InstallingARecordCopiesItsFlagsIntoTheSettings)
{
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // A flag counts as set whether the server sends it as text or as a number.
    installUserInfo(R"({"udid":"u","daily_login_bonus_flag":"1","review_request_flag":0})");
    EXPECT_EQ(settings->getIntegerForKey("dailyLoginBonusFlag", 0), 1);
    // Getting the default of 7 back shows that the setting was not written at all, not even with a
    // zero.
    EXPECT_EQ(settings->getIntegerForKey("reviewRequestFlag", 7), 7) << "a zero flag leaves the setting alone";
    installUserInfo(R"({"udid":"u","review_request_flag":1})");
    // The second record has no bonus flag, and a missing flag must not clear a setting raised
    // earlier.
    EXPECT_EQ(settings->getIntegerForKey("dailyLoginBonusFlag", 0), 1);
    EXPECT_EQ(settings->getIntegerForKey("reviewRequestFlag", 0), 1);
    CCDictionaryNoCheat* before = userInfo;
    updateUserInfo(nullptr);
    EXPECT_EQ(userInfo, before) << "nothing replaces a record with nothing";
}

struct BonusCase {
    const char* name;
    const char* savedUpdate;  // the record of the saved "update_user_info", or null for none
    int setting;              // "dailyLoginBonusFlag" once a record with a true flag is installed
};

class DailyBonusWhileAnUpdateWaits : public CoreUserInfo, public ::testing::WithParamInterface<BonusCase> {};

// The card's award is saved with the flag false; the server says true until that update lands.
TEST_P(DailyBonusWhileAnUpdateWaits, RaisesTheSettingOnlyWhenNoSavedUpdateTookTheBonus)
{
    const BonusCase c = GetParam();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey("dailyLoginBonusFlag", 0);
    if (c.savedUpdate) {
        // The saved update is built from the current record, so it has to be installed and saved
        // before the server's record replaces it.
        installUserInfo(c.savedUpdate);
        saveUserInfo(userInfo);
    }
    installUserInfo(R"({"udid":"u","daily_login_bonus_flag":1})");
    EXPECT_EQ(settings->getIntegerForKey("dailyLoginBonusFlag", -1), c.setting);
}

// A bonus is held back only by a saved update of the same udid whose flag is present and zero. A
// missing flag, another udid or a flag still at 1 lets the setting rise to 1. The names become
// part of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Saved, DailyBonusWhileAnUpdateWaits,
    ::testing::Values(BonusCase{"none", nullptr, 1},
                      BonusCase{"tookTheBonus", R"({"udid":"u","daily_login_bonus_flag":0})", 0},
                      BonusCase{"withoutTheFlag", R"({"udid":"u","matatabi_num":3})", 1},
                      BonusCase{"ofAnotherPlayer", R"({"udid":"other","daily_login_bonus_flag":0})", 1},
                      BonusCase{"flagStillTrue", R"({"udid":"u","daily_login_bonus_flag":1})", 1}),
    [](const ::testing::TestParamInfo<BonusCase>& i) { return std::string(i.param.name); });

TEST_F(CoreUserInfo, InstallingAppliesPresentEntries)
{
    // The presents have to be waiting before the record is installed, because installing is what
    // adds them: 1 + 5 = 6.
    userPresentArray = new Array();
    Dictionary* present = Dictionary::create();
    present->setObject(String::create("matatabi"), "name");
    present->setObject(String::create("5"), "num");
    userPresentArray->addObject(present);
    installUserInfo(R"({"udid":"u","matatabi_num":1})");
    EXPECT_EQ(number("matatabi_num"), 6);
}

TEST_F(CoreUserInfo, PurgeDropsEveryPieceOfLocalData)
{
    installUserInfo(R"({"udid":"u","life_num":2})");
    updateLifeNum(-1, false);  // starts the life timer
    ASSERT_NE(lifeTimer, nullptr);
    VeskTimer* unlock = VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_30");
    unlock->start(86400, false, true);
    VeskTimerHolder::getInstance()->setTimer(unlock);
    // The holder has its own reference after setTimer, so the one from createTimer is given back.
    unlock->release();
    httpReqestQueue = new Array();
    httpReqestQueue->addObject(getSavedHttpRequestForTag("update_user_info"));
    // The lookup returned a reference of its own. It is released once the array holds the request,
    // leaving the array as the only owner.
    httpReqestQueue->lastObject()->release();
    // The rewards file is given an entry first, so that an empty one afterwards shows that the
    // purge cleared it.
    Dictionary* rewards = Dictionary::create();
    rewards->setObject(Array::create(Dictionary::create(), nullptr), "rewards");
    engine::FileUtils::getInstance()->writeToFile(rewards, VeskHttpClient::savedRewardsPath());
    engine::UserDefault::getInstance()->setIntegerForKey("reviewRequestFlag", 1);

    purgeAllLocalData();

    EXPECT_EQ(lifeTimer, nullptr);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_30"), nullptr);
    // Dropping the timers from memory would not be enough, because a file without dust would bring
    // them back at the next start.
    EXPECT_EQ(VeskTimer::createWithContentsOfFile("lifeTimer"), nullptr) << "no timer comes back after a restart";
    EXPECT_EQ(VeskTimer::createWithContentsOfFile("stageUnLockTimer_30"), nullptr);
    // The list of names is emptied but still exists, unlike before the first registration, when it
    // is null.
    ASSERT_NE(VeskTimerHolder::getInstance()->getAllTimerName(), nullptr);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getAllTimerName()->count(), 0u);
    EXPECT_EQ(getSavedHttpRequests(), nullptr);
    // The rewards file stays behind as an empty dictionary, whereas the saved requests read as
    // null.
    ASSERT_NE(readPlist(kSavedRewardsFile), nullptr);
    EXPECT_EQ(readPlist(kSavedRewardsFile)->count(), 0u);
    EXPECT_EQ(userInfo, nullptr);
    // The queue object itself survives the purge and only loses its contents.
    EXPECT_EQ(httpReqestQueue->count(), 0u);
    // The default of 5 tells a written zero from a missing setting, so both flags must have been
    // set to 0.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("reviewRequestFlag", 5), 0);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", 5), 0);
}
