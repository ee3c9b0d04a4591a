// Least forms of members other work fills in, as far as the end of play needs them: the cut-in
// the clear and the game over show, the message hook, the result popups' buttons (with the
// shop over the game-over popup) and the removal of a popup once it has left.

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SceneFlow.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/director/Director.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "popups/ShopLayer.h"
#include "stage/ClearLayer.h"
#include "stage/GameOverLayer.h"
#include "stage/GameScene.h"

using namespace engine;

namespace {

constexpr int kShopTag = 3333;

}  // namespace

void GameScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, MenuItem* item)
{
    FacebookScene::onSimplePopupMenuTouched(popup, item);
    const bool clear = dynamic_cast<ClearLayer*>(popup);
    if (!item || (!clear && !dynamic_cast<GameOverLayer*>(popup))) return;
    const int tag = item->getTag();
    if (tag == 0) {
        if (ifLifeZeroShowAlert()) return;
        isRetry = true;
        isRetryAfterClear = clear;
        isRetryAfterGameover = !clear;
        retry(nullptr);
    } else if (tag == 1 || (tag == 2 && clear)) {
        replaceScene(SceneFlow::map(clear));
    } else if (tag == 2) {
        if (ifLifeZeroShowAlert()) return;
        if (userInfo && truncNonNegative(numericReading(userInfo->objectForKey("matatabi_num"))) > 8) {
            retryWithMatatabi(9);
            return;
        }
        if (getChildByTag(kShopTag)) return;
        auto* shop = createAutoreleased<ShopLayer>(&ShopLayer::init);
        shop->ignoreAnchorPointForPosition(false);
        shop->setAnchorPoint(Point(0.5f, 0.5f));
        shop->setTouchPriority(popup->getTouchPriority() - 1);
        if (Menu* buttons = shop->getMenu()) buttons->setTouchPriority(shop->getTouchPriority() - 1);
        shop->setDelegate(this);
        shop->setShopLayerDelegate(this);
        addChild(shop, popup->getZOrder() + 1, kShopTag);
        const Size win = Director::getInstance()->getWinSize();
        shop->setPosition(Point(win.width / 2, -2 * shop->getContentSize().height));
        shop->show(createPopupShowActionBM(shop), true);
    }
}
