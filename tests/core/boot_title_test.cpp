// The title's boot against the local game server in-process: a first boot creates the account,
// a later one restores it, a saved update goes out during the boot, and the server's refusals
// and a dead server end in the overlay's popups.
#include <httplib.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BootFixture.h"
#include "LocalServerTest.h"
#include "core/CCJson.h"
#include "core/CurrentDate.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/UserInfo.h"
#include "core/boot/SplashScene.h"
#include "core/boot/TitleScene.h"
#include "devserver/DevServer.h"
#include "engine/base/Array.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Transition.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "map/MapScene.h"

namespace {

using engine::Array;
using engine::HttpRequest;

class BootTitle : public coretest::LocalServerTest<BootTest> {
protected:
    static std::string storedUdid() { return engine::UserDefault::getInstance()->getStringForKey("udid", ""); }
    static std::string localText(const char* key)
    {
        auto* s = engine::objectForKeyAs<engine::String>(userInfo, key);
        return s ? s->str() : std::string();
    }
};

const std::vector<std::string> kFirstBoot = {"get_server_timestamp", "create_new_user", "get_user_info"};

TEST_F(BootTitle, FirstBootCreatesTheAccountAndReachesTheStart)
{
    NotificationLog log({notificationName_showLoadingSprite, notificationName_dismissLoadingSprite});
    EXPECT_EQ(boot(), kFirstBoot);
    EXPECT_EQ(storedUdid().size(), 32u);
    ASSERT_NE(userInfo, nullptr);
    EXPECT_EQ(localText("udid"), storedUdid());
    EXPECT_NE(currentDate, nullptr);
    EXPECT_GT(currentDate->getServerTimestamp(), 1600000000);
    EXPECT_NE(lifeTimerDelegate, nullptr);
    EXPECT_EQ(log.count(notificationName_showLoadingSprite), 3);
    EXPECT_EQ(log.count(notificationName_dismissLoadingSprite), 1);
    TitleScene* title = runningLayer<TitleScene>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getBootQueue()->count(), 0u);
    EXPECT_TRUE(title->isKeypadEnabled());
    EXPECT_TRUE(harness().savePNG(screenshotPath("title.png")));

    // Start leads to the world map.
    auto* start = dynamic_cast<engine::MenuItem*>(title->getMenu()->getChildByTag(TitleScene::kStartButtonTag));
    ASSERT_NE(start, nullptr);
    isGotoCurrentStagePageAndPosition = false;
    start->activate();
    EXPECT_TRUE(isGotoCurrentStagePageAndPosition);
    run(30);
    EXPECT_NE(runningLayer<MapScene>(), nullptr);
    EXPECT_TRUE(runningLayer<MapScene>()->getShowSpotlight());
}

TEST_F(BootTitle, LaterBootRestoresTheAccountWithItsUdid)
{
    boot();
    const std::string udid = storedUdid();
    restart();
    EXPECT_EQ(boot(), (std::vector<std::string>{"get_server_timestamp", "get_user_info"}));
    EXPECT_EQ(storedUdid(), udid);
    EXPECT_EQ(localText("udid"), udid);

    // With a clock and a record nothing is sent, and the controls work at once.
    EXPECT_EQ(boot(), std::vector<std::string>{});
    // With a clock but no record only the record is fetched.
    engine::safeRelease(userInfo);
    EXPECT_EQ(boot(), std::vector<std::string>{"get_user_info"});
}

TEST_F(BootTitle, ASavedUpdateFromTheLastRunGoesOutDuringTheBoot)
{
    boot();
    const std::string udid = storedUdid();
    userInfo->setObject(engine::Integer::create(42), "matatabi_num");
    saveUserInfo(userInfo);
    restart();
    SplashScene::loadResources();
    ASSERT_EQ(httpReqestQueue->count(), 1u);

    EXPECT_EQ(boot(), (std::vector<std::string>{"get_server_timestamp", "get_user_info", "update_user_info"}));
    EXPECT_EQ(httpReqestQueue->count(), 0u);
    auto saved = engine::Ref<Array>::adopt(getSavedHttpRequests());
    EXPECT_EQ(saved.get(), nullptr) << "the saved request is gone";
    const std::string record = adminPost("get_user", R"({"udid":")" + udid + R"("})");
    EXPECT_NE(record.find("\"matatabi_num\":42"), std::string::npos) << record;
}

// The screen before the title (here the last title, as the map's back key leaves a record
// update on its way) sent the queue's head; it is still in flight when the new title boots.
// The client keeps that request's first reply target, yet the reply reaches the new title.
TEST_F(BootTitle, ABootWhoseQueueHeadIsAlreadyInFlightReachesTheButtons)
{
    boot();
    const std::string udid = storedUdid();
    userInfo->setObject(engine::Integer::create(77), "matatabi_num");
    saveAndQueueUserInfo();
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","delay_ms":600})");
    TitleScene* before = runningLayer<TitleScene>();
    ASSERT_NE(before->postQueueRequest(), nullptr);
    auto* head = static_cast<HttpRequest*>(httpReqestQueue->firstObject());
    ASSERT_TRUE(VeskHttpClient::getInstance()->isRequestPending(head));

    NotificationLog log({notificationName_dismissLoadingSprite});
    EXPECT_EQ(boot(true, 8000), std::vector<std::string>{"update_user_info"});
    TitleScene* title = runningLayer<TitleScene>();
    ASSERT_NE(title, before);
    EXPECT_TRUE(title->getMenu()->isEnabled());
    EXPECT_TRUE(title->isKeypadEnabled());
    EXPECT_EQ(log.count(notificationName_dismissLoadingSprite), 1);
    EXPECT_EQ(httpReqestQueue->count(), 0u);
    EXPECT_EQ(getSavedHttpRequestForTag(kUpdateUserInfoTag), nullptr);
    const std::string record = adminPost("get_user", R"({"udid":")" + udid + R"("})");
    EXPECT_NE(record.find("\"matatabi_num\":77"), std::string::npos) << record;
}

TEST_F(BootTitle, GetUserInfoWithAnEmptyReplyCreatesANewAccount)
{
    boot();
    // The server forgets nobody by itself: an unknown udid gets an empty reply.
    restart();
    engine::UserDefault::getInstance()->setStringForKey("udid", "ffffffffffffffffffffffffffffffff");
    const std::vector<std::string> tags = boot();
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[1], "get_user_info");
    EXPECT_NE(storedUdid(), "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(localText("udid"), storedUdid());
}

TEST_F(BootTitle, MaintenanceShowsItsPopupAndOkReturnsToTheTitle)
{
    adminPost("mode", R"({"maintenance":true})");
    NotificationLog log({notificationName_showNetworkErrorPopup});
    boot();
    ASSERT_NE(overlay()->getMaintenancePopup(), nullptr);
    EXPECT_EQ(overlay()->getNetworkErrorPopup(), nullptr) << "the network error never replaces maintenance";
    EXPECT_EQ(log.count(notificationName_showNetworkErrorPopup), 1);
    EXPECT_FALSE(runningLayer<TitleScene>()->getMenu()->isEnabled());

    adminPost("mode", R"({"maintenance":false})");
    auto* menu = dynamic_cast<engine::Menu*>(overlay()->getMaintenancePopup()->getChildByTag(NotificationNode::kMenuTag));
    ASSERT_NE(menu, nullptr);
    TitleScene* before = runningLayer<TitleScene>();
    static_cast<engine::MenuItem*>(menu->getChildren()->objectAtIndex(0))->activate();
    // The new title scene boots again (the request is still queued) and completes.
    EXPECT_TRUE(pumpUntil([&] {
        TitleScene* title = runningLayer<TitleScene>();
        return title && title != before && title->getMenu()->isEnabled() && overlay()->isIdle();
    }, 20000));
    EXPECT_NE(userInfo, nullptr);
}

TEST_F(BootTitle, ALostRecordPurgesTheLocalDataAndStartsANewAccount)
{
    boot();
    const std::string udid = storedUdid();
    restart();
    adminPost("fault", R"({"kind":"lost_record","endpoint":"get_user_info.php"})");
    NotificationLog log({notificationName_forceReplaceSceneToTitleScene});
    boot(false, 500);
    // The classifier purges and asks for the title; the new title creates an account.
    EXPECT_TRUE(pumpUntil([&] {
        TitleScene* title = runningLayer<TitleScene>();
        return userInfo && title && title->getMenu()->isEnabled() && overlay()->isIdle();
    }, 20000));
    EXPECT_GE(log.count(notificationName_forceReplaceSceneToTitleScene), 1);
    EXPECT_NE(storedUdid(), udid);
    EXPECT_EQ(localText("udid"), storedUdid());
}

TEST_F(BootTitle, ANetworkFailureShowsTheNetworkErrorPopup)
{
    server->stop();
    boot();
    ASSERT_NE(overlay()->getNetworkErrorPopup(), nullptr);
    TitleScene* title = runningLayer<TitleScene>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->getMenu()->isEnabled());
    EXPECT_FALSE(title->isKeypadEnabled());
    EXPECT_EQ(title->getBootQueue()->count(), 2u) << "the requests stay queued";
}

// A boot reply that lacks what it exists for (the time; the new account's udid) fails like a
// network error and stays queued: a 1970 clock would end every timer at the next boot, and an
// empty udid would create accounts without end. The next boot then goes through.
TEST_F(BootTitle, ABootReplyWithoutItsValueFailsAndStaysQueued)
{
    struct Case {
        const char* endpoint;
        const char* body;
        const char* queuedTag;
    };
    const Case cases[] = {
        {"get_server_timestamp.php", "<html>portal</html>", "get_server_timestamp"},
        {"get_server_timestamp.php", "", "get_server_timestamp"},
        {"get_server_timestamp.php", "0", "get_server_timestamp"},
        {"create_new_user.php", "[]", "create_new_user"},
        {"create_new_user.php", R"([{\"name\":\"x\"}])", "create_new_user"},
        {"create_new_user.php", R"([{\"udid\":\"\"}])", "create_new_user"},
        {"create_new_user.php", "<html>portal</html>", "create_new_user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.endpoint) + " " + c.body);
        restart();
        engine::UserDefault::getInstance()->setStringForKey("udid", "");
        adminPost("fault", std::string(R"({"count":1,"endpoint":")") + c.endpoint + R"(","status":200,"body":")" +
                               c.body + "\"}");
        boot();
        if (std::string(c.queuedTag) == "get_server_timestamp") {
            EXPECT_EQ(currentDate, nullptr);
        }
        EXPECT_EQ(storedUdid(), "");
        EXPECT_NE(overlay()->getNetworkErrorPopup(), nullptr);
        TitleScene* title = runningLayer<TitleScene>();
        ASSERT_NE(title, nullptr);
        ASSERT_GT(title->getBootQueue()->count(), 0u);
        EXPECT_EQ(static_cast<HttpRequest*>(title->getBootQueue()->objectAtIndex(0))->getTag(), c.queuedTag);
    }
    restart();
    const int64_t before = std::time(nullptr);
    EXPECT_EQ(boot(), kFirstBoot);
    ASSERT_NE(currentDate, nullptr);
    EXPECT_GE(currentDate->getServerTimestamp(), before - 5);
    EXPECT_EQ(storedUdid().size(), 32u);
    EXPECT_NE(userInfo, nullptr);
}

TEST_F(BootTitle, AListedUnlockTimerWhoseFileIsGoneIsUnlistedAndItsStageRecorded)
{
    stagegate::setGateStageListForTests("5");
    boot();
    const std::string udid = storedUdid();
    VeskTimer* t = VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_5");  // listed, never saved
    engine::safeRelease(t);
    restart();
    const std::vector<std::string> tags = boot();
    EXPECT_EQ(tags.back(), "update_user_info");
    engine::Ref<Array> names(VeskTimerHolder::getInstance()->getAllTimerName());
    if (names) {
        for (engine::Object* o : *names) {
            EXPECT_NE(static_cast<engine::String*>(o)->str(), "stageUnLockTimer_5");
        }
    }
    const std::string record = adminPost("get_user", R"({"udid":")" + udid + R"("})");
    EXPECT_NE(record.find("\"stage_no\":5"), std::string::npos) << record;
}

TEST_F(BootTitle, LivesEarnedWithoutARecordAreAddedOnceBothQueuesAreEmpty)
{
    boot();
    userInfo->setObject(engine::Integer::create(2), "life_num");
    restart();
    engine::UserDefault::getInstance()->setIntegerForKey("stockedLife", 2);
    boot();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("stockedLife", 0), 0);
    // The server's record had 5; the stocked lives are added on top (capped by the record code).
    EXPECT_GE(intReading(userInfo->objectForKey("life_num")), 5);
}

// Presents met on two frames before the update goes out leave one unsent update in the queue,
// carrying the record as it stands after the second.
TEST_F(BootTitle, PresentsOnLaterFramesRefreshTheOneUnsentUpdate)
{
    installUserInfo(R"({"udid":"u1","life_num":3})");
    httpReqestQueue = new Array();
    userPresentArray = new Array();
    UserPresentReseter reseter;
    for (int matatabi : {10, 20}) {
        userInfo->setObject(engine::Integer::create(matatabi), "matatabi_num");
        userPresentArray->addObject(engine::Dictionary::create());
        reseter.update(0);
        EXPECT_EQ(userPresentArray->count(), 0u) << "the entries are taken once";
    }
    ASSERT_EQ(httpReqestQueue->count(), 1u);
    auto* queued = dynamic_cast<HttpRequest*>(httpReqestQueue->objectAtIndex(0));
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->getTag(), "update_user_info");
    const std::vector<char> data = queued->getRequestData();
    const std::string body(data.begin(), data.end());
    EXPECT_NE(body.find("\"matatabi_num\":20"), std::string::npos) << body;

    // Without a record nothing is saved or queued, and the entries are still dropped.
    engine::safeRelease(userInfo);
    userPresentArray->addObject(engine::Dictionary::create());
    reseter.update(0);
    EXPECT_EQ(httpReqestQueue->count(), 1u);
    EXPECT_EQ(userPresentArray->count(), 0u);
}

TEST_F(BootTitle, LifeIntervalsThatRanOutWhileClosedAreReplayedToTheDelegate)
{
    boot();
    // One life left, still to reach the server as the saved update.
    userInfo->setObject(engine::Integer::create(1), "life_num");
    saveUserInfo(userInfo);
    restart();
    SplashScene::loadResources();
    // A life timer saved 3.2 intervals ago by the server's clock.
    const int64_t serverNow = std::time(nullptr);
    setClock(serverNow - int64_t(3.2 * lifeInterval));
    auto* saved = new VeskTimer("lifeTimer");
    saved->start(lifeInterval, true, true);
    saved->release();
    engine::safeRelease(currentDate);
    engine::safeRelease(lifeTimer);
    engine::safeRelease(lifeTimerDelegate);

    NotificationLog log({notificationName_veskTimer});
    boot();
    ASSERT_NE(lifeTimer, nullptr);
    ASSERT_NE(lifeTimerDelegate, nullptr);
    int withLifeTimer = 0;
    for (const auto& post : log.posts()) withLifeTimer += post.object == lifeTimer;
    // Three firings during the restore, then the same three replayed for the delegate, which
    // adds the lives (the restore waited for the update's reply).
    EXPECT_EQ(withLifeTimer, 6);
    EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 4);
}

// ---- the scene flow ---------------------------------------------------------------------

// What the stand-in destinations were asked for, in order.
std::vector<std::string>& asked()
{
    static std::vector<std::string> calls;
    return calls;
}
engine::Scene* standInScene(const std::string& what)
{
    asked().push_back(what);
    return engine::Scene::create();
}
engine::Layer* standInLayer(const std::string& what)
{
    asked().push_back(what);
    return engine::Layer::create();
}

class SceneFlowTest : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        linked = SceneFlow::destinations();
        asked().clear();
        base = engine::Scene::create();
        director()->runWithScene(base);
        step();
    }
    void TearDown() override
    {
        SceneFlow::destinations() = linked;
        BootTest::TearDown();
    }
    static void standIns()
    {
        SceneDestinations& d = SceneFlow::destinations();
        d.title = [] { return standInScene("title"); };
        d.map = [](bool spotlight) { return standInScene(spotlight ? "map with spotlight" : "map"); };
        d.stage = [] { return standInScene("stage"); };
        d.lesson = [](int n) { return standInScene("lesson " + std::to_string(n)); };
        d.clawGame = [] { return standInScene("claw game"); };
        d.catRoom = [] { return standInScene("cat room"); };
        d.clawGamePicture = [] { return standInLayer("claw game picture"); };
        d.catRoomPicture = [] { return standInLayer("cat room picture"); };
    }

    SceneDestinations linked;  // as this program's folders filled it in
    engine::Scene* base = nullptr;
};

struct FlowCase {
    const char* label;
    engine::Node* (*go)();
    const char* asked;  // what the destination's creator is asked for
};
const FlowCase kDestinations[] = {
    {"title", []() -> engine::Node* { return SceneFlow::title(); }, "title"},
    {"map with its spotlight", []() -> engine::Node* { return SceneFlow::map(true); }, "map with spotlight"},
    {"map without", []() -> engine::Node* { return SceneFlow::map(false); }, "map"},
    {"stage", []() -> engine::Node* { return SceneFlow::stage(); }, "stage"},
    {"first lesson", []() -> engine::Node* { return SceneFlow::lesson(1); }, "lesson 1"},
    {"last lesson", []() -> engine::Node* { return SceneFlow::lesson(7); }, "lesson 7"},
    {"claw game", []() -> engine::Node* { return SceneFlow::clawGame(); }, "claw game"},
    {"cat room", []() -> engine::Node* { return SceneFlow::catRoom(); }, "cat room"},
    {"claw game picture", []() -> engine::Node* { return SceneFlow::clawGamePicture(); }, "claw game picture"},
    {"cat room picture", []() -> engine::Node* { return SceneFlow::catRoomPicture(); }, "cat room picture"},
};

TEST_F(SceneFlowTest, EachDestinationMakesItsSceneWithItsArgumentsAndRunsNothing)
{
    // The title is the core's own; the map registered itself when map/ was linked in.
    EXPECT_EQ(linked.title, &TitleScene::scene);
    EXPECT_EQ(linked.map, &MapScene::scene);

    standIns();
    for (const FlowCase& c : kDestinations) {
        SCOPED_TRACE(c.label);
        asked().clear();
        engine::Node* made = c.go();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(asked(), std::vector<std::string>{c.asked});
        EXPECT_EQ(made->getParent(), nullptr);
        step();
        EXPECT_EQ(director()->getRunningScene(), base);
    }
}

TEST_F(SceneFlowTest, AMissingDestinationOrLessonGivesNullAndALogLine)
{
    std::vector<std::string> lines;
    engine::setLogSink([&](engine::LogPriority, const char*, const char* message) { lines.push_back(message); });
    auto expectNothing = [&](engine::Node* made) {
        EXPECT_EQ(made, nullptr);
        EXPECT_TRUE(asked().empty());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("scene flow"), std::string::npos) << lines[0];
        lines.clear();
    };
    SceneFlow::destinations() = SceneDestinations{};
    for (const FlowCase& c : kDestinations) {
        SCOPED_TRACE(c.label);
        expectNothing(c.go());
    }
    // A lesson outside 1 to 7 never reaches the creator.
    standIns();
    for (int lesson : {0, 8, -1}) {
        SCOPED_TRACE(lesson);
        expectNothing(SceneFlow::lesson(lesson));
    }
    engine::setLogSink({});
    EXPECT_FALSE(SceneFlow::replaceWithFade(nullptr));
    EXPECT_FALSE(SceneFlow::pushWithFade(nullptr));
    step();
    EXPECT_EQ(director()->getRunningScene(), base);
}

TEST_F(SceneFlowTest, ScenesChangeThroughTheGamesFade)
{
    engine::Scene* next = engine::Scene::create();
    ASSERT_TRUE(SceneFlow::replaceWithFade(next));
    step();
    auto* fade = dynamic_cast<engine::TransitionFade*>(director()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), durationForSceneTransition);
    run(30);
    EXPECT_EQ(director()->getRunningScene(), next);

    // A pushed scene keeps the one under it, which a pop brings back.
    engine::Scene* over = engine::Scene::create();
    ASSERT_TRUE(SceneFlow::pushWithFade(over));
    step();
    fade = dynamic_cast<engine::TransitionFade*>(director()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), durationForSceneTransition);
    run(30);
    EXPECT_EQ(director()->getRunningScene(), over);
    director()->popScene();
    step();
    EXPECT_EQ(director()->getRunningScene(), next);
}

}  // namespace
