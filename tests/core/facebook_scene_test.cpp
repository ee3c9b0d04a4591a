// The Facebook scene base end to end: the scriptable wrapper answers the log-in, "me",
// log-out, invite and game-request calls, the local game server answers the
// "update_user_info" the scene sends, and the message popups come and go on screen.
#include <string>
#include <vector>

#include "BootFixture.h"
#include "FacebookFixture.h"
#include "core/boot/TitleScene.h"
#include "core/facebook/FacebookScene.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"

namespace {

using Outcome = platform::desktop::FacebookStandIn::Outcome;

// Records the calls of the two hooks in place of acting on them, so a test can tell whether, how
// often and with which code the scene reported the end of a log-in or log-out. It also opens
// showFacebookMsgPopup to the tests.
class TestFacebookScene : public FacebookScene {
public:
    static TestFacebookScene* create()
    {
        return engine::createAutoreleased<TestFacebookScene>(&TestFacebookScene::init);
    }
    void onLogInFinished(VeskFacebookAgent_UserActionResultCode code) override { logIns.push_back(code); }
    void onLogOutFinished() override { ++logOuts; }
    using FacebookScene::showFacebookMsgPopup;

    std::vector<VeskFacebookAgent_UserActionResultCode> logIns;
    int logOuts = 0;
};

class FacebookSceneFlow : public coretest::FacebookServerFixture<CoreTest> {
protected:
    void SetUp() override
    {
        FacebookServerFixture::SetUp();
        // The scene under test hangs below a plain root scene, which keeps it alive; the fixture's
        // own pointer holds no reference.
        engine::Scene* root = engine::Scene::create();
        scene = TestFacebookScene::create();
        root->addChild(scene);
        director()->runWithScene(root);
        // One frame, so that the director has taken up the root scene before a test presses
        // anything.
        step();
        fb().setMe({"fb-1", "Taro", "Yamada"});
    }
    // Null both when no child has the tag and when the child is not a popup. It gives a single
    // child, so tests that expect duplicates use popupCount.
    tavishe::SimplePopup* popup(int tag) { return dynamic_cast<tavishe::SimplePopup*>(scene->getChildByTag(tag)); }
    int popupCount(int tag)
    {
        int n = 0;
        for (engine::Object* o : *scene->getChildren()) n += static_cast<engine::Node*>(o)->getTag() == tag;
        return n;
    }
    // Frames of `seconds` of game time.
    static void runFor(float seconds) { run(static_cast<int>(seconds * 60) + 1); }

    // Logs in through the button, up to the "me" answer's effects.
    void logInToMe()
    {
        // Called directly with a null sender, as the scene's button handler would be.
        scene->fbLogin(nullptr);
        step();
        // Inside a helper a failed assertion leaves only the helper; the calling test goes on.
        ASSERT_NE(popup(kFacebookPopupTagLoggingIn), nullptr);
        // At 60 frames a second this is 193 frames, just past the 3 s the scene waits before it
        // asks for "me".
        runFor(3.2f);
    }

    std::string bootNewPlayer()
    {
        // The player must exist on the server before the boot fetches the record under this udid.
        const std::string udid = seedPlayer();
        bootPlayer(udid);
        return udid;
    }

    static std::string userText(const char* key)
    {
        auto* s = engine::objectForKeyAs<engine::String>(userInfo, key);
        // The marker keeps a missing entry apart from one that is present and empty; several tests
        // expect the empty text after a log-out or a failed log-in.
        return s ? s->str() : std::string("<none>");
    }

    TestFacebookScene* scene = nullptr;
};

TEST_F(FacebookSceneFlow, LogInCompletesShowsTheResultAndTellsTheServer)
{
    const std::string udid = bootNewPlayer();
    NotificationLog log({notificationName_fbStatusChanged});
    scene->fbLogin(nullptr);
    step();
    auto* waiting = popup(kFacebookPopupTagLoggingIn);
    // Checks the popup's type and not only its tag, because the waiting message is the one the
    // player must not be able to close.
    ASSERT_NE(dynamic_cast<FacebookMsgPopupUnclosable*>(waiting), nullptr);
    // The result code is set as soon as the wrapper answers. The hook onLogInFinished comes much
    // later, after the server has replied, so the two must not be taken for the same moment.
    EXPECT_EQ(scene->getLogInResultCode(), VeskFacebookAgent_UserActionResultCode_LogInSucceed);
    EXPECT_EQ(fb().lastRequest("api"), nullptr) << "the record is asked for after 3 s";

    runFor(3.2f);
    const auto* me = fb().lastRequest("api");
    ASSERT_NE(me, nullptr);
    // The same "key:value" form the agent uses for Graph parameters, here with a single pair.
    EXPECT_EQ(me->args, (std::vector<std::string>{"me", "fields:id,first_name,last_name"}));
    EXPECT_EQ(popup(kFacebookPopupTagLoggingIn), nullptr);
    tavishe::SimplePopup* done = popup(kFacebookPopupTagLogInCompleted);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isVisible());
    EXPECT_EQ(done->getPosition(), engine::Point(winSize().width * 0.5f, winSize().height * 0.5f));
    EXPECT_EQ(log.count(notificationName_fbStatusChanged), 1);

    // The record is written to disk as well as kept in dictionaryFBMe, and both copies are
    // checked.
    engine::Ref<engine::Dictionary> saved(readPlist("fbMe.xml"));
    ASSERT_TRUE(saved);
    auto* savedId = engine::objectForKeyAs<engine::String>(saved.get(), "id");
    ASSERT_NE(savedId, nullptr);
    EXPECT_EQ(savedId->str(), "fb-1");
    ASSERT_NE(dictionaryFBMe, nullptr);
    EXPECT_FALSE(fileExists("fbMe.png"));

    // Game frames alone do not bring the server's reply, so this pumps until the hook has been
    // called and both clients are idle. The values below are read only after that.
    ASSERT_TRUE(pumpUntil([&] { return !scene->logIns.empty() && clientsIdle(); }));
    EXPECT_EQ(scene->logIns, std::vector<VeskFacebookAgent_UserActionResultCode>{
                                 VeskFacebookAgent_UserActionResultCode_LogInSucceed});
    EXPECT_EQ(serverMember(udid, "facebook_id"), "fb-1");
    EXPECT_EQ(userText("facebook_id"), "fb-1");
    // The queue is empty and no update is saved, so the next boot has nothing to send again.
    EXPECT_EQ(httpReqestQueue ? httpReqestQueue->count() : 0u, 0u);
    EXPECT_EQ(getSavedHttpRequestForTag(kUpdateUserInfoTag), nullptr);
}

// Whatever keeps the "me" record from coming, the unclosable popup goes and the failure
// message shows; nothing is sent to the server.
struct MeCase {
    const char* name;
    Outcome outcome;
    // Ends the session during the 3 s wait, after a log-in that went well.
    bool loggedOutBeforeMe;
    // Further game time before the failure is expected. Zero means that it must already show at
    // 3.2 s.
    float extraWait;
};

class FacebookSceneMeFailure : public FacebookSceneFlow, public ::testing::WithParamInterface<MeCase> {};

TEST_P(FacebookSceneMeFailure, EndsWithTheFailureMessage)
{
    const MeCase& c = GetParam();
    const std::string udid = bootNewPlayer();
    // Applies to "me" only. The log-in itself still succeeds in every case, which is why its
    // result code stays LogInSucceed to the end.
    fb().setGraphOutcome("me", c.outcome);
    scene->fbLogin(nullptr);
    step();
    ASSERT_NE(popup(kFacebookPopupTagLoggingIn), nullptr);
    if (c.loggedOutBeforeMe) fb().setLoggedIn(false);
    runFor(3.2f);
    // Only the case that never answers gets here: at 3.2 s the request is out but unanswered, and
    // the popup must hold until the time-out has passed.
    if (c.extraWait > 0) {
        EXPECT_NE(popup(kFacebookPopupTagLoggingIn), nullptr) << "still waiting within the time-out";
        runFor(c.extraWait);
    }
    EXPECT_EQ(popup(kFacebookPopupTagLoggingIn), nullptr);
    EXPECT_NE(popup(kFacebookPopupTagLogInFailed), nullptr);
    EXPECT_EQ(popup(kFacebookPopupTagLogInCompleted), nullptr);
    EXPECT_EQ(scene->getLogInResultCode(), VeskFacebookAgent_UserActionResultCode_LogInSucceed);

    // An answer that turns up after the time-out changes nothing.
    if (c.outcome == Outcome::Never) {
        // The late answer uses the id of the real request and a full record, so only the time-out
        // can be the reason it is ignored.
        const auto* me = fb().lastRequest("api");
        ASSERT_NE(me, nullptr);
        fb().answerSuccess(me->requestId, fb().meJson());
        step();
        EXPECT_EQ(popup(kFacebookPopupTagLogInCompleted), nullptr);
        EXPECT_EQ(dictionaryFBMe, nullptr);
    }
    // Gives an update sent by mistake the time to reach the server; without the wait the checks
    // for "nothing happened" could pass too early.
    pumpFor(200);
    EXPECT_TRUE(scene->logIns.empty());
    EXPECT_EQ(userText("facebook_id"), "");
    EXPECT_EQ(serverMember(udid, "facebook_id"), "");
}

// In "sessionGone" the scripted answer would be a good one: it is the lost session alone that must
// lead to the failure message.
INSTANTIATE_TEST_SUITE_P(All, FacebookSceneMeFailure,
                         ::testing::Values(MeCase{"fails", Outcome::Fail, false, 0},
                                           MeCase{"cancelled", Outcome::Cancel, false, 0},
                                           MeCase{"neverAnswers", Outcome::Never, false, kFacebookMeTimeout},
                                           MeCase{"sessionGone", Outcome::Succeed, true, 0}),
                         [](const ::testing::TestParamInfo<MeCase>& i) { return i.param.name; });

TEST_F(FacebookSceneFlow, FailedOrCancelledLogInShowsItsMessage)
{
    const struct {
        Outcome outcome;
        int tag;
        VeskFacebookAgent_UserActionResultCode code;
    } cases[] = {{Outcome::Fail, kFacebookPopupTagLogInFailed, VeskFacebookAgent_UserActionResultCode_LogInFailed},
                 {Outcome::Cancel, kFacebookPopupTagLogInCancelled,
                  VeskFacebookAgent_UserActionResultCode_LogInCancelled}};
    for (const auto& c : cases) {
        fb().setLogInOutcome(c.outcome);
        scene->fbLogin(nullptr);
        step();
        EXPECT_EQ(scene->getLogInResultCode(), c.code);
        EXPECT_NE(popup(c.tag), nullptr);
        EXPECT_EQ(popup(kFacebookPopupTagLoggingIn), nullptr);
        // Longer than the 3 s after which a good log-in asks for "me", so a request wrongly
        // scheduled would show up in the next line.
        runFor(3.5f);
        EXPECT_EQ(fb().lastRequest("api"), nullptr);
        // Takes the message away so that the second case starts without a popup on the scene.
        scene->removeChildByTag(c.tag, true);
    }
}

TEST_F(FacebookSceneFlow, TwoQuickPressesWhileLoggedInShowOneConfirmation)
{
    // With a session open the same button asks for the log-out to be confirmed instead of starting
    // a log-in.
    fb().setLoggedIn(true);
    scene->fbLogin(nullptr);
    scene->fbLogin(nullptr);
    // Both presses come before any frame has run and each adds its popup. The surplus one goes
    // only as time passes, which is why the count falls to 1 after 2 s.
    EXPECT_EQ(popupCount(kFacebookPopupTagLogOutConfirm), 2);
    runFor(2);
    EXPECT_EQ(popupCount(kFacebookPopupTagLogOutConfirm), 1);
    EXPECT_TRUE(popup(kFacebookPopupTagLogOutConfirm)->getIsShowing());
    // While the popup is up the scene does not listen for the back key; the popup has it.
    EXPECT_FALSE(scene->isKeypadEnabled());
}

TEST_F(FacebookSceneFlow, LogOutClearsTheLocalRecordAndCallsTheHookTwice)
{
    const std::string udid = seedPlayer(R"({"facebook_id":"fb-1"})");
    bootPlayer(udid);
    fb().setLoggedIn(true);
    engine::Dictionary* me = engine::Dictionary::create();
    me->setObject(engine::String::create("fb-1"), "id");
    // dictionaryFBMe is a global that outlives this function, so it needs its own reference to a
    // dictionary made here.
    engine::assignRetained(dictionaryFBMe, me);
    scene->fbLogin(nullptr);
    runFor(2);
    ASSERT_NE(popup(kFacebookPopupTagLogOutConfirm), nullptr);

    NotificationLog log({notificationName_fbStatusChanged, notificationName_showLoadingSprite});
    scene->userLogOut(nullptr);
    EXPECT_EQ(fb().logOutCount(), 1);
    // The first call of the hook comes within userLogOut itself, before the server knows of the
    // change. The second, awaited below, follows the server's reply.
    EXPECT_EQ(scene->logOuts, 1);
    EXPECT_EQ(dictionaryFBMe, nullptr);
    engine::Ref<engine::Dictionary> saved(readPlist("fbMe.xml"));
    ASSERT_TRUE(saved);
    // The file is overwritten with an empty dictionary, not deleted, so reading it still succeeds.
    EXPECT_EQ(saved->count(), 0u);
    // The order matters: first the status change, with a null object because no record is left,
    // then the request for the loading sprite while the update is on its way.
    ASSERT_EQ(log.posts().size(), 2u);
    EXPECT_EQ(log.posts()[0].name, notificationName_fbStatusChanged);
    EXPECT_EQ(log.posts()[0].object, nullptr);
    EXPECT_EQ(log.posts()[1].name, notificationName_showLoadingSprite);
    EXPECT_EQ(userText("facebook_id"), "");

    ASSERT_TRUE(pumpUntil([&] { return scene->logOuts == 2 && clientsIdle(); }));
    // The log-out sends the same kind of update as a log-in. Its reply must not be reported as a
    // finished log-in.
    EXPECT_TRUE(scene->logIns.empty());
    EXPECT_EQ(serverMember(udid, "facebook_id"), "");
    runFor(2);
    EXPECT_EQ(popup(kFacebookPopupTagLogOutConfirm), nullptr);
    EXPECT_TRUE(scene->isKeypadEnabled());
}

TEST_F(FacebookSceneFlow, AFacebookUserWithAnAccountMovesTheDeviceToIt)
{
    const std::string owner = seedPlayer(R"({"facebook_id":"fb-1"})");
    bootNewPlayer();
    logInToMe();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // The udid in the settings is the sign that the server's reply has been handled and the device
    // now belongs to the older account.
    ASSERT_TRUE(pumpUntil([&] { return settings->getStringForKey("udid") == owner; }));
    // Everything local went with the old account; the title fetches the adopted one.
    EXPECT_EQ(userInfo, nullptr);
    // The hook is not called on this path: the scene leaves for the title instead of finishing the
    // log-in in place.
    EXPECT_TRUE(scene->logIns.empty());
    EXPECT_EQ(httpReqestQueue ? httpReqestQueue->count() : 0u, 0u);
    EXPECT_EQ(getSavedHttpRequestForTag(kUpdateUserInfoTag), nullptr);
    step();
    EXPECT_NE(dynamic_cast<engine::TransitionFade*>(director()->getRunningScene()), nullptr);
    // The fade lasts durationForSceneTransition; the extra 0.2 s makes sure that it has ended and
    // the title's scene is the running one.
    runFor(durationForSceneTransition + 0.2f);
    EXPECT_NE(dynamic_cast<TitleScene*>(director()->getRunningScene()->getChildren()->firstObject()), nullptr);
}

TEST_F(FacebookSceneFlow, AnEmptyUdidIsNeverAdopted)
{
    const std::string udid = bootNewPlayer();
    // Replaces one reply only: status 200 and an existing account, but with an empty udid. Taking
    // it over would leave the device without an account.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":200,)"
                       R"("body":"[{\"is_user_exists\":true,\"udid\":\"\",\"life_num\":5}]"})");
    logInToMe();
    // The hook is called here, so the scene treats the reply as an ordinary end of the log-in and
    // stays where it is.
    ASSERT_TRUE(pumpUntil([&] { return !scene->logIns.empty() && clientsIdle(); }));
    step();
    EXPECT_EQ(dynamic_cast<engine::TransitionFade*>(director()->getRunningScene()), nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid"), udid);
    ASSERT_NE(userInfo, nullptr);
}

TEST_F(FacebookSceneFlow, AFailedUpdateStaysQueuedAndSaved)
{
    bootNewPlayer();
    // A single server failure, used up by the update that the log-in sends.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","kind":"internal"})");
    NotificationLog log({notificationName_showNetworkErrorPopup});
    logInToMe();
    ASSERT_TRUE(pumpUntil([&] { return log.count(notificationName_showNetworkErrorPopup) > 0 && clientsIdle(); }));
    EXPECT_TRUE(scene->logIns.empty());
    ASSERT_NE(httpReqestQueue, nullptr);
    // The failed update stays in the queue and also on disk, so it can be sent again in this
    // session or after a restart.
    EXPECT_EQ(httpReqestQueue->count(), 1u);
    engine::HttpRequest* saved = getSavedHttpRequestForTag(kUpdateUserInfoTag);
    ASSERT_NE(saved, nullptr);
    // The lookup hands the caller a reference of its own, which has to be given back.
    saved->release();
}

TEST_F(FacebookSceneFlow, BackKeyLeavesTheWaitingPopupAndClosesTheOthers)
{
    scene->fbLogin(nullptr);
    runFor(0.5f);
    ASSERT_NE(popup(kFacebookPopupTagLoggingIn), nullptr);
    harness().back();
    // With the 0.5 s before it this makes about 2 s, still short of the 3 s after which the log-in
    // goes on. If the popup were gone now, the back key would have closed it.
    runFor(1.5f);
    ASSERT_NE(popup(kFacebookPopupTagLoggingIn), nullptr);
    EXPECT_FALSE(scene->isKeypadEnabled());
    scene->removeChildByTag(kFacebookPopupTagLoggingIn, true);
    // Stops the step still waiting for its 3 s, which would otherwise run in the middle of the
    // second half of the test.
    scene->unscheduleAllSelectors();

    scene->showFacebookMsgPopup(kFacebookPopupTagLogInCancelled);
    runFor(1.5f);
    ASSERT_NE(popup(kFacebookPopupTagLogInCancelled), nullptr);
    EXPECT_FALSE(scene->isKeypadEnabled());
    harness().back();
    runFor(2);
    EXPECT_EQ(popup(kFacebookPopupTagLogInCancelled), nullptr);
    // Closing the message gives the back key back to the scene.
    EXPECT_TRUE(scene->isKeypadEnabled());
}

TEST_F(FacebookSceneFlow, AMessageOverAnotherPopupStacksAboveIt)
{
    tavishe::SimplePopup* other = tavishe::SimplePopup::create();
    other->setTouchPriority(-140);
    scene->addChild(other, 5);
    other->show(nullptr, false);
    fb().setLogInOutcome(Outcome::Fail);
    scene->fbLogin(nullptr);
    step();
    tavishe::SimplePopup* failed = popup(kFacebookPopupTagLogInFailed);
    ASSERT_NE(failed, nullptr);
    // One above the other popup's order of 5, and a touch priority one below its -140, so the
    // message is placed relative to what is already there and not at fixed values.
    EXPECT_EQ(failed->getZOrder(), 6);
    EXPECT_EQ(failed->getTouchPriority(), -141);
}

TEST_F(FacebookSceneFlow, InviteAndAskFriendsSendTheirGameRequests)
{
    fb().setFriends({{"f1", "A", "a"}, {"f2", "B", "b"}});
    NotificationLog log({kSendGameRequestToAppUserFinished, kSendGameRequestToAppNonUserFinished});

    scene->fbAppInvite(nullptr);
    // lastRequest gives the latest call of that name, so each request is looked at before the next
    // one is sent.
    const auto* invite = fb().lastRequest("sendGameRequest");
    ASSERT_NE(invite, nullptr);
    // Message and title are the same text, the receivers are empty and the filter "2" picks
    // friends who don't play yet. The request to players further down differs in its text and in
    // the filter "1".
    EXPECT_EQ(invite->args, (std::vector<std::string>{"ともだちを招待", "ともだちを招待", "", "2"}));
    // The answer, and with it the notification, comes with a frame. Running one after each request
    // keeps the two posts in a known order.
    step();

    scene->fbSendRequestToAppUser(nullptr);
    const auto* ask = fb().lastRequest("sendGameRequest");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->args, (std::vector<std::string>{"ともだちにお願い", "ともだちにお願い", "", "1"}));
    step();

    ASSERT_EQ(log.posts().size(), 2u);
    EXPECT_EQ(log.posts()[0].name, kSendGameRequestToAppNonUserFinished);
    EXPECT_EQ(log.posts()[0].objectText, "f1,f2");
    EXPECT_EQ(log.posts()[1].name, kSendGameRequestToAppUserFinished);
    EXPECT_EQ(VeskFacebookAgent::getInstance()->getPendingRequestCount(), 0u);
}

// Where a message popup's parts stand, with the build's generated pictures so that every part
// has its real size: the buttons sit 55 points below the text, centred on it.
class FacebookPopupLayout : public boottest::BootTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        // Skipping in SetUp also skips the test's body, so the scene pointer left null is never
        // used.
        if (!hasResources) GTEST_SKIP() << "the generated pictures are not built";
        engine::Scene* root = engine::Scene::create();
        scene = TestFacebookScene::create();
        root->addChild(scene);
        director()->runWithScene(root);
        step();
    }

    // The popup's text picture: the sprite hung from its top centre.
    static engine::Sprite* textOf(tavishe::SimplePopup* popup)
    {
        for (engine::Object* o : *popup->getChildren()) {
            auto* s = dynamic_cast<engine::Sprite*>(o);
            // Both numbers are exact in a float, so the plain comparison is reliable.
            if (s && s->getAnchorPoint() == engine::Point(0.5f, 1.0f)) return s;
        }
        return nullptr;
    }
    // A button's picture as it shows, in the popup's space.
    static engine::Rect shownBox(tavishe::SimplePopup* popup, engine::MenuItem* item)
    {
        auto* sprite = dynamic_cast<engine::MenuItemSprite*>(item);
        engine::Node* picture = sprite ? sprite->getNormalImage() : nullptr;
        // An empty box for an item without a picture. For a single button the width check in the
        // test then fails.
        if (!picture) return engine::Rect();
        const engine::Rect box = picture->boundingBox();
        // The box is in the item's own space, so its corner goes through world space into the
        // popup's. The size is taken over unchanged, which is right only while the menu and its
        // items are not scaled or turned.
        const engine::Point corner = popup->convertToNodeSpace(item->convertToWorldSpace(box.origin));
        return engine::Rect(corner.x, corner.y, box.size.width, box.size.height);
    }

    TestFacebookScene* scene = nullptr;
};

TEST_P(FacebookPopupLayout, ButtonsStandCentredUnderTheText)
{
    const int tag = GetParam();
    FacebookMsgPopup* popup = scene->showFacebookMsgPopup(tag);
    ASSERT_NE(popup, nullptr);
    engine::Sprite* text = textOf(popup);
    ASSERT_NE(text, nullptr);
    const engine::Rect textBox = text->boundingBox();
    // A text without height would mean its picture is missing, and every distance measured from it
    // would be worthless.
    ASSERT_GT(textBox.size.height, 0);
    // Heights grow upwards, so below means less: with the text's lower edge at 300 the buttons'
    // middle is expected at 245.
    const engine::Point centre(textBox.getMidX(), textBox.getMinY() - 55);
    engine::Menu* menu = popup->getMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<engine::Rect> boxes;
    for (engine::Object* o : *menu->getChildren())
        boxes.push_back(shownBox(popup, static_cast<engine::MenuItem*>(o)));
    if (tag != kFacebookPopupTagLogOutConfirm) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NEAR(boxes[0].getMidX(), centre.x, 0.5f);
        EXPECT_NEAR(boxes[0].getMidY(), centre.y, 0.5f);
        EXPECT_GT(boxes[0].size.width, 0);
        return;
    }
    // Log out, then cancel, 20 points apart, the pair centred under the text.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[1].getMinX() - boxes[0].getMaxX(), 20, 0.5f);
    // The outer edges are centred, not the gap. With buttons 100 and 60 wide the pair measures 180
    // and runs from 90 left of the centre to 90 right of it, while the gap lies from 10 to 30 on
    // the right.
    EXPECT_NEAR((boxes[0].getMinX() + boxes[1].getMaxX()) * 0.5f, centre.x, 0.5f);
    EXPECT_NEAR(boxes[0].getMidY(), centre.y, 0.5f);
    EXPECT_NEAR(boxes[1].getMidY(), centre.y, 0.5f);
}

// The confirmation takes the branch with two buttons; the three messages return after the check of
// their single one.
INSTANTIATE_TEST_SUITE_P(Tags, FacebookPopupLayout,
                         ::testing::Values(kFacebookPopupTagLogOutConfirm, kFacebookPopupTagLogInCompleted,
                                           kFacebookPopupTagLogInCancelled, kFacebookPopupTagLogInFailed));

}  // namespace
