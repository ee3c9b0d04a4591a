#include "popups/SettingLayer.h"

#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCRadioMenu.h"
#include "library/util/Utils.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

constexpr int kMenuPriority = -130;

MenuItemImage* toggle(const char* normal, const char* selected, int tag, SettingLayer* popup)
{
    MenuItemImage* item = MenuItemImage::create(normal, selected, popup, sel(&SettingLayer::menu));
    if (!item) item = MenuItemImage::create();
    item->setTarget(popup, sel(&SettingLayer::menu));
    item->setTag(tag);
    return item;
}

}  // namespace

SettingLayer::~SettingLayer() = default;

bool SettingLayer::init(const Size&)
{
    if (!SimplePopup::init()) return false;

    frameSprite = popupparts::spriteOrEmpty("small_pop.png");
    const Size frame = frameSprite->getContentSize();
    setContentSize(frame);
    frameSprite->setPosition(Point(frame.width * 0.5f, frame.height * 0.5f));
    addChild(frameSprite);
    const Rect box(0, 0, frame.width, frame.height);

    Sprite* musicCaption = popupparts::spriteOrEmpty("mongon4.png");
    Sprite* effectsCaption = popupparts::spriteOrEmpty("mongon5.png");
    addChild(musicCaption);
    addChild(effectsCaption);

    auto* close = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty("batu_btn.png"), this,
                                                      sel(&SettingLayer::menu));
    close->setTag(kClose);
    close->setPosition(Point(frame.width - xs(10), frame.height - ys(10)));
    auto* transfer = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty("data_hikitugi_btn.png"), this,
                                                         sel(&SettingLayer::menu));
    transfer->setTag(kDataTransfer);
    transfer->setPosition(popupparts::at(box, 0.5f, 0.225f));
    CCMenuExt* buttons = CCMenuExt::create(close, transfer, nullptr);
    popupparts::placeAtOrigin(buttons, kMenuPriority);
    addChild(buttons);
    setMenu(buttons);

    struct Row {
        const char* setting;
        Sprite* caption;
        int onTag, offTag;
        float y;
        float captionShift;
    };
    const Row rows[] = {{"isMuteBGM", musicCaption, kMusicOn, kMusicOff, 0.7f, 20},
                        {"isMuteEffect", effectsCaption, kEffectsOn, kEffectsOff, 0.45f, 10}};
    for (const Row& row : rows) {
        MenuItemImage* on = toggle("on_off_btn.png", "on_btn.png", row.onTag, this);
        MenuItemImage* off = toggle("off_off_btn.png", "off_btn.png", row.offTag, this);
        tavishe::CCRadioMenu* radio = tavishe::CCRadioMenu::create(on, off, nullptr);
        popupparts::placeAtOrigin(radio, kMenuPriority);
        addChild(radio);
        const bool muted = UserDefault::getInstance()->getIntegerForKey(row.setting, 0) == 1;
        radio->setSelectedRadioItem(muted ? off : on);
        tavishe::alignItemsHorizontallyWithPadding(popupparts::at(box, 0.5f, row.y), xs(10), row.caption, on, off,
                                                   nullptr);
        row.caption->setPositionX(row.caption->getPositionX() - xs(row.captionShift));
    }
    return true;
}
