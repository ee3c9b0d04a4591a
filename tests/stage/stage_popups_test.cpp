// The popups over the stage: one of a class at a time, the dimming behind them and the
// spotlight that suppresses it, the back key on the topmost popup only and on the bare stage,
// the Facebook wish that waits for the next dismissal, and the dispatcher's table of buttons.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Layer.h"
#include "library/render/CCRenderTextureExt.h"
#include "support/AnalyticsEvents.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/ShopLayer.h"
#include "social/SendMessageLayer.h"
#include "stage/ClearLayer.h"
#include "stage/GameOverLayer.h"
#include "stage/ItemHelpLayer.h"
#include "stage/ItemLayer.h"
#include "stage/SettingLayerForGameScene.h"
#include "stage/StagePopupTest.h"

using namespace engine;
using stagetest::StagePopupTest;
using tavishe::SimplePopup;

namespace {

class StagePopups : public StagePopupTest {
public:
    Node* settingsButton() const { return stage->hudMenu->getChildByTag(0); }

    bool dimmed() const { return stage->popupBackLayer && stage->popupBackLayer->getParent() == stage; }

    static size_t eventsSentFor(int event) { return testsupport::partyTrackEventsSent(event); }

    // Game requests sent with that filter: "2" the app invite (to friends who do not play), "1"
    // the request to friends who play.
    size_t gameRequests(const std::string& filter) const
    {
        size_t n = 0;
        for (const auto& r : fb().requests()) n += r.method == "sendGameRequest" && r.args.size() > 3 && r.args[3] == filter;
        return n;
    }
};

template <class T>
SimplePopup* made()
{
    return createAutoreleased<T>(&T::init);
}
// A popup of the class with only the base's content: what the dispatcher needs of the end of
// play's and the items' popups is their class.
template <class T>
SimplePopup* bare()
{
    T* popup = new T();
    popup->tavishe::SimplePopup::init();
    popup->autorelease();
    return popup;
}
SimplePopup* sendMessage()
{
    return createAutoreleased<SendMessageLayer>(
        static_cast<bool (SendMessageLayer::*)(SendMessageLayerMessageType)>(&SendMessageLayer::init),
        SendMessageLayerMessageTypeLife);
}
SimplePopup* settings()
{
    return createAutoreleased<SettingLayerForGameScene>(
        static_cast<bool (SettingLayerForGameScene::*)(const Size&)>(&SettingLayerForGameScene::init), Size(520, 260));
}

TEST_F(StagePopups, TwoSettingsPopupsMadeBeforeEitherShowsLeaveOnlyTheNewerDimmedOnce)
{
    ASSERT_NE(enterWith(5, 0), nullptr);
    stage->menu(settingsButton());
    stage->menu(settingsButton());
    std::vector<SettingLayerForGameScene*> made = popupsOf<SettingLayerForGameScene>();
    ASSERT_EQ(made.size(), 2u);
    Ref<SettingLayerForGameScene> older(made[0]), newer(made[1]);
    settle();
    EXPECT_EQ(popupsOf<SettingLayerForGameScene>(), std::vector<SettingLayerForGameScene*>{newer.get()});
    EXPECT_EQ(older->getParent(), nullptr);
    EXPECT_TRUE(newer->getIsShowing());
    EXPECT_EQ(newer->getTag(), GameScene::kSettingsPopupTag);
    EXPECT_EQ(newer->getZOrder(), 4);
    ASSERT_TRUE(dimmed());
    EXPECT_EQ(stage->popupBackLayer->getZOrder(), 3);
    EXPECT_EQ(stage->popupBackLayer->getOpacity(), 127);
    EXPECT_FALSE(stage->isKeypadEnabled());
}

// A retry with no life left lays the out-of-lives popup over the settings: the back key then
// closes only the topmost, the dimming stays until the last one leaves, and the stage's own
// back key comes back once none is left, opening the settings again.
TEST_F(StagePopups, TheBackKeyClosesTheTopmostPopupOnlyAndOpensTheSettingsOnTheBareStage)
{
    ASSERT_NE(enterWith(0, 0), nullptr);
    harness().back();  // the bare stage: the settings rise
    settle();
    ASSERT_EQ(popupsOf<SettingLayerForGameScene>().size(), 1u);
    SettingLayerForGameScene* settingsPopup = popupsOf<SettingLayerForGameScene>()[0];
    ASSERT_TRUE(dimmed());

    press(settingsPopup, SettingLayerForGameScene::kRetry);
    EXPECT_FALSE(isRetry);
    run(1);
    EXPECT_EQ(stage->popupBackLayer->getOpacity(), 127);  // the second popup does not fade in again
    settle();
    ASSERT_EQ(popupsOf<LifeLimiterLayer>().size(), 1u);
    EXPECT_EQ(runningName(), "");

    harness().back();
    settle();
    EXPECT_TRUE(popupsOf<LifeLimiterLayer>().empty());
    EXPECT_EQ(popupsOf<SettingLayerForGameScene>(), std::vector<SettingLayerForGameScene*>{settingsPopup});
    EXPECT_TRUE(dimmed());
    EXPECT_EQ(stage->popupBackLayer->getOpacity(), 127);
    EXPECT_FALSE(stage->isKeypadEnabled());

    harness().back();
    run(10);
    EXPECT_LT(stage->popupBackLayer->getOpacity(), 127);  // fading out with the last one
    EXPECT_FALSE(stage->isKeypadEnabled());
    settle();
    EXPECT_TRUE(popupsOf<SettingLayerForGameScene>().empty());
    EXPECT_FALSE(dimmed());
    EXPECT_TRUE(stage->isKeypadEnabled());

    // Also while the settings button itself is off.
    static_cast<MenuItem*>(settingsButton())->setEnabled(false);
    harness().back();
    settle();
    EXPECT_EQ(popupsOf<SettingLayerForGameScene>().size(), 1u);
}

TEST_F(StagePopups, APopupShownUnderTheSpotlightIsNotDimmedAndTheNextOneIs)
{
    ASSERT_NE(enterWith(5, 0), nullptr);
    stage->shineASpotLightToNode(stage->hudMenu, -1, 0);
    if (!stage->spotLightRender) {
        // Until the spotlight draws, a visible texture of its own stands for it.
        const Size win = director()->getWinSize();
        stage->spotLightRender = CCRenderTextureExt::create(int(win.width), int(win.height));
        stage->addChild(stage->spotLightRender, 1, kSpotLightRenderTag);
    }
    stage->spotLightRender->setVisible(true);
    stage->menu(settingsButton());
    settle();
    ASSERT_EQ(popupsOf<SettingLayerForGameScene>().size(), 1u);
    EXPECT_FALSE(dimmed());
    EXPECT_FALSE(stage->isKeypadEnabled());

    // Not even once the spotlight has gone while that popup is still up.
    stage->clearSpotLight(true);
    stage->spotLightRender->setVisible(false);
    settle(10);
    EXPECT_FALSE(dimmed());
    harness().back();
    settle();
    EXPECT_TRUE(popupsOf<SettingLayerForGameScene>().empty());

    stage->menu(settingsButton());
    settle();
    EXPECT_TRUE(dimmed());
}

// The invite or request pressed while logged out starts the log-in and waits for the next
// popup's dismissal: sent when the log-in has completed by then, else forgotten.
TEST_F(StagePopups, TheWishPressedWhileLoggedOutIsSentOrDroppedAtTheNextDismissal)
{
    struct Row {
        int tag;
        const char* filter;
        bool logInCompletes;
    };
    for (const Row& row : {Row{SendMessageLayer::kInviteButtonTag, "2", true},
                           Row{SendMessageLayer::kAskAppUsersButtonTag, "1", true},
                           Row{SendMessageLayer::kInviteButtonTag, "2", false}}) {
        SCOPED_TRACE(std::string(row.filter) + (row.logInCompletes ? " after a log-in" : " without one"));
        fb().reset();
        fb().setLoggedIn(false);
        fb().setLogInOutcome(row.logInCompletes ? platform::desktop::FacebookStandIn::Outcome::Succeed
                                                : platform::desktop::FacebookStandIn::Outcome::Never);
        ASSERT_NE(enterWith(5, 0), nullptr);
        SimplePopup* ask = present(sendMessage());
        press(ask, row.tag);
        EXPECT_NE(fb().lastRequest("logIn"), nullptr);
        EXPECT_TRUE(row.tag == SendMessageLayer::kInviteButtonTag ? stage->pendingFacebookInvite
                                                                  : stage->pendingFacebookRequest);
        if (row.logInCompletes) {
            // Logged in; the "me" step after 3 s ends in the completion notice, closed by the back key.
            ASSERT_TRUE(settleUntil([&] { return stage->getChildByTag(kFacebookPopupTagLogInCompleted) != nullptr; }));
            EXPECT_EQ(gameRequests(row.filter), 0u);
            settle();  // the notice takes the back key once it has risen
            harness().back();
        } else {
            press(ask, SendMessageLayer::kCloseButtonTag);
        }
        settle();
        EXPECT_FALSE(stage->pendingFacebookInvite);
        EXPECT_FALSE(stage->pendingFacebookRequest);
        EXPECT_EQ(gameRequests(row.filter), row.logInCompletes ? 1u : 0u);
        if (!row.logInCompletes) {
            // Logged in later: the next dismissal sends nothing, the wish is gone.
            fb().setLoggedIn(true);
            stage->menu(settingsButton());
            settle();
            harness().back();
            settle();
            EXPECT_EQ(gameRequests(row.filter), 0u);
        }
    }
}

// ---- the dispatcher -----------------------------------------------------------------------

struct DispatchCase {
    const char* name;
    SimplePopup* (*make)();
    int tag;
    int lives;
    int catnip;
    // "" the stage stays; "stage" a new stage runs; else the stand-in map scene that runs.
    const char* scene;
    bool closes;               // when the stage stays
    const char* opens;         // the class of a popup it opens over the stage, or ""
    std::function<void(StagePopups*, SimplePopup*)> then;
};

void retryFlags(bool afterClear, bool afterGameover)
{
    EXPECT_TRUE(isRetry);
    EXPECT_EQ(isRetryAfterClear, afterClear);
    EXPECT_EQ(isRetryAfterGameover, afterGameover);
}

int catnip() { return userInfo ? int(truncNonNegative(numericReading(userInfo->objectForKey("matatabi_num")))) : -1; }
int setting(const char* key) { return UserDefault::getInstance()->getIntegerForKey(key, -1); }

// The popup that a press opened, over the pressed one.
template <class T>
void liesOver(StagePopups* test, SimplePopup* pressed)
{
    (void)test;
    Node* parent = pressed->getParent();
    ASSERT_NE(parent, nullptr);
    T* opened = nullptr;
    for (Object* o : *parent->getChildren())
        if (auto* p = dynamic_cast<T*>(o)) opened = p;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getZOrder(), pressed->getZOrder() + 1);
    EXPECT_EQ(opened->getTouchPriority(), pressed->getTouchPriority() - 1);
    EXPECT_EQ(opened->getDelegate(), dynamic_cast<tavishe::SimplePopupDelegate*>(parent));
    if (opened->getMenu()) {
        EXPECT_EQ(opened->getMenu()->getTouchPriority(), opened->getTouchPriority() - 1);
    }
}

class StageDispatcher : public StagePopups, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(StageDispatcher, APressDoesWhatItsRowSays)
{
    const DispatchCase& row = GetParam();
    ASSERT_NE(enterWith(row.lives, row.catnip), nullptr);
    UserDefault::getInstance()->setIntegerForKey("isMuteBGM", 0);
    UserDefault::getInstance()->setIntegerForKey("isMuteEffect", 0);
    Ref<GameScene> pressedOn(stage);
    SimplePopup* popup = present(row.make());
    press(popup, row.tag);
    const std::string scene = row.scene;
    if (scene == "stage") {
        ASSERT_TRUE(settleUntil([&] { return stageLayer() && stageLayer() != pressedOn.get(); }));
    } else if (!scene.empty()) {
        ASSERT_TRUE(settleUntil([&] { return runningName() == scene; }));
        EXPECT_EQ(madeScenes(), std::vector<std::string>{scene});
    } else {
        settle();
        EXPECT_EQ(stageLayer(), pressedOn.get());
        EXPECT_TRUE(madeScenes().empty());
        EXPECT_EQ(popup->getParent() == nullptr, row.closes);
    }
    const std::string opens = row.opens;
    if (opens.empty() && scene.empty()) {
        // Nothing else rose over the stage.
        size_t popups = 0;
        for (Object* o : *stage->getChildren()) popups += dynamic_cast<SimplePopup*>(o) != nullptr;
        EXPECT_EQ(popups, row.closes ? 0u : 1u);
    }
    if (opens == "LifeLimiterLayer") {
        EXPECT_EQ(popupsOf<LifeLimiterLayer>().size(), 1u);
    }
    if (opens == "ShopLayer") {
        ASSERT_EQ(popupsOf<ShopLayer>().size(), 1u);
        EXPECT_EQ(popupsOf<ShopLayer>()[0]->getTag(), GameScene::kShopPopupTag);
        liesOver<ShopLayer>(this, popup);
        // A second press while the shop is up opens nothing more.
        press(popup, row.tag);
        settle();
        EXPECT_EQ(popupsOf<ShopLayer>().size(), 1u);
    }
    if (opens == "SendMessageLayer") {
        EXPECT_EQ(popupsOf<SendMessageLayer>().size(), 1u);
        liesOver<SendMessageLayer>(this, popup);
    }
    if (row.then) row.then(this, popup);
}

const DispatchCase kDispatchCases[] = {
    {"ClearRetry", bare<ClearLayer>, 0, 5, 0, "stage", false, "", [](StagePopups*, SimplePopup*) { retryFlags(true, false); }},
    {"ClearRetryWithoutLives", bare<ClearLayer>, 0, 0, 0, "", false, "LifeLimiterLayer",
     [](StagePopups*, SimplePopup*) { EXPECT_FALSE(isRetry); }},
    {"ClearMap", bare<ClearLayer>, 1, 5, 0, "map true", false, "", nullptr},
    {"ClearNextStage", bare<ClearLayer>, 2, 5, 0, "map true", false, "", nullptr},
    {"ClearOtherTag", bare<ClearLayer>, 3, 5, 0, "", false, "", nullptr},
    {"GameOverRetry", bare<GameOverLayer>, 0, 5, 0, "stage", false, "", [](StagePopups*, SimplePopup*) { retryFlags(false, true); }},
    {"GameOverMap", bare<GameOverLayer>, 1, 5, 0, "map false", false, "", nullptr},
    {"GameOverContinueWithNine", bare<GameOverLayer>, 2, 5, 9, "", false, "",
     [](StagePopups*, SimplePopup*) { EXPECT_EQ(catnip(), 0); }},
    {"GameOverContinueWithEight", bare<GameOverLayer>, 2, 5, 8, "", false, "ShopLayer",
     [](StagePopups*, SimplePopup*) { EXPECT_EQ(catnip(), 8); }},
    {"GameOverContinueWithoutLives", bare<GameOverLayer>, 2, 0, 20, "", false, "LifeLimiterLayer",
     [](StagePopups*, SimplePopup*) { EXPECT_EQ(catnip(), 20); }},
    {"SettingsClose", settings, 0, 5, 0, "", true, "", nullptr},
    {"SettingsMusicOff", settings, 2, 5, 0, "", false, "", [](StagePopups*, SimplePopup*) { EXPECT_EQ(setting("isMuteBGM"), 1); }},
    {"SettingsEffectsOff", settings, 4, 5, 0, "", false, "",
     [](StagePopups*, SimplePopup*) { EXPECT_EQ(setting("isMuteEffect"), 1); }},
    {"SettingsMap", settings, 5, 5, 0, "map false", false, "", nullptr},
    {"SettingsRetry", settings, 6, 5, 0, "stage", false, "", [](StagePopups*, SimplePopup*) { retryFlags(false, false); }},
    {"SettingsRetryWithoutLives", settings, 6, 0, 0, "", false, "LifeLimiterLayer", nullptr},
    {"ItemLayerClose", bare<ItemLayer>, 300, 5, 0, "", true, "", nullptr},
    {"ItemLayerOtherTag", bare<ItemLayer>, 3, 5, 0, "", false, "", nullptr},
    {"ShopClose", made<ShopLayer>, 300, 5, 0, "", true, "", nullptr},
    {"AskFriendsClose", sendMessage, 0, 5, 0, "", true, "", nullptr},
    {"AskFriendsOk", sendMessage, 1, 5, 0, "", true, "", nullptr},
    {"LivesAskFriends", made<LifeLimiterLayer>, 0, 0, 0, "", false, "SendMessageLayer", nullptr},
    {"LivesMap", made<LifeLimiterLayer>, 1, 0, 0, "map false", false, "", nullptr},
    {"LivesRefillWithTwelve", made<LifeLimiterLayer>, 2, 0, 12, "", true, "",
     [](StagePopups* test, SimplePopup*) {
         EXPECT_EQ(catnip(), 3);
         EXPECT_EQ(intReading(userInfo->objectForKey("life_num")), 5);
         EXPECT_EQ(test->eventsSentFor(1011), 1u);
     }},
    {"LivesRefillWithNine", made<LifeLimiterLayer>, 2, 0, 9, "", true, "", [](StagePopups*, SimplePopup*) { EXPECT_EQ(catnip(), 0); }},
    {"LivesRefillWithEight", made<LifeLimiterLayer>, 2, 0, 8, "", false, "ShopLayer", nullptr},
    {"LivesClose", made<LifeLimiterLayer>, 3, 0, 0, "", true, "", nullptr},
    {"ItemHelpClose", bare<ItemHelpLayer>, 3, 5, 0, "", true, "", nullptr},
    {"ItemHelpOtherTag", bare<ItemHelpLayer>, 0, 5, 0, "", false, "", nullptr},
    {"PlainPopupClose", made<SimplePopup>, 3, 5, 0, "", true, "", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, StageDispatcher, ::testing::ValuesIn(kDispatchCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// The continue and the refill count the catnip by its whole part, never below 0.
TEST_F(StagePopups, CatnipCountsByItsWholePart)
{
    struct Row {
        SimplePopup* (*make)();
        int tag;
        const char* catnip;
        bool paid;  // else the shop rises
        int left;
    };
    for (const Row& row : {Row{bare<GameOverLayer>, 2, "9.5", true, 0}, Row{bare<GameOverLayer>, 2, "8.9", false, 8},
                           Row{bare<GameOverLayer>, 2, "-20", false, 0}, Row{bare<GameOverLayer>, 2, "\"12\"", true, 3},
                           Row{made<LifeLimiterLayer>, 2, "12.7", true, 3}, Row{made<LifeLimiterLayer>, 2, "-9", false, 0}}) {
        SCOPED_TRACE(row.catnip);
        ASSERT_NE(enterWithCatnip(5, row.catnip), nullptr);
        SimplePopup* popup = present(row.make());
        press(popup, row.tag);
        settle();
        EXPECT_EQ(popupsOf<ShopLayer>().size(), row.paid ? 0u : 1u);
        EXPECT_EQ(catnip(), row.left);
    }
}

// An observer that takes every life the refill gives straight back: the refill gives up after
// five, leaves the catnip paid and closes, instead of hanging the stage.
TEST_F(StagePopups, ARefillWhoseLivesNeverArriveStopsAfterFiveTries)
{
    ASSERT_NE(enterWith(0, 12), nullptr);
    struct TakeBack : Object {
        void taken(Object*)
        {
            ++posts;
            userInfo->setObject(Float::create(0), "life_num");
        }
        int posts = 0;
    };
    Ref<TakeBack> thief = adoptRef(new TakeBack());
    NotificationCenter::getInstance()->addObserver(thief.get(), sel(&TakeBack::taken), notificationName_lifeNumUpdated);
    SimplePopup* limiter = present(made<LifeLimiterLayer>());
    press(limiter, LifeLimiterLayer::kRefill);
    NotificationCenter::getInstance()->removeAllObservers(thief.get());
    EXPECT_EQ(thief->posts, 5);
    EXPECT_EQ(catnip(), 3);
    EXPECT_EQ(eventsSentFor(1011), 1u);
    settle();
    EXPECT_EQ(limiter->getParent(), nullptr);
}

// The back key on the clear and game-over popups is their way back to the map; a first clear's
// popup, without that button, takes its next-stage button.
TEST_F(StagePopups, TheBackKeyOnTheEndOfPlayPopupsTakesTheirWayToTheMap)
{
    struct Row {
        SimplePopup* (*make)();
        std::vector<int> buttons;
        const char* scene;
    };
    for (const Row& row : {Row{bare<ClearLayer>, {0, 1}, "map true"}, Row{bare<ClearLayer>, {0, 2}, "map true"},
                           Row{bare<GameOverLayer>, {0, 1, 2}, "map false"}}) {
        SCOPED_TRACE(row.scene);
        madeScenes().clear();
        ASSERT_NE(enterWith(5, 0), nullptr);
        SimplePopup* popup = row.make();
        Array* items = Array::create();
        for (int tag : row.buttons) {
            MenuItem* item = MenuItem::create();
            item->setTag(tag);
            items->addObject(item);
        }
        CCMenuExt* buttons = CCMenuExt::createWithArray(items);
        popup->addChild(buttons);
        popup->setMenu(buttons);
        present(popup);
        harness().back();
        ASSERT_TRUE(settleUntil([&] { return runningName() == row.scene; }));
        EXPECT_EQ(madeScenes(), std::vector<std::string>{row.scene});
    }
}

}  // namespace
