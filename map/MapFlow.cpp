// What the map does with its popups, a stage tap, its server replies, the rewarded-video mouse
// and the offer wall, as far as the map's own building, touches and timers need it. The map's
// popup queue and dispatcher, the full stage selection and the replies' own steps complete
// these bodies.
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SceneFlow.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/values/CCScore.h"
#include "map/MapScene.h"

using namespace engine;

namespace {

const char* const kOfferWallEvents[] = {"tapjoyOnRequestSuccess", "tapjoyOnRequestFailure", "tapjoyOnContentReady",
                                        "tapjoyOnContentShow", "tapjoyOnContentDismiss"};

// Popups among the map's children.
unsigned popupsOn(Node* map)
{
    unsigned n = 0;
    if (map->getChildren())
        for (Object* o : *map->getChildren())
            if (dynamic_cast<tavishe::SimplePopup*>(o)) ++n;
    return n;
}

// The lesson a stage starts instead of the ordinary stage scene, or 0.
int lessonForStage(int stage)
{
    Dictionary* info = getStageInfo(unsigned(stage));
    Object* lesson = info ? info->objectForKey("tutorial") : nullptr;
    if (!lesson) return 0;
    const int n = intReading(lesson);
    return n > intReading(lookupValue(userInfo, "tutorial_idx")) ? n : 0;
}

}  // namespace

// ---- popups --------------------------------------------------------------------------------

void MapScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, MenuItem* item)
{
    if (dynamic_cast<FacebookMsgPopup*>(popup)) {
        FacebookScene::onSimplePopupMenuTouched(popup, item);
        return;
    }
    // Until each popup's buttons are decided, every button closes its popup.
    if (popup) popup->dismiss(createPopupDismissActionMB(popup), true);
}

void MapScene::onSimplePopupShow(tavishe::SimplePopup* popup, float duration)
{
    FacebookScene::onSimplePopupShow(popup, duration);
    setKeypadEnabled(false);
}

void MapScene::onSimplePopupShowFinished(tavishe::SimplePopup*) {}

void MapScene::onSimplePopupDismiss(tavishe::SimplePopup*, float) {}

void MapScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    if (dynamic_cast<FacebookMsgPopup*>(popup)) {
        FacebookScene::onSimplePopupDismissFinished(popup);
    } else if (popup) {
        popup->removeFromParentAndCleanup(true);
    }
    if (nextScene || nextScenePush) {
        setKeypadEnabled(false);
        scheduleOnce(nextScene ? sel(&MapScene::tranToNextSceneLater) : sel(&MapScene::tranToNextScenePushLater),
                     0.25f);
        return;
    }
    if (popupsOn(this) == 0) setKeypadEnabled(true);
}

void MapScene::tranToNextSceneLater(float) { tranToNextScene(); }

void MapScene::tranToNextScenePushLater(float) { tranToNextScenePush(); }

void MapScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    if (dynamic_cast<FacebookMsgPopup*>(popup)) {
        FacebookScene::onSimplePopupKeyBackClicked(popup);
        return;
    }
    if (popup && isRootPopup(popup)) popup->dismiss(createPopupDismissActionMB(popup), true);
}

void MapScene::onSimplePopupTouchBegan(tavishe::SimplePopup*, Touch*) {}

// ---- stage selection -----------------------------------------------------------------------

void MapScene::stage(Object*)
{
    if ((comingSoonSprite && comingSoonSprite->getParent()) || isIconMoving || isMovieAdMouseDue ||
        !pressedStageButton)
        return;
    if (getChildByTag(kMapTagSpotlight) && spotlightTexture && spotlightTexture->getParent()) {
        spotlightTexture->removeFromParentAndCleanup(true);
        spotlightTexture = nullptr;
    }
    const int s = pressedStageButton->getTag();
    if (lastSelectedStageTag) lastSelectedStageTag->setValue(s);
    if (popupQueue && popupQueue->count() > 0)
        if (auto* head = dynamic_cast<tavishe::SimplePopup*>(popupQueue->objectAtIndex(0))) {
            Ref<tavishe::SimplePopup> keep(head);
            popupQueue->removeObjectAtIndex(0);
            presentPopup(head, 0);
            return;
        }
    isRetry = isRetryAfterClear = isRetryAfterGameover = false;
    isNewStage = lastCleardStageTag && lastCleardStageTag->getValue() < s;
    isMoveToNextStage = false;
    // Until the stage-detail popup decides it, a tap starts the stage at once.
    const int lesson = lessonForStage(s);
    safeRelease(nextScene);
    nextScene = lesson ? SceneFlow::lesson(lesson) : SceneFlow::stage();
    if (!nextScene) return;
    nextScene->retain();
    NotificationCenter::getInstance()->postNotification("onStageStart", Integer::create(s));
    tranToNextScene();
}

// ---- replies -------------------------------------------------------------------------------

RequestQueueHook MapScene::mapQueueHook()
{
    RequestQueueHook hook;
    hook.screen = this;
    hook.step = queueSel(&MapScene::cbHttpRequest);
    return hook;
}

void MapScene::cbHttpRequest(QueueReply&)
{
    // The record is installed by the reply path; the map shows what it now holds.
    lifeNumUpdated();
    matatabiNumUpdated();
    meet9NumUpdated();
}

void MapScene::listenToForegroundAfterReview()
{
    isStoreOpenedForReview = false;
    isAppStoppedInStore = false;
}

// ---- the rewarded-video mouse and the offer wall -------------------------------------------

void MapScene::showMovieAdMouse()
{
    // The mouse itself comes with the rewarded-video flow; this visit is over for it.
    isMovieAdMouseDue = false;
}

void MapScene::tapjoyOnRequestSuccess(Object*) {}

void MapScene::tapjoyOnRequestFailure(Object*) { tapjoyOnContentDismiss(); }

void MapScene::tapjoyOnContentReady(Object*) {}

void MapScene::tapjoyOnContentShow(Object*) {}

void MapScene::tapjoyOnContentDismiss(Object*)
{
    NotificationCenter* centre = NotificationCenter::getInstance();
    for (const char* name : kOfferWallEvents) centre->removeObserver(this, name);
    centre->postNotification(notificationName_dismissLoadingSprite_Soon);
}
