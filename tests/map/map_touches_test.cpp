// Page turning by pulling the page banners past the page's edges, and the touches the map
// hands on: a press that became a scroll opens no stage; the developer test button is dragged
// and tapped.
#include <gtest/gtest.h>

#include "MapTest.h"
#include "popups/TestScene.h"
#include "engine/events/NotificationCenter.h"
#include "library/util/Utils.h"
#include "library/views/CCScrollViewPinch.h"

namespace {

class MapTouches : public MapTest {
protected:
    // A map on page 1 of the book, with a next page, scrolled to its top edge.
    MapScene* mapAtTop(const std::vector<std::string>& first = {}, int lastPlay = 0)
    {
        useRoots(first, {bookBoards()});
        playerRecord(lastPlay);
        MapScene* map = enterMap();
        if (!map) return nullptr;
        scrollToTop(map);
        return map;
    }
    static void scrollToTop(MapScene* map)
    {
        tavishe::CCScrollViewPinch* view = map->getScrollView();
        view->setContentOffset(engine::Point(0, -view->getContentSize().height), false);
    }
    static void scrollToBottom(MapScene* map) { map->getScrollView()->setContentOffset(engine::Point(0, 0), false); }

    // A drag from y0 by moves of dy (design points, y up); the finger stays down.
    void drag(float y0, float dy, int moves)
    {
        harness().touchBegin(0, engine::Point(320, y0));
        y = y0;
        for (int i = 0; i < moves; ++i) {
            y += dy;
            harness().touchMove(0, engine::Point(320, y));
        }
    }
    void lift() { harness().touchEnd(0, engine::Point(320, y)); }
    void move(float dy)
    {
        y += dy;
        harness().touchMove(0, engine::Point(320, y));
    }

    static float bottomOf(engine::Node* n) { return tavishe::getNodeWorldRect(n).getMinY(); }
    static float topOf(engine::Node* n) { return tavishe::getNodeWorldRect(n).getMaxY(); }
    float y = 0;
};

TEST_F(MapTouches, TheFirstFiftyOfAPullMoveNoBannerAndEachMoveCountsAtMostTwenty)
{
    MapScene* map = mapAtTop();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->getIsAtTopEdge());
    const float rest = map->getNextPageBanner()->getPositionY();
    drag(600, -7, 7);  // 49 down
    EXPECT_FLOAT_EQ(map->getNextPageBanner()->getPositionY(), rest);
    EXPECT_TRUE(map->getScrollView()->getIsScrollEnable());
    move(-7);  // past 50: the banner follows
    EXPECT_FLOAT_EQ(map->getNextPageBanner()->getPositionY(), rest - 7);
    EXPECT_FALSE(map->getScrollView()->getIsScrollEnable());
    move(-100);  // a fast move counts 20
    EXPECT_FLOAT_EQ(map->getNextPageBanner()->getPositionY(), rest - 27);
    lift();
}

TEST_F(MapTouches, AHalfPullSlidesOutInAnEighthOfASecondWithoutATurn)
{
    MapScene* map = mapAtTop();
    ASSERT_NE(map, nullptr);
    engine::Sprite* banner = map->getNextPageBanner();
    const float rest = banner->getPositionY();
    const float height = tavishe::getNodeWorldRect(banner).size.height;
    drag(900, -10, 5);  // the dead zone
    for (float moved = 0; moved < height / 2; moved += 10) move(-10);
    ASSERT_LT(bottomOf(banner), 1136);  // about half of it is in
    ASSERT_FALSE(map->getIsNextBannerPulled());
    lift();
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_FALSE(map->getIsPageTurning());
    run(7);  // 0.117 s: not out yet
    EXPECT_LT(bottomOf(banner), 1136);
    run(2);
    EXPECT_NEAR(banner->getPositionY(), rest, 0.01f);
}

TEST_F(MapTouches, AFullPullTurnsThePageAtOnceAndLocksDragsUntilTheBannerIsOut)
{
    MapScene* map = mapAtTop();
    ASSERT_NE(map, nullptr);
    engine::Sprite* banner = map->getNextPageBanner();
    drag(1000, -20, 3);
    for (int i = 0; i < 12; ++i) move(-20);
    EXPECT_TRUE(map->getIsNextBannerPulled());
    EXPECT_FLOAT_EQ(topOf(banner), 1136);
    lift();
    EXPECT_EQ(currentPageNo, 2);
    EXPECT_EQ(buttonTags(map).front(), 21);
    EXPECT_TRUE(map->getIsPageTurning());
    // A touch during the slide-out stops the banner where it is; drags stay ignored.
    run(5);
    drag(500, -20, 1);
    const float stopped = banner->getPositionY();
    run(5);
    EXPECT_FLOAT_EQ(banner->getPositionY(), stopped);
    move(-20);
    EXPECT_FLOAT_EQ(banner->getPositionY(), stopped);
    lift();
    run(20);
    EXPECT_FALSE(map->getIsPageTurning());
    EXPECT_GE(bottomOf(banner), 1136 - 0.01f);
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_page2_after_pull.png")));
}

TEST_F(MapTouches, PastTheLastPageThePanelComesAndGoesWithTheHud)
{
    useRoots({fixtureSet("B")});
    playerRecord(10);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(currentPageNo, 3);
    scrollToTop(map);
    drag(1000, -20, 3);
    for (int i = 0; i < 12; ++i) move(-20);
    lift();
    run(40);
    ASSERT_NE(map->getComingSoonSprite()->getParent(), nullptr);
    EXPECT_EQ(currentPageNo, 3);
    EXPECT_EQ(map->getHudMenu()->getOpacity(), 0);
    EXPECT_EQ(static_cast<engine::Sprite*>(map->getChildByTag(kMapTagCatnipBanner))->getOpacity(), 0);
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_coming_soon.png")));
    // Under the panel the HUD's and the page's buttons ignore taps.
    map->menu(map->getPageMap()->getChildByTag(kMapTagOfferWallMenu)->getChildByTag(4));
    EXPECT_FALSE(engine::NotificationCenter::getInstance()->isObserving(map, "tapjoyOnContentDismiss"));
    // The panel lies at the page's origin: pull the previous-page banner in from the bottom.
    scrollToBottom(map);
    ASSERT_TRUE(map->getIsAtBottomEdge());
    drag(100, 20, 3);
    for (int i = 0; i < 12; ++i) move(20);
    EXPECT_TRUE(map->getIsPrevBannerPulled());
    lift();
    EXPECT_EQ(map->getComingSoonSprite()->getParent(), nullptr);
    step();
    EXPECT_EQ(map->getHudMenu()->getOpacity(), 255);
    EXPECT_EQ(currentPageNo, 3);
    EXPECT_TRUE(map->getHasNextPage());
}

TEST_F(MapTouches, APressThatBecomesAScrollOpensNoStage)
{
    useRoots({}, {bookBoards()});
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    engine::Node* button = stageButton(map, 1);
    const engine::Point at = tavishe::getNodeWorldRect(button).origin + engine::Point(40, 40);
    lastSelectedStageTag->setValue(0);
    harness().touchBegin(0, at);
    EXPECT_EQ(map->getPressedStageButton(), button);
    for (int i = 0; i < 10; ++i) harness().touchMove(0, at + engine::Point(0, -10.f * (i + 1)));
    EXPECT_EQ(map->getPressedStageButton(), nullptr);
    harness().touchEnd(0, at + engine::Point(0, -100));
    run(30);
    EXPECT_EQ(lastSelectedStageTag->getValue(), 0);
    EXPECT_EQ(runningLayer<MapScene>(), map);
}

TEST_F(MapTouches, TheTestButtonStaysWhereItIsDropped)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    map->createTestRoomButton();
    engine::Node* button = map->getChildByTag(kMapTagTestButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), engine::Point(10, 230));
    const engine::Point at = button->getPosition() + engine::Point(50, 50);
    harness().touchBegin(0, at);
    EXPECT_FALSE(map->getScrollView()->getIsScrollEnable());
    harness().touchMove(0, at + engine::Point(100, 40));
    harness().touchEnd(0, at + engine::Point(100, 40));
    EXPECT_EQ(button->getPosition(), engine::Point(110, 270));
    EXPECT_FLOAT_EQ(engine::UserDefault::getInstance()->getFloatForKey("positionX_testButton"), 110);
    EXPECT_FLOAT_EQ(engine::UserDefault::getInstance()->getFloatForKey("positionY_testButton"), 270);
    EXPECT_TRUE(map->getScrollView()->getIsScrollEnable());
    EXPECT_EQ(runningLayer<MapScene>(), map);
    map->createTestRoomButton();  // made again, where it was dropped
    EXPECT_EQ(map->getChildByTag(kMapTagTestButton)->getPosition(), engine::Point(110, 270));

    // A tap, moved under x(10), pushes the test screen.
    const engine::Point tap = engine::Point(110, 270) + engine::Point(50, 50);
    harness().touchBegin(0, tap);
    harness().touchMove(0, tap + engine::Point(6, 6));
    harness().touchEnd(0, tap + engine::Point(6, 6));
    run(60);  // the push's fade
    EXPECT_NE(runningLayer<TestScene>(), nullptr);
}

}  // namespace
