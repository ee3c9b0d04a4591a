// The player's walk to the next stage after a clear, within a page and off its end through the
// cat spot, and the first visit's spotlight veil read back from its texture.
#include <gtest/gtest.h>

#include <cmath>

#include "MapTest.h"
#include "core/boot/SplashScene.h"
#include "engine/draw/DrawNode.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/textures/Image.h"
#include "engine/events/NotificationCenter.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/render/CCDrawNodeExt.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/render/RenderTextureUtils.h"
#include "library/util/Utils.h"

namespace {

class MapWalk : public MapTest {
protected:
    // A map entered from a stage after a clear: the cat stands on `from`, the last play is
    // `from`, the page is the one the map showed before.
    MapScene* afterClearOf(int from, int page, const std::vector<std::string>& first = {}, bool boards = true)
    {
        useRoots(first, boards ? std::vector<std::string>{bookBoards()} : std::vector<std::string>{});
        isGotoCurrentStagePageAndPosition = false;
        currentPageNo = page;
        setSetting("currentIconPosition", from);
        playerRecord(from);
        isMoveToNextStage = true;
        return enterMap(false, 2);
    }
    static engine::Point baseOf(MapScene* map, int key)
    {
        return static_cast<engine::Node*>(map->getStageMarkSprites()->objectForKey(key))->getPosition();
    }
};

TEST_F(MapWalk, TheCatWalksToTheNextStageAtTwiceTheDistanceOverOneFifty)
{
    MapScene* map = afterClearOf(5, 1);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->getIsIconMoving());
    EXPECT_FALSE(isMoveToNextStage);
    EXPECT_EQ(setting("currentIconPosition"), 6);  // saved as the walk starts
    engine::Node* marker = map->getPlayerCatSprite();
    const engine::Point from = baseOf(map, 5), to = baseOf(map, 6);
    const float t = 2 * from.distance(to) / 150;
    map->moveToNextStage(false);  // a second walk is ignored
    EXPECT_EQ(setting("currentIconPosition"), 6);
    run(int(t * 60) - 6);
    EXPECT_TRUE(map->getIsIconMoving());
    EXPECT_GT(marker->getPosition().distance(to), 0.5f);
    run(12);
    EXPECT_FALSE(map->getIsIconMoving());
    EXPECT_LT(marker->getPosition().distance(to), 0.01f);
    EXPECT_EQ(map->getIconStage(), 6);
    EXPECT_TRUE(stageButton(map, 6)->isEnabled());
    EXPECT_EQ(map->getPressedStageButton(), stageButton(map, 6));
    EXPECT_EQ(lastSelectedStageTag->getValue(), 6);  // the stage was opened at the end
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_icon_after_walk.png")));
}

TEST_F(MapWalk, AWalkOffThePageEndsBelowTheCatSpotAndBuildsTheNextPage)
{
    MapScene* map = afterClearOf(20, 1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(currentPageNo, 1);
    const engine::Point cat = baseOf(map, 10021);
    const float t = 2 * map->getPlayerCatSprite()->getPosition().distance(cat) / 150;
    run(int(t * 60) - 2);
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_NEAR(map->getPlayerCatSprite()->getPosition().y, cat.y - 80, 20);
    run(6);
    EXPECT_EQ(currentPageNo, 2);
    EXPECT_FALSE(map->getIsIconMoving());
    EXPECT_EQ(map->getIconStage(), 21);
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), baseOf(map, 21));
}

TEST_F(MapWalk, WithNowhereToGoTheMarkerStays)
{
    MapScene* map = afterClearOf(6, 2, {fixtureSet("A")}, false);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(currentPageNo, 2);
    const engine::Point at = map->getPlayerCatSprite()->getPosition();
    run(120);
    EXPECT_EQ(map->getPlayerCatSprite()->getPosition(), at);
    EXPECT_TRUE(map->getIsIconMoving());  // left set until the next page build
}

TEST_F(MapWalk, TheSpotlightVeilHasAClearRoundedHoleAtTheIcon)
{
    // The splash's rounded icon mask, which the veil's hole is cut with.
    if (!roundedRectTexture) {
        auto* shape = engine::createAutoreleased<tavishe::CCDrawNodeExt>(&tavishe::CCDrawNodeExt::init);
        engine::RenderTexture* target = engine::RenderTexture::create(100, 100);
        target->beginWithClear(0, 0, 0, 0);
        shape->drawRoundedRect(engine::Rect(0, 0, 100, 100), 15, engine::Color4F(0, 0, 1, 1));
        shape->visit();
        tavishe::renderTexture_endAndCache(target, false, false, false);
        engine::assignRetained(roundedRectTexture, target->getSprite()->getTexture());
    }
    playerRecord(0);
    MapScene* map = enterMap(true);
    ASSERT_NE(map->getSpotlightTexture(), nullptr);
    run(60);  // the veil is at 0.6 from 0.5 s to 2 s
    EXPECT_FLOAT_EQ(map->getSpotlightAlpha(), 0.6f);
    engine::Image* veil = map->getSpotlightTexture()->newImage(false);
    ASSERT_NE(veil, nullptr);
    const auto alphaAt = [&](engine::Point p) {
        return int(veil->getData()[(int(p.y) * veil->getWidth() + int(p.x)) * 4 + 3]);
    };
    const engine::Point centre =
        tavishe::getNodeWorldPosition(map->getPlayerCatSprite()) + engine::Point(-10, 25);  // 99 x 99 round it
    EXPECT_EQ(alphaAt(centre), 0);
    EXPECT_EQ(alphaAt(centre + engine::Point(40, 40)), 0);
    EXPECT_NEAR(alphaAt(centre + engine::Point(60, 0)), 153, 1);
    EXPECT_NEAR(alphaAt(centre + engine::Point(0, -60)), 153, 1);
    EXPECT_NEAR(alphaAt(engine::Point(600, 1000)), 153, 1);
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_spotlight.png")));
}

}  // namespace

namespace {

// Mended: a new icon picture keeps the icon whole: its tag, its visibility and its following
// of the marker; a cat without a picture gives the friend frame alone.
TEST_F(MapWalk, ANewIconPictureKeepsTheIconsTagVisibilityAndFollowing)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    engine::Sprite* old = map->getPlayerIconSprite();
    const engine::Point offset = old->getPosition() - map->getPlayerCatSprite()->getPosition();
    map->iconTextureChanged(engine::TextureCache::getInstance()->addImage("mike_s02.png"));
    engine::Sprite* icon = map->getPlayerIconSprite();
    ASSERT_NE(icon, old);
    EXPECT_EQ(icon->getTag(), kMapTagPlayerIcon);
    EXPECT_EQ(map->getMarksNode()->getChildByTag(kMapTagPlayerIcon), icon);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FLOAT_EQ(icon->getScale(), 0.5f);
    map->getPlayerCatSprite()->setPosition(map->getPlayerCatSprite()->getPosition() + engine::Point(0, 100));
    step();
    EXPECT_EQ(icon->getPosition(), map->getPlayerCatSprite()->getPosition() + offset);

    engine::NotificationCenter::getInstance()->postNotification(notificationName_myVezuUpdated,
                                                                engine::String::create("no_such_cat"));
    ASSERT_NE(map->getPlayerIconSprite(), nullptr);
    EXPECT_EQ(map->getPlayerIconSprite()->getTag(), kMapTagPlayerIcon);
}

}  // namespace
