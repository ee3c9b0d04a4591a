// The stage's menu: the heads-up settings and help buttons, the settings popup with its
// switches as stored, the music kept through a retry from it, the item help, and a picture of
// the settings over the stage.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/CCRadioMenu.h"
#include "library/ui/ScoreLabel.h"
#include "stage/ItemHelpLayer.h"
#include "stage/SettingLayerForGameScene.h"
#include "stage/StagePopupTest.h"
#include "support/Pixels.h"
#include "support/Textures.h"

using namespace engine;
using stagetest::StagePopupTest;
using tavishe::SimplePopup;

namespace {

class StageMenu : public StagePopupTest {
protected:
    Node* button(int tag) const { return stage->hudMenu->getChildByTag(tag); }

    SettingLayerForGameScene* openSettings()
    {
        stage->menu(button(0));
        settle();
        std::vector<SettingLayerForGameScene*> shown = popupsOf<SettingLayerForGameScene>();
        return shown.size() == 1u ? shown[0] : nullptr;
    }

    // The radio menus of the popup, music first, and the chosen item's tag in each.
    static std::vector<int> chosenSwitches(SimplePopup* popup)
    {
        std::vector<int> tags;
        for (Object* o : *popup->getChildren())
            if (auto* radio = dynamic_cast<tavishe::CCRadioMenu*>(o))
                tags.push_back(radio->getSelectedRadioItem() ? radio->getSelectedRadioItem()->getTag() : -1);
        return tags;
    }

    // The music plays the stage started.
    size_t tunesStarted() const
    {
        size_t n = 0;
        for (const auto& c : sound->calls()) n += c.op == "playMusic";
        return n;
    }
};

TEST_F(StageMenu, TheSettingsButtonStandsLeftBelowAndTheHelpButtonIsHiddenUntilAnItemIsPicked)
{
    ASSERT_NE(enterWith(5, 0), nullptr);
    ASSERT_NE(stage->hudMenu, nullptr);
    Array* children = stage->hudMenu->getChildren();
    ASSERT_GE(children->count(), 2u);
    EXPECT_EQ(static_cast<Node*>(children->objectAtIndex(0))->getTag(), 0);
    EXPECT_EQ(static_cast<Node*>(children->objectAtIndex(1))->getTag(), 2);
    auto* settingsButton = dynamic_cast<MenuItem*>(button(0));
    auto* help = dynamic_cast<MenuItem*>(button(2));
    ASSERT_NE(settingsButton, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(settingsButton->isVisible() && settingsButton->isEnabled());
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(help->isEnabled());
    // The settings button hangs by its top-left corner 12 left of the header, at H/2 - 350.
    const Size win = director()->getWinSize();
    const Rect header = stage->limitLabel->getParent()->boundingBox();
    const Rect box = settingsButton->boundingBox();
    EXPECT_FLOAT_EQ(box.getMinX(), header.getMinX() - 12);
    EXPECT_FLOAT_EQ(box.getMaxY() + stage->hudMenu->getPositionY(), win.height * 0.5f - 350);
    EXPECT_EQ(box.size.width, 100);
    EXPECT_EQ(help->boundingBox().getMaxX() - help->boundingBox().getMinX(), 60);
    EXPECT_FLOAT_EQ(help->boundingBox().getMinX(), header.getMaxX() - 55);
}

TEST_F(StageMenu, TheSettingsRiseFromBelowWithTheStoredSwitchesChosen)
{
    struct Row {
        int musicMuted, effectsMuted;
        std::vector<int> chosen;
    };
    for (const Row& row : {Row{0, 0, {1, 3}}, Row{1, 0, {2, 3}}, Row{0, 1, {1, 4}}}) {
        SCOPED_TRACE(row.musicMuted * 10 + row.effectsMuted);
        UserDefault::getInstance()->setIntegerForKey("isMuteBGM", row.musicMuted);
        UserDefault::getInstance()->setIntegerForKey("isMuteEffect", row.effectsMuted);
        ASSERT_NE(enterWith(5, 0), nullptr);
        stage->menu(button(0));
        std::vector<SettingLayerForGameScene*> made = popupsOf<SettingLayerForGameScene>();
        ASSERT_EQ(made.size(), 1u);
        SettingLayerForGameScene* popup = made[0];
        const Size win = director()->getWinSize();
        // Its frame's size, placed below the window until it rises to the middle.
        EXPECT_EQ(popup->getContentSize(), popup->background->getContentSize());
        EXPECT_FLOAT_EQ(popup->getPositionY(), -2 * popup->getContentSize().height);
        EXPECT_EQ(chosenSwitches(popup), row.chosen);
        settle();
        EXPECT_FLOAT_EQ(popup->getPositionX(), win.width * 0.5f);
        EXPECT_NEAR(popup->getPositionY(), win.height * 0.5f - std::max(0.f, 1024 - win.height) * 0.5f, 0.5f);
        std::vector<int> tags;
        for (Object* o : *popup->getMenu()->getChildren()) tags.push_back(static_cast<Node*>(o)->getTag());
        EXPECT_EQ(tags, (std::vector<int>{0, 6, 5}));
    }
}

// Music off, then on again inside the popup: the tune stops, a stage tune starts again, and
// the store holds 0; the popup stays up throughout.
TEST_F(StageMenu, MusicOffAndOnAgainStartsAStageTune)
{
    UserDefault::getInstance()->setIntegerForKey("isMuteBGM", 0);
    ASSERT_NE(enterWith(5, 0), nullptr);
    SettingLayerForGameScene* popup = openSettings();
    ASSERT_NE(popup, nullptr);
    sound->clear();
    press(popup, SettingLayerForGameScene::kMusicOff);
    EXPECT_FALSE(sound->isMusicPlaying());
    press(popup, SettingLayerForGameScene::kMusicOn);
    EXPECT_TRUE(sound->isMusicPlaying());
    EXPECT_EQ(tunesStarted(), 1u);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("isMuteBGM", -1), 0);
    settle();
    EXPECT_EQ(popupsOf<SettingLayerForGameScene>(), std::vector<SettingLayerForGameScene*>{popup});
}

// A retry from the settings sets only isRetry: the next stage plays on with the tune that runs,
// where a retry after a clear starts one anew.
TEST_F(StageMenu, ARetryFromTheSettingsKeepsTheMusic)
{
    ASSERT_NE(enterWith(5, 0), nullptr);
    ASSERT_TRUE(sound->isMusicPlaying());
    Ref<GameScene> old(stage);
    SettingLayerForGameScene* popup = openSettings();
    ASSERT_NE(popup, nullptr);
    sound->clear();
    press(popup, SettingLayerForGameScene::kRetry);
    settleUntil([&] { return stageLayer() && stageLayer() != old.get() && stageLayer()->boardReady; });
    ASSERT_NE(stageLayer(), old.get());
    ASSERT_TRUE(stageLayer()->boardReady);
    EXPECT_TRUE(isRetry);
    EXPECT_FALSE(isRetryAfterClear || isRetryAfterGameover);
    EXPECT_EQ(tunesStarted(), 0u);
    EXPECT_EQ(sound->count("stopMusic"), 0u);
    EXPECT_TRUE(sound->isMusicPlaying());
}

// The stage's timers stand still while either popup of the menu is on the stage, through its
// rise and its leaving, and run on once it is gone.
TEST_F(StageMenu, TheCountdownStandsStillWhileTheSettingsOrTheItemHelpIsUp)
{
    for (int tag : {0, 2}) {
        SCOPED_TRACE(tag);
        ASSERT_NE(enterWith(5, 0, false, 7), nullptr);
        ASSERT_NE(stage->timeLimitTimer, nullptr);
        stage->selectedItemInfo = getHelpItemInfoForID("ball");
        stage->menu(button(tag));
        run(1);
        const float remaining = stage->timeLimitTimer->getRemaining();
        settle(120);
        EXPECT_FLOAT_EQ(stage->timeLimitTimer->getRemaining(), remaining);
        harness().back();
        if (tag == 0) {
            // The settings slide out; the item help leaves at once.
            run(10);
            EXPECT_FLOAT_EQ(stage->timeLimitTimer->getRemaining(), remaining);
        }
        settle();
        EXPECT_TRUE(popupsOf<SimplePopup>().empty());
        settle(60);
        EXPECT_LT(stage->timeLimitTimer->getRemaining(), remaining - 0.5f);
    }
}

TEST_F(StageMenu, TheItemHelpShowsThePickedItemsPicturesAndOkRemovesItAtOnce)
{
    ASSERT_NE(enterWith(5, 0), nullptr);
    stage->selectedItemInfo = getHelpItemInfoForID("ball");
    ASSERT_NE(stage->selectedItemInfo, nullptr);
    stage->menu(button(2));
    std::vector<ItemHelpLayer*> made = popupsOf<ItemHelpLayer>();
    ASSERT_EQ(made.size(), 1u);
    ItemHelpLayer* help = made[0];
    EXPECT_EQ(help->getTag(), GameScene::kItemHelpPopupTag);
    EXPECT_EQ(help->getZOrder(), 4);
    // The three pictures of the record, then the OK button's menu, one step ahead of the popup.
    std::vector<std::string> pictures;
    CCMenuExt* okMenu = nullptr;
    TextureCache* cache = TextureCache::getInstance();
    for (Object* o : *help->getChildren()) {
        if (auto* menu = dynamic_cast<CCMenuExt*>(o)) okMenu = menu;
        auto* sprite = dynamic_cast<Sprite*>(o);
        if (!sprite) continue;
        for (const char* key : {"image_name", "image_help", "image_description"}) {
            const String* file = objectForKeyAs<const String>(stage->selectedItemInfo, key);
            if (file && sprite->getTexture() && sprite->getTexture() == cache->addImage(file->getCString()))
                pictures.push_back(key);
        }
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"image_name", "image_help", "image_description"}));
    ASSERT_NE(okMenu, nullptr);
    EXPECT_EQ(okMenu->getTouchPriority(), help->getTouchPriority() - 1);
    EXPECT_NE(okMenu->getChildByTag(3), nullptr);
    // Seen without a rise, in the middle.
    settle(5);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->getPosition(), Point(director()->getWinSize().width * 0.5f, director()->getWinSize().height * 0.5f));
    press(help, 3);
    settle(5);
    EXPECT_TRUE(popupsOf<ItemHelpLayer>().empty());
    EXPECT_NE(stage->selectedItemInfo, nullptr);
}

TEST_F(StageMenu, TheSettingsOverTheStageAsAPicture)
{
    ASSERT_NE(enterWith(5, 0, true), nullptr);
    run(1);
    const testsupport::Pixels before = testsupport::readScreen();
    SettingLayerForGameScene* popup = openSettings();
    ASSERT_NE(popup, nullptr);
    run(1);
    const testsupport::Pixels screen = testsupport::readScreen();
    const std::string path = ::testing::TempDir() + "stage_settings.png";
    ASSERT_TRUE(testsupport::writePNG(path, screen.w, screen.h, [&](int x, int y) {
        return screen.at(x, screen.h - 1 - y);
    }));
    std::printf("picture: %s\n", path.c_str());
    // The frame stands in the middle; the stage around it is dimmed to half.
    const Rect frame = popup->boundingBox();
    EXPECT_TRUE(testsupport::nearRgb(screen.at(int(frame.getMinX()) + 40, int(frame.getMidY())),
                                     Color4B(0xee, 0xf1, 0xf8, 255), 2));
    const int x = 8, y = int(frame.getMinY()) - 40;
    const auto under = before.at(x, y), dim = screen.at(x, y);
    EXPECT_NEAR(dim.r, under.r * 128 / 255, 2);
    EXPECT_NEAR(dim.g, under.g * 128 / 255, 2);
    EXPECT_NEAR(dim.b, under.b * 128 / 255, 2);
}

}  // namespace
