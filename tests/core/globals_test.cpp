/*
 * Pins the values of the core's global constants and start state, checks the version comparison,
 * and proves that the reset between tests restores the game state. The version check reads a
 * global text that is filled from the Java side while it is empty, so its test clears that text
 * before each case. The reset test works from a table: each row changes one piece of state,
 * confirms the change, runs the reset stage and asks again whether the default is back.
 */
#include <cstdlib>
#include <functional>

#include "CoreTest.h"
#include "core/AppVersionCheck.h"

namespace {

class CoreGlobals : public CoreTest {};

}  // namespace

TEST_F(CoreGlobals, NotificationNames)
{
    // The texts are numbers with gaps: 10, 12 and 15 do not occur in this list. Each constant is
    // tied to its own text, so two of them cannot come to share one and wake each other's
    // observers unnoticed.
    const std::pair<const char*, const char*> names[] = {
        {notificationName_appComeToBackground, "2"},
        {notificationName_appComeToForeground, "3"},
        {notificationName_fbStatusChanged, "4"},
        {notificationName_catWasMoved, "5"},
        {notificationName_veskTimer, "6"},
        {notificationName_aTurnEnd, "7"},
        {notificationName_catUnLocked, "8"},
        {notificationName_myVezuUpdated, "9"},
        {notificationName_showNetworkErrorPopup, "11"},
        {notificationName_showServerMaintenancePopup, "13"},
        {notificationName_showAppForceUpdatePopup, "14"},
        {notificationName_showLoadingSprite, "16"},
        {notificationName_dismissLoadingSprite, "17"},
        {notificationName_dismissLoadingSprite_Soon, "18"},
        {notificationName_itemPurchased, "19"},
        {notificationName_matatabiNumUpdated, "20"},
        {notificationName_itemNumUpdated, "21"},
        {notificationName_meet9NumUpdated, "22"},
        {notificationName_lifeNumUpdated, "23"},
        {notificationName_ticketNumUpdated, "24"},
        {notificationName_stageUpdated_forTest, "25"},
        {notificationName_stageUnlocked, "26"},
        {notificationName_isNotificationNodePopupShowing, "27"},
        {notificationName_onVezuTouchBegan, "28"},
        {notificationName_onVezuTouchEnded, "29"},
        {notificationName_onBGMMuted, "30"},
        {notificationName_onBGMUnMuted, "31"},
        {notificationName_onEffectMuted, "32"},
        {notificationName_onEffectUnMuted, "33"},
        {notificationName_forceReplaceSceneToTitleScene, "34"},
        {notificationName_vezuScaleDownActionEnded, "35"},
    };
    for (const auto& n : names) EXPECT_STREQ(n.first, n.second);
}

TEST_F(CoreGlobals, StateAtLoad)
{
    EXPECT_EQ(lifeMax, 5);
    EXPECT_FLOAT_EQ(lifeInterval, 900);
    EXPECT_FLOAT_EQ(stageLockInterval, 86400);
    EXPECT_EQ(maxStageNo, 374);
    EXPECT_EQ(maxStageNo_v1_5, 476);
    EXPECT_EQ(myVezuAddVersion, "1.5");
    EXPECT_EQ(adfurikunAddVersion, "1.6");
    EXPECT_FLOAT_EQ(durationForSceneTransition, 0.25f);
    EXPECT_EQ(friendsGraphPath, "me/friends");
    EXPECT_EQ(fontColorCommon, engine::Color3B(245, 143, 11));
    EXPECT_EQ(fontColorCommonGray, engine::Color3B(126, 102, 96));
    EXPECT_EQ(fontColorCommonRed, engine::Color3B(226, 92, 91));
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(lastSelectedStageTag, nullptr);
    EXPECT_EQ(lastSelectedStageTag->getValue(), 0);
    EXPECT_EQ(lastCleardStageTag->getValue(), 0);
    EXPECT_EQ(movieAdTiming->getValue(), 3);
    EXPECT_NE(movieAdTiming->getMaskedWord(), 3u) << "held masked";
    EXPECT_EQ(sdkIntAndroid, -1);
    EXPECT_TRUE(isGotoCurrentStagePageAndPosition);
    EXPECT_EQ(currentStageIdx, 1);
    EXPECT_EQ(userPresentArray, nullptr);
    // The server is a setting; without one the game reaches nobody.
    EXPECT_STREQ(kDefaultServerURL, "https://quillory.invalid/vezu");
    // Checked by the compiler, so a build with one of these switches on fails before a test can
    // run.
    static_assert(!debug_unlock_all_my_vezu && !debug_show_test_page && debug_show_fps == 0, "switches stay off");
}

TEST_F(CoreGlobals, VersionGate)
{
    struct Case {
        const char* app;
        const char* required;
        bool result;
        bool higher;
    };
    // Parts compare as numbers, which puts 1.10 above 1.6. Texts with a different number of parts
    // do not pass, so 1.6.1 fails against 1.6 and 1.6 against 1.6.0; neither does an empty text on
    // either side. The second flag is true only for a strictly higher version.
    const Case cases[] = {
        {"1.6", "1.6", true, false},  {"1.10", "1.6", true, true}, {"2.0", "1.6", true, true},
        {"1.5", "1.6", false, false}, {"0.9", "1.6", false, false}, {"1.6.1", "1.6", false, false},
        {"1.6", "1.6.0", false, false}, {"1.6", "", false, false},  {"", "1.5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " against " + c.required);
        appVersion.clear();
        javaAppVersion() = c.app;
        // Starts as the opposite of the expected value, so a call that leaves the output unwritten
        // fails the test, also when the result is false.
        bool higher = !c.higher;
        EXPECT_EQ(checkAppVersionIsEqualOrHigher(c.required, &higher), c.result);
        EXPECT_EQ(higher, c.higher);
        EXPECT_EQ(checkAppVersionIsEqualOrHigher(c.required), c.result);
    }
    // The version is asked again only while it is empty.
    appVersion = "1.4";
    javaAppVersion() = "9.9";
    EXPECT_FALSE(checkAppVersionIsEqualOrHigher("1.5"));
}

// What the core registers for the reset between tests (the harness runs the same stage first).
TEST_F(CoreGlobals, RegisteredResetsPutTheGameStateBack)
{
    struct Case {
        const char* label;
        std::function<void()> change;
        std::function<bool()> isDefault;
    };
    const Case cases[] = {
        {"user info", [] { installUserInfo(R"({"udid":"u"})"); }, [] { return userInfo == nullptr; }},
        {"request queue", [] { httpReqestQueue = new engine::Array(); }, [] { return httpReqestQueue == nullptr; }},
        {"game clock", [] { setClock(1717171717); }, [] { return currentDate == nullptr; }},
        {"life timer",
         [] {
             // The global keeps the reference from new, and the test never releases it; clearing
             // the timer is left to the reset.
             lifeTimer = new VeskTimer("lifeTimer");
             lifeTimer->start(lifeInterval, true, true);
         },
         [] { return lifeTimer == nullptr; }},
        {"named timers",
         [] {
             // The test gives up its own reference below and from then on finds the timer only by
             // name through the holder.
             VeskTimer* t = VeskTimerHolder::getInstance()->createTimer("probe");
             VeskTimerHolder::getInstance()->setTimer(t);
             t->release();
         },
         [] { return VeskTimerHolder::getInstance()->getTimer("probe") == nullptr; }},
        {"cat table of the first version asked",
         [] {
             // The 1.4 table is built here with nine cats. The Java side says 1.5 again before the
             // check asks, so a count of 19 can only come from a table built anew after the reset.
             javaAppVersion() = "1.4";
             getMyVezuInfoArray();
             javaAppVersion() = "1.5";
         },
         [] { return getMyVezuInfoArray()->count() == 19; }},
        {"gate stages", [] { stagegate::setGateStageListForTests("5"); },
         [] { return !isLockedStage(5u, true, nullptr); }},
        {"app version", [] { appVersion = "9.9"; }, [] { return appVersion.empty(); }},
        {"movie ad timing", [] { movieAdTiming->setValue(7); }, [] { return movieAdTiming->getValue() == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        // Fatal, since without a real change the check after the reset would pass without having
        // shown anything.
        ASSERT_FALSE(c.isDefault()) << "the change did not take";
        engine::ResettableState::resetStage(engine::ResettableState::kClients);
        EXPECT_TRUE(c.isDefault());
    }
}
