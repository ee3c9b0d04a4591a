/*
 * Makes the common parts of the friends popups. The frame comes first, because it gives the popup
 * the size from which the close button and other parts are placed; the check box stands apart and
 * serves the rows and the check-all toggle.
 */
#include "social/PopupParts.h"

#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/data/Log.h"
#include "engine/base/Array.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"

using tavishe::CCPScaleUtil;

engine::Sprite* addPopupFrame(tavishe::SimplePopup* popup, const std::string& file)
{
    popup->ignoreAnchorPointForPosition(false);
    engine::Sprite* frame = engine::Sprite::create(file);
    if (!frame) {
        engine::devLog("popup frame %s is missing", file.c_str());
        return nullptr;
    }
    // A child's position counts from the popup's lower-left corner, so with equal sizes half the
    // frame's size centres it.
    popup->setContentSize(frame->getContentSize());
    frame->setPosition(engine::Point(frame->getContentSize().width / 2, frame->getContentSize().height / 2));
    popup->addChild(frame);
    return frame;
}

void addPopupCloseButton(tavishe::SimplePopup* popup, engine::Sprite* frame, int tag)
{
    const engine::Size size = popup->getContentSize();
    // Without a frame the popup's own size stands in, so the popup can still be closed.
    engine::Rect box = frame ? frame->boundingBox() : engine::Rect(0, 0, size.width, size.height);
    tavishe::CCMenuItemElasticButton* close = tavishe::createCentredElasticButton(
        engine::Sprite::create("batu_btn.png"), popup, engine::sel(&tavishe::SimplePopup::menu));
    if (!close) return;
    close->setTag(tag);
    close->setPosition(engine::Point(box.getMaxX() - CCPScaleUtil::xWithScale(10, true),
                                     box.getMaxY() - CCPScaleUtil::yWithScale(10, true)));
    engine::Array* items = engine::Array::create();
    items->addObject(close);
    // A lower number is asked first: a popup at -128 gets its menu at -129.
    addPopupMenu(popup, items, popup->getTouchPriority() - 1, 1);
}

namespace {

engine::MenuItemSprite* checkBoxLook(bool ticked)
{
    engine::Sprite* box = engine::Sprite::create("checkbox_waku.png");
    // An empty sprite stands in for a missing picture, so the toggle still gets both of its
    // states.
    if (!box) box = engine::Sprite::create();
    box->setAnchorPoint(engine::Point(0, 0));  // the item's box is the picture's
    if (ticked) {
        if (engine::Sprite* paw = engine::Sprite::create("checkbox_nikukyuu.png")) {
            paw->setPosition(engine::Point(box->getContentSize().width / 2, box->getContentSize().height / 2));
            box->addChild(paw);
        }
    }
    return engine::MenuItemSprite::create(box, nullptr);
}

}  // namespace

engine::MenuItemToggle* createCheckBox(engine::Object* target, engine::SelMenu selector)
{
    // The order of the looks fixes the state numbers: ticked is 0 and empty is 1, which
    // friendrows::finish and recordTick count on. The null ends the argument list.
    return engine::MenuItemToggle::createWithTarget(target, selector, checkBoxLook(true), checkBoxLook(false), nullptr);
}
