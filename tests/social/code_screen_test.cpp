// The code screen: built when its push has ended, its boxes, the copy notice, the bonus list and
// the failure popups, the dim layer under them and the back key.

#include <gtest/gtest.h>

#include "CodeScreenTest.h"
#include "engine/menus/Menu.h"
#include "engine/nodes/Layer.h"
#include "social/TokutenListLayer.h"

namespace {

using socialtest::CodeScreenTest;
using socialtest::PostCounter;
using socialtest::shoot;

// Tests the code screen's layout, its boxes and the popups it opens, none of which needs a code to
// be sent. The screen reads the player's own code and the window size while it is being built, so
// both are set before open(). Popups stand over a dim layer that has the screen as parent while
// one is up and no parent afterwards. After a popup is closed the tests wait for settle() and run
// one more step() before they check that it is gone.
class CodeScreen : public CodeScreenTest {};

TEST_F(CodeScreen, IsBuiltWhenItsPushEndsAndTheBackKeyThenLeadsBackToTheMap)
{
    // Pushes the scene directly, because open() hands back a finished screen and the state during
    // the transition could not be seen.
    ASSERT_TRUE(SceneFlow::pushWithFade(FriendPresentScene::scene()));
    step();
    step();
    // Mid-transition: nothing built yet, and the back key does nothing.
    harness().back();
    step();
    // Two waits for two stages: the screen first has to be found, and its content is built after
    // that.
    ASSERT_TRUE(pumpUntil([] { return screen() != nullptr; }));
    ASSERT_TRUE(pumpUntil([] { return screen()->isBuilt(); }));
    // The screen is a child of the scene that was pushed. That scene running shows that the
    // transition, which is a scene of its own, has ended.
    EXPECT_EQ(director()->getRunningScene(), screen()->getParent());
    step();
    harness().back();
    ASSERT_TRUE(pumpUntil([this] { return director()->getRunningScene() == map; }));
}

TEST_F(CodeScreen, TheBoxesTrimOnReturnKeepThirtyCharactersAndTheOwnCodeIsReadOnly)
{
    engine::UserDefault::getInstance()->setStringForKey("udid", "U");
    auto* record = CCDictionaryNoCheat::create();
    record->setObject(engine::String::create("OWNCODE7"), "invitation_code");
    // Has to come before open(): the box copies the code when the screen is built and does not
    // follow later changes.
    updateUserInfo(record);
    FriendPresentScene* s = open();
    EXPECT_EQ(s->getMyCodeBox()->getText(), "OWNCODE7");
    EXPECT_FALSE(s->getMyCodeBox()->beginEditing());

    // Blanks and tabs go at both ends while the blank inside stays, so a code with a gap is sent
    // as it was typed.
    type(s->getFriendCodeBox(), " \t AB CD\t ");
    EXPECT_EQ(s->getFriendCodeBox()->getText(), "AB CD");
    type(s->getSerialCodeBox(), std::string(40, 'x'));
    // 40 characters typed, the first 30 kept.
    EXPECT_EQ(s->getSerialCodeBox()->getText(), std::string(30, 'x'));
    s->getSerialCodeBox()->setText("\v\r\n \n");
    // setText() does not trigger the trimming, so the return is called by hand. A text of nothing
    // but white space ends up empty and then counts as no code.
    s->editBoxReturn(s->getSerialCodeBox());
    EXPECT_EQ(s->getSerialCodeBox()->getText(), "");
}

// The send and back buttons stand one above the other when the window is tall enough, else side
// by side a little higher.
TEST_F(CodeScreen, SendAndBackStackOnATallWindowAndStandSideBySideOnAShortOne)
{
    const struct {
        int height;
        bool stacked;
        const char* shot;
    } windows[] = {{1136, true, "code_screen_1136"}, {1024, false, "code_screen_1024"}};
    auto* record = CCDictionaryNoCheat::create();
    record->setObject(engine::String::create("K7Q2M9XA"), "invitation_code");
    updateUserInfo(record);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.height);
        harness().setFrameSize(640, w.height);
        // Frame and design size change together and before open(), since the arrangement of the
        // buttons is settled when the screen is built.
        harness().setDesignSize(engine::Size(640, w.height));
        FriendPresentScene* s = open();
        engine::Menu* menu = nullptr;
        for (engine::Object* o : *s->getChildren())
            if (auto* m = dynamic_cast<engine::Menu*>(o)) menu = m;
        ASSERT_NE(menu, nullptr);
        // The positions 2 and 3 used below for send and back hold for exactly these four items;
        // one added in front would shift them.
        ASSERT_EQ(menu->getChildren()->count(), 4u);
        auto* send = dynamic_cast<engine::Node*>(menu->getChildren()->objectAtIndex(2));
        auto* back = dynamic_cast<engine::Node*>(menu->getChildren()->objectAtIndex(3));
        const engine::Rect serial = s->getSerialCodeBox()->boundingBox();
        if (w.stacked) {
            EXPECT_FLOAT_EQ(send->getPositionX(), back->getPositionX());
            EXPECT_GT(send->getPositionY(), back->getPositionY());
            // The stacked arrangement needs at least 10 units under the back button, measured in
            // world coordinates and not within the menu.
            EXPECT_GE(tavishe::getNodeWorldRect(back).getMinY(), 10);
        } else {
            EXPECT_FLOAT_EQ(send->getPositionY(), back->getPositionY());
            EXPECT_LT(send->getPositionX(), back->getPositionX());
            // On the short window both buttons are centred 80 below the lower edge of the serial
            // box.
            EXPECT_FLOAT_EQ(send->getPositionY(), serial.getMinY() - 80);
        }
        EXPECT_GT(tavishe::getNodeWorldRect(back).getMinY(), 0);
        shoot(w.shot);
        // Leaves the screen so that the next round builds a new one for its own height.
        harness().back();
        ASSERT_TRUE(pumpUntil([this] { return director()->getRunningScene() == map; }));
    }
}

TEST_F(CodeScreen, CopyShowsItsNoticeAtOnceOverTheDimLayerAndAnyButtonOrTheBackKeyClosesIt)
{
    auto* record = CCDictionaryNoCheat::create();
    record->setObject(engine::String::create("OWNCODE7"), "invitation_code");
    updateUserInfo(record);
    FriendPresentScene* s = open();
    s->codecopy();
    EXPECT_EQ(java().clipboard(), "OWNCODE7");
    ASSERT_TRUE(settle());
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_TRUE(showsPicture(popups()[0], "mongon226.png"));
    ASSERT_EQ(s->getDimLayer()->getParent(), s);
    // 127 of 255, about half opaque.
    EXPECT_EQ(s->getDimLayer()->getOpacity(), 127);
    shoot("copy_notice");

    // The back key closes the popup, not the screen.
    harness().back();
    ASSERT_TRUE(settle());
    step();
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(s->getDimLayer()->getParent(), nullptr);
    EXPECT_EQ(screen(), s);

    // Without a code the copy still shows the notice; its close button closes it.
    updateUserInfo(CCDictionaryNoCheat::create());
    s->codecopy();
    EXPECT_EQ(java().clipboard(), "OWNCODE7");  // the box keeps what it read when built
    ASSERT_TRUE(settle());
    ASSERT_EQ(popups().size(), 1u);
    // Item 0 of the notice's menu is its close button. This closes the popup by a real tap, where
    // the part above used the back key.
    tap(popups()[0]->getMenu()->getChildren() ? dynamic_cast<engine::Node*>(popups()[0]->getMenu()->getChildren()->objectAtIndex(0)) : nullptr);
    ASSERT_TRUE(settle());
    step();
    EXPECT_TRUE(popups().empty());
}

TEST_F(CodeScreen, BothCodesOrNeitherShowTheFailurePopupAndSendNothing)
{
    engine::UserDefault::getInstance()->setStringForKey("udid", seedPlayer());
    PostCounter loading(notificationName_showLoadingSprite);
    FriendPresentScene* s = open();
    const struct {
        const char* friendCode;
        const char* serialCode;
        // Two codes give "mongon72.png", no code gives "mongon73.png". The last case holds blanks
        // put in by setText(), which does not trim, so the check has to trim before it decides
        // that a box is empty.
        const char* message;
    } cases[] = {{"ABC", "XYZ", "mongon72.png"}, {"", "", "mongon73.png"}, {" \t", "  ", "mongon73.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        s->getFriendCodeBox()->setText(c.friendCode);
        s->getSerialCodeBox()->setText(c.serialCode);
        s->editBoxEnter();
        ASSERT_TRUE(settle());
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_TRUE(showsPicture(popups()[0], c.message));
        EXPECT_TRUE(showsPicture(popups()[0], "mongon46.png"));
        if (c.message == std::string("mongon72.png")) shoot("failure_both_codes");
        popups()[0]->menu(nullptr);  // any button closes it
        ASSERT_TRUE(settle());
        step();
        EXPECT_TRUE(popups().empty());
    }
    // The indicator goes up together with a request, so a count of 0 shows that none was started;
    // the server's log confirms it.
    EXPECT_EQ(loading.count, 0);
    EXPECT_TRUE(requestsTo("send_friend_code.php").empty());
    EXPECT_TRUE(requestsTo("send_serial_code.php").empty());
}

TEST_F(CodeScreen, OfTwoPopupsOfOneClassOnlyTheSecondShows)
{
    FriendPresentScene* s = open();
    tavishe::SimplePopup* first = s->showFailerLayer(engine::Sprite::create("mongon72.png"));
    tavishe::SimplePopup* second = s->showFailerLayer(engine::Sprite::create("mongon73.png"));
    // first is compared with null and not followed any further: the second popup takes its place,
    // and nothing here keeps the first alive.
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(settle());
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0], second);
    EXPECT_TRUE(second->getIsShowing());
    // A popup of another class stays beside it.
    s->tokutenList();
    ASSERT_TRUE(settle());
    EXPECT_EQ(popups().size(), 2u);
}

TEST_F(CodeScreen, TheBonusListOpensFromItsButtonAndItsOkButtonClosesIt)
{
    engine::UserDefault::getInstance()->setStringForKey("udid", seedPlayer());
    FriendPresentScene* s = open();
    s->tokutenList();
    ASSERT_TRUE(settle());
    ASSERT_EQ(popups().size(), 1u);
    auto* list = dynamic_cast<TokutenListLayer*>(popups()[0]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(s->getDimLayer()->getOpacity(), 127);
    // Nobody has used the new player's code, yet the label appears: 0 is a count like any other,
    // and the label stays hidden only when there is none.
    ASSERT_TRUE(pumpUntil([&] { return list->getChildByTag(TokutenListLayer::kFriendCountTag)->isVisible(); }));
    tap(list->getMenu()->getChildByTag(TokutenListLayer::kOkButtonTag));
    ASSERT_TRUE(settle());
    step();
    EXPECT_TRUE(popups().empty());
}

}  // namespace
