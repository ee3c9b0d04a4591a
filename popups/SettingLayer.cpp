/*
 * Assembles the settings popup inside the size of its frame picture: two captions, a menu with the
 * close and transfer buttons, and one switch row for music and one for effects. Nothing here acts
 * on a press; the controls are told apart by their tags.
 */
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
#include "popups/SoundSwitchRow.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

// Shared by the button menu and both switch rows, so that all the controls stand at the same level
// for touches.
constexpr int kMenuPriority = -130;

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
    // Starts at zero because the children are placed in the popup's own coordinates, and its size
    // was just set to the frame's.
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

    // Each row ties a stored setting to its caption, its pair of tags and its place; both are
    // built by the same helper.
    const SoundSwitchRow rows[] = {
        {"isMuteBGM", musicCaption, kMusicOn, kMusicOff, popupparts::at(box, 0.5f, 0.7f), 20},
        {"isMuteEffect", effectsCaption, kEffectsOn, kEffectsOff, popupparts::at(box, 0.5f, 0.45f), 10}};
    for (const SoundSwitchRow& row : rows) addSoundSwitchRow(this, row, kMenuPriority);
    return true;
}
