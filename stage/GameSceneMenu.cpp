// The stage's menu: the heads-up settings and item-help buttons, the popups they open and the
// back key, which opens the settings as the button does.

#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "popups/PopupParts.h"
#include "stage/GameScene.h"
#include "stage/ItemHelpLayer.h"
#include "stage/SettingLayerForGameScene.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

constexpr int kSettingsButtonTag = 0;
constexpr int kHelpButtonTag = 2;
constexpr int kItemHelpOkTag = 3;
constexpr int kPopupZ = 4;

tavishe::CCMenuItemElasticButton* menuButton(GameScene* scene, const char* file, int tag)
{
    auto* item = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty(file), scene, sel(&GameScene::menu));
    item->setTag(tag);
    item->setAnchorPoint(Point(0, 1));
    return item;
}

// The picture named by the help record's entry; an empty sprite when it names none.
Sprite* helpPicture(Dictionary* info, const char* key)
{
    const String* file = info ? objectForKeyAs<const String>(info, key) : nullptr;
    return popupparts::spriteOrEmpty(file ? file->getCString() : "");
}

}  // namespace

void GameScene::drawMenu(const Rect& headerBox, float headerTop)
{
    const Size win = Director::getInstance()->getWinSize();
    const float bottom = win.height * 0.5f - CCPScaleUtil::yWithScale(350);
    tavishe::CCMenuItemElasticButton* settings = menuButton(this, "stage_setting_btn.png", kSettingsButtonTag);
    settings->setPosition(Point(headerBox.getMinX() - CCPScaleUtil::xWithScale(12), bottom));
    tavishe::CCMenuItemElasticButton* help = menuButton(this, "question mark_btn.png", kHelpButtonTag);
    help->setPosition(Point(headerBox.getMaxX() - CCPScaleUtil::xWithScale(55), headerTop));
    help->setVisible(false);
    help->setEnabled(false);

    hudMenu = CCMenuExt::create(settings, help, nullptr);
    hudMenu->ignoreAnchorPointForPosition(false);
    hudMenu->setAnchorPoint(Point(0, 0));
    hudMenu->setPosition(Point(0, 0));
    addChild(hudMenu);
    shineASpotLightToNode(hudMenu, 3.0f, 0.5f);
}

void GameScene::keepMenuAboveBottom()
{
    Array* buttons = hudMenu ? hudMenu->getChildren() : nullptr;
    auto* first = buttons && !buttons->empty() ? dynamic_cast<Node*>(buttons->firstObject()) : nullptr;
    if (!first) return;
    const float below = CCPScaleUtil::yWithScale(10) - first->boundingBox().getMinY();
    if (below > 0) hudMenu->setPositionY(hudMenu->getPositionY() + below);
}

void GameScene::keyBackClicked() { menu(hudMenu ? hudMenu->getChildByTag(kSettingsButtonTag) : nullptr); }

void GameScene::menu(Object* sender)
{
    auto* button = dynamic_cast<Node*>(sender);
    if (!button) return;
    if (button->getTag() == kSettingsButtonTag) openSettings();
    if (button->getTag() == kHelpButtonTag) openItemHelp();
}

void GameScene::openSettings()
{
    auto* popup = new SettingLayerForGameScene();
    popup->init(Size(CCPScaleUtil::xWithScale(520), CCPScaleUtil::yWithScale(260)));
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setDelegate(this);
    popup->setTag(kSettingsPopupTag);
    addChild(popup, kPopupZ);
    popup->release();
    const Size win = Director::getInstance()->getWinSize();
    popup->setPosition(Point(win.width * 0.5f, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
}

void GameScene::openItemHelp()
{
    auto* popup = new ItemHelpLayer();
    popup->tavishe::SimplePopup::init();
    const Size win = Director::getInstance()->getWinSize();
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    popup->ignoreAnchorPointForPosition(false);
    popup->setDelegate(this);
    popup->setTag(kItemHelpPopupTag);
    addChild(popup, kPopupZ);
    popup->release();
    // Built now, seen when the queue reaches it, without an animation.
    popup->show(nullptr, true);

    Sprite* background = popupparts::spriteOrEmpty("small_pop.png");
    const Size size = background->getContentSize();
    popup->setContentSize(size);
    background->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(background);
    const Rect b = background->boundingBox();

    Sprite* name = helpPicture(selectedItemInfo, "image_name");
    Sprite* helpImage = helpPicture(selectedItemInfo, "image_help");
    Sprite* description = helpPicture(selectedItemInfo, "image_description");
    for (Sprite* picture : {name, helpImage, description}) popup->addChild(picture);

    auto* ok = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty("ok_btn.png"), popup,
                                                   sel(&tavishe::SimplePopup::menu));
    ok->setTag(kItemHelpOkTag);
    // Not the popup's menu: the show leaves it on, so OK works as soon as the popup is seen.
    CCMenuExt* okMenu = CCMenuExt::create(ok, nullptr);
    popupparts::placeAtOrigin(okMenu, popup->getTouchPriority() - 1);
    popup->addChild(okMenu);

    tavishe::alignItemsVerticallyWithPadding(Point(b.origin.x + 0.5f * b.size.width, b.origin.y + 0.5f * b.size.height),
                                             CCPScaleUtil::yWithScale(15), name, helpImage, description, ok, nullptr);
}
