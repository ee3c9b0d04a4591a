// The out-of-lives popup: the fixed numbers, the ask button standing apart above the aligned
// pair, and presses handed to the opener.

#include "MapPopupTest.h"
#include "core/Globals.h"
#include "engine/menus/Menu.h"
#include "library/ui/ScoreLabel.h"
#include "popups/LifeLimiterLayer.h"

namespace {

// Opens the popup as the map would and reads back its number labels, the places in its menu and
// the calls its opener recorded. A tap goes from the menu through the popup to the opener, where
// it shows up as text in opener->calls. One test builds its popup by hand instead, to have one
// without an opener.
class LifeLimiterTest : public MapPopupTest {
protected:
    LifeLimiterLayer* open() { return openAsMap<LifeLimiterLayer>(); }
    // Only direct children are searched and their order is kept, so comparing with {"5", "9"} also
    // fixes how many labels there are.
    static std::vector<std::string> numbers(LifeLimiterLayer* popup)
    {
        std::vector<std::string> out;
        for (engine::Object* o : *popup->getChildren())
            if (auto* l = dynamic_cast<tavishe::ScoreLabel*>(o)) out.push_back(l->getString());
        return out;
    }
};

TEST_F(LifeLimiterTest, ShowsFiveAndNineWhateverTheLivesAndCatnip)
{
    // Differs from the expected 5, so a popup that read this global would fail the test.
    lifeMax = 7;
    LifeLimiterLayer* popup = open();
    EXPECT_EQ(numbers(popup), (std::vector<std::string>{"5", "9"}));
    EXPECT_EQ(popup->getContentSize(), engine::Size(600, 860));
    EXPECT_EQ(popup->getTouchPriority(), -129);
    EXPECT_EQ(popup->getMenu()->getTouchPriority(), -130);
}

TEST_F(LifeLimiterTest, TheAskButtonStandsNinetyFiveAboveItsAlignedPlace)
{
    LifeLimiterLayer* popup = open();
    engine::Node* menu = popup->getMenu();
    engine::Node* ask = menu->getChildByTag(LifeLimiterLayer::kAskFriends);
    engine::Node* refill = menu->getChildByTag(LifeLimiterLayer::kRefill);
    engine::Node* back = menu->getChildByTag(LifeLimiterLayer::kBackToMap);
    engine::Node* close = menu->getChildByTag(LifeLimiterLayer::kClose);
    ASSERT_TRUE(ask && refill && back && close);
    // Refill and back as the alignment left them: the middle one on 0.275 H, the others 15 apart.
    const float askH = ask->boundingBox().size.height, refillH = refill->boundingBox().size.height,
                backH = back->boundingBox().size.height;
    // 0.275 * 860 = 236.5. The extra 95 comes on top of the spacing of 15, so the gap between ask
    // and refill is 110.
    const float middle = 0.275f * 860;
    EXPECT_FLOAT_EQ(refill->getPositionY(), middle);
    EXPECT_FLOAT_EQ(ask->getPositionY(), middle + refillH / 2 + 15 + askH / 2 + 95);
    EXPECT_FLOAT_EQ(back->getPositionY(), middle - refillH / 2 - 15 - backH / 2);
    EXPECT_FLOAT_EQ(ask->getPositionX(), 300);
    EXPECT_EQ(close->getPosition(), engine::Point(590, 850));
}

TEST_F(LifeLimiterTest, EveryButtonReachesTheOpenerWithItsTag)
{
    LifeLimiterLayer* popup = open();
    opener->calls.clear();
    for (int tag : {0, 1, 2, 3}) tap(popup->getMenu()->getChildByTag(tag));
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 0", "menu 1", "menu 2", "menu 3"}));
}

TEST_F(LifeLimiterTest, APressWithoutADelegateDoesNothing)
{
    auto* popup = new LifeLimiterLayer();
    ASSERT_TRUE(popup->init());
    // Called directly, with no opener set; getting past this call is the whole check.
    popup->menu(popup->getMenu()->getChildByTag(LifeLimiterLayer::kRefill));
    popup->release();
    SUCCEED();
}

TEST_F(LifeLimiterTest, Screenshot)
{
    LifeLimiterLayer* popup = open();
    shoot("out_of_lives.png", popup, 0.08f, 0.5f);
}

}  // namespace
