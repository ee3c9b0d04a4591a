// The main menu: its buttons stand where the map's players find them, the serial-code button
// goes in the store-review build, the Facebook button shows the log-in state at opening, the
// badges follow their counters, and touches reach either a button or the popup.

#include <cmath>

#include "MapPopupTest.h"
#include "core/Globals.h"
#include "core/social/CCBadgeNumberSprite.h"
#include "engine/actions/ActionManager.h"
#include "engine/menus/Menu.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "platform/desktop/FacebookStandIn.h"
#include "popups/MainMenuLayer.h"

namespace {

class MainMenuTest : public MapPopupTest {
protected:
    MainMenuLayer* open() { return openAsMap<MainMenuLayer>(); }
    static engine::MenuItemSprite* item(MainMenuLayer* popup, int tag)
    {
        return dynamic_cast<engine::MenuItemSprite*>(popup->getMenu()->getChildByTag(tag));
    }
    static CCBadgeNumberSprite* badge(MainMenuLayer* popup, int tag)
    {
        engine::Node* picture = item(popup, tag)->getNormalImage();
        for (engine::Object* o : *picture->getChildren())
            if (auto* b = dynamic_cast<CCBadgeNumberSprite*>(o)) return b;
        return nullptr;
    }
};

struct Place {
    int tag;
    float dx;  // from the row's centre, in layout units
    int row;
};

// Where a button stands: row r's centre is (0.5 W, 0.775 H - 95 r), the neighbours 190 aside.
void expectPlaces(MainMenuLayer* popup, const std::vector<Place>& places)
{
    const engine::Size s = popup->getContentSize();
    for (const Place& p : places) {
        engine::Node* n = popup->getMenu()->getChildByTag(p.tag);
        ASSERT_NE(n, nullptr) << p.tag;
        EXPECT_FLOAT_EQ(n->getPositionX(), 0.5f * s.width + p.dx) << p.tag;
        EXPECT_FLOAT_EQ(n->getPositionY(), 0.775f * s.height - 95 * p.row) << p.tag;
    }
}

TEST_F(MainMenuTest, NineButtonsInThreeRowsAndTheCloseButtonInTheCorner)
{
    MainMenuLayer* popup = open();
    EXPECT_EQ(popup->getContentSize(), engine::Size(600, 440));
    expectPlaces(popup, {{0, 0, 0}, {1, -190, 0}, {2, 190, 0}, {3, 0, 1}, {4, -190, 1}, {5, 190, 1},
                         {6, 0, 2}, {7, -190, 2}, {8, 190, 2}});
    engine::Node* close = item(popup, MainMenuLayer::kClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getPosition(), engine::Point(590, 430));
    // The close button first, then the table's order; tag 9 is never built.
    const int order[] = {10, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(popup->getMenu()->getChildrenCount(), 10u);
    for (unsigned i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<engine::Node*>(popup->getMenu()->getChildren()->objectAtIndex(i))->getTag(), order[i]);
    EXPECT_EQ(popup->getMenu()->getTouchPriority(), -130);
    EXPECT_EQ(popup->getTouchPriority(), -129);
    EXPECT_FLOAT_EQ(item(popup, MainMenuLayer::kFacebook)->getScale(), 0.85f);
    EXPECT_TRUE(shows(item(popup, 0)->getNormalImage(), "tuuti_btn.png"));
    EXPECT_TRUE(shows(item(popup, 7)->getNormalImage(), "help_btn.png"));
}

TEST_F(MainMenuTest, TheStoreReviewBuildLeavesOutTheSerialCodeAndShiftsTheThirdRow)
{
    setAppIsPendingForTests(true);
    MainMenuLayer* popup = open();
    EXPECT_EQ(popup->getMenu()->getChildByTag(MainMenuLayer::kSerialCode), nullptr);
    expectPlaces(popup, {{5, 190, 1}, {7, 0, 2}, {8, -190, 2}});
    EXPECT_EQ(popup->getMenu()->getChildrenCount(), 9u);
}

TEST_F(MainMenuTest, TheFacebookButtonShowsTheLogInStateAtOpening)
{
    for (bool loggedIn : {false, true}) {
        java().facebook().setLoggedIn(loggedIn);
        auto* popup = new MainMenuLayer();
        ASSERT_TRUE(popup->init());
        java().facebook().setLoggedIn(!loggedIn);  // a later change does not rebuild it
        engine::MenuItemSprite* fb = item(popup, MainMenuLayer::kFacebook);
        ASSERT_NE(fb, nullptr);
        EXPECT_TRUE(shows(fb->getNormalImage(), loggedIn ? "fb_roguauto_btn.png" : "fb_roguin_btn.png")) << loggedIn;
        popup->release();
    }
}

TEST_F(MainMenuTest, AHiddenBadgePopsInWithTheNewNumberWhenItsCounterRises)
{
    sceneBadgeNumber_notification = 0;
    sceneBadgeNumber_information = 0;
    MainMenuLayer* popup = open();
    CCBadgeNumberSprite* inbox = badge(popup, MainMenuLayer::kInbox);
    CCBadgeNumberSprite* news = badge(popup, MainMenuLayer::kNews);
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(news, nullptr);
    EXPECT_FALSE(inbox->isVisible());
    EXPECT_FALSE(news->isVisible());
    const engine::Size picture = item(popup, MainMenuLayer::kInbox)->getNormalImage()->getContentSize();
    EXPECT_EQ(inbox->getPosition(), engine::Point(picture.width - 10, 10));

    sceneBadgeNumber_information = 3;
    step();
    EXPECT_TRUE(news->isVisible());
    EXPECT_EQ(news->getScoreLabel()->getString(), "3");
    EXPECT_LT(news->getScale(), 1.0f);  // the elastic rise has only begun
    EXPECT_FALSE(inbox->isVisible());
    run(60);
    EXPECT_NEAR(news->getScale(), 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(news->getScoreLabel()->getScale(), 0.95f);
}

TEST_F(MainMenuTest, ATapOnAButtonReachesItAndATapBesideTheButtonsIsSwallowed)
{
    MainMenuLayer* popup = open();
    opener->calls.clear();
    tap(item(popup, MainMenuLayer::kSettings));
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 5"}));

    // Between the rows, left of the first column: the popup takes it, no button does.
    opener->calls.clear();
    tapAt(popup, 0.03f, 0.5f);
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"touch"}));
}

TEST_F(MainMenuTest, ScreenshotWithBothBadges)
{
    sceneBadgeNumber_notification = 2;
    sceneBadgeNumber_information = 12;
    MainMenuLayer* popup = open();
    run(60);
    EXPECT_TRUE(badge(popup, MainMenuLayer::kInbox)->isVisible());
    EXPECT_TRUE(badge(popup, MainMenuLayer::kNews)->isVisible());
    shoot("main_menu.png", popup, 0.5f, 0.06f);
}

}  // namespace
