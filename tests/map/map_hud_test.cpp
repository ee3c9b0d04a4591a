// The map's heads-up display: the life countdown, the life count's scale, the news badge, and
// the taps its buttons ignore.
#include <gtest/gtest.h>

#include "MapTest.h"
#include "core/VeskTimer.h"
#include "core/social/CCBadgeNumberSprite.h"
#include "engine/events/NotificationCenter.h"

namespace {

using engine::NotificationCenter;

TEST_F(MapTest, TheLifeCountdownShowsWholeMinutesAndSeconds)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    // Seconds are cut off, not rounded: 125.7 gives 125, shown as 2:05, and 899.5 gives 14:59
    // where rounding would give 15:00.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{125.7f, "2:05"}, {59.9f, "0:59"}, {899.5f, "14:59"}, {0, "0:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The timer is a global, so the previous case's is ended and released before a new one
        // takes its place. The zero case makes none and comes last: 0:00 is the label without a
        // timer, and the loop leaves none running.
        if (lifeTimer) lifeTimer->end();
        engine::safeRelease(lifeTimer);
        if (c.seconds > 0) {
            lifeTimer = new VeskTimer("lifeTimer");
            lifeTimer->start(c.seconds, false, false);
        }
        map->update(0);
        EXPECT_EQ(map->getLifeTimerLabel()->getString(), c.text);
    }
}

TEST_F(MapTest, TwoDigitLivesAreDrawnSmaller)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    for (int lives : {4, 10}) {
        userInfo->setObject(engine::Integer::create(lives), "life_num");
        // The record changes before the notice goes out, so whoever reads it on hearing the notice
        // finds the new count. 10 is the first count with two digits.
        NotificationCenter::getInstance()->postNotification(notificationName_lifeNumUpdated);
        map->update(0);
        EXPECT_FLOAT_EQ(map->getLifeNumLabel()->getScale(), lives < 10 ? 1.0f : 0.8f) << lives;
    }
}

TEST_F(MapTest, TheNewsBadgeHidesAtZeroAndPopsInOnAChange)
{
    sceneBadgeNumber = 0;
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    auto* menuButton = dynamic_cast<engine::MenuItemSprite*>(map->getHudMenu()->getChildByTag(0));
    ASSERT_NE(menuButton, nullptr);
    CCBadgeNumberSprite* badge = nullptr;
    // The badge hangs on the button's normal image and is found there by its type.
    for (engine::Object* o : *menuButton->getNormalImage()->getChildren())
        if (auto* b = dynamic_cast<CCBadgeNumberSprite*>(o)) badge = b;
    ASSERT_NE(badge, nullptr);
    step();
    EXPECT_FALSE(badge->isVisible());
    sceneBadgeNumber = 3;
    step();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_LT(badge->getScale(), 1.0f);  // the elastic pop-in runs
    run(60);
    EXPECT_FLOAT_EQ(badge->getScale(), 1.0f);
    EXPECT_EQ(badge->getBadgeNumber(), 3);
    // Shared state: put back to 0 so that a later test does not start with a badge.
    sceneBadgeNumber = 0;
}

// The offer-wall button's taps: ignored while the cat walks, while the mouse is due and under
// the coming-soon panel; otherwise the offer wall opens and its five notices are heard once.
TEST_F(MapTest, TheOfferWallButtonIsIgnoredWhileTheMapIsBusy)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    engine::Node* wall = map->getPageMap()->getChildByTag(kMapTagOfferWallMenu);
    ASSERT_NE(wall, nullptr);
    engine::Node* button = wall->getChildByTag(4);
    ASSERT_NE(button, nullptr);
    NotificationCenter* centre = NotificationCenter::getInstance();

    map->setIsMovieAdMouseDue(true);
    map->menu(button);
    // Observing the dismissal is the sign that a tap was taken; an ignored tap leaves the map
    // unregistered.
    EXPECT_FALSE(centre->isObserving(map, "tapjoyOnContentDismiss"));
    map->setIsMovieAdMouseDue(false);

    // The log starts after the ignored tap, so the two counted notices belong to the two taps
    // below.
    coretest::NotificationLog loading({notificationName_showLoadingSprite});
    map->menu(button);
    map->menu(button);
    EXPECT_EQ(loading.count(notificationName_showLoadingSprite), 2);
    for (const char* name : {"tapjoyOnRequestSuccess", "tapjoyOnRequestFailure", "tapjoyOnContentReady",
                             "tapjoyOnContentShow", "tapjoyOnContentDismiss"})
        EXPECT_TRUE(centre->isObserving(map, name)) << name;
    // One dismissal ends the observing of the show notice too, though that notice was never posted
    // here and the button was tapped twice.
    centre->postNotification("tapjoyOnContentDismiss");
    EXPECT_FALSE(centre->isObserving(map, "tapjoyOnContentShow"));
}

}  // namespace
