// The global overlay: the loading indicator's minimum time and close, the system popups with
// their precedence, the freeze of the running scene and the way back to the title.
#include <string>

#include "BootFixture.h"
#include "core/boot/TitleScene.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "library/values/CCValue.h"

namespace {

using engine::NotificationCenter;

// Counts how often the indicator's closing action ran.
struct Counter : engine::Object {
    void hit() { ++hits; }
    int hits = 0;
};

// Puts the overlay above a running scene whose single layer has the two things a freeze must stop:
// keypad input and a running action.
class Overlay : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        // Connections to this port are expected to be refused, so requests fail quickly and no
        // server is needed. The variable is global, which is why TearDown puts the default back.
        quilloryServerURL = "http://127.0.0.1:1";
        node = NotificationNode::installIntoDirector();
        ASSERT_NE(node, nullptr);
        engine::Scene* scene = engine::Scene::create();
        layer = engine::Layer::create();
        layer->setKeypadEnabled(true);
        scene->addChild(layer);
        // The action never ends, so there is still something to pause however many frames a test
        // runs.
        layer->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 90)));
        director()->runWithScene(scene);
        step();
    }
    void TearDown() override
    {
        // counter is still null in tests that never call callback().
        engine::safeRelease(counter);
        BootTest::TearDown();
        quilloryServerURL = kDefaultServerURL;
    }

    // Many tests read the overlay right after this call without a frame between, so they rely on
    // observers running inside postNotification.
    static void post(const char* name, engine::Object* object = nullptr)
    {
        NotificationCenter::getInstance()->postNotification(name, object);
    }
    // Each call makes a new action, but all of them add to one counter. A test that hands out two
    // callbacks and reads 1 knows that just one of them ran. counter is null until the first call,
    // so hits can be read only after that.
    engine::CallFunc* callback()
    {
        if (!counter) counter = new Counter();
        return engine::CallFunc::create(counter, engine::sel(&Counter::hit));
    }
    // The running check matters because a layer whose scene has been replaced is not a frozen one.
    bool sceneFrozen() const { return layer->isRunning() && !layer->isKeypadEnabled() && isPaused(layer); }
    static bool isPaused(engine::Node* n)
    {
        return engine::Director::getInstance()->getActionManager()->isTargetPaused(n);
    }
    // Presses the OK button of a system popup.
    static void pressOK(tavishe::SimplePopup* popup)
    {
        // The menu is found by its tag and OK is taken to be its first child, so adding an item in
        // front of it would change what these tests press. activate() runs the item's action
        // without a touch.
        auto* menu = dynamic_cast<engine::Menu*>(popup->getChildByTag(NotificationNode::kMenuTag));
        ASSERT_NE(menu, nullptr);
        auto* item = dynamic_cast<engine::MenuItem*>(menu->getChildren()->objectAtIndex(0));
        ASSERT_NE(item, nullptr);
        item->activate();
    }

    NotificationNode* node = nullptr;
    engine::Layer* layer = nullptr;
    Counter* counter = nullptr;
};

TEST_F(Overlay, LoadingStaysAtLeastItsMinimumThenResumesAndRunsTheLastCallback)
{
    post(notificationName_showLoadingSprite, callback());
    ASSERT_NE(node->getLoadingPopup(), nullptr);
    step(0.02f);
    EXPECT_TRUE(sceneFrozen());

    // The frames add up as 1 + 10 + 55 = 66, or 1.32 s, while the indicator must still show, and
    // 12 more make 1.56 s, just past the 1.5 s minimum. These sums hold only while
    // kLoadingFrameCap is not below 0.02.
    run(10, 0.02f);  // 0.2 s
    post(notificationName_dismissLoadingSprite, callback());
    run(55, 0.02f);  // 1.3 s in all
    EXPECT_NE(node->getLoadingPopup(), nullptr) << "closed before its minimum time";
    EXPECT_EQ(counter->hits, 0);

    run(12, 0.02f);  // past 1.5 s
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    // Both the show and the dismiss brought a callback, so 1 means that they did not both run.
    EXPECT_EQ(counter->hits, 1);
    EXPECT_TRUE(layer->isKeypadEnabled());
    EXPECT_FALSE(isPaused(layer));
    EXPECT_TRUE(node->isIdle());
}

TEST_F(Overlay, DismissSoonClosesAtOnceAndRunsTheCallbackInTheSameCall)
{
    post(notificationName_showLoadingSprite);
    step();
    // Only one frame has passed, far less than the minimum time, and nothing is stepped before the
    // checks: closing and callback both have to happen inside this post.
    post(notificationName_dismissLoadingSprite_Soon, callback());
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_FALSE(isPaused(layer));
}

TEST_F(Overlay, ALongFrameAddsOnlyTheCappedDelta)
{
    post(notificationName_showLoadingSprite);
    // Half a second passes but only the cap is counted, so one slow frame cannot use up a large
    // part of the minimum time.
    step(0.5f);
    EXPECT_FLOAT_EQ(node->getLoadingElapsed(), NotificationNode::kLoadingFrameCap);
}

TEST_F(Overlay, DismissWithoutIndicatorDoesNothing)
{
    post(notificationName_dismissLoadingSprite, callback());
    post(notificationName_dismissLoadingSprite_Soon, callback());
    // The extra frame would reveal a callback that had been kept for later instead of dropped.
    step();
    EXPECT_TRUE(node->isIdle());
    EXPECT_EQ(counter->hits, 0);
}

TEST_F(Overlay, NetworkErrorReplacesTheIndicatorWithoutItsCallbackAndOkGoesToTheTitle)
{
    post(notificationName_showLoadingSprite, callback());
    step();
    post(notificationName_showNetworkErrorPopup);
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    ASSERT_NE(node->getNetworkErrorPopup(), nullptr);
    // These 2 s go past the indicator's 1.5 s minimum, so a callback that was only delayed would
    // have run by now.
    run(100, 0.02f);
    EXPECT_EQ(counter->hits, 0);
    EXPECT_TRUE(sceneFrozen());

    // Installed just before the press, so the null below shows that OK itself dropped the user
    // info, before any frame ran.
    installUserInfo(R"({"udid":"u1","life_num":5})");
    pressOK(node->getNetworkErrorPopup());
    EXPECT_EQ(userInfo, nullptr);
    step();
    EXPECT_NE(runningLayer<TitleScene>(), nullptr);
}

TEST_F(Overlay, NetworkErrorOkStandsCentredUnderTheMessage)
{
    // The check measures the real size of the button picture, so it means nothing without the
    // resources.
    if (!hasResources) GTEST_SKIP() << "the generated pictures are not built";
    post(notificationName_showNetworkErrorPopup);
    tavishe::SimplePopup* popup = node->getNetworkErrorPopup();
    ASSERT_NE(popup, nullptr);
    engine::Node* message = nullptr;
    for (engine::Object* o : *popup->getChildren()) {
        auto* n = static_cast<engine::Node*>(o);
        // The message is recognised by its top-centre anchor. If several children had that anchor,
        // the last one would be taken.
        if (n->getAnchorPoint() == engine::Point(0.5f, 1)) message = n;
    }
    ASSERT_NE(message, nullptr);
    // A bounding box is given in the parent's space, and the message is a direct child, so this is
    // already in popup coordinates.
    const engine::Rect text = message->boundingBox();
    auto* menu = dynamic_cast<engine::Menu*>(popup->getChildByTag(NotificationNode::kMenuTag));
    ASSERT_NE(menu, nullptr);
    auto* ok = dynamic_cast<engine::MenuItemSprite*>(menu->getChildren()->objectAtIndex(0));
    ASSERT_NE(ok, nullptr);
    const engine::Rect picture = ok->getNormalImage()->boundingBox();
    ASSERT_GT(picture.size.width, 0);
    // The picture's centre is in the item's own space, with the menu between it and the popup, so
    // it goes through world space before it can be compared with the text.
    const engine::Point shown = popup->convertToNodeSpace(
        ok->convertToWorldSpace(engine::Point(picture.getMidX(), picture.getMidY())));
    EXPECT_NEAR(shown.x, text.getMidX(), 0.5f);
    EXPECT_NEAR(shown.y, text.getMinY() - 65, 0.5f);
}

// With the server still down, the retry that OK starts shows the indicator for its minimum
// time before the error comes back, so the retry can be seen.
TEST_F(Overlay, NetworkErrorOkRetriesBehindTheIndicator)
{
    post(notificationName_showNetworkErrorPopup);
    pressOK(node->getNetworkErrorPopup());
    step(0.02f);
    ASSERT_NE(runningLayer<TitleScene>(), nullptr);
    ASSERT_NE(node->getLoadingPopup(), nullptr) << "the title's requests go out behind the indicator";
    // The refused connection answers at once; the error waits for the indicator's time.
    engine::HttpClient::getInstance()->waitUntilIdle();
    // With the step above this is at most 61 frames, or 1.22 s, still short of the minimum; the 20
    // that follow bring it to 1.62 s.
    run(60, 0.02f);  // 1.2 s
    EXPECT_NE(node->getLoadingPopup(), nullptr);
    EXPECT_EQ(node->getNetworkErrorPopup(), nullptr);
    run(20, 0.02f);  // past 1.5 s
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    ASSERT_NE(node->getNetworkErrorPopup(), nullptr);

    // A network error that no OK started still replaces the indicator at once.
    post(notificationName_forceReplaceSceneToTitleScene);
    // The return to the title blocks other popups until the title resets the overlay, so these
    // frames have to pass before a network error can show again.
    run(5, 0.02f);
    post(notificationName_showLoadingSprite);
    post(notificationName_showNetworkErrorPopup);
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    EXPECT_NE(node->getNetworkErrorPopup(), nullptr);
}

TEST_F(Overlay, IndicatorIsRefusedWhileAPopupShows)
{
    post(notificationName_showAppForceUpdatePopup);
    // Order decides the outcome: an indicator that is already up gives way to a network error, but
    // one asked for after a popup is turned away.
    post(notificationName_showLoadingSprite, callback());
    EXPECT_EQ(node->getLoadingPopup(), nullptr);
    EXPECT_NE(node->getForceUpdatePopup(), nullptr);
}

// First request, then second: which popup shows afterwards.
struct PrecedenceCase {
    // first and second are passed unchanged to post() as notification names.
    const char* first;
    const char* second;
    const char* shown;  // "maintenance", "update", "network", "title"
    // True asks for the same popup object afterwards, not just another of the same kind.
    bool secondIgnored;
};

class OverlayPrecedence : public Overlay, public ::testing::WithParamInterface<PrecedenceCase> {
protected:
    // A name that matches none of the three falls through to the title-return popup, so a misspelt
    // table entry would be looked up there.
    tavishe::SimplePopup* popupNamed(const std::string& name) const
    {
        if (name == "maintenance") return node->getMaintenancePopup();
        if (name == "update") return node->getForceUpdatePopup();
        if (name == "network") return node->getNetworkErrorPopup();
        return node->getTitleReturnPopup();
    }
    // Each comparison adds 0 or 1. The loading indicator is counted too, so a total of 1 also
    // rules out one left behind under a popup.
    int popupsShown() const
    {
        return (node->getMaintenancePopup() != nullptr) + (node->getForceUpdatePopup() != nullptr) +
               (node->getNetworkErrorPopup() != nullptr) + (node->getTitleReturnPopup() != nullptr) +
               (node->getLoadingPopup() != nullptr);
    }
};

TEST_P(OverlayPrecedence, OnePopupAtATime)
{
    const PrecedenceCase& c = GetParam();
    post(c.first);
    // Read between the two posts. It is null when the second request brings the popup, as in the
    // row "14", "13", so it is compared only when the second should be ignored.
    tavishe::SimplePopup* before = popupNamed(c.shown);
    post(c.second);
    ASSERT_NE(popupNamed(c.shown), nullptr);
    EXPECT_EQ(popupsShown(), 1);
    if (c.secondIgnored) {
        EXPECT_EQ(popupNamed(c.shown), before) << "the first popup was rebuilt";
    }
}

// Each row runs as a separate test with a newly set up overlay. Together the rows rank maintenance
// above update and update above a network error, whichever of a pair comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayPrecedence,
    ::testing::Values(PrecedenceCase{"14", "13", "maintenance", false},   // maintenance replaces anything
                      PrecedenceCase{"13", "14", "maintenance", true},    // update while maintenance: ignored
                      PrecedenceCase{"14", "11", "update", true},         // network error never replaces update
                      PrecedenceCase{"13", "11", "maintenance", true},
                      PrecedenceCase{"11", "11", "network", true},        // a second of a kind
                      PrecedenceCase{"11", "14", "update", false},
                      PrecedenceCase{"34", "34", "title", true},          // until the title resets it
                      PrecedenceCase{"34", "11", "title", true},
                      PrecedenceCase{"16", "13", "maintenance", false}));

TEST_F(Overlay, MaintenanceOkReturnsToTheTitleWhichClearsTheOverlay)
{
    post(notificationName_showServerMaintenancePopup);
    ASSERT_NE(node->getMaintenancePopup(), nullptr);
    step();
    EXPECT_TRUE(sceneFrozen());
    pressOK(node->getMaintenancePopup());
    step();
    ASSERT_NE(runningLayer<TitleScene>(), nullptr);
    // The title's entry resets the overlay once its transition ends (at once, without one).
    run(5);
    EXPECT_EQ(node->getMaintenancePopup(), nullptr);
}

TEST_F(Overlay, ForcedUpdateOkOpensTheStoreAndStays)
{
    post(notificationName_showAppForceUpdatePopup);
    step();
    pressOK(node->getForceUpdatePopup());
    // java() records calls to the Java side, so the test can count the store request without
    // opening one.
    EXPECT_EQ(java().count("helper/JniHelper", "showMarket"), 1u);
    run(5);
    // Unlike the maintenance and network error popups, this one is not a way back to the title, so
    // the player stays blocked.
    EXPECT_NE(node->getForceUpdatePopup(), nullptr);
}

TEST_F(Overlay, BackToTitleGoesAtOnceAndBlocksUntilTheTitleResets)
{
    installUserInfo(R"({"udid":"u1","life_num":5})");
    post(notificationName_forceReplaceSceneToTitleScene);
    // Checked before any frame, so the user info has to be gone by the time the post returns,
    // while the old scene is still in place.
    EXPECT_EQ(userInfo, nullptr);
    ASSERT_NE(node->getTitleReturnPopup(), nullptr);
    // The first step brings in the title scene and the next gives its entry the chance to clear
    // the overlay.
    step();
    ASSERT_NE(runningLayer<TitleScene>(), nullptr);
    step();
    EXPECT_EQ(node->getTitleReturnPopup(), nullptr) << "the title scene's entry resets the overlay";
}

TEST_F(Overlay, NodesAddedLaterAreFrozenOnTheNextFrame)
{
    post(notificationName_showServerMaintenancePopup);
    // The scene is already frozen when the late layer arrives, so a freeze applied once, when the
    // popup opened, would miss it.
    step();
    auto* late = engine::Layer::create();
    late->setKeypadEnabled(true);
    layer->addChild(late);
    late->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 90)));
    step();
    EXPECT_FALSE(late->isKeypadEnabled());
    EXPECT_TRUE(isPaused(late));
}

TEST_F(Overlay, AnswersWhetherAPopupShows)
{
    // Starts as true so that the first false must have been written by the overlay; the same flag
    // then has to turn true again.
    auto* flag = tavishe::CCValue<bool>::createWithValue(true);
    post(notificationName_isNotificationNodePopupShowing, flag);
    EXPECT_FALSE(flag->getValue());
    post(notificationName_showNetworkErrorPopup);
    post(notificationName_isNotificationNodePopupShowing, flag);
    EXPECT_TRUE(flag->getValue());
}

TEST_F(Overlay, InstallingAgainKeepsTheOneOverlay)
{
    // A repeated install hands back the existing node, so a caller need not check whether one is
    // there.
    NotificationNode* again = NotificationNode::installIntoDirector();
    EXPECT_EQ(again, node);
}

}  // namespace
