/*
 * Builds the three popups for moving data between phones: a choice, a display of this phone's code
 * and an entry box for the other's. Each init() starts with the base popup's, opens a frame with a
 * title picture, and lays out pictures and buttons against the box of that frame. The buttons are
 * then registered together through one addPopupMenu() call. The entry popup is also the delegate
 * of its edit box and cleans up the text when editing ends.
 */
#include "popups/DataTransferLayers.h"

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/labels/LabelTTF.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/data/StringUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupparts::xs;
using popupparts::ys;

namespace {

// The frame of the transfer popups with its title; the frame's box.
Rect openFrame(tavishe::SimplePopup* popup, Sprite*& frameSprite, const char* title)
{
    // frameSprite is a reference to the layer's own member, so the frame is already stored there
    // when the layout below begins.
    frameSprite = popupframe::addFrame(popup, "small_pop.png");
    // The origin is zero, so positions worked out from this box are relative to the frame, not to
    // the screen.
    const Rect B(0, 0, frameSprite->getContentSize().width, frameSprite->getContentSize().height);
    addPicture(popup, title, Point(0.5f, 0.5f), popupparts::at(B, 0.5f, 0.8f));
    return B;
}

// Inset by 10 scaled units from the corner where both coordinates are largest.
Point closeCorner(const Rect& B) { return Point(B.size.width - xs(10), B.size.height - ys(10)); }

// Nodes are added as given, with no null check, so each button must exist before it is listed.
Array* itemsOf(std::initializer_list<Node*> nodes)
{
    Array* items = Array::create();
    for (Node* n : nodes) items->addObject(n);
    return items;
}

}  // namespace

// ---- the choice ------------------------------------------------------------------------

bool DataTransferMenuLayer::init(const Size&)
{
    if (!SimplePopup::init()) return false;
    const Rect B = openFrame(this, frameSprite, "mongon159.png");
    const Point centre(0.5f, 0.5f);

    Node* close = popupframe::button(this, "batu_btn.png", kClose);
    close->setPosition(closeCorner(B));
    Node* show = popupframe::button(this, "data_hikitugi_id_hakkou_btn.png", kShowCode);
    Node* enter = popupframe::button(this, "data_hikitugi_id_nyuryoku_btn.png", kEnterCode);
    // The picture is created at Point() because the alignment sets its real position. Each picture
    // is grouped with the button it belongs to, one pair around 0.6 and one around 0.3 of the box,
    // and the closing null ends the argument list.
    tavishe::alignItemsVerticallyWithPadding(popupparts::at(B, 0.5f, 0.6f), ys(5),
                                             addPicture(this, "mongon160.png", centre, Point()), show, nullptr);
    tavishe::alignItemsVerticallyWithPadding(popupparts::at(B, 0.5f, 0.3f), ys(5),
                                             addPicture(this, "mongon161.png", centre, Point()), enter, nullptr);
    // The close button has its own position in the corner, but it has to be in this list to belong
    // to the same menu.
    addPopupMenu(this, itemsOf({close, show, enter}), popupframe::kMenuPriority);
    return true;
}

// ---- this phone's code ----------------------------------------------------------------------

bool DataTransferOutputLayer::init(const Size&)
{
    if (!SimplePopup::init()) return false;
    const Rect B = openFrame(this, frameSprite, "mongon165.png");
    const Point centre(0.5f, 0.5f);
    Sprite* box = addPicture(this, "friend_present_waku_yellow.png", centre, Point());
    tavishe::alignItemsVerticallyWithPadding(popupparts::at(B, 0.5f, 0.6f), ys(5),
                                             addPicture(this, "mongon166.png", centre, Point()), box, nullptr);

    // userInfo must be set before init() for the code to show. Without it, or without the entry,
    // the label is created with an empty text and the popup still opens.
    auto* code = userInfo ? objectForKeyAs<String>(userInfo, "device_transfer_code") : nullptr;
    LabelTTF* label = LabelTTF::create(code ? code->str() : std::string(), "", ys(40));
    label->setColor(fontColorCommonGray);
    popupframe::place(box, label, centre, popupparts::inside(box, 0.5f, 0.5f));
    // Taken from the label, so the stored code is the very text on display.
    transferCode = label->getString();

    Node* ok = popupframe::button(this, "fb_roguauto_ok_btn.png", kOk);
    // With the anchor at the bottom middle, the y below is the height of the button's lower edge.
    // The two buttons can then differ in height without shifting their base lines.
    ok->setAnchorPoint(Point(0.5f, 0));
    ok->setPosition(Point(B.size.width / 2 + xs(10), ys(35)));
    Node* copy = popupframe::button(this, "codecopy_btn.png", kCopy);
    copy->setAnchorPoint(Point(0.5f, 0));
    copy->setPosition(Point(B.size.width / 2 + xs(200), ys(50)));
    addPopupMenu(this, itemsOf({ok, copy}), popupframe::kMenuPriority);
    return true;
}

// ---- the other phone's code -----------------------------------------------------------------

bool DataTransferInputLayer::init(const Size&)
{
    if (!SimplePopup::init()) return false;
    const Rect B = openFrame(this, frameSprite, "mongon162.png");
    const Point centre(0.5f, 0.5f);

    Texture* white = TextureCache::getInstance()->addImage("friend_present_waku_white.png");
    // If the picture can't be loaded, the box falls back to 460 by 70 scaled units with an empty
    // background, so a code can still be entered. The size and the background depend on the same
    // test and must stay in step.
    const Size boxSize = white ? white->getContentSizeInPixels() : Size(xs(460), ys(70));
    Scale9Sprite* background = white ? Scale9Sprite::create("friend_present_waku_white.png") : Scale9Sprite::create();
    codeEditBox = EditBox::create(boxSize, background);
    codeEditBox->setFontColor(fontColorCommonGray);
    codeEditBox->setFont("Arial", static_cast<int>(xs(40)));
    codeEditBox->setMaxLength(kMaxCodeLength);
    codeEditBox->setReturnType(kKeyboardReturnTypeDone);
    codeEditBox->setInputFlag(kEditBoxInputFlagSensitive);
    codeEditBox->setInputMode(kEditBoxInputModeUrl);
    // This is what brings editBoxReturn() to this layer.
    codeEditBox->setDelegate(this);
    // The same priority as the menu below, so the box and the buttons compete for touches on equal
    // terms.
    codeEditBox->setTouchPriority(popupframe::kMenuPriority);
    // The box is a direct child of the layer and not one of the menu's items, which are just the
    // two buttons.
    addChild(codeEditBox);
    tavishe::alignItemsVerticallyWithPadding(popupparts::at(B, 0.5f, 0.65f), ys(5),
                                             addPicture(this, "mongon163.png", centre, Point()), codeEditBox, nullptr);

    Node* ok = popupframe::button(this, "fb_roguauto_ok_btn.png", kOk);
    Node* no = popupframe::button(this, "fb_roguauto_no_btn.png", kNo);
    tavishe::alignItemsHorizontallyWithPadding(popupparts::at(B, 0.5f, 0.25f), xs(10), ok, no, nullptr);
    addPopupMenu(this, itemsOf({ok, no}), popupframe::kMenuPriority);
    return true;
}

void DataTransferInputLayer::showFinished()
{
    SimplePopup::showFinished();
    // Out and back in once the popup stands still, so the box takes its touches from here on.
    if (!codeEditBox) return;
    // Removal drops the parent's reference, which may be the last one; keep holds the box alive
    // until addChild() takes it again. Passing false leaves out the cleanup, as the box goes
    // straight back in.
    Ref<EditBox> keep(codeEditBox);
    codeEditBox->removeFromParentAndCleanup(false);
    addChild(codeEditBox);
}

void DataTransferInputLayer::editBoxReturn(EditBox* box)
{
    if (!box) return;
    // Spaces, tabs and line breaks easily come along with a pasted code. The trimmed text is
    // written back to the box, so what is shown and what is read from it later agree.
    box->setText(tavishe::string_trim(box->getText(), " \t\v\r\n"));
}
