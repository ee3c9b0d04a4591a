// Leaving the claw game and playing again: the pending user info goes to the server behind the
// loading indicator first, the closing action runs when it closes, a failed reply keeps the
// request; and the scene's own ends: the foreground, the popup guard, the unparented picture.

#include "CatcherTest.h"
#include "catcher/CatcherPopups.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/SceneFlow.h"
#include "core/overlay/NotificationNode.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpClient.h"
#include "engine/rendertexture/RenderTexture.h"
#include "library/popup/SimplePopup.h"

namespace {

// Runs the claw game as a pushed scene over an empty one and checks what remains after each way
// out of it. pushGame() builds that stack and takes the game from the pushed scene's first child;
// runningGame() looks at the top of the stack again after a change. The floor's segments are
// shared by successive games, so the order of the old exit and the new build matters. The server
// tests reuse this fixture and compare the record on the server with the request saved on the
// device.
class ClawLeavingTest : public CatcherTest {
protected:
    engine::Scene* below = nullptr;
    CatCatcherScene* game = nullptr;

    // The map stands for the scene below; the claw game is pushed over it.
    void pushGame()
    {
        below = engine::Scene::create();
        director()->runWithScene(below);
        step();
        engine::Scene* s = CatCatcherScene::scene();
        director()->pushScene(s);
        // A pushed scene becomes the running one on the next frame, so the step has to come before
        // the game is used.
        step();
        game = static_cast<CatCatcherScene*>(s->getChildren()->objectAtIndex(0));
    }
    // Null when the running scene is empty or its first child is not a claw game, so a test can
    // tell a replaced game from one that was left.
    CatCatcherScene* runningGame()
    {
        engine::Scene* s = director()->getRunningScene();
        return s && s->getChildrenCount() ? dynamic_cast<CatCatcherScene*>(s->getChildren()->objectAtIndex(0))
                                          : nullptr;
    }
};

}  // namespace

TEST_F(ClawLeavingTest, LeavingWithoutASavedRequestPopsAtOnce)
{
    installPlayer(45, 0, {"mike"});
    NotificationNode* overlay = NotificationNode::installIntoDirector();
    pushGame();
    run(20);
    StartLayer* popup = popupOf<StartLayer>(game);
    ASSERT_TRUE(popup);
    game->onSimplePopupMenuTouched(popup, button(popup, 2));
    // Checked before the next frame, while the game's scene is still the running one.
    EXPECT_EQ(overlay->getLoadingPopup(), nullptr) << "no indicator without a request";
    step();
    EXPECT_EQ(director()->getRunningScene(), below);
    // The game itself runs with the 2D projection and the depth test on; its exit has to put both
    // back for the scene below.
    EXPECT_EQ(director()->getProjection(), engine::Projection::k3D);
    EXPECT_FALSE(director()->isDepthTest());
    EXPECT_EQ(segments->count(), 0u) << "the exit empties the floor";
}

TEST_F(ClawLeavingTest, PlayingAgainReplacesTheGameWithAFreshOneBuiltAfterTheOldExit)
{
    installPlayer(45, 0, {"mike"});
    pushGame();
    CatCatcherScene* old = game;
    // Keeps the replaced game readable after its scene is gone, and keeps its address from being
    // reused, which would spoil the comparison of fresh with old.
    old->retain();
    old->retry();
    run(30);
    EXPECT_EQ(old->arm, nullptr) << "the old game has left";
    CatCatcherScene* fresh = runningGame();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    // The old exit emptied the floor before the fresh build made its own.
    EXPECT_EQ(segments->count(), 21u);
    // Segment 8 is the claw's home. Finding it in the shared array shows that the claw stands on
    // the fresh floor and not on a leftover one.
    EXPECT_TRUE(fresh->arm && fresh->arm->segment == segments->objectAtIndex(8));
    old->release();
}

TEST_F(ClawLeavingTest, ASecondPopupOfTheSameClassIsRemovedAtOnce)
{
    installPlayer(45, 0, {"mike"});
    pushGame();
    run(20);
    // The reference held here keeps the popup alive after the game removes it, so its missing
    // parent can still be checked.
    auto second = engine::Ref<StartLayer>::adopt(new StartLayer());
    second->init();
    second->setDelegate(game);
    game->addChild(second.get(), 4);
    second->show(nullptr, true);
    run(5);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_NE(popupOf<StartLayer>(game), nullptr);
}

TEST_F(ClawLeavingTest, ComingBackToTheForegroundRestoresTheDepthTestAndTheMusic)
{
    installPlayer(45, 0, {"mike"});
    pushGame();
    // Both settings are put wrong on purpose, otherwise their restoration could not be seen.
    director()->setProjection(engine::Projection::k3D);
    director()->setDepthTest(false);
    engine::NotificationCenter::getInstance()->postNotification(engine::kEventComeToForeground);
    step();
    step();
    EXPECT_EQ(director()->getProjection(), engine::Projection::k2D);
    EXPECT_TRUE(director()->isDepthTest());
    // Once on entering the game and once on coming back.
    EXPECT_EQ(plays("playMusic", "cat_catcher_famipop3"), 2u);
}

TEST_F(ClawLeavingTest, TheLessonsPictureBuildsWithoutMusicAndLeavesTheStagesMusicAlone)
{
    installPlayer(45, 0, {"mike"});
    SoundManager::getInstance()->playBGM("stage_honwakapuppu", true);
    engine::Layer* layer = SceneFlow::clawGamePicture();
    ASSERT_TRUE(layer);
    layer->retain();
    // Takes the reference retained above; the reset further down drops it and destroys the
    // picture.
    unparented.reset(layer);
    // No scene runs this layer, so its enter callbacks are called by hand.
    layer->onEnter();
    layer->onEnterTransitionDidFinish();
    auto* picture = static_cast<CatCatcherScene*>(layer);
    EXPECT_EQ(plays("playMusic", "cat_catcher_famipop3"), 0u);
    EXPECT_EQ(plays("preloadEffect", "cat_catcher_seikou"), 0u);
    // The first picture is laid out: the cats stand on the floor, the claw at home.
    ASSERT_TRUE(picture->arm);
    EXPECT_EQ(picture->arm->getParent(), picture->floorLayer);
    EXPECT_GT(picture->floorLayer->getChildrenCount(), 10u);
    unparented.reset();
    EXPECT_TRUE(engine::SoundEngine::getInstance()->isBackgroundMusicPlaying());
    // The observer went with it: a foreground event reaches no claw game.
    engine::NotificationCenter::getInstance()->postNotification(engine::kEventComeToForeground);
    EXPECT_EQ(plays("playMusic", "cat_catcher_famipop3"), 0u);
}

// ---- with the local game server ----------------------------------------------------------------

namespace {

// Starts each test with a user that exists on the server and with the same record on the device,
// so later differences come from the play alone.
class ClawServerTest : public coretest::LocalServerTest<ClawLeavingTest> {
protected:
    std::string udid;
    void SetUp() override
    {
        coretest::LocalServerTest<ClawLeavingTest>::SetUp();
        const std::string seeded =
            adminPost("seed_user", R"({"record":{"niku9_num":45,"ticket_num":0,"vezu_data":["mike"]}})");
        const auto pos = seeded.find("\"udid\":\"");
        ASSERT_NE(pos, std::string::npos);
        // The key with its quotes and colon is 8 characters long; the id runs from there to the
        // next quote.
        udid = seeded.substr(pos + 8, seeded.find('"', pos + 8) - pos - 8);
        const std::string record = adminPost("get_user", "{\"udid\":\"" + udid + "\"}");
        // The record is wrapped in brackets so that it parses as an array, whose first object is
        // the dictionary.
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString("[" + record + "]"));
        ASSERT_TRUE(rows && dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()));
        updateUserInfo(static_cast<CCDictionaryNoCheat*>(rows->firstObject()));
        overlay = NotificationNode::installIntoDirector();
    }
    // Frames until the reply has come and the indicator has closed, or the time is up.
    void untilSettled(int frames = 600)
    {
        for (int i = 0; i < frames; ++i) {
            engine::HttpClient::getInstance()->waitUntilIdle(50);
            step();
            // An idle overlay ends the wait only from the 102nd frame on, so a moment of idleness
            // early in the exchange is not taken for the end.
            if (i > 100 && overlay->isIdle()) return;
        }
    }
    std::string stored() { return adminPost("get_user", "{\"udid\":\"" + udid + "\"}"); }
    NotificationNode* overlay = nullptr;
};

// Tells a cat stored once from one stored twice, which a plain find could not.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(ClawServerTest, PlayingAgainSendsThePaymentAndTheCatThenStartsAFreshGame)
{
    pushGame();
    const std::string id = payAndWin(game);
    ASSERT_NE(game->successPopup, nullptr);
    run(30);
    game->onSimplePopupMenuTouched(game->successPopup, button(game->successPopup, 300));
    EXPECT_NE(overlay->getLoadingPopup(), nullptr) << "the request goes out behind the indicator";
    untilSettled();
    const std::string record = stored();
    // 45 paw pads less the price of 30 leave 15.
    EXPECT_NE(record.find("\"niku9_num\":15"), std::string::npos) << record;
    EXPECT_EQ(occurrences(record, "\"" + id + "\""), 1u) << record;
    EXPECT_EQ(savedUpdateBody(), "") << "the answered request left the file";
    run(30);
    CatCatcherScene* fresh = runningGame();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, game);
    EXPECT_EQ(segments->count(), 21u);
}

TEST_F(ClawServerTest, AFailedReplyOnLeavingKeepsTheRequestForTheNextSend)
{
    pushGame();
    const std::string id = payAndWin(game);
    ASSERT_NE(game->successPopup, nullptr);
    // The fault covers one reply only, so the second attempt below reaches the server normally.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":500})");
    game->keyBackClicked();
    untilSettled(200);
    EXPECT_NE(overlay->getNetworkErrorPopup(), nullptr);
    EXPECT_NE(savedUpdateBody().find("\"" + id + "\""), std::string::npos) << "the request stays saved";
    // The failed request must not have changed the server's record.
    EXPECT_EQ(stored().find("\"niku9_num\":15"), std::string::npos);
    // The next send (here: leaving again once the error is gone) delivers it, once.
    overlay->reset();
    director()->resume();
    run(2);
    game->keyBackClicked();
    untilSettled();
    const std::string record = stored();
    EXPECT_NE(record.find("\"niku9_num\":15"), std::string::npos) << record;
    // The win was sent twice but may stand in the record only once.
    EXPECT_EQ(occurrences(record, "\"" + id + "\""), 1u) << record;
}
