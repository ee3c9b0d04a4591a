// The map scene as a player meets it: what a fresh account sees on page 1, the scene's own
// fields and events (entry, every frame, back key, observers, the GL context lost).
#include <gtest/gtest.h>

#include "MapTest.h"
#include "core/boot/TitleScene.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Scene.h"
#include "library/views/CCScrollViewPinch.h"

namespace {

TEST_F(MapTest, AFreshAccountSeesPageOneWithItsButtonsAndTheHud)
{
    playerRecord(0);
    MapScene* map = enterMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->getIsDataLoaded());
    EXPECT_EQ(currentPageNo, 1);
    EXPECT_NE(map->getPageMap(), nullptr);
    EXPECT_NE(map->getHudMenu(), nullptr);
    EXPECT_TRUE(harness().savePNG(screenshotPath("map_page1.png")));
}

}  // namespace
