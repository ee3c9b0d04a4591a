// The map's talk with the game server: the review answers and the bonus after a review, catnip
// spent on a locked stage or on lives, the record fetched for a locked stage, the update after
// the offer wall and the data-transfer code; and the map's steps on the one reply path for
// each of those tags. Every request goes out with the request queue (the map's hook), so each
// is sent once and in order.
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/GameServerRequest.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/StageGate.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/platform/Market.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/sprites/Sprite.h"
#include "library/data/StringUtils.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "map/MapScene.h"
#include "popups/DataTransferLayers.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"
#include "popups/ReviewLayer.h"

using namespace engine;

namespace {

const char* const kOfferWallEvents[] = {"tapjoyOnRequestSuccess", "tapjoyOnRequestFailure", "tapjoyOnContentReady",
                                        "tapjoyOnContentShow", "tapjoyOnContentDismiss"};
constexpr const char* kTransferTag = "send_device_transfer_code";
constexpr int kReviewBonus = 10;
constexpr int kCatnipPrice = 9;
constexpr int kEventLivesRefilled = 1011;
constexpr int kEventStageOpened = 1012;

void post(const char* name, Object* object = nullptr)
{
    NotificationCenter::getInstance()->postNotification(name, object);
}

int userNumber(const char* key) { return intReading(lookupValue(userInfo, key)); }

void setUserNumber(const char* key, int value) { userInfo->setObject(Float::create(float(value)), key); }

// The udid a good transfer reply names: a non-empty string, else empty.
std::string transferredUdid(QueueReply& reply)
{
    auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(reply.body()));
    auto* first = rows && !rows->empty() ? dynamic_cast<Dictionary*>(rows->firstObject()) : nullptr;
    auto* result = objectForKeyAs<String>(first, "result");
    auto* udid = objectForKeyAs<String>(first, "udid");
    if (!result || result->str() != "succeed" || !udid) return "";
    return udid->str();
}

// Whether the reply answers `request`: the very object, or a newer update that took its place
// in the queue before it went out (it carries the same change).
bool answers(const QueueReply& reply, HttpRequest* request)
{
    if (!request) return false;
    if (reply.request == request) return true;
    return reply.tag() == kUpdateUserInfoTag && !(httpReqestQueue && httpReqestQueue->containsObject(request));
}

}  // namespace

// ---- the hook ------------------------------------------------------------------------------

RequestQueueHook MapScene::mapQueueHook()
{
    RequestQueueHook hook;
    hook.screen = this;
    hook.check = queueSel(&MapScene::checkMapReply);
    hook.step = queueSel(&MapScene::cbHttpRequest);
    hook.failed = queueSel(&MapScene::mapReplyFailed);
    return hook;
}

bool MapScene::mapReplyFailed(QueueReply& reply)
{
    // A failed fetch is the tap's alone: the next tap fetches anew, so it leaves the queue.
    if (reply.tag() == kGetUserInfoTag && httpReqestQueue) httpReqestQueue->removeObject(reply.request);
    return false;  // the network-error popup
}

QueueReplyCheck MapScene::checkMapReply(QueueReply& reply)
{
    if (reply.tag() != kTransferTag) return QueueReplyCheck::Go;
    const std::string udid = transferredUdid(reply);
    post(notificationName_dismissLoadingSprite);
    if (udid.empty()) {
        showTransferFailed();
        return QueueReplyCheck::Left;
    }
    showTransferSucceeded();
    UserDefault* settings = UserDefault::getInstance();
    settings->setStringForKey("udid", udid);
    settings->flush();
    purgeAllLocalData();
    VeskFacebookAgent::getInstance()->sendRequest(VeskFacebookLogOutRequest::create());
    safeRelease(nextScene);
    nextScene = SceneFlow::title();
    safeRetain(nextScene);
    setKeypadEnabled(false);
    scheduleOnce(sel(&MapScene::tranToNextSceneLater), 3.0f);
    // Nothing of the old record is left to send.
    return QueueReplyCheck::Left;
}

void MapScene::cbHttpRequest(QueueReply& reply)
{
    const std::string tag = reply.tag();
    if (tag == kUpdateUserInfoTag) {
        if (reply.installed && unlockRequest && unlockTimerName && answers(reply, unlockRequest)) {
            VeskTimerHolder* holder = VeskTimerHolder::getInstance();
            if (VeskTimer* timer = holder->getTimer(unlockTimerName->getCString())) {
                Ref<VeskTimer> keep(timer);
                holder->removeTimer(unlockTimerName->getCString());
            }
            safeRelease(unlockRequest);
            safeRelease(unlockTimerName);
        }
        if (answers(reply, catnipUnlockRequest)) cbStageUnlockRequest(reply);
    }
    if (tag == kGetUserInfoTag) cbGetUserInfo(reply);
    // The reward's reply: its cut-in, which alone updates the catnip counter when it lands.
    if (isMovieAdRewardReply(reply)) {
        cbMovieAdRewardRequest(reply);
        return;
    }
    // The record is installed by the reply path; the map shows what it now holds.
    lifeNumUpdated();
    matatabiNumUpdated();
    meet9NumUpdated();
}

void MapScene::cbStageUnlockRequest(QueueReply& reply)
{
    // A reply kept out by a newer waiting update leaves the stage to that update's reply.
    if (!reply.installed || !userInfo) return;
    safeRelease(catnipUnlockRequest);
    auto* unlocks = dynamic_cast<Array*>(userInfo->objectForKey("unlock_stage_info"));
    if (!unlocks) return;
    Ref<Array> keep(unlocks);
    for (Object* o : *unlocks) {
        auto* entry = dynamic_cast<Dictionary*>(o);
        if (!entry) continue;
        if (intReading(lookupValue(entry, "unlock_user_id")) != -1) continue;
        post(notificationName_stageUnlocked, Integer::create(intReading(lookupValue(entry, "stage_no"))));
    }
}

// ---- sending -------------------------------------------------------------------------------

void MapScene::sendUserInfo(Object* onClosed)
{
    saveAndQueueUserInfo();
    sendHttpRequestQueueHead(mapQueueHook(), false);
    post(notificationName_showLoadingSprite, onClosed);
}

void MapScene::answerReview(int tag)
{
    // Without a record nothing is written or sent; the popup still closes.
    if (!userInfo) return;
    if (tag == ReviewLayer::kWrite) setUserNumber("review_idx", 1);
    if (tag == ReviewLayer::kNever) setUserNumber("review_idx", 2);
    setUserNumber("review_request_flag", 0);
    sendUserInfo(tag == ReviewLayer::kWrite ? CallFunc::create(this, sel(&MapScene::callStore)) : nullptr);
}

void MapScene::callStore()
{
    isStoreOpenedForReview = true;
    Market::showMarket();
}

void MapScene::listenToForegroundAfterReview()
{
    // Without a record the bonus waits, both flags set, for a later return.
    if (!isStoreOpenedForReview || !isAppStoppedInStore || !userInfo) return;
    isStoreOpenedForReview = false;
    isAppStoppedInStore = false;
    setUserNumber("matatabi_num", userNumber("matatabi_num") + kReviewBonus);
    sendUserInfo(CallFunc::create(this, sel(&MapScene::gotReviewTokuten)));
}

void MapScene::gotReviewTokuten()
{
    tavishe::SimplePopup* notice = newNotice(createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init), true);
    Node* frame = notice->getChildren() ? static_cast<Node*>(notice->getChildren()->firstObject()) : nullptr;
    const Rect b = frame ? frame->boundingBox() : Rect();
    Sprite* thanks = popupframe::addPicture(notice, "mongon33.png", Point(0.5f, 0.5f), popupparts::at(b, 0.5f, 0.6f));
    const Rect t = thanks->boundingBox();
    Sprite* andGet = popupframe::addPicture(notice, "mongon174.png", Point(0, 1),
                                            Point(t.getMinX() - popupparts::xs(100), t.getMinY() - popupparts::ys(60)));
    const Rect g = andGet->boundingBox();
    Rect n(g.getMaxX(), g.getMidY(), 0, 0);
    if (tavishe::ScoreLabel* count = tavishe::ScoreLabel::createWithFormat("stageseigen_count_number.png", "%d", '.', 13)) {
        count->setString(std::to_string(kReviewBonus));
        popupframe::place(notice, count, Point(0, 0.5f), Point(g.getMaxX(), g.getMidY()));
        n = count->boundingBox();
    }
    popupframe::addPicture(notice, "mongon180.png", Point(0, 0), Point(n.getMaxX(), n.getMinY()));
    presentPopup(notice, 0);
    matatabiNumUpdated();
}

void MapScene::spendCatnipOnStage()
{
    setUserNumber("matatabi_num", userNumber("matatabi_num") - kCatnipPrice);
    auto* unlocks = dynamic_cast<Array*>(userInfo->objectForKey("update_unlock_stage_info"));
    if (!unlocks) {
        unlocks = Array::create();
        userInfo->setObject(unlocks, "update_unlock_stage_info");
    }
    unlocks->addObject(Float::create(float(lastSelectedStageTag ? lastSelectedStageTag->getValue() : 0)));
    post(notificationName_matatabiNumUpdated);
    saveAndQueueUserInfo();
    // The update that now carries the stage: its reply (or a newer copy's) tells which stages opened.
    HttpRequest* carrying = nullptr;
    if (httpReqestQueue)
        for (Object* o : *httpReqestQueue)
            if (auto* r = dynamic_cast<HttpRequest*>(o); r && r->getTag() == kUpdateUserInfoTag) carrying = r;
    safeRetain(carrying);
    safeRelease(catnipUnlockRequest);
    catnipUnlockRequest = carrying;
    sendHttpRequestQueueHead(mapQueueHook(), false);
    post(notificationName_showLoadingSprite);
    vesk::NativeCodePartyTrack::sendEvent(kEventStageOpened);
}

void MapScene::spendCatnipOnLives()
{
    setUserNumber("matatabi_num", userNumber("matatabi_num") - kCatnipPrice);
    const int lives = userNumber("life_num");
    updateLifeNum(lives < 5 ? 5 - lives : 0, false);
    post(notificationName_matatabiNumUpdated);
    sendUserInfo(nullptr);
    vesk::NativeCodePartyTrack::sendEvent(kEventLivesRefilled);
}

void MapScene::fetchUserInfo()
{
    const std::string udid = UserDefault::getInstance()->getStringForKey("udid", "");
    // After the requests that wait, so the record it brings holds them.
    enqueueHttpRequest(createGameServerRequest("get_user_info.php", "udid=" + udid));
    sendHttpRequestQueueHead(mapQueueHook());
}

void MapScene::cbGetUserInfo(QueueReply&)
{
    // The reply path installed the record (with any waiting change laid over it).
    if (!pressedStageButton) return;
    Ref<Node> keep(pressedStageButton);
    isUserInfoRefreshed = true;
    stage(nullptr);
    const int s = pressedStageButton->getTag();
    if (!isLockedStage(unsigned(s), false, nullptr)) {
        VeskTimerHolder* holder = VeskTimerHolder::getInstance();
        const std::string name = "stageUnLockTimer_" + std::to_string(s);
        if (VeskTimer* timer = holder->getTimer(name.c_str())) {
            Ref<VeskTimer> hold(timer);
            timer->end();
            holder->removeTimer(name.c_str());
        }
    }
    updateLockSpritesByUnlockInfo(unsigned(s));
}

void MapScene::sendTransferCode(DataTransferInputLayer* entry)
{
    EditBox* box = entry ? entry->getEditBoxTrunsferCode() : nullptr;
    const std::string code = tavishe::string_trim(box ? box->getText() : std::string(), " \t\v\r\n");
    Dictionary* fields = CCDictionaryNoCheat::create();
    fields->setObject(String::create(UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    fields->setObject(String::create(code), "device_transfer_code");
    HttpRequest* request = createGameServerRequest("send_device_transfer_code.php",
                                                   "json=" + tavishe2::CCJson::outputJsonFromDictionary(fields));
    // Sent first, on its own: the queue waits for a later screen or request.
    RequestQueueHook hook = mapQueueHook();
    Array* front = Array::create();
    front->addObject(request);
    hook.frontQueue = front;
    sendHttpRequestQueueHead(hook);
}

// ---- the transfer's popups -----------------------------------------------------------------

tavishe::SimplePopup* MapScene::newNotice(tavishe::SimplePopup* notice, bool closable)
{
    Sprite* frame = popupframe::addFrame(notice, "small_pop.png");
    if (!closable) return notice;
    const Rect b = frame->boundingBox();
    tavishe::CCMenuItemElasticButton* close = popupframe::button(notice, "batu_btn.png", kNodeTagInvalid);
    close->setPosition(Point(b.getMaxX() - popupparts::xs(10), b.getMaxY() - popupparts::ys(10)));
    Array* items = Array::create();
    items->addObject(close);
    addPopupMenu(notice, items, notice->getTouchPriority() - 1);
    return notice;
}

void MapScene::showNoticeAtCentre(tavishe::SimplePopup* notice, int z)
{
    const Size win = Director::getInstance()->getWinSize();
    notice->ignoreAnchorPointForPosition(false);
    notice->setAnchorPoint(Point(0.5f, 0.5f));
    notice->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    notice->setDelegate(this);
    addChild(notice, z);
    notice->show(nullptr, true);
}

namespace {

// The two lines of a transfer notice under its title, the title at 0.7 of the frame.
void addTransferLines(tavishe::SimplePopup* notice, const char* title, const char* first, const char* second)
{
    Node* frame = static_cast<Node*>(notice->getChildren()->firstObject());
    const Rect b = frame->boundingBox();
    Sprite* head = popupframe::addPicture(notice, title, Point(0.5f, 0.5f), popupparts::at(b, 0.5f, 0.7f));
    Sprite* line = popupframe::addPicture(notice, first, Point(0.5f, 1),
                                          Point(b.getMidX(), head->boundingBox().getMinY() - popupparts::ys(20)));
    if (second)
        popupframe::addPicture(notice, second, Point(0.5f, 1),
                               Point(b.getMidX(), line->boundingBox().getMinY() - popupparts::ys(20)));
}

}  // namespace

void MapScene::showTransferSucceeded()
{
    auto* done = createAutoreleased<DeviceTransferSucceedLayer>(&DeviceTransferSucceedLayer::init);
    done->setTouchPriority(done->getTouchPriority() - 1);
    newNotice(done, false);
    addTransferLines(done, "mongon43.png", "mongon167.png", "mongon168.png");
    showNoticeAtCentre(done, 2);
}

void MapScene::showTransferFailed()
{
    auto* failed = createAutoreleased<tavishe::SimplePopup>(&tavishe::SimplePopup::init);
    failed->setTouchPriority(failed->getTouchPriority() - 1);
    newNotice(failed, true);
    addTransferLines(failed, "mongon46.png", "mongon169.png", nullptr);
    showNoticeAtCentre(failed, 2);
}

// ---- the offer wall ------------------------------------------------------------------------

void MapScene::tapjoyOnRequestSuccess(Object*) {}

void MapScene::tapjoyOnContentReady(Object*) {}

void MapScene::tapjoyOnContentShow(Object*) {}

void MapScene::tapjoyOnRequestFailure(Object*)
{
    post(notificationName_dismissLoadingSprite_Soon);
    for (const char* name : kOfferWallEvents) NotificationCenter::getInstance()->removeObserver(this, name);
}

void MapScene::tapjoyOnContentDismiss(Object*)
{
    for (const char* name : kOfferWallEvents) NotificationCenter::getInstance()->removeObserver(this, name);
    post(notificationName_dismissLoadingSprite_Soon);
    // Without a record there is nothing to send.
    if (!userInfo) return;
    post(notificationName_showLoadingSprite);
    userInfo->removeObjectForKey("play_data");
    HttpRequest* request = createHttpRequestFromUserInfo(userInfo, false);
    if (!request) return;
    request->setTag(kUpdateAfterTapjoyTag);
    // Sent on its own, first; its reply installs the server's record with the wall's credit.
    RequestQueueHook hook = mapQueueHook();
    Array* front = Array::create();
    front->addObject(request);
    request->release();
    hook.frontQueue = front;
    sendHttpRequestQueueHead(hook, false);
}
