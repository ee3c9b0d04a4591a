// The stage's menu: the heads-up settings and item-help buttons, the popups they open and the
// back key, which opens the settings as the button does.

#include <algorithm>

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

// The tags are what menu() dispatches on, and keyBackClicked() looks the settings button up by
// this one, so they have to stay distinct within the menu.
constexpr int kSettingsButtonTag = 0;
constexpr int kHelpButtonTag = 2;
// One above the dimming layer, which the popup code adds at 3, so a popup is drawn over the
// dimming.
constexpr int kPopupZ = 4;

tavishe::CCMenuItemElasticButton* menuButton(GameScene* scene, const char* file, int tag)
{
    auto* item = tavishe::createCentredElasticButton(popupparts::spriteOrEmpty(file), scene, sel(&GameScene::menu));
    item->setTag(tag);
    // With the anchor at the top left corner, the positions given in drawMenu() are each button's
    // left and top edge.
    item->setAnchorPoint(Point(0, 1));
    return item;
}

}  // namespace

void GameScene::drawMenu(const Rect& headerBox, float headerTop)
{
    const Size win = Director::getInstance()->getWinSize();
    // Because of that anchor this is the height of the settings button's top edge: half the window
    // less 350 scaled units.
    const float bottom = win.height * 0.5f - CCPScaleUtil::yWithScale(350);
    tavishe::CCMenuItemElasticButton* settings = menuButton(this, "stage_setting_btn.png", kSettingsButtonTag);
    settings->setPosition(Point(headerBox.getMinX() - CCPScaleUtil::xWithScale(12), bottom));
    tavishe::CCMenuItemElasticButton* help = menuButton(this, "question mark_btn.png", kHelpButtonTag);
    help->setPosition(Point(headerBox.getMaxX() - CCPScaleUtil::xWithScale(55), headerTop));
    // The help button starts both hidden and disabled; the two have to be turned back together, or
    // it would be seen without answering, or the reverse.
    help->setVisible(false);
    help->setEnabled(false);

    hudMenu = CCMenuExt::create(settings, help, nullptr);
    // Anchor and position at zero put the menu's origin on the scene's, so the button positions
    // worked out above can be used as they are.
    hudMenu->ignoreAnchorPointForPosition(false);
    hudMenu->setAnchorPoint(Point(0, 0));
    hudMenu->setPosition(Point(0, 0));
    addChild(hudMenu);
    shineASpotLightToNode(hudMenu, 3.0f, 0.5f);
}

void GameScene::keepMenuAboveBottom()
{
    // The heights read here are in the menu's own space and do not change when the menu moves. The
    // shift is added to the menu's present height, so a second call with the same buttons raises
    // it by the same amount again.
    Array* buttons = hudMenu ? hudMenu->getChildren() : nullptr;
    if (!buttons || buttons->empty()) return;
    // The item buttons hang lower than the settings button: the lowest of them all decides, or
    // a short window cuts the item row off at its bottom edge.
    float lowest = 0;
    bool any = false;
    for (Object* o : *buttons) {
        auto* button = dynamic_cast<Node*>(o);
        if (!button) continue;
        const float bottom = button->boundingBox().getMinY();
        // The first button sets the minimum; comparing it with the initial 0 would hide a lowest
        // edge above 0.
        lowest = any ? std::min(lowest, bottom) : bottom;
        any = true;
    }
    // With a margin of 10, a lowest edge at -20 raises the menu by 30, while one at 15 gives -5
    // and leaves it alone.
    const float below = CCPScaleUtil::yWithScale(10) - lowest;
    if (any && below > 0) hudMenu->setPositionY(hudMenu->getPositionY() + below);
}

// Without a menu or a settings button this passes null, which menu() ignores.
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
    // update() finds the open settings by their tag and holds the clocks as long as they are a
    // child.
    popup->setTag(kSettingsPopupTag);
    addChild(popup, kPopupZ);
    // The scene holds the popup from addChild() on, so the reference from new is given up here.
    popup->release();
    const Size win = Director::getInstance()->getWinSize();
    // The popup waits below the window for its show action: with its centre at minus two heights,
    // one 260 high starts at -520 with its top edge at -390.
    popup->setPosition(Point(win.width * 0.5f, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
}

void GameScene::openItemHelp()
{
    ItemHelpLayer* popup = ItemHelpLayer::createForItem(selectedItemInfo);
    if (!popup) return;
    const Size win = Director::getInstance()->getWinSize();
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    popup->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    popup->ignoreAnchorPointForPosition(false);
    popup->setDelegate(this);
    popup->setTag(kItemHelpPopupTag);
    addChild(popup, kPopupZ);
    // Seen when the queue reaches it, without an animation.
    popup->show(nullptr, true);
}
