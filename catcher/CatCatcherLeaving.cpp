// The claw game's popups and back key: payment and the start of a play, the guard against a
// second popup of one class, and the two ways out (leaving for the map, playing again), both
// of which hand the pending user info to the server first.
#include <typeinfo>

#include "catcher/CatCatcherScene.h"
#include "catcher/CatcherPopups.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "library/util/Utils.h"

namespace {

// The casts also accept subclasses, and a null popup gives false, so onSimplePopupKeyBackClicked
// can pass its argument on unchecked.
bool isResultPopup(tavishe::SimplePopup* popup)
{
    return dynamic_cast<VezuGetSuccessLayer*>(popup) || dynamic_cast<VezuGetFailLayer*>(popup);
}

}  // namespace

// The item's tag means something only together with the popup's class: on the start popup 1 and 0
// choose the currency to pay with and 2 leaves, while a result popup reacts to 300 alone.
void CatCatcherScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item)
{
    if (!popup || !item) return;
    const int tag = item->getTag();
    if (dynamic_cast<StartLayer*>(popup)) {
        if (tag == 1) pay(popup, "niku9_num", 30);
        if (tag == 0) pay(popup, "ticket_num", 1);
        if (tag == 2) keyBackClicked();
    } else if (isResultPopup(popup) && tag == 300) {
        retry();
    }
}

void CatCatcherScene::pay(tavishe::SimplePopup* popup, const char* key, int price)
{
    popup->dismiss(nullptr, true);
    const int count = catcherCountOf(key);
    if (!userInfo) return;
    // The balance stops at zero instead of going negative: with a price of 30, a count of 45
    // leaves 15 and a count of 20 leaves 0.
    const int left = count < price ? 0 : count - price;
    userInfo->setObject(engine::Float::create(float(left)), key);
    userInfo->removeObjectForKey("play_data");
    saveUserInfo(userInfo);
}

// This undoes what onSimplePopupShow did to the keypad, and scheduleUpdate starts the per-frame
// update, so the machine runs once the popup has gone.
void CatCatcherScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    setKeypadEnabled(true);
    if (popup) popup->removeFromParent();
    scheduleUpdate();
    vesk::NativeCodePartyTrack::sendEvent(1008);
}

void CatCatcherScene::onSimplePopupShow(tavishe::SimplePopup* popup, float)
{
    if (!popup) return;
    engine::Array* nodes = tavishe::getAllNodesFromRoot(this);
    for (engine::Object* o : *nodes) {
        auto* other = dynamic_cast<tavishe::SimplePopup*>(o);
        if (!other || other == popup || other->getParent() != popup->getParent()) continue;
        // typeid compares the exact run-time class, so a success popup and a fail popup don't
        // block each other; only siblings under one parent count.
        if (!tavishe::checkObjectType(other, typeid(*popup))) continue;
        if (tavishe::SimplePopupActionManager* manager = popup->getSimplePopupActionManager()) {
            // The newcomer is the one that goes, and its running actions are stopped before it is
            // detached. The early return leaves the keypad and music as the first popup set them.
            manager->stopAllActionForPopup(popup);
            popup->removeFromParent();
            return;
        }
    }
    setKeypadEnabled(false);
    if (isResultPopup(popup)) SoundManager::getInstance()->stopBGM();
}

void CatCatcherScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    if (dynamic_cast<StartLayer*>(popup) || isResultPopup(popup)) keyBackClicked();
}

void CatCatcherScene::keyBackClicked()
{
    SoundManager* sound = SoundManager::getInstance();
    // These names must match the effects loaded in onEnterTransitionDidFinish. The retry path
    // skips the unloading, since the next game uses the same sounds.
    sound->unloadEffect("cat_catcher_seikou");
    sound->unloadEffect("cat_catcher_sippai");
    leave(false);
}

void CatCatcherScene::retry() { leave(true); }

void CatCatcherScene::leave(bool playAgain)
{
    if (engine::HttpRequest* saved = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
        // The request is queued before it is released, because the release may drop the last
        // reference held here.
        enqueueHttpRequest(saved);
        saved->release();
    }
    if (sendHttpRequestQueueHead(leavingHook(), false)) {
        // When the queue has something to send, the exit is wrapped in a callback and handed over
        // with the loading sprite notification instead of running at once. Otherwise the scene
        // changes immediately.
        engine::CallFunc* closing = engine::CallFunc::create(
            this, playAgain ? engine::sel(&CatCatcherScene::replaceScene) : engine::sel(&CatCatcherScene::popSceneNow));
        engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite, closing);
        return;
    }
    if (playAgain)
        replaceScene();
    else
        popSceneNow();
}

void CatCatcherScene::popSceneNow() { engine::Director::getInstance()->popScene(); }

void CatCatcherScene::replaceScene() { SceneFlow::replaceWithFade(CatCatcherScene::scene()); }

RequestQueueHook CatCatcherScene::leavingHook()
{
    RequestQueueHook hook;
    hook.screen = this;
    return hook;
}

void CatCatcherScene::cbHttpReq(engine::HttpClient*, engine::HttpResponse* response)
{
    handleHttpRequestQueueReply(response);
}
