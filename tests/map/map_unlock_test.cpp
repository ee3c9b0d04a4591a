// Gate stages on the map: an unlock timer that ended while another screen covered the map is
// caught up when the map comes back, the pending update tells the local server, and the lock
// marks change once the loading indicator closes; the marks for each count of friends' unlocks;
// the stage-lock popup closed for the player; "26" for a stage still locked.
#include <gtest/gtest.h>

#include <string>

#include "../core/LocalServerTest.h"
#include "MapTest.h"
#include "core/VeskTimer.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "library/popup/SimplePopup.h"

namespace {

using engine::NotificationCenter;

class MapUnlock : public coretest::LocalServerTest<MapTest> {
protected:
    // Which of the six marks of stage s's lock group show, as "PPPccc" (upper case shown).
    static std::string marks(MapScene* map, int stage)
    {
        engine::Node* group = map->getMarksNode()->getChildByTag(stage);
        if (!group) return "none";
        std::string out;
        for (int i = 0; i < 6; ++i) {
            engine::Node* m = group->getChildByTag(i);
            const char c = i < 3 ? 'p' : 'c';
            out += m && m->isVisible() ? char(c - 32) : c;
        }
        return out;
    }
    // A registered timer that runs out at once: it posts "6" itself.
    static VeskTimer* endedTimer(const char* name)
    {
        VeskTimer* t = VeskTimerHolder::getInstance()->createTimer(name);
        t->start(1, false, false);
        VeskTimerHolder::getInstance()->setTimer(t);
        t->release();
        t->update(2);
        return t;
    }
    std::string journal() { return adminPost("journal", "{}"); }
};

TEST_F(MapUnlock, ATimerEndedUnderAPushedScreenIsCaughtUpOnThePop)
{
    adminPost("seed_user", "{\"udid\":\"map-test\"}");
    stagegate::setGateStageListForTests("12");
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(marks(map, 12), "PPPccc");
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_lock_group.png")));

    director()->pushScene(engine::Scene::create());
    run(3);
    ASSERT_TRUE(endedTimer("stageUnLockTimer_12")->getIsEnded());
    run(2);
    EXPECT_EQ(journal().find("update_unlock_stage_info"), std::string::npos) << "nothing while covered";

    coretest::NotificationLog loading({notificationName_showLoadingSprite});
    // The reply is held back, so a quick server cannot answer before the pair is looked at.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","delay_ms":500})");
    director()->popScene();
    // The pair is kept from the catch-up until its reply.
    for (int i = 0; i < 5 && loading.count(notificationName_showLoadingSprite) == 0; ++i) step();
    EXPECT_EQ(loading.count(notificationName_showLoadingSprite), 1);
    ASSERT_NE(map->getUnlockRequest(), nullptr);
    EXPECT_EQ(map->getUnlockTimerName()->str(), "stageUnLockTimer_12");
    ASSERT_TRUE(pumpUntil([&] { return overlay()->isIdle() && marks(map, 12) == "pppCCC"; }));
    const std::string sent = journal();
    const size_t at = sent.find("update_unlock_stage_info");
    ASSERT_NE(at, std::string::npos) << sent;
    EXPECT_NE(sent.find("12", at), std::string::npos);
    // The server now holds the unlock, so the stage is open.
    EXPECT_FALSE(isLockedStage(12u, false, nullptr));
}

TEST_F(MapUnlock, WithoutGatesNoLockGroupExistsAndTheUpdateStillGoesOut)
{
    adminPost("seed_user", "{\"udid\":\"map-test\"}");
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(marks(map, 12), "none");
    coretest::NotificationLog loading({notificationName_showLoadingSprite});
    endedTimer("stageUnLockTimer_12");
    EXPECT_EQ(loading.count(notificationName_showLoadingSprite), 1);
    ASSERT_TRUE(pumpUntil([&] { return journal().find("update_unlock_stage_info") != std::string::npos; }));
    map->updateLockSpritesByUnlockInfo(12u);  // nothing to refresh
    EXPECT_EQ(marks(map, 12), "none");
}

TEST_F(MapUnlock, FriendsUnlocksReplacePadlocksByCatsOneByOne)
{
    stagegate::setGateStageListForTests("12");
    const struct {
        const char* unlocks;
        const char* shown;
    } cases[] = {
        {"", "PPPccc"},
        {"{\"stage_no\":12,\"unlock_user_id\":7}", "pPPCcc"},
        {"{\"stage_no\":12,\"unlock_user_id\":7},{\"stage_no\":12,\"unlock_user_id\":8}", "ppPCCc"},
        {"{\"stage_no\":12,\"unlock_user_id\":7},{\"stage_no\":12,\"unlock_user_id\":8},"
         "{\"stage_no\":12,\"unlock_user_id\":9}",
         "pppCCC"},
        {"{\"stage_no\":12,\"unlock_user_id\":-1}", "pppCCC"},  // opened by the timer or catnip
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unlocks);
        isGotoCurrentStagePageAndPosition = true;
        playerRecord(11, std::string(",\"unlock_stage_info\":[") + c.unlocks + "]");
        MapScene* map = enterMap();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(marks(map, 12), c.shown);
    }
}

TEST_F(MapUnlock, AStillLockedStageIgnoresTheUnlockedNotice)
{
    stagegate::setGateStageListForTests("12");
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    VeskTimer* running = VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_12");
    running->start(1000, false, false);
    VeskTimerHolder::getInstance()->setTimer(running);
    running->release();
    map->stageUnlocked(engine::Integer::create(12));
    EXPECT_NE(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    EXPECT_EQ(marks(map, 12), "PPPccc");
    // Once the record holds the unlock, "26" refreshes the marks and ends the timer.
    playerRecord(11, ",\"unlock_stage_info\":[{\"stage_no\":12,\"unlock_user_id\":-1}]");
    NotificationCenter::getInstance()->postNotification(notificationName_stageUnlocked, engine::Integer::create(12));
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    EXPECT_EQ(marks(map, 12), "pppCCC");
}

// An open stage-lock popup is closed as if its close button (tag 3) had been pressed.
class LockPopup : public tavishe::SimplePopup {
public:
    using tavishe::SimplePopup::init;
};

TEST_F(MapUnlock, AnOpenStageLockPopupIsClosedForThePlayer)
{
    adminPost("seed_user", "{\"udid\":\"map-test\"}");
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    auto* popup = engine::createAutoreleased<LockPopup>(&LockPopup::init);
    auto* close = engine::MenuItem::create();
    close->setTag(3);
    engine::Menu* menu = engine::Menu::create(close, nullptr);
    popup->addChild(menu);
    popup->setMenu(menu);
    popup->setDelegate(map);
    map->addChild(popup, 1, kMapTagStageLockPopup);
    popup->show(nullptr, false);
    run(2);
    ASSERT_TRUE(popup->getIsShowing());
    endedTimer("stageUnLockTimer_12");
    EXPECT_TRUE(pumpUntil([&] { return map->getChildByTag(kMapTagStageLockPopup) == nullptr; }));
}

// One pair of request and timer name is kept: the latest; the reply to its request ends the
// timer and lets the pair go.
TEST_F(MapUnlock, ASecondEndedTimerTakesThePairsPlace)
{
    adminPost("seed_user", "{\"udid\":\"map-test\"}");
    playerRecord(11);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    endedTimer("stageUnLockTimer_12");
    engine::Ref<engine::HttpRequest> first(map->getUnlockRequest());
    ASSERT_TRUE(first);
    ASSERT_TRUE(pumpUntil([&] { return overlay()->isIdle(); }));
    EXPECT_EQ(map->getUnlockRequest(), nullptr);
    EXPECT_EQ(map->getUnlockTimerName(), nullptr);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    endedTimer("stageUnLockTimer_30");
    EXPECT_EQ(map->getUnlockTimerName()->str(), "stageUnLockTimer_30");
    ASSERT_NE(map->getUnlockRequest(), nullptr);
    EXPECT_NE(map->getUnlockRequest(), first.get());
    EXPECT_EQ(first->retainCount(), 1u);  // the map let the earlier one go
    ASSERT_TRUE(pumpUntil([&] { return overlay()->isIdle(); }));
    const std::string sent = journal();
    EXPECT_NE(sent.find("30", sent.rfind("update_unlock_stage_info")), std::string::npos);
    EXPECT_EQ(map->getUnlockRequest(), nullptr);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_30"), nullptr);
}

// Without a user info nothing is recorded and the timer stays for the next entry.
TEST_F(MapUnlock, WithoutAUserInfoTheTimerWaitsForTheNextEntry)
{
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    coretest::NotificationLog loading({notificationName_showLoadingSprite});
    endedTimer("stageUnLockTimer_12");
    EXPECT_EQ(loading.count(notificationName_showLoadingSprite), 0);
    EXPECT_NE(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    EXPECT_EQ(map->getUnlockRequest(), nullptr);
}

}  // namespace
