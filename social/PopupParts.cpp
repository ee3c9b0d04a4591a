#include "social/PopupParts.h"

#include "core/ui/CCMenuExt.h"
#include "engine/data/Log.h"
#include "engine/sprites/Sprite.h"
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
    popup->setContentSize(frame->getContentSize());
    frame->setPosition(engine::Point(frame->getContentSize().width / 2, frame->getContentSize().height / 2));
    popup->addChild(frame);
    return frame;
}

void addPopupCloseButton(tavishe::SimplePopup* popup, engine::Sprite* frame, int tag)
{
    const engine::Size size = popup->getContentSize();
    engine::Rect box = frame ? frame->boundingBox() : engine::Rect(0, 0, size.width, size.height);
    tavishe::CCMenuItemElasticButton* close = tavishe::createCentredElasticButton(
        engine::Sprite::create("batu_btn.png"), popup, engine::sel(&tavishe::SimplePopup::menu));
    if (!close) return;
    close->setTag(tag);
    close->setPosition(engine::Point(box.getMaxX() - CCPScaleUtil::xWithScale(10, true),
                                     box.getMaxY() - CCPScaleUtil::yWithScale(10, true)));
    CCMenuExt* menu = CCMenuExt::create(close, nullptr);
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(engine::Point(0, 0));
    menu->setPosition(engine::Point(0, 0));
    menu->setTouchPriority(popup->getTouchPriority() - 1);
    popup->setMenu(menu);
    popup->addChild(menu, 1);
}
