// Gate stages on the map: an ended "stageUnLockTimer_%d" tells the server (the pending update
// gains the stage in "update_unlock_stage_info") and refreshes the lock marks once the loading
// indicator closes; "26" refreshes them and ends the timer. A lock group shows three padlocks
// that friends' unlocks replace by cats one by one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/StageGate.h"
#include "core/VeskTimer.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "map/MapScene.h"

using namespace engine;

namespace {

constexpr const char* kUnlockTimerPrefix = "stageUnLockTimer";

bool isRunningScenesFirstChild(Node* node)
{
    Scene* running = Director::getInstance()->getRunningScene();
    return running && running->getChildrenCount() > 0 && running->getChildren()->objectAtIndex(0) == node;
}

// The newest "update_user_info" in the queue, or null.
HttpRequest* queuedUserInfoUpdate()
{
    if (!httpReqestQueue) return nullptr;
    HttpRequest* found = nullptr;
    for (Object* o : *httpReqestQueue)
        if (auto* r = dynamic_cast<HttpRequest*>(o); r && r->getTag() == "update_user_info") found = r;
    return found;
}

}  // namespace

void MapScene::veskTimer(Object* object)
{
    auto* timer = dynamic_cast<VeskTimer*>(object);
    if (!timer || timer->getName().find(kUnlockTimerPrefix) == std::string::npos) return;
    if (!isRunningScenesFirstChild(this)) return;  // caught up at the next entry
    // Without a user info nothing can be recorded; the timer stays for the next entry.
    if (!userInfo) return;
    const std::string& name = timer->getName();
    const size_t underscore = name.find('_');
    const int s = underscore == std::string::npos ? 0 : int(textIntReading(name.substr(underscore + 1)));

    auto* unlocks = dynamic_cast<Array*>(userInfo->objectForKey("update_unlock_stage_info"));
    if (!unlocks) {
        unlocks = Array::create();
        userInfo->setObject(unlocks, "update_unlock_stage_info");
    }
    unlocks->addObject(Float::create(float(s)));

    saveAndQueueUserInfo();
    sendHttpRequestQueueHead(mapQueueHook(), false);
    NotificationCenter::getInstance()->postNotification(
        notificationName_showLoadingSprite,
        CallFuncO::create(this, sel(&MapScene::updateLockSpritesByUnlockInfo), Integer::create(s)));

    // One pair is kept, the latest; the earlier pair is let go.
    HttpRequest* request = queuedUserInfoUpdate();
    if (request) request->retain();
    safeRelease(unlockRequest);
    unlockRequest = request;
    safeRelease(unlockTimerName);
    unlockTimerName = new String(name);

    if (getChildByTag(kMapTagStageLockPopup)) closeStageLockPopup();
}

void MapScene::closeStageLockPopup()
{
    auto* popup = dynamic_cast<tavishe::SimplePopup*>(getChildByTag(kMapTagStageLockPopup));
    if (!popup) return;
    Menu* menu = popup->getMenu();
    onSimplePopupMenuTouched(popup, menu ? dynamic_cast<MenuItem*>(menu->getChildByTag(3)) : nullptr);
}

void MapScene::stageUnlocked(Object* stage)
{
    const int s = intReading(stage);
    if (isLockedStage(unsigned(s), false, nullptr)) return;
    updateLockSpritesByUnlockInfo(unsigned(s));
    char name[48];
    std::snprintf(name, sizeof name, "stageUnLockTimer_%d", s);
    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    if (VeskTimer* timer = holder->getTimer(name)) {
        Ref<VeskTimer> keep(timer);
        timer->end();
        holder->removeTimer(name);
    }
}

void MapScene::updateLockSpritesByUnlockInfo(Object* stage) { updateLockSpritesByUnlockInfo(unsigned(intReading(stage))); }

void MapScene::updateLockSpritesByUnlockInfo(unsigned stage)
{
    if (!isLockedStage(stage, true, nullptr)) return;
    Node* marks = getMarksNode();
    Node* group = marks ? marks->getChildByTag(int(stage)) : nullptr;
    if (!group || !group->getChildren()) return;
    for (Object* o : *group->getChildren()) static_cast<Node*>(o)->setVisible(false);
    int count = 0;
    const bool locked = isLockedStage(stage, false, &count);
    for (int i = 0; i < int(group->getChildrenCount()); ++i) {
        Node* mark = group->getChildByTag(i);
        if (!mark) break;
        const bool shown = i < 3 ? locked && count < i + 1 : !locked || count >= i - 2;
        mark->setVisible(shown);
    }
}
