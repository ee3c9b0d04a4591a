/*
 * Lays out the popup from the rectangle of its background picture: close, retry and map buttons in
 * one menu, then two switch rows for music and effects. All three buttons call the same menu
 * handler and are told apart by tag alone.
 */
#include "stage/SettingLayerForGameScene.h"

#include "core/ui/CCMenuExt.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "popups/PopupParts.h"
#include "popups/SoundSwitchRow.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

constexpr int kMenuPriority = -130;

// The tag must be set here, since the shared handler has nothing else to tell the buttons apart.
tavishe::CCMenuItemElasticButton* button(SettingLayerForGameScene* popup, const char* file, int tag)
{
    auto* item = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty(file), popup,
                                                     sel(&SettingLayerForGameScene::menu));
    item->setTag(tag);
    return item;
}

}  // namespace

SettingLayerForGameScene::~SettingLayerForGameScene() = default;

bool SettingLayerForGameScene::init(const Size&)
{
    if (!SimplePopup::init()) return false;

    background = popupparts::spriteOrEmpty("fb_pop.png");
    const Size size = background->getContentSize();
    setContentSize(size);
    background->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    addChild(background);
    // Taken after the background is placed, because the controls are positioned against its edges.
    const Rect r = background->boundingBox();

    Sprite* musicCaption = popupparts::spriteOrEmpty("mongon4.png");
    Sprite* effectsCaption = popupparts::spriteOrEmpty("mongon5.png");
    // The captions get no position here; each goes into its row description together with the
    // row's place.
    addChild(musicCaption);
    addChild(effectsCaption);

    tavishe::CCMenuItemElasticButton* close = button(this, "batu_btn.png", kClose);
    close->setPosition(Point(r.getMaxX() - xs(10), r.getMaxY() - ys(10)));
    tavishe::CCMenuItemElasticButton* retry = button(this, "retry_btn.png", kRetry);
    // Retry and map stand on their lower edges, 140 and 50 scaled units above the picture's
    // bottom, so the map button has 90 units of height before it meets retry.
    retry->setAnchorPoint(Point(0.5f, 0));
    retry->setPosition(Point(r.getMidX(), r.getMinY() + ys(140)));
    tavishe::CCMenuItemElasticButton* map = button(this, "map_modoru_btn.png", kBackToMap);
    map->setAnchorPoint(Point(0.5f, 0));
    map->setPosition(Point(r.getMidX(), r.getMinY() + ys(50)));
    CCMenuExt* buttons = CCMenuExt::create(close, retry, map, nullptr);
    popupparts::placeAtOrigin(buttons, kMenuPriority);
    addChild(buttons);
    setMenu(buttons);

    const SoundSwitchRow rows[] = {
        {"isMuteBGM", musicCaption, kMusicOn, kMusicOff, popupparts::at(r, 0.5f, 0.8f), 20},
        {"isMuteEffect", effectsCaption, kEffectsOn, kEffectsOff, popupparts::at(r, 0.5f, 0.625f), 10}};
    for (const SoundSwitchRow& row : rows) addSoundSwitchRow(this, row, kMenuPriority);
    return true;
}
