// The help screen: its page view by window height, the tab rows, pages that stack in the order
// their pictures arrive, the contact mail, and the back key while pictures are still loading.

#include "MapPopupTest.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/menus/Menu.h"
#include "engine/textures/TextureCache.h"
#include "popups/HelpScene.h"

namespace {

class HelpSceneTest : public MapPopupTest {
protected:
    // Pushes the screen over the test scene, as the map does, and runs it past its entry.
    HelpScene* push()
    {
        engine::Scene* scene = HelpScene::scene();
        director()->pushScene(scene);
        // The pushed scene needs frames before it is the running one, which the lookup below
        // depends on.
        run(3);
        auto* help = runningLayer<HelpScene>();
        EXPECT_NE(help, nullptr);
        return help;
    }
    static engine::Node* container(HelpScene* help) { return help->getHelpScrollView()->getContainer(); }
    static engine::TextureCache* textures() { return engine::TextureCache::getInstance(); }
    // Releases the deferred load of that file; false when none waits.
    static bool release(const std::string& file)
    {
        // The position in this list is what completeAsyncLoad takes, so it is used at once, before
        // another load can finish and shift it.
        std::vector<std::string> pending = textures()->pendingAsyncLoads();
        // Compares only the end of each pending name, so a leading directory does not matter. The
        // size test comes first because the unsigned subtraction would wrap for a name shorter
        // than the file's.
        for (size_t i = 0; i < pending.size(); ++i)
            if (pending[i].size() >= file.size() && pending[i].compare(pending[i].size() - file.size(), file.size(), file) == 0) {
                textures()->completeAsyncLoad(i);
                run(2);
                return true;
            }
        return false;
    }
    static void press(HelpScene* help, int tag)
    {
        tap(help->getMenu()->getChildByTag(tag));
        step();
    }
};

struct HeightCase {
    float window;
    float view;
};

class HelpViewHeight : public HelpSceneTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(HelpViewHeight, FollowsTheWindow)
{
    // Set before the push, so that the screen is laid out for this height.
    harness().setDesignSize(engine::Size(640, GetParam().window));
    HelpScene* help = push();
    EXPECT_FLOAT_EQ(help->getHelpScrollView()->getViewSize().height, GetParam().view);
    EXPECT_FLOAT_EQ(help->getHelpScrollView()->getPositionY(), 430);
}

// The view gives up three quarters of what the window loses: 1136 to 1080 is 56 less, and 445 - 42
// = 403. Another 56 less gives 361, while the lower edge stays at 430.
INSTANTIATE_TEST_SUITE_P(Windows, HelpViewHeight,
                         ::testing::Values(HeightCase{1136, 445}, HeightCase{1080, 403}, HeightCase{1024, 361}));

TEST_F(HelpSceneTest, TabRowsStandUnderTheFrameTopAndThePageBackgroundSitsLower)
{
    HelpScene* help = push();
    engine::Menu* menu = help->getMenu();
    EXPECT_EQ(menu->getTouchPriority(), -130);
    // Each of the three rows stands 90 units below the one before: 325, 235, 145.
    for (int tag : {1, 2, 3}) EXPECT_FLOAT_EQ(menu->getChildByTag(tag)->getPositionY(), 325) << tag;
    for (int tag : {4, 5, 6}) EXPECT_FLOAT_EQ(menu->getChildByTag(tag)->getPositionY(), 235) << tag;
    for (int tag : {7, 0}) EXPECT_FLOAT_EQ(menu->getChildByTag(tag)->getPositionY(), 145) << tag;
    EXPECT_FLOAT_EQ(menu->getChildByTag(2)->getPositionX(), 320);
    EXPECT_LT(menu->getChildByTag(7)->getPositionX(), menu->getChildByTag(0)->getPositionX());
    // "help_page.png" is 100 taller than the window: a quarter of that lower.
    engine::Node* page = static_cast<engine::Node*>(help->getChildren()->objectAtIndex(1));
    // 568 is half of a window 1136 high, and a quarter of the extra 100 is 25, so the centre is
    // expected at 543.
    EXPECT_FLOAT_EQ(page->getPositionY(), 568 - 25);
    EXPECT_TRUE(help->isKeypadEnabled());
}

class HelpLoadOrder : public HelpSceneTest, public ::testing::WithParamInterface<bool> {};

// The parameter is true when the first picture arrives first. Both orders must give the same total
// height, with the earlier arrival on top.
TEST_P(HelpLoadOrder, TheTwoPicturePageStacksInTheOrderItsPicturesArrive)
{
    const std::string one = "help_mongon6_google1.png", two = "help_mongon6_google2.png";
    const bool firstOneFirst = GetParam();
    // Has to precede the push and the tab press, or the pictures could load before the test picks
    // their order.
    textures()->setDeferredMode(true);
    HelpScene* help = push();
    press(help, kHelpSceneMenuTagPurchases);
    ASSERT_TRUE(release(firstOneFirst ? one : two));
    ASSERT_TRUE(release(firstOneFirst ? two : one));
    engine::ScrollView* view = help->getHelpScrollView();
    EXPECT_FLOAT_EQ(view->getContentSize().height, 550);
    engine::Node* a = static_cast<engine::Node*>(container(help)->getChildren()->objectAtIndex(0));
    engine::Node* b = static_cast<engine::Node*>(container(help)->getChildren()->objectAtIndex(1));
    // The child index does not tell the order of arrival: when the second picture comes first, the
    // upper one is expected at index 1.
    engine::Node* top = firstOneFirst ? a : b;
    engine::Node* below = top == a ? b : a;
    EXPECT_FLOAT_EQ(top->boundingBox().getMaxY(), 550);
    // Together with the checks around it, this leaves no gap or overlap: the pictures fill the
    // content from 550 down to 0.
    EXPECT_FLOAT_EQ(below->boundingBox().getMaxY(), top->boundingBox().getMinY());
    EXPECT_FLOAT_EQ(below->boundingBox().getMinY(), 0);
    // A negative offset of the whole overflow shows the top of the page. With a view 445 high it
    // is -(550 - 445) = -105.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -(550 - view->getViewSize().height));
}

INSTANTIATE_TEST_SUITE_P(Orders, HelpLoadOrder, ::testing::Bool());

TEST_F(HelpSceneTest, APictureOfAnEarlierTabIsIgnoredAndTheCurrentPageHangsFromTheTop)
{
    textures()->setDeferredMode(true);
    HelpScene* help = push();  // page 1 waits
    press(help, kHelpSceneMenuTagPage2);
    // The load begun for page 1 is still pending after the tab change, so its picture arrives
    // while page 2 is the current page.
    ASSERT_TRUE(release("help_mongon1.png"));
    ASSERT_TRUE(release("help_mongon2.png"));
    EXPECT_FLOAT_EQ(help->getHelpScrollView()->getContentSize().height, 300);
    // One child and a height of 300 mean that the late picture added neither a node nor any length
    // to the page.
    ASSERT_EQ(container(help)->getChildrenCount(), 1u);
    engine::Node* page = static_cast<engine::Node*>(container(help)->getChildren()->objectAtIndex(0));
    EXPECT_FLOAT_EQ(page->boundingBox().getMaxY(), 300);
}

struct MailCase {
    const char* name;
    bool withUserInfo;
    const char* code;
    // The mail's second argument: the transfer code, or an empty string when the entry or the
    // whole dictionary is missing.
    const char* text1;
};

class HelpMail : public HelpSceneTest, public ::testing::WithParamInterface<MailCase> {};

TEST_P(HelpMail, GoesToSupportWithTheTransferCodeAndTheVersionAndLeavesThePage)
{
    const MailCase c = GetParam();
    if (c.withUserInfo) {
        userInfo = new CCDictionaryNoCheat();
        if (c.code) userInfo->setObject(engine::String::create(c.code), "device_transfer_code");
    }
    // Also set before the push, and expected unchanged as the mail's third argument.
    appVersion = "1.6";
    HelpScene* help = push();
    // Loads are not deferred here but still take frames. A content height above zero shows that
    // the first page is in, so its node can be remembered for the comparison at the end.
    ASSERT_TRUE(pumpUntil([&] { return help->getHelpScrollView()->getContentSize().height > 0; }));
    engine::Node* page = static_cast<engine::Node*>(container(help)->getChildren()->objectAtIndex(0));
    press(help, kHelpSceneMenuTagMail);
    // Finds the last recorded call by Java class and method name; null means that no mail was
    // sent.
    const auto* mail = java().last("jp/co/brinmoor/vezu/NativeCodeLauncher", "sendMail");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->text(0), kSupportMailAddress);
    EXPECT_EQ(mail->text(1), c.text1);
    EXPECT_EQ(mail->text(2), "1.6");
    ASSERT_EQ(container(help)->getChildrenCount(), 1u);
    // The same node as before the press, not merely a page like it: the mail tab must not rebuild
    // or swap the page.
    EXPECT_EQ(container(help)->getChildren()->objectAtIndex(0), page);
}

INSTANTIATE_TEST_SUITE_P(Players, HelpMail,
                         ::testing::Values(MailCase{"withCode", true, "AB12CD34EF56", "AB12CD34EF56"},
                                           MailCase{"noCode", true, nullptr, ""},
                                           MailCase{"noUserInfo", false, nullptr, ""}),
                         [](const ::testing::TestParamInfo<MailCase>& i) { return std::string(i.param.name); });

TEST_F(HelpSceneTest, TheBackKeyPopsTheSceneWhilePicturesAreStillLoading)
{
    textures()->setDeferredMode(true);
    // Remembered before the push, because the back key has to bring back this very scene.
    engine::Scene* under = director()->getRunningScene();
    HelpScene* help = push();
    press(help, kHelpSceneMenuTagPurchases);
    // Without a load still waiting, the rest would pass and prove nothing about leaving in the
    // middle of one.
    ASSERT_FALSE(textures()->pendingAsyncLoads().empty());
    harness().back();
    run(3);
    EXPECT_EQ(director()->getRunningScene(), under);
    // A picture that arrives now finds the screen gone and changes nothing.
    while (!textures()->pendingAsyncLoads().empty()) textures()->completeAsyncLoad(0);
    // Frames run after the last load is handed over, so that an effect delayed by a frame would
    // still be caught by the check below.
    run(2);
    EXPECT_EQ(director()->getRunningScene(), under);
}

TEST_F(HelpSceneTest, TheBackButtonPopsTheScene)
{
    engine::Scene* under = director()->getRunningScene();
    HelpScene* help = push();
    press(help, kHelpSceneMenuTagBack);
    run(3);
    EXPECT_EQ(director()->getRunningScene(), under);
}

TEST_F(HelpSceneTest, Screenshots)
{
    for (float height : {1136.f, 1024.f}) {
        harness().setDesignSize(engine::Size(640, height));
        HelpScene* help = push();
        ASSERT_TRUE(pumpUntil([&] { return help->getHelpScrollView()->getContentSize().height > 0; }));
        const std::string size = height == 1136 ? "" : "_1024";
        EXPECT_TRUE(harness().savePNG(shotPath("help_page1" + size + ".png")));
        press(help, kHelpSceneMenuTagPurchases);
        // Page 1 already has a height above zero, so that condition would hold at once. 550 is the
        // height of the purchases page with both of its pictures in.
        ASSERT_TRUE(pumpUntil([&] { return help->getHelpScrollView()->getContentSize().height >= 550; }));
        step();
        EXPECT_TRUE(harness().savePNG(shotPath("help_page7" + size + ".png")));
        // The frame under the tabs, between the rows' outer buttons and the frame's edge.
        testsupport::Pixels pixels = testsupport::readScreen();
        EXPECT_TRUE(testsupport::nearRgb(pixels.at(20, 200), popuptest::kFrameColour, 2));
        // Back to the test scene before the next height, so that the second screen is not pushed
        // on top of the first.
        director()->popScene();
        run(3);
    }
}

}  // namespace
