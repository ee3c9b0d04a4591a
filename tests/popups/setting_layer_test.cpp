// The settings popup: the rows show the stored settings, every press reaches the delegate with
// its tag, and only the button menu plays the tap sound.

#include <vector>

#include "PopupTestScene.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCRadioMenu.h"
#include "popups/SettingLayer.h"

namespace {

// Opens the settings popup in the test scene, presses its items and compares the selected radio
// items, the calls the opener receives and the number of tap sounds. The two rows are radio menus
// of their own, found by type among the popup's children, while close and data transfer sit in the
// popup's button menu. A test that needs particular settings stores them in UserDefault before it
// calls open().
class SettingLayerTest : public PopupTest {
protected:
    SettingLayer* open()
    {
        auto* popup = new SettingLayer();
        // An ASSERT cannot be used here, as it returns without a value and this function has one
        // to return.
        EXPECT_TRUE(popup->init(engine::Size(520, 260)));
        present(popup);
        // The scene holds the popup from here on, so the returned pointer is borrowed and must not
        // be released by the caller.
        popup->release();
        return popup;
    }

    // The popup's radio menus in the order it built them: music, then effects.
    static std::vector<tavishe::CCRadioMenu*> radios(SettingLayer* popup)
    {
        std::vector<tavishe::CCRadioMenu*> out;
        for (engine::Object* o : *popup->getChildren())
            if (auto* r = dynamic_cast<tavishe::CCRadioMenu*>(o)) out.push_back(r);
        return out;
    }
    static engine::MenuItem* item(engine::Node* menu, int tag)
    {
        // The cast is unchecked: the tag must be that of a menu item in this menu.
        return static_cast<engine::MenuItem*>(menu->getChildByTag(tag));
    }
};

// The stored numbers say whether the sound is muted, so their sense is the reverse of the two
// flags below: a music value of 1 means that musicOn is false.
struct StoredCase {
    int music;   // -1: not stored
    int effects;
    bool musicOn, effectsOn;  // which item each row shows selected
};

class SettingLayerRows : public SettingLayerTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SettingLayerRows, SelectTheItemsOfTheStoredSettings)
{
    const StoredCase c = GetParam();
    // A negative number leaves the key unwritten, which is how the default of a first start is
    // tested.
    if (c.music >= 0) engine::UserDefault::getInstance()->setIntegerForKey("isMuteBGM", c.music);
    if (c.effects >= 0) engine::UserDefault::getInstance()->setIntegerForKey("isMuteEffect", c.effects);
    SettingLayer* popup = open();
    std::vector<tavishe::CCRadioMenu*> rows = radios(popup);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->getSelectedRadioItem()->getTag(), c.musicOn ? SettingLayer::kMusicOn : SettingLayer::kMusicOff);
    EXPECT_EQ(rows[1]->getSelectedRadioItem()->getTag(),
              c.effectsOn ? SettingLayer::kEffectsOn : SettingLayer::kEffectsOff);
    // Exactly one of each row's two pictures is lit.
    for (tavishe::CCRadioMenu* r : rows) {
        int lit = 0;
        // Each selected item adds 1. This catches a row whose old picture stays lit beside the new
        // one, which the selected item alone would not show.
        for (engine::Object* o : *r->getChildren()) lit += static_cast<engine::MenuItem*>(o)->isSelected();
        EXPECT_EQ(lit, 1);
    }
}

// Only a stored 1 selects the off item. A 0, a missing value and the unexpected 2 all select the
// on item.
INSTANTIATE_TEST_SUITE_P(Stored, SettingLayerRows,
                         ::testing::Values(StoredCase{1, 0, false, true}, StoredCase{-1, -1, true, true},
                                           StoredCase{2, 1, true, false}));

TEST_F(SettingLayerTest, EveryPressReachesTheDelegateWithItsTagAndTheSelectedToggleAgain)
{
    SettingLayer* popup = open();
    std::vector<tavishe::CCRadioMenu*> rows = radios(popup);
    ASSERT_EQ(rows.size(), 2u);
    // Drops whatever the opening noted, so the list holds the six presses and nothing else.
    opener->calls.clear();
    tap(item(rows[0], SettingLayer::kMusicOn));   // already selected
    tap(item(rows[0], SettingLayer::kMusicOff));
    tap(item(rows[1], SettingLayer::kEffectsOff));
    tap(item(rows[1], SettingLayer::kEffectsOn));
    tap(item(popup->getMenu(), SettingLayer::kDataTransfer));
    tap(item(popup->getMenu(), SettingLayer::kClose));
    // The first entry comes from an item that was already selected: a radio item reports a
    // repeated press too.
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 2", "menu 3", "menu 5", "menu 4", "menu 1", "menu 0"}));
    EXPECT_EQ(rows[0]->getSelectedRadioItem()->getTag(), SettingLayer::kMusicOff);
    EXPECT_TRUE(popup->getIsShowing()) << "the popup never closes itself";
}

TEST_F(SettingLayerTest, OnlyCloseAndDataTransferPlayTheTapSound)
{
    SettingLayer* popup = open();
    std::vector<tavishe::CCRadioMenu*> rows = radios(popup);
    ASSERT_EQ(rows.size(), 2u);
    sound->clear();
    for (int tag : {SettingLayer::kMusicOff, SettingLayer::kMusicOn}) tap(item(rows[0], tag));
    tap(item(rows[1], SettingLayer::kEffectsOff));
    // Three presses on the rows have gone by without a sound, the last one on the effects row.
    EXPECT_EQ(tapSounds(), 0u);
    tap(item(popup->getMenu(), SettingLayer::kClose));
    EXPECT_EQ(tapSounds(), 1u);
    run(10);  // past the sound's repeat interval
    tap(item(popup->getMenu(), SettingLayer::kDataTransfer));
    EXPECT_EQ(tapSounds(), 2u);
}

TEST_F(SettingLayerTest, TheFrameGivesTheSizeWhateverTheOpenerPasses)
{
    // Built by hand and not through open(), which would present the popup before its hidden state
    // could be checked.
    auto* popup = new SettingLayer();
    ASSERT_TRUE(popup->init(engine::Size(10, 10)));
    ASSERT_NE(popup->frameSprite, nullptr);
    // The 10 by 10 passed to init leaves no trace: the size is that of the frame picture.
    EXPECT_EQ(popup->getContentSize(), popup->frameSprite->getContentSize());
    EXPECT_FALSE(popup->isVisible()) << "hidden until the opener shows it";
    engine::Node* close = popup->getMenu()->getChildByTag(SettingLayer::kClose);
    ASSERT_NE(close, nullptr);
    const engine::Size f = popup->getContentSize();
    // The close button sits 10 units in from the top right corner of the frame.
    EXPECT_FLOAT_EQ(close->getPositionX(), f.width - 10);
    EXPECT_FLOAT_EQ(close->getPositionY(), f.height - 10);
    // This popup never got a parent, so the test holds the only reference it knows of and gives it
    // back itself.
    popup->release();
}

TEST_F(SettingLayerTest, ScreenshotWithTheMusicOff)
{
    if (!hasResources) GTEST_SKIP() << "no generated resources";
    engine::UserDefault::getInstance()->setIntegerForKey("isMuteBGM", 1);
    open();
    run(2);
    EXPECT_TRUE(rgbNear(engine::Point(70, 568), engine::Color3B(0xff, 0xf4, 0xe0), 3)) << "the frame beside the rows, at mid-height";
    EXPECT_TRUE(harness().savePNG(shotPath("settings.png")));
}

}  // namespace
