// The data-transfer popups: the choice, this phone's code and its copy, the code entry's trim
// and limit, and the notice after a transfer that nothing closes.

#include "MapPopupTest.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/platform/NativeCodeLauncher.h"
#include "engine/base/Value.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/Menu.h"
#include "engine/ui/TextInput.h"
#include "popups/DataTransferLayers.h"
#include "popups/PopupFrame.h"

namespace {

// Drives the three data-transfer popups and the notice that follows a transfer, with the opener
// recording what reaches it. Tests that need a code put it in the global userInfo first, then open
// the popup, act through its menu or text box, and compare the opener's calls, the label, the
// clipboard or the box's text. Typing goes through the shared TextInput, so the box has to hold
// the focus before any text is sent.
class DataTransferTest : public MapPopupTest {
protected:
    template <class T>
    T* open()
    {
        return openAsMap<T>(engine::Size(520, 260));
    }
    // Replaces the global userInfo, dropping the reference it held and keeping the one from new. A
    // null code still leaves a dictionary with its "udid", so a popup meets the missing entry
    // rather than a missing dictionary.
    static void giveCode(const char* code)
    {
        engine::safeRelease(userInfo);
        userInfo = new CCDictionaryNoCheat();
        userInfo->setObject(engine::String::create("player-udid"), "udid");
        if (code) userInfo->setObject(engine::String::create(code), "device_transfer_code");
    }
    // Focus the box as a tap does, type, and press Done.
    static void typeAndReturn(DataTransferInputLayer* popup, const std::string& text)
    {
        // The text goes to the shared TextInput and not to the box itself, so the tap has to start
        // the editing first. The check on isEditing shows a tap that missed here, instead of as a
        // wrong text later.
        tap(popup->getEditBoxTrunsferCode());
        step();
        EXPECT_TRUE(popup->getEditBoxTrunsferCode()->isEditing());
        engine::TextInput::getInstance()->insertText(text);
        engine::TextInput::getInstance()->returnPressed();
    }
};

TEST_F(DataTransferTest, TheChoiceHandsItsThreeButtonsToTheOpener)
{
    auto* popup = open<DataTransferMenuLayer>();
    EXPECT_EQ(popup->getContentSize(), engine::Size(600, 440));
    EXPECT_EQ(popup->frameSprite->getParent(), popup);
    engine::Menu* menu = popup->getMenu();
    EXPECT_EQ(menu->getTouchPriority(), -130);
    EXPECT_EQ(menu->getChildByTag(0)->getPosition(), engine::Point(590, 430));
    // Opening the popup can record calls of its own, such as "show", so the list is emptied to
    // hold the taps alone.
    opener->calls.clear();
    // The opener only records and dismisses nothing, so the popup stays up and all three taps meet
    // the same menu.
    for (int tag : {1, 2, 0}) tap(menu->getChildByTag(tag));
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 1", "menu 2", "menu 0"}));
    // Each button stands under its text.
    EXPECT_LT(menu->getChildByTag(1)->boundingBox().getMaxY(), 0.6f * 440 + 60);
    // Y grows upwards, so the larger value puts button 1 above button 2.
    EXPECT_GT(menu->getChildByTag(1)->getPositionY(), menu->getChildByTag(2)->getPositionY());
}

struct CodeCase {
    const char* name;
    // When false, giveCode is not called and the code field goes unread.
    bool withUserInfo;
    const char* code;  // null: no such entry
    // Expected in three places: the popup's transferCode, its label and the clipboard.
    const char* shown;
};

class OwnCode : public DataTransferTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(OwnCode, TheLabelShowsTheCodeAndCopyCopiesExactlyThat)
{
    const CodeCase c = GetParam();
    if (c.withUserInfo) giveCode(c.code);
    auto* popup = open<DataTransferOutputLayer>();
    EXPECT_EQ(popup->transferCode, c.shown);
    engine::LabelTTF* label = nullptr;
    // Looks exactly two levels down, at the children of the popup's children, and keeps the last
    // label found. A label placed directly on the popup or deeper in the tree would not be seen.
    for (engine::Object* o : *popup->getChildren())
        for (engine::Object* inner : *static_cast<engine::Node*>(o)->getChildren())
            if (auto* l = dynamic_cast<engine::LabelTTF*>(inner)) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), c.shown);
    // What the map's dispatcher does for the copy button.
    plexovesk::NativeCodeLauncher::copyClipBoard(popup->transferCode);
    EXPECT_EQ(java().clipboard(), c.shown);
}

// A dictionary without the entry and no dictionary at all must both end as an empty string, on the
// label and on the clipboard.
INSTANTIATE_TEST_SUITE_P(Codes, OwnCode,
                         ::testing::Values(CodeCase{"code", true, "AB12CD34EF56", "AB12CD34EF56"},
                                           CodeCase{"noEntry", true, nullptr, ""},
                                           CodeCase{"noUserInfo", false, nullptr, ""}),
                         [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

TEST_F(DataTransferTest, TheOwnCodeButtonsReachTheOpener)
{
    giveCode("AB12CD34EF56");
    auto* popup = open<DataTransferOutputLayer>();
    opener->calls.clear();
    tap(popup->getMenu()->getChildByTag(DataTransferOutputLayer::kCopy));
    tap(popup->getMenu()->getChildByTag(DataTransferOutputLayer::kOk));
    step();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 1", "menu 0"}));
    EXPECT_EQ(popup->getMenu()->getChildByTag(0)->getAnchorPoint(), engine::Point(0.5f, 0));
    // With the anchor at (0.5, 0), this point is the middle of the button's bottom edge, not its
    // centre.
    EXPECT_EQ(popup->getMenu()->getChildByTag(0)->getPosition(), engine::Point(310, 35));
    EXPECT_EQ(popup->getMenu()->getChildByTag(1)->getPosition(), engine::Point(500, 50));
}

struct TrimCase {
    const char* typed;
    const char* kept;
};

class CodeEntry : public DataTransferTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(CodeEntry, DoneTrimsOuterBlanksAndKeepsInnerOnes)
{
    auto* popup = open<DataTransferInputLayer>();
    typeAndReturn(popup, GetParam().typed);
    EXPECT_EQ(popup->getEditBoxTrunsferCode()->getText(), GetParam().kept);
}

// The first case loses two leading blanks and the closing tab but keeps the blank between "AB12"
// and "CD34". The second adds carriage return, line feed and vertical tab to what is cut, while
// signs with a meaning in URLs stay as typed. Blanks alone leave an empty text.
INSTANTIATE_TEST_SUITE_P(Typed, CodeEntry,
                         ::testing::Values(TrimCase{"  AB12 CD34\t", "AB12 CD34"}, TrimCase{"\r\n\vX&+%=\"Y \n", "X&+%=\"Y"},
                                           TrimCase{" \t ", ""}, TrimCase{"PLAIN", "PLAIN"}));

TEST_F(DataTransferTest, TheCodeBoxRefusesAThirtyFirstCharacter)
{
    auto* popup = open<DataTransferInputLayer>();
    engine::EditBox* box = popup->getEditBoxTrunsferCode();
    EXPECT_EQ(box->getMaxLength(), 30);
    EXPECT_EQ(box->getInputMode(), engine::kEditBoxInputModeUrl);
    EXPECT_EQ(box->getInputFlag(), engine::kEditBoxInputFlagSensitive);
    EXPECT_EQ(box->getReturnType(), engine::kKeyboardReturnTypeDone);
    EXPECT_EQ(box->getContentSize(), engine::Size(460, 70));
    // All 31 characters arrive in one insertText call. The box must keep the first 30 and drop
    // only the "B", not turn the whole insertion away.
    typeAndReturn(popup, std::string(30, 'A') + "B");
    EXPECT_EQ(box->getText(), std::string(30, 'A'));
}

TEST_F(DataTransferTest, TheEntryIsBackInThePopupAfterTheShowAndItsButtonsReachTheOpener)
{
    auto* popup = open<DataTransferInputLayer>();
    EXPECT_EQ(popup->getEditBoxTrunsferCode()->getParent(), popup);
    EXPECT_EQ(popup->codeEditBox->getTouchPriority(), -130);
    opener->calls.clear();
    tap(popup->getMenu()->getChildByTag(DataTransferInputLayer::kOk));
    tap(popup->getMenu()->getChildByTag(DataTransferInputLayer::kNo));
    step();
    // Tags have a meaning only within their popup: here 1 is kNo, while in the own-code popup 1 is
    // kCopy.
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"menu 0", "menu 1"}));
}

// The notice as the map builds it after a transfer.
DeviceTransferSucceedLayer* buildSucceeded(tavishe::SimplePopupDelegate* map, engine::Node* parent)
{
    // The reference from new lasts until the release below, after addChild has given the parent
    // its own. From then on the returned pointer is good only while the notice stays in the tree.
    auto* notice = new DeviceTransferSucceedLayer();
    EXPECT_TRUE(notice->init());
    // Taken relative to the value the notice has after init, so this has to come after init.
    notice->setTouchPriority(notice->getTouchPriority() - 1);
    notice->ignoreAnchorPointForPosition(false);
    notice->setAnchorPoint(engine::Point(0.5f, 0.5f));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    notice->setPosition(engine::Point(win.width / 2, win.height / 2));
    notice->setDelegate(map);
    parent->addChild(notice, 2);
    notice->release();
    engine::Sprite* frame = popupframe::addFrame(notice, "small_pop.png");
    const engine::Size s = frame->getContentSize();
    notice->show(nullptr, true);
    engine::Rect a = popupframe::addPicture(notice, "mongon43.png", engine::Point(0.5f, 0.5f),
                                            engine::Point(s.width / 2, 0.7f * s.height))
                         ->boundingBox();
    // The anchor is the middle of the top edge, so the picture starts 20 units below the bottom of
    // the one before. The third hangs from the second in the same way, so a change of height in
    // one moves those beneath it.
    engine::Rect b = popupframe::addPicture(notice, "mongon167.png", engine::Point(0.5f, 1),
                                            engine::Point(s.width / 2, a.getMinY() - 20))
                         ->boundingBox();
    popupframe::addPicture(notice, "mongon168.png", engine::Point(0.5f, 1), engine::Point(s.width / 2, b.getMinY() - 20));
    return notice;
}

TEST_F(DataTransferTest, TheSucceededNoticeTakesEveryTouchAndHasNothingToClose)
{
    DeviceTransferSucceedLayer* notice = buildSucceeded(opener, opener);
    run(3);
    EXPECT_EQ(notice->getMenu(), nullptr);
    opener->calls.clear();
    tap(notice);
    // A point near the window's corner, far from the centred frame, must be taken by the notice
    // just like a tap on its middle.
    harness().tap(1, engine::Point(10, 10));
    step();
    // Neither tap may show up as a "menu" or "dismiss" call, and the checks after this confirm
    // that the notice is still in place.
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"touch", "touch"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->getParent(), opener);
    shoot("transfer_succeeded.png", notice, 0.5f, 0.06f);
}

TEST_F(DataTransferTest, Screenshots)
{
    auto* menu = open<DataTransferMenuLayer>();
    shoot("data_transfer_menu.png", menu, 0.5f, 0.06f);
    // Each popup is taken away before the next opens, so that no picture shows two of them.
    menu->removeFromParent();

    giveCode("AB12CD34EF56");
    auto* own = open<DataTransferOutputLayer>();
    shoot("data_transfer_own_code.png", own, 0.1f, 0.5f);
    own->removeFromParent();

    auto* entry = open<DataTransferInputLayer>();
    // Done trims the outer blanks, so the picture shows "QW34ER56TY78".
    typeAndReturn(entry, "  QW34ER56TY78 ");
    shoot("data_transfer_code_entry.png", entry, 0.5f, 0.06f);
}

}  // namespace
