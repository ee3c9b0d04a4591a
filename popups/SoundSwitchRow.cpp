/*
 * Builds the two switches with the popup's menu handler as target and the caller's tags to tell
 * presses apart. The starting choice is read from UserDefault, and nothing here writes it back.
 */
#include "popups/SoundSwitchRow.h"

#include "engine/data/UserDefault.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCRadioMenu.h"
#include "library/util/Utils.h"
#include "popups/PopupParts.h"

using namespace engine;

namespace {

MenuItemImage* toggle(const char* normal, const char* selected, int tag, tavishe::SimplePopup* popup)
{
    MenuItemImage* item = MenuItemImage::create(normal, selected, popup, sel(&tavishe::SimplePopup::menu));
    // An empty item stands in when creation fails; a null "on" would end the null-terminated lists
    // below before "off".
    if (!item) item = MenuItemImage::create();
    item->setTarget(popup, sel(&tavishe::SimplePopup::menu));
    item->setTag(tag);
    return item;
}

}  // namespace

tavishe::CCRadioMenu* addSoundSwitchRow(tavishe::SimplePopup* popup, const SoundSwitchRow& row, int priority)
{
    MenuItemImage* on = toggle("on_off_btn.png", "on_btn.png", row.onTag, popup);
    MenuItemImage* off = toggle("off_off_btn.png", "off_btn.png", row.offTag, popup);
    tavishe::CCRadioMenu* radio = tavishe::CCRadioMenu::create(on, off, nullptr);
    popupparts::placeAtOrigin(radio, priority);
    popup->addChild(radio);
    // A setting that was never stored reads as 0, which selects "on".
    const bool muted = UserDefault::getInstance()->getIntegerForKey(row.setting, 0) == 1;
    radio->setSelectedRadioItem(muted ? off : on);
    tavishe::alignItemsHorizontallyWithPadding(row.centre, popupparts::xs(10), row.caption, on, off, nullptr);
    // The shift has to follow the alignment, which sets the caption's position itself.
    row.caption->setPositionX(row.caption->getPositionX() - popupparts::xs(row.captionShift));
    return radio;
}
