// The review request: its buttons and bonus as laid out, and the request switched off once the
// popup has been shown.

#include "MapPopupTest.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "library/ui/ScoreLabel.h"
#include "popups/ReviewLayer.h"

namespace {

// Opens the review popup and checks its layout, its one number and the answers it passes to the
// opener. The flag test builds the popup by hand, because it has to look at the stored flag
// between init() and the show, a moment that open() leaves no room for.
class ReviewTest : public MapPopupTest {
protected:
    ReviewLayer* open() { return openAsMap<ReviewLayer>(); }
};

TEST_F(ReviewTest, TheRequestIsOffAndFlushedOnceTheShowEnds)
{
    // Writing 1 to the file first makes the last check count: without a flush by the popup, the
    // file would still give 1.
    engine::UserDefault::getInstance()->setIntegerForKey("reviewRequestFlag", 1);
    engine::UserDefault::getInstance()->flush();
    auto* popup = new ReviewLayer();
    ASSERT_TRUE(popup->init());
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("reviewRequestFlag", -1), 1) << "not at build";
    presentAsMap(popup);
    popup->release();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("reviewRequestFlag", -1), 0);
    // Flushed: a new process reads it from the file.
    engine::UserDefault::getInstance()->resetForTests();
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("reviewRequestFlag", -1), 0);
}

TEST_F(ReviewTest, ButtonsStandWhereTheAnswersAreAndReachTheOpener)
{
    ReviewLayer* popup = open();
    engine::Menu* menu = popup->getMenu();
    EXPECT_EQ(menu->getTouchPriority(), popup->getTouchPriority() - 1);
    EXPECT_EQ(menu->getZOrder(), 1);
    struct Case {
        int tag;
        engine::Point at;
    };
    // Listed in the order of the taps. 301 and 303 share a row, and 302 stands 132 below 303.
    const Case cases[] = {{301, engine::Point(180, 233.2f)},
                          {303, engine::Point(420, 233.2f)},
                          {302, engine::Point(420, 101.2f)},
                          {300, engine::Point(590, 430)}};
    // The order of the menu's children is checked separately, since looking buttons up by tag
    // would not notice a change in it.
    const int order[] = {301, 303, 302, 300};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<engine::Node*>(menu->getChildren()->objectAtIndex(i))->getTag(), order[i]);
    // Drops whatever opening recorded, leaving only the four taps to compare.
    opener->calls.clear();
    for (const Case& c : cases) {
        engine::Node* n = menu->getChildByTag(c.tag);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->getPositionX(), c.at.x, 1e-3) << c.tag;
        EXPECT_NEAR(n->getPositionY(), c.at.y, 1e-3) << c.tag;
        tap(n);
    }
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 301", "menu 303", "menu 302", "menu 300"}));
}

TEST_F(ReviewTest, ShowsTenWhateverTheBonus)
{
    ReviewLayer* popup = open();
    std::vector<std::string> numbers;
    for (engine::Object* o : *popup->getChildren())
        if (auto* l = dynamic_cast<tavishe::ScoreLabel*>(o)) numbers.push_back(l->getString());
    // One entry in the list also means that no second number label is a direct child.
    EXPECT_EQ(numbers, (std::vector<std::string>{"10"}));
}

TEST_F(ReviewTest, Screenshot)
{
    ReviewLayer* popup = open();
    shoot("review.png", popup, 0.5f, 0.06f);
}

}  // namespace
