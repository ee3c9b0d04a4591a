// The popups over the stage: one of a class at a time, the dimming behind them, the back key
// on the topmost only, each removed when its dismissal ends, a tap that hurries a resting
// cut-in, the Facebook action that waited for a log-in, and the one dispatcher of their buttons.

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SceneFlow.h"
#include "core/UserInfo.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "library/util/Utils.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/ShopLayer.h"
#include "social/SendMessageLayer.h"
#include "stage/ClearLayer.h"
#include "stage/CutinLayer.h"
#include "stage/GameOverLayer.h"
#include "stage/GameScene.h"
#include "stage/ItemHelpLayer.h"
#include "stage/ItemLayer.h"
#include "stage/SettingLayerForGameScene.h"

using namespace engine;
using tavishe::SimplePopup;

namespace {

// One below the popups' order of 4, so the dimming covers the stage but not them.
constexpr int kBackLayerZ = 3;
// About half of the full 255.
constexpr uint8_t kDimOpacity = 127;
// The close tag for popups that none of the decide methods claims; item and shop popups use the
// next one.
constexpr int kCloseTag = 3;
constexpr int kShopCloseTag = 300;
constexpr float kHurriedCutinSpeed = 100;
// A refill stops trying after this many lives that did not come.
constexpr int kMaxRefillSteps = 5;
constexpr int kFullLives = 5;

// The button of that tag anywhere in the popup, or null.
MenuItem* buttonWithTag(SimplePopup* popup, int tag)
{
    // Searches the whole tree below the popup and returns the first match in the order the nodes
    // are listed.
    Array* nodes = tavishe::getAllNodesFromRoot(popup);
    for (Object* o : *nodes) {
        auto* item = dynamic_cast<MenuItem*>(o);
        if (item && item->getTag() == tag) return item;
    }
    return nullptr;
}

// The whole catnip of the user info; 0 without one.
int64_t wholeCatnip()
{
    return userInfo ? truncNonNegative(numericReading(userInfo->objectForKey("matatabi_num"))) : 0;
}

bool hasFullLives()
{
    Object* lives = userInfo ? userInfo->objectForKey("life_num") : nullptr;
    // A missing count is taken as not full, so a refill still tries to add lives.
    return lives && numericReading(lives) >= kFullLives;
}

}  // namespace

// ---- show, dismiss, back key and touches ------------------------------------------------------

void GameScene::onSimplePopupShow(SimplePopup* popup, float duration)
{
    // The base class may drop the popup; the reference keeps it valid for the parent test that
    // follows.
    Ref<SimplePopup> hold(popup);
    FacebookScene::onSimplePopupShow(popup, duration);
    // Dropped there as a second popup of its class: nothing else changes.
    if (!popup || !popup->getParent()) return;
    // With the keypad off, the scene's own back key no longer opens the settings under a popup.
    setKeypadEnabled(false);
    const bool spotLightShown = spotLightRender && spotLightRender->getParent() && spotLightRender->isVisible();
    // One dimming layer serves all popups, so it is added when it has no parent yet. A visible
    // spotlight takes its place, and then none is added.
    if (popupBackLayer && !popupBackLayer->getParent() && !spotLightShown) {
        popupBackLayer->setOpacity(0);
        // A fade-out left from the last popup would work against the new fade-in.
        popupBackLayer->stopAllActions();
        popupBackLayer->runAction(FadeTo::create(duration, kDimOpacity));
        addChild(popupBackLayer, kBackLayerZ);
    }
}

void GameScene::onSimplePopupDismiss(SimplePopup*, float duration)
{
    // The popup on its way out still counts here, so 1 means that no other stays behind and the
    // dimming may fade with it.
    if (getAddedPopupCount(this) != 1 || !popupBackLayer || !popupBackLayer->getParent()) return;
    popupBackLayer->stopAllActions();
    popupBackLayer->runAction(FadeTo::create(duration, 0));
}

void GameScene::onSimplePopupDismissFinished(SimplePopup* popup)
{
    // Keeps the scene alive to the end of this method, whatever the calls below release.
    Ref<GameScene> self(this);
    FacebookScene::onSimplePopupDismissFinished(popup);
    if (!popup) return;
    if (dynamic_cast<CutinLayer*>(popup)) {
        // The cut-in froze every action of the stage while it was up.
        for (Object* o : *tavishe::getAllNodesFromRoot(this)) static_cast<Node*>(o)->resumeSchedulerAndActions();
        clearSpotLight(true);
    }
    // Removed before the count, unlike in onSimplePopupDismiss(), so here 0 means that no popup is
    // left.
    popup->removeFromParentAndCleanup(true);
    const bool popupsLeft = getAddedPopupCount(this) > 0;
    if (!popupsLeft && popupBackLayer && popupBackLayer->getParent()) popupBackLayer->removeFromParentAndCleanup(true);
    // The scene gets its back key again with the last popup gone; until then the key stays with
    // the popups.
    setKeypadEnabled(!popupsLeft);
    // Comes last, when the finished popup is out of the tree and the dimming and keypad are
    // settled.
    carryOutPendingFacebookAction(pendingFacebookInvite, pendingFacebookRequest);
}

void GameScene::onSimplePopupKeyBackClicked(SimplePopup* popup)
{
    if (!popup || !isRootPopup(popup)) return;
    FacebookScene::onSimplePopupKeyBackClicked(popup);
    // For the Facebook message the base class call above is all; it is not dismissed from here.
    if (dynamic_cast<FacebookMsgPopup*>(popup)) return;
    if (dynamic_cast<ClearLayer*>(popup) || dynamic_cast<GameOverLayer*>(popup)) {
        // Back to the map; a first clear's popup has only its next-stage button for that.
        MenuItem* map = buttonWithTag(popup, 1);
        if (!map && dynamic_cast<ClearLayer*>(popup)) map = buttonWithTag(popup, 2);
        // Goes through the button dispatcher, so the back key ends in the same place as a tap on
        // that button.
        if (map) onSimplePopupMenuTouched(popup, map);
        return;
    }
    // Dismissed without an animation, just as openItemHelp() shows it without one.
    if (dynamic_cast<ItemHelpLayer*>(popup))
        popup->dismiss(nullptr, true);
    else
        popup->dismiss(createPopupDismissActionMB(popup), true);
}

void GameScene::onSimplePopupTouchBegan(SimplePopup* popup, Touch* touch)
{
    FacebookScene::onSimplePopupTouchBegan(popup, touch);
    tavishe::SimplePopupActionManager* queue = popup ? popup->getSimplePopupActionManager() : nullptr;
    if (!queue || !dynamic_cast<CutinLayer*>(popup)) return;
    // Only the rest on screen is a speed wrapper; a tap during the slides changes nothing.
    if (auto* rest = dynamic_cast<Speed*>(queue->getCurrentAction())) rest->setSpeed(kHurriedCutinSpeed);
}

// ---- the buttons ------------------------------------------------------------------------------

void GameScene::onSimplePopupMenuTouched(SimplePopup* popup, MenuItem* item)
{
    FacebookScene::onSimplePopupMenuTouched(popup, item);
    if (!popup || dynamic_cast<FacebookMsgPopup*>(popup)) return;
    Ref<GameScene> self(this);
    const int tag = item ? item->getTag() : kNodeTagInvalid;
    // Each of these methods tests the popup's class first and, once it matches, answers true even
    // for a tag it does nothing with. The order therefore matters little, and the close tag at the
    // end reaches the unclaimed popups.
    if (decideClear(popup, tag) || decideGameOver(popup, tag) || decideSettings(popup, tag)) return;
    if (dynamic_cast<ItemLayer*>(popup) || dynamic_cast<ShopLayer*>(popup)) {
        if (tag == kShopCloseTag) onSimplePopupKeyBackClicked(popup);
        return;
    }
    if (decideSendMessage(popup, tag) || decideLifeLimiter(popup, tag)) return;
    if (tag == kCloseTag) onSimplePopupKeyBackClicked(popup);
}

bool GameScene::decideClear(SimplePopup* popup, int tag)
{
    if (!dynamic_cast<ClearLayer*>(popup)) return false;
    if (tag == 0) retryWithFlags(true, false);
    // Both buttons lead to the map, which is why the back key can use either of them.
    if (tag == 1 || tag == 2) replaceScene(SceneFlow::map(true));
    return true;
}

bool GameScene::decideGameOver(SimplePopup* popup, int tag)
{
    if (!dynamic_cast<GameOverLayer*>(popup)) return false;
    if (tag == 0) retryWithFlags(false, true);
    if (tag == 1) replaceScene(SceneFlow::map(false));
    // The lives are checked before the catnip, so without a life the alert comes and nothing is
    // spent.
    if (tag == 2 && !ifLifeZeroShowAlert()) {
        // The retry costs 9: a whole catnip of 9 is enough, while 8 opens the shop.
        if (userInfo && wholeCatnip() > 8)
            retryWithMatatabi(9);
        else
            openShopOver(popup);
    }
    return true;
}

bool GameScene::decideSettings(SimplePopup* popup, int tag)
{
    if (!dynamic_cast<SettingLayerForGameScene*>(popup)) return false;
    SoundManager* sound = SoundManager::getInstance();
    switch (tag) {
    case SettingLayerForGameScene::kClose:
        onSimplePopupKeyBackClicked(popup);
        break;
    // The four sound buttons leave the popup open.
    case SettingLayerForGameScene::kMusicOn:
        sound->unMuteBGM();
        break;
    case SettingLayerForGameScene::kMusicOff:
        sound->muteBGM();
        break;
    case SettingLayerForGameScene::kEffectsOn:
        sound->unMuteEffect();
        break;
    case SettingLayerForGameScene::kEffectsOff:
        sound->muteEffect();
        break;
    case SettingLayerForGameScene::kBackToMap:
        replaceScene(SceneFlow::map(false));
        break;
    case SettingLayerForGameScene::kRetry:
        retryWithFlags(false, false);
        break;
    default:
        break;
    }
    return true;
}

bool GameScene::decideSendMessage(SimplePopup* popup, int tag)
{
    return SendMessageLayer::decideButton(popup, tag, this, pendingFacebookInvite, pendingFacebookRequest);
}

bool GameScene::decideLifeLimiter(SimplePopup* popup, int tag)
{
    if (!dynamic_cast<LifeLimiterLayer*>(popup)) return false;
    switch (tag) {
    case LifeLimiterLayer::kAskFriends: {
        auto* ask = new SendMessageLayer();
        ask->init(SendMessageLayerMessageTypeLife);
        presentOver(ask, popup, kNodeTagInvalid);
        // presentOver() has added the popup to the scene, which holds it from there, so the
        // reference from new is released.
        ask->release();
        break;
    }
    case LifeLimiterLayer::kBackToMap:
        replaceScene(SceneFlow::map(false));
        break;
    case LifeLimiterLayer::kRefill:
        refillLivesWithCatnip(popup);
        break;
    case LifeLimiterLayer::kClose:
        onSimplePopupKeyBackClicked(popup);
        break;
    default:
        break;
    }
    return true;
}

void GameScene::retryWithFlags(bool afterClear, bool afterGameover)
{
    // Without a life the alert is shown and the flags keep their values. Otherwise they are set
    // before retry() is called, and each call sets both, so none is left over from an earlier
    // retry.
    if (ifLifeZeroShowAlert()) return;
    isRetryAfterClear = afterClear;
    isRetryAfterGameover = afterGameover;
    isRetry = true;
    retry(nullptr);
}

void GameScene::refillLivesWithCatnip(SimplePopup* pressed)
{
    // The price is 9 whole catnip, paid once however many lives are missing: 9 leave 0, and 8 lead
    // to the shop with nothing taken.
    if (!userInfo || wholeCatnip() <= 8) {
        openShopOver(pressed);
        return;
    }
    userInfo->setObject(Float::create(static_cast<float>(wholeCatnip() - 9)), "matatabi_num");
    // Bounded: a life that never comes (an observer takes it again) must not hang the stage.
    for (int step = 0; step < kMaxRefillSteps && !hasFullLives(); ++step) updateLifeNum(1, false);
    NotificationCenter::getInstance()->postNotification(notificationName_matatabiNumUpdated);
    // The popup closes by the back key's path, so this takes effect if it is the topmost one.
    onSimplePopupKeyBackClicked(pressed);
    vesk::NativeCodePartyTrack::sendEvent(1011);
}

void GameScene::openShopOver(SimplePopup* pressed)
{
    // A shop already open stays as it is; a second press adds no other.
    if (getChildByTag(kShopPopupTag)) return;
    auto* shop = new ShopLayer();
    shop->init();
    shop->setShopLayerDelegate(this);
    presentOver(shop, pressed, kShopPopupTag);
    shop->release();
}

void GameScene::presentOver(SimplePopup* popup, SimplePopup* over, int tag)
{
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    // Each level takes a priority one lower than the one beneath: over a popup at -130 the new one
    // gets -131 and its menu -132. The popup's own is set first, because the menu's is derived
    // from it.
    popup->setTouchPriority(over->getTouchPriority() - 1);
    if (Menu* buttons = popup->getMenu()) buttons->setTouchPriority(popup->getTouchPriority() - 1);
    popup->setDelegate(this);
    popup->setTag(tag);
    // Placed relative to the popup below instead of at a fixed order, so a popup opened from
    // another is drawn over it at any depth.
    addChild(popup, over->getZOrder() + 1);
    const Size win = Director::getInstance()->getWinSize();
    // Starts below the window, two of its heights under the bottom edge, and the show action
    // brings it in.
    popup->setPosition(Point(win.width * 0.5f, -2 * popup->getContentSize().height));
    popup->show(createPopupShowActionBM(popup), true);
}
