// Leaving a stage from its result popups against the local server: nothing to send changes the
// scene at once; a failed send keeps the stage on the way to the map but not on a retry; and a
// retry whose send failed leaves one pending update, sent once when the next stage is left.

#include <string>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/overlay/NotificationNode.h"
#include "stage/ClearLayer.h"
#include "stage/EndOfPlayTest.h"
#include "stage/GameOverLayer.h"

using namespace engine;
using stagetest::EndOfPlayServerTest;
using stagetest::StandInMap;

namespace {

class Leaving : public EndOfPlayServerTest {
protected:
    GameOverLayer* lostStage8()
    {
        GameScene* stage = enterStage(8);
        if (!stage) return nullptr;
        for (int i = 0; i < 4; ++i) nudgeBottomCat(stage, i);
        auto* popup = dynamic_cast<GameOverLayer*>(stage->getChildByTag(123));
        return waitShown(popup) ? popup : nullptr;
    }
    ClearLayer* clearedStage8()
    {
        GameScene* stage = enterStage(8);
        if (!stage) return nullptr;
        clearStage8In(stage, 1);
        auto* popup = popupOn<ClearLayer>(stage);
        return waitShown(popup) ? popup : nullptr;
    }
    // Stage 8 cleared, then its retry while the update's connection drops: the new stage.
    GameScene* retryAfterAFailedSend()
    {
        ClearLayer* cleared = clearedStage8();
        if (!cleared) return nullptr;
        GameScene* stage = runningLayer<GameScene>();
        fault(R"({"count":1,"endpoint":"update_user_info.php","drop":true})");
        tapButton(cleared, ClearLayerMenuTagRetry);
        return waitForNewStage(stage) ? runningLayer<GameScene>() : nullptr;
    }
    int64_t serverLives()
    {
        devserver::json::Doc record;
        if (!serverRecord(record)) return -1;
        return devserver::json::integer(record, "life_num").value_or(-1);
    }
};

TEST_F(Leaving, NothingToSendChangesTheSceneAtOnce)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameOverLayer* popup = lostStage8();
    ASSERT_NE(popup, nullptr);
    purgetAllSavedHttpRequest();
    httpReqestQueue->removeAllObjects();
    coretest::NotificationLog posts({notificationName_showLoadingSprite});
    tapButton(popup, GameOverLayer::kBackToMap);
    run(30);
    EXPECT_EQ(posts.count(notificationName_showLoadingSprite), 0);
    ASSERT_NE(runningLayer<StandInMap>(), nullptr);
    EXPECT_FALSE(runningLayer<StandInMap>()->spotlightFlag);
    EXPECT_EQ(updatesReceived(), 0);
}

TEST_F(Leaving, AFailureKeepsTheStageOnTheWayToTheMapOnly)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameOverLayer* lost = lostStage8();
    ASSERT_NE(lost, nullptr);
    GameScene* stage = runningLayer<GameScene>();
    fault(R"({"count":1,"endpoint":"update_user_info.php","status":500})");
    coretest::NotificationLog posts({notificationName_showNetworkErrorPopup});
    tapButton(lost, GameOverLayer::kBackToMap);
    ASSERT_TRUE(pump(settled));
    run(30);
    EXPECT_GE(posts.count(notificationName_showNetworkErrorPopup), 1);
    EXPECT_EQ(runningLayer<GameScene>(), stage);
    EXPECT_TRUE(updateSaved());
    EXPECT_EQ(httpReqestQueue->count(), 1u);

    // On a retry the stage goes ahead, the update still saved.
    httpReqestQueue->removeAllObjects();
    NotificationNode::installIntoDirector();
    posts.clear();
    ASSERT_NE(retryAfterAFailedSend(), nullptr);
    EXPECT_EQ(posts.count(notificationName_showNetworkErrorPopup), 0);
    EXPECT_TRUE(updateSaved());
    EXPECT_NE(savedBody().find("updated_play_data"), std::string::npos);
}

TEST_F(Leaving, AfterAFailedRetryTheNextStageSendsOneUpdate)
{
    seed(R"({"life_num":5,"play_data":[]})");
    GameScene* again = retryAfterAFailedSend();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(pump(settled));
    const int sentBefore = updatesReceived();
    ASSERT_EQ(sentBefore, 1);
    // The retry's own load took a life: a newer update than the one that failed waits.
    again->replaceScene(SceneFlow::map(false));
    ASSERT_TRUE(pump([] { return runningLayer<StandInMap>() != nullptr; }));
    ASSERT_TRUE(pump(settled));
    EXPECT_EQ(updatesReceived(), sentBefore + 1);
    EXPECT_FALSE(updateSaved());
    EXPECT_TRUE(httpReqestQueue->empty());
    EXPECT_EQ(serverLives(), lives());
    // The clear's record went with it.
    devserver::json::Doc record;
    ASSERT_TRUE(serverRecord(record));
    const devserver::json::Value* rows = devserver::json::member(record, "play_data");
    ASSERT_TRUE(rows && rows->IsArray());
    ASSERT_EQ(rows->Size(), 8u);
    EXPECT_EQ(devserver::json::integer((*rows)[7], "score_move").value_or(-1), 1);
}

}  // namespace
