// The stage scene's life around the board: what its exit releases, the texture purge on entry,
// the life it takes, and leaving: the saved user info sent to the local server first, the fade
// after the last good reply, the network error that keeps the stage, a retry that goes ahead,
// and the offer wall's pause of the stage's clocks.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/VeskHttpClient.h"
#include "core/VeskTimer.h"
#include "devserver/Json.h"
#include "engine/base/Array.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Transition.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/textures/TextureCache.h"
#include "stage/StageSceneTest.h"
#include "support/LogCapture.h"

using namespace engine;
using stagetest::StageSceneTest;

namespace {

// The world map as far as the stage knows it: a scene whose first layer is neither a stage nor
// the title.
class StandInMap : public Layer {};

Scene* standInMap(bool)
{
    Scene* scene = Scene::create();
    scene->addChild(createAutoreleased<StandInMap>(&StandInMap::init));
    return scene;
}

// The stage numbers "onStageEnd" carried.
struct StageEndLog : Object {
    StageEndLog() { NotificationCenter::getInstance()->addObserver(this, sel(&StageEndLog::heard), "onStageEnd"); }
    ~StageEndLog() override { NotificationCenter::getInstance()->removeAllObservers(this); }
    void heard(Object* stage)
    {
        auto* number = dynamic_cast<Integer*>(stage);
        stages.push_back(number ? number->getValue() : -1);
    }
    std::vector<int> stages;
};

GameScene* stageOf(Scene* scene) { return static_cast<GameScene*>(scene->getChildren()->firstObject()); }

template <class T>
T* runningLayer()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    Array* children = scene ? scene->getChildren() : nullptr;
    return children && !children->empty() ? dynamic_cast<T*>(children->firstObject()) : nullptr;
}

class StageLifecycle : public StageSceneTest {
protected:
    void SetUp() override
    {
        StageSceneTest::SetUp();
        savedDestinations = SceneFlow::destinations();
        SceneFlow::destinations().map = &standInMap;
        SceneFlow::destinations().stage = &GameScene::scene;
    }
    void TearDown() override
    {
        SceneFlow::destinations() = savedDestinations;
        StageSceneTest::TearDown();
    }

    SceneDestinations savedDestinations;
};

TEST_F(StageLifecycle, TheExitReleasesWhatIsSetAlsoBeforeTheLoad)
{
    Dictionary* info = getStageInfo(1u);
    const unsigned held = info->retainCount();
    {
        // Made and dropped without ever running.
        lastSelectedStageTag->setValue(1);
        Ref<Scene> unused(GameScene::scene());
        EXPECT_EQ(info->retainCount(), held + 1);
    }
    run(1);
    EXPECT_EQ(info->retainCount(), held);

    installUser(R"({"udid":"u1","life_num":3})");
    lastSelectedStageTag->setValue(1);
    director()->runWithScene(GameScene::scene());
    run(1);
    GameScene* stage = stageLayer();
    ASSERT_NE(stage, nullptr);
    ASSERT_FALSE(stage->boardReady);
    EXPECT_EQ(info->retainCount(), held + 1);
    // Taken off its scene before its board loads: no board, no life taken.
    Ref<GameScene> keep(stage);
    director()->getRunningScene()->removeChild(stage, true);
    run(3);
    EXPECT_EQ(info->retainCount(), held);
    EXPECT_EQ(stage->tileMap, nullptr);
    EXPECT_EQ(lives(), 3);
}

TEST_F(StageLifecycle, EnteringPurgesUnusedPicturesButARetryKeepsThem)
{
    installUser(R"({"udid":"u1","life_num":5})");
    TextureCache* cache = TextureCache::getInstance();
    const std::string unused = FileUtils::getInstance()->fullPathForFilename("stage_masu8.png");
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retry" : "from the map");
        ASSERT_NE(cache->addImage(unused), nullptr);
        ASSERT_NE(enterStage(1, retry), nullptr);
        EXPECT_EQ(cache->textureForKey(unused) != nullptr, retry);
    }
}

TEST_F(StageLifecycle, OneLifeAPlayAndNoneBelowZero)
{
    installUser(R"({"udid":"u1","life_num":0})");
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(lives(), 0);
    EXPECT_EQ(stage->decreaseLife(false), 0u);
    EXPECT_EQ(stage->increaseLife(false), 1u);
    EXPECT_EQ(stage->decreaseLife(false), 0u);
    engine::safeRelease(userInfo);
    EXPECT_EQ(stage->decreaseLife(false), 0u);
    EXPECT_EQ(stage->increaseLife(false), 0u);
}

TEST_F(StageLifecycle, NothingToSendFadesAtOnce)
{
    installUser(R"({"udid":"u1","life_num":5})");
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    purgetAllSavedHttpRequest();
    httpReqestQueue->removeAllObjects();
    NotificationLog posts({notificationName_showLoadingSprite, "onStageEnd"});
    stage->replaceScene(SceneFlow::map(false));
    EXPECT_EQ(posts.count(notificationName_showLoadingSprite), 0);
    run(30);
    EXPECT_NE(runningLayer<StandInMap>(), nullptr);
    EXPECT_EQ(posts.count("onStageEnd"), 1);
    EXPECT_EQ(sound->count("stopMusic"), 1u);
}

// Without "stage%d.tmx" and "stage1.tmx" there is nothing to play: no life is taken, nothing is
// observed, and the stage leaves for the map.
TEST_F(StageLifecycle, NoMapAtAllLeavesForTheMap)
{
    installUser(R"({"udid":"u1","life_num":5})");
    FileUtils::getInstance()->setSearchPaths({"images/hd/mongon"});
    testsupport::LogCapture log;
    lastSelectedStageTag->setValue(7);
    Ref<Scene> scene(GameScene::scene());
    Ref<GameScene> stage(stageOf(scene.get()));
    director()->runWithScene(scene.get());
    run(30);
    EXPECT_FALSE(stage->boardReady);
    EXPECT_EQ(stage->tileMap, nullptr);
    EXPECT_EQ(lives(), 5);
    bool logged = false;
    for (const std::string& line : log.texts()) logged |= line.find("neither its map nor") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_NE(runningLayer<StandInMap>(), nullptr);
}

TEST_F(StageLifecycle, TheOfferWallPausesBothClocks)
{
    installUser(R"({"udid":"u1","life_num":5})");
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    for (VeskTimer** timer : {&stage->timeLimitTimer, &stage->elapsedTimer}) {
        *timer = new VeskTimer("t");
        (*timer)->start(100, false, false);
    }
    NotificationCenter* nc = NotificationCenter::getInstance();
    const std::pair<const char*, bool> events[] = {
        {"tapjoyOnRequestSuccess", true}, {"tapjoyOnContentReady", true},   {"tapjoyOnContentShow", true},
        {"tapjoyOnRequestFailure", false}, {"tapjoyOnRequestSuccess", true}, {"tapjoyOnContentDismiss", false}};
    for (const auto& [name, paused] : events) {
        nc->postNotification(name);
        run(2);  // a resumed timer counts again from its next frame
        EXPECT_EQ(stage->timeLimitTimer->getIsPaused(), paused) << name;
        EXPECT_EQ(stage->elapsedTimer->getIsPaused(), paused) << name;
    }
}

// Against the local server: a seeded player whose record is the user info.
class StageLeaving : public coretest::LocalServerTest<StageLifecycle> {
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        devserver::json::Doc seeded;
        ASSERT_TRUE(devserver::json::parse(adminPost("seed_user", R"({"record":{"life_num":9}})"), seeded));
        udid = devserver::json::text(seeded, "udid");
        UserDefault::getInstance()->setStringForKey("udid", udid);
        installUser(adminPost("get_user", R"({"udid":")" + udid + R"("})"));
        ASSERT_NE(userInfo, nullptr);
    }

    int64_t serverLives()
    {
        devserver::json::Doc record;
        if (!devserver::json::parse(adminPost("get_user", R"({"udid":")" + udid + R"("})"), record)) return -1;
        return devserver::json::integer(record, "life_num").value_or(-1);
    }
    void fault(const std::string& json) { adminPost("fault", json); }

    // Frames of a tenth of a second (the loading indicator stays up 1.5 s of frames at least)
    // until `done` holds; false after thirty seconds.
    static bool pump(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step(0.1f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static void pumpFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            step(0.1f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static bool updateSaved()
    {
        Ref<HttpRequest> saved = Ref<HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
        return saved != nullptr;
    }
    static bool settled()
    {
        return VeskHttpClient::getInstance()->isIdle() && HttpClient::getInstance()->waitUntilIdle(0);
    }

    std::string udid;
};

TEST_F(StageLeaving, LeavingForTheMapSendsTheLifeTaken)
{
    StageEndLog stageEnded;
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(lives(), 8);
    EXPECT_EQ(serverLives(), 9);
    NotificationLog posts({notificationName_showLoadingSprite, notificationName_showNetworkErrorPopup, "onStageEnd"});
    stage->replaceScene(SceneFlow::map(false));
    EXPECT_EQ(posts.count(notificationName_showLoadingSprite), 1);
    ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
    EXPECT_EQ(serverLives(), 8);
    EXPECT_FALSE(updateSaved());
    EXPECT_EQ(posts.count(notificationName_showNetworkErrorPopup), 0);
    EXPECT_EQ(posts.count("onStageEnd"), 1);
    EXPECT_EQ(stageEnded.stages, std::vector<int>{1});
}

// With a request of another tag ahead of the update, the scene changes only after both replies.
TEST_F(StageLeaving, TheSceneChangesAfterTheLastReply)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    HttpRequest* ahead = gameRequest("get_user_info.php", "udid=" + udid);
    enqueueHttpRequest(ahead);
    fault(R"({"count":1,"endpoint":"update_user_info.php","delay_ms":400})");
    stage->replaceScene(SceneFlow::map(false));
    ASSERT_EQ(httpReqestQueue->count(), 2u);
    ASSERT_TRUE(pump([] { return httpReqestQueue->count() == 1; }));
    EXPECT_EQ(runningLayer<GameScene>(), stage);
    EXPECT_EQ(static_cast<HttpRequest*>(httpReqestQueue->firstObject())->getTag(), kUpdateUserInfoTag);
    ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
    EXPECT_EQ(serverLives(), 8);
    EXPECT_TRUE(httpReqestQueue->empty());
}

// On the way to the map a failure shows the network error and the stage stays, its request
// queued and saved; on a retry the stage goes ahead all the same.
TEST_F(StageLeaving, AFailureKeepsTheStageOnlyOnTheWayToTheMap)
{
    struct Case {
        const char* what;
        const char* fault;
        bool retry;
    };
    const Case cases[] = {
        {"500 to the map", R"({"count":1,"endpoint":"update_user_info.php","status":500})", false},
        {"internal error to the map", R"({"count":1,"endpoint":"update_user_info.php","kind":"internal"})", false},
        {"dropped to the map", R"({"count":1,"endpoint":"update_user_info.php","drop":true})", false},
        {"malformed to the map", R"({"count":1,"endpoint":"update_user_info.php","malformed":true})", false},
        {"dropped on a retry", R"({"count":1,"endpoint":"update_user_info.php","drop":true})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameScene* stage = enterStage(1);
        ASSERT_NE(stage, nullptr);
        CCDictionaryNoCheat* before = userInfo;
        const int lifeBefore = lives();
        fault(c.fault);
        NotificationLog posts({notificationName_showNetworkErrorPopup, "onStageEnd"});
        stage->replaceScene(c.retry ? GameScene::scene() : SceneFlow::map(false));
        ASSERT_TRUE(pump(settled));
        pumpFrames(25);
        EXPECT_EQ(userInfo, before);
        EXPECT_EQ(lives(), lifeBefore - (c.retry ? 1 : 0));  // the retry's own load takes one
        EXPECT_TRUE(updateSaved());
        EXPECT_EQ(posts.count("onStageEnd"), 0);
        if (c.retry) {
            EXPECT_NE(runningLayer<GameScene>(), stage);
            EXPECT_NE(runningLayer<GameScene>(), nullptr);
            EXPECT_EQ(posts.count(notificationName_showNetworkErrorPopup), 0);
        } else {
            EXPECT_EQ(runningLayer<GameScene>(), stage);
            EXPECT_GE(posts.count(notificationName_showNetworkErrorPopup), 1);
            EXPECT_EQ(httpReqestQueue->count(), 1u);
        }
        fault(R"({"count":0})");
        httpReqestQueue->removeAllObjects();
        NotificationNode::installIntoDirector();
    }
}

// A change saved while the update flies stays saved and in the user info.
TEST_F(StageLeaving, ANewerSaveDuringTheFlightIsKept)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    fault(R"({"count":1,"endpoint":"update_user_info.php","delay_ms":400})");
    stage->replaceScene(SceneFlow::map(false));
    userInfo->setObject(Float::create(7), "matatabi_num");
    saveUserInfo(userInfo);
    ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
    EXPECT_EQ(intReading(userInfo->objectForKey("matatabi_num")), 7);
    Ref<HttpRequest> saved = Ref<HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    ASSERT_NE(saved, nullptr);
    const std::vector<char> body = saved->getRequestData();
    EXPECT_NE(std::string(body.begin(), body.end()).find("\"matatabi_num\":7"), std::string::npos);
}

// The stage left another way while its update flies: the reply changes nothing.
TEST_F(StageLeaving, AReplyAfterTheExitIsLeftAlone)
{
    GameScene* stage = enterStage(1);
    ASSERT_NE(stage, nullptr);
    fault(R"({"count":1,"endpoint":"update_user_info.php","delay_ms":300})");
    stage->replaceScene(SceneFlow::map(false));
    director()->replaceScene(Scene::create());
    ASSERT_TRUE(pump(settled));
    pumpFrames(15);
    EXPECT_EQ(runningLayer<StandInMap>(), nullptr);
    EXPECT_EQ(httpReqestQueue->count(), 1u);
    EXPECT_TRUE(updateSaved());
}

}  // namespace
