// The map scene and its loading sequence: what a fresh account sees, the spotlight's rule,
// the entry after a pop, the back key, the Facebook status, a lost GL context, the daily
// counter and the rewarded-video mouse's due count.
#include <gtest/gtest.h>

#include "MapTest.h"
#include "library/popup/SimplePopup.h"
#include "map/MapPopups.h"
#include "core/boot/TitleScene.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Scene.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/util/Utils.h"
#include "library/views/CCScrollViewPinch.h"
#include "platform/desktop/FacebookStandIn.h"
#include "platform/desktop/RewardedVideoStandIn.h"

namespace {

using engine::NotificationCenter;

TEST_F(MapTest, AFreshAccountSeesPageOneWithItsButtonsAndTheHud)
{
    playerRecord(0);
    // The argument says whether the map is entered from the title. Passing false keeps the
    // spotlight out, so the checks below see the plain map.
    MapScene* map = enterMap(false);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->getIsDataLoaded());
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_EQ(map->getIconStage(), 1);
    EXPECT_EQ(buttonTags(map).front(), 1);
    EXPECT_TRUE(stageButton(map, 1)->isEnabled());
    // With nothing played, stage 1 is open and stage 2 is still locked. The icon stands one stage
    // past the last one played: a record of 0 puts it at stage 1, a record of 14 at stage 15.
    EXPECT_FALSE(stageButton(map, 2)->isEnabled());
    EXPECT_NE(map->getHudMenu(), nullptr);
    EXPECT_NE(map->getChildByTag(kMapTagCatnipBanner), nullptr);
    EXPECT_NE(map->getChildByTag(kMapTagPawPadBanner), nullptr);
    EXPECT_EQ(map->getMatatabiNumLabel()->getString(), "12");
    EXPECT_EQ(map->getMeet9NumLabel()->getString(), "3");
    EXPECT_EQ(map->getLifeNumLabel()->getString(), "5");
    EXPECT_TRUE(map->getPlayerIconSprite()->isVisible());
    // Loading must leave this global false, which is why the spotlight cases below set it to true
    // again before each entry.
    EXPECT_FALSE(isGotoCurrentStagePageAndPosition);
    EXPECT_TRUE(map->isKeypadEnabled());
    EXPECT_TRUE(map->isTouchEnabled());
    // The page's "tapjoy" object places the offer-wall button at its centre.
    engine::Node* wall = map->getPageMap()->getChildByTag(kMapTagOfferWallMenu);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->getChildByTag(4)->getPosition(), engine::Point(550, 180));
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_page1.png")));
}

TEST_F(MapTest, TheMapOpensWithTheIconsStageAtTheMiddleOfTheWindow)
{
    useRoots({}, {bookBoards()});
    playerRecord(14);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    // 568 is half of the window's height of 1136. The button's position is taken in world
    // coordinates because the button moves with the scrolled page.
    EXPECT_NEAR(tavishe::getNodeWorldPosition(stageButton(map, 15)).y, 568, 0.5f);
}

TEST_F(MapTest, TheTestScreensNoticeRebuildsTheMapInPlace)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    // This reference keeps the replaced map alive. Without it, reading its parent after the
    // rebuild could touch freed memory, and a new map at the same address would defeat the pointer
    // comparison.
    engine::Ref<MapScene> old(map);
    NotificationCenter::getInstance()->postNotification(notificationName_stageUpdated_forTest);
    run(3);
    MapScene* fresh = runningLayer<MapScene>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, map);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_FALSE(fresh->getShowSpotlight());
}

TEST_F(MapTest, TheSpotlightShowsOnlyFromTheTitleBeforeLessonSix)
{
    // The rows with 5 and 6 pin the boundary: coming from the title, index 5 still shows the
    // spotlight and index 6 no longer does. The first row shows that an entry from a stage goes
    // without it.
    const struct {
        bool flag;
        const char* tutorial;
        bool shown;
    } cases[] = {{false, "", false}, {true, ",\"tutorial_idx\":6", false}, {true, ",\"tutorial_idx\":5", true},
                 {true, "", true}};
    for (const auto& c : cases) {
        // The rows share the same assertions, so the trace tells which one failed.
        SCOPED_TRACE(std::string(c.flag ? "title" : "stage") + c.tutorial);
        isGotoCurrentStagePageAndPosition = true;
        playerRecord(0, c.tutorial);
        MapScene* map = enterMap(c.flag);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChildByTag(kMapTagSpotlight) != nullptr, c.shown);
        EXPECT_EQ(map->getShowSpotlight(), c.shown);
    }
}

TEST_F(MapTest, TheSpotlightGoesAfterThreeSecondsAndItsFrameStops)
{
    playerRecord(0);
    MapScene* map = enterMap(true);
    // The texture must exist first. Otherwise the missing node at the end would prove nothing, as
    // it might never have been there.
    ASSERT_NE(map->getSpotlightTexture(), nullptr);
    EXPECT_FLOAT_EQ(map->getSpotlightHoleScale(), 0.55f);
    // At 60 frames a second, 200 frames are about 3.3 seconds, just past the spotlight's three.
    run(200);
    EXPECT_EQ(map->getChildByTag(kMapTagSpotlight), nullptr);
}

TEST_F(MapTest, ALostGlContextEndsTheSpotlight)
{
    playerRecord(0);
    MapScene* map = enterMap(true);
    ASSERT_NE(map->getSpotlightTexture(), nullptr);
    harness().setRendererInit([] { Java_neko_engine_EngineRenderer_nativeInit(nullptr, nullptr, 640, 1136); });
    ASSERT_TRUE(harness().loseContext());
    // No frame has run since the context was lost, so the loss itself must have dropped the
    // texture and the node, not the three-second timer.
    EXPECT_EQ(map->getSpotlightTexture(), nullptr);
    EXPECT_EQ(map->getChildByTag(kMapTagSpotlight), nullptr);
    run(3);  // its frame finds no texture and stops itself
    EXPECT_EQ(map->getSpotlightTexture(), nullptr);
}

// A pushed screen popped back to the map: the map is entered again, runs the part of its
// loading that every entry runs, and builds nothing anew.
TEST_F(MapTest, APopBackToTheMapRebuildsNothingAndHearsEachPostOnce)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    // The page and the HUD menu are kept as pointers, so that the checks after the pop compare
    // identity. An equal but rebuilt page would fail them.
    engine::TMXTiledMap* page = map->getPageMap();
    CCMenuExt* hud = map->getHudMenu();
    director()->pushScene(engine::Scene::create());
    run(3);
    // The amount changes while the map is covered, and the test posts nothing about it. The label
    // can therefore reach 40 only through the map's new entry.
    userInfo->setObject(engine::Integer::create(40), "matatabi_num");
    director()->popScene();
    run(3);
    ASSERT_EQ(runningLayer<MapScene>(), map);
    EXPECT_EQ(map->getPageMap(), page);
    EXPECT_EQ(map->getHudMenu(), hud);
    EXPECT_EQ(map->getMatatabiNumLabel()->getString(), "40");  // refreshed at every entry
    coretest::NotificationLog heard({notificationName_lifeNumUpdated});
    userInfo->setObject(engine::Integer::create(3), "life_num");
    NotificationCenter::getInstance()->postNotification(notificationName_lifeNumUpdated);
    EXPECT_EQ(map->getLifeNumLabel()->getString(), "3");
    EXPECT_TRUE(NotificationCenter::getInstance()->isObserving(map, notificationName_lifeNumUpdated));
}

TEST_F(MapTest, TheBackKeyFadesToTheTitle)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    harness().back();
    run(10);
    EXPECT_EQ(runningLayer<TitleScene>(), nullptr);  // still fading (0.25 s)
    // With the ten frames before, this makes 30 frames or half a second, twice the length of the
    // fade.
    run(20);
    EXPECT_NE(runningLayer<TitleScene>(), nullptr);
}

TEST_F(MapTest, LoggingOutOfFacebookDropsTheNotificationsFromTheBadge)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    // The total is the sum of the two parts, 2 + 3 = 5. Logging out clears the notifications and
    // must take them off the total as well, leaving the 2 of the information part.
    sceneBadgeNumber_information = 2;
    sceneBadgeNumber_notification = 3;
    sceneBadgeNumber = 5;
    java().facebook().setLoggedIn(false);
    // The icon's visibility is compared with its value before the post, because the rule is that
    // the status change leaves it alone, whichever value it has.
    const bool visible = map->getPlayerIconSprite()->isVisible();
    NotificationCenter::getInstance()->postNotification(notificationName_fbStatusChanged);
    EXPECT_EQ(sceneBadgeNumber_notification, 0);
    EXPECT_EQ(sceneBadgeNumber, 2);
    EXPECT_EQ(map->getPlayerIconSprite()->isVisible(), visible);
    EXPECT_EQ(map->getMarksNode()->getChildByTag(kMapTagPlayerIcon), map->getPlayerIconSprite());
}

// Every third card carries the bigger prize; the counter runs on every entry with the flag.
TEST_F(MapTest, TheDailyCounterRunsOneTwoThenStartsAgain)
{
    playerRecord(0);
    setSetting("dailyLoginBonusFlag", 1);
    setSetting("login_bonus_matatabi_counter", 0);
    std::vector<int> counters;
    for (int entry = 0; entry < 3; ++entry) {
        enterMap();
        // The default of -1 tells a missing setting from a stored 0, which is a valid count here.
        counters.push_back(setting("login_bonus_matatabi_counter", -1));
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 0}));
    // The cards those counters stand for.
    std::vector<std::string> prizes;
    for (int card = 0; card < 3; ++card) {
        // No map is entered in this loop, so the calls themselves must advance the counter. It
        // starts from the 0 left by the three entries, and the third card brings it back to 0 with
        // the bigger prize.
        const std::vector<std::string> rewards = nextDailyBonusRewards();
        // The size is asserted first because the ranges below reach up to the ninth element. Slot
        // 0 varies, slots 1 to 5 are lives, slot 6 is the matatabi prize and slots 7 and 8 are
        // meet9.
        ASSERT_EQ(rewards.size(), 9u);
        EXPECT_TRUE(rewards[0] == "ball" || rewards[0] == "nekojarashi" || rewards[0] == "catfood") << rewards[0];
        EXPECT_EQ(std::vector<std::string>(rewards.begin() + 1, rewards.begin() + 6), std::vector<std::string>(5, "life"));
        EXPECT_EQ(std::vector<std::string>(rewards.begin() + 7, rewards.end()), std::vector<std::string>(2, "meet9"));
        prizes.push_back(rewards[6]);
    }
    EXPECT_EQ(prizes, (std::vector<std::string>{"matatabi", "matatabi", "matatabi10"}));
    EXPECT_EQ(setting("login_bonus_matatabi_counter", -1), 0);
}

// The queue head and every HUD popup: added at z-order 1 below the window, then shown from
// below through the shared popup queue.
TEST_F(MapTest, APopupIsPresentedFromBelowThroughTheSharedQueue)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    auto* popup = engine::createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init);
    popup->setContentSize(engine::Size(400, 300));
    map->presentPopup(popup, 1.0f);
    EXPECT_EQ(popup->getParent(), map);
    EXPECT_EQ(popup->getZOrder(), 1);
    EXPECT_EQ(popup->getPosition(), engine::Point(320, -600));
    EXPECT_EQ(popup->getDelegate(), map);
    run(30);
    EXPECT_EQ(popup->getPosition().y, -600);  // the 1 s delay
    // Together with the first 30 frames this is 2.5 seconds: one for the delay and the rest for
    // the slide up to the middle of the window.
    run(120);
    EXPECT_TRUE(popup->getIsShowing());
    EXPECT_NEAR(popup->getPositionY(), 568, 1);
    EXPECT_FALSE(map->isKeypadEnabled());  // a showing popup has the back key
}

TEST_F(MapTest, TheMouseIsDueEveryThirdVisitOnceTheVideoIsReady)
{
    playerRecord(0);
    isShowMovieAdMouse = true;
    movieAdTiming->setValue(3);
    setSetting("mapSceneDispCount", 0);
    setSetting("isWaitingAdfurikunPrepared", 0);
    struct Visit {
        bool ready;
        // Both are the settings expected after the visit. The count goes 1, 2 and then back to 0
        // on the due visit, whether or not the video is ready. While waiting is 1 the count stays
        // at 0, and the visit that ends the wait leaves it at 0 too, so the next one counts 1.
        int count, waiting;
    };
    // Not ready on the third visit: it waits, and comes on the first visit the video is ready.
    const Visit visits[] = {{true, 1, 0}, {true, 2, 0}, {false, 0, 1}, {false, 0, 1}, {true, 0, 0}, {true, 1, 0}};
    for (const Visit& v : visits) {
        // Readiness is set before the entry because the map decides about the mouse while it is
        // being entered. The settings are not reset between visits, so each row builds on the one
        // before.
        java().rewardedVideo().setPrepared(v.ready);
        enterMap();
        EXPECT_EQ(setting("mapSceneDispCount", -1), v.count);
        EXPECT_EQ(setting("isWaitingAdfurikunPrepared", -1), v.waiting);
    }
}

}  // namespace
