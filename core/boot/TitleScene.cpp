/*
 * Shows the title with its two buttons and, behind them, brings the player's data up to date. When
 * the transition ends, bootQueue is filled with requests for whatever is still missing and its
 * head is sent. A reply passes checkHttpRequest, then cbHttpRequest, which fills the globals and
 * may put a follow-up request at the queue's front; bootFinished reopens the menu and the back key
 * once the sending is done. updateTimer depends on the clock and record these replies bring.
 * UserPresentReseter works apart from the scene, driven by the scheduler.
 */
#include "core/boot/TitleScene.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/CurrentDate.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/StageGate.h"
#include "core/UserInfo.h"
#include "core/VeskTimer.h"
#include "core/overlay/NotificationNode.h"
#include "core/platform/NativeCodeAD.h"
#include "core/social/AppLinkReceiver.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// The tag also names the server file: createBootRequest puts ".php" behind it, so renaming a tag
// changes the address called.
constexpr const char* kTagServerTimestamp = "get_server_timestamp";
constexpr const char* kTagCreateNewUser = "create_new_user";
constexpr const char* kLifeTimerName = "lifeTimer";

float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

Sprite* spriteOrEmpty(const char* file)
{
    // The result is used without a null check by onEnter, so a missing picture becomes an empty
    // sprite and the layout goes on.
    Sprite* s = Sprite::create(file);
    if (!s) {
        devLog("title: missing picture %s", file);
        s = Sprite::create();
    }
    return s;
}

tavishe::CCMenuItemElasticButton* button(Sprite* picture, Object* target, SelMenu selector, int tag)
{
    auto* item = engine::initAutoreleased(new tavishe::CCMenuItemElasticButton(),
                                          &tavishe::CCMenuItemElasticButton::initWithNormalSprite, picture, nullptr,
                                          nullptr, target, selector);
    if (!item) return nullptr;
    // The item's size is known only after its init, so the picture is centred inside it here.
    const Size size = item->getContentSize();
    picture->setAnchorPoint(Point(0.5f, 0.5f));
    picture->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    item->setTag(tag);
    return item;
}

// Tells whether a request with this tag is waiting. A null queue holds nothing, and entries that
// are no HttpRequest are skipped. `except` is the request whose reply is being handled, which must
// not count as still waiting.
bool queueHoldsTag(Array* queue, const char* tag, const HttpRequest* except)
{
    if (!queue) return false;
    for (Object* o : *queue) {
        auto* r = dynamic_cast<HttpRequest*>(o);
        if (r && r != except && r->getTag() == tag) return true;
    }
    return false;
}

// The server time of a "get_server_timestamp" reply, in whole seconds; 0 when it holds none.
int64_t replySeconds(const QueueReply& reply) { return truncNonNegative(textDecimalReading(reply.body())); }

// The new account of a "create_new_user" reply; empty when it names none.
std::string replyUdid(const QueueReply& reply)
{
    // The body is expected to be a JSON array whose first element carries the account:
    // [{"udid":"ab1"}] gives "ab1". An empty array, or a body that is no array, gives the empty
    // string, which checkHttpRequest treats as a failure.
    auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(reply.body()));
    if (!rows || rows->count() == 0) return {};
    auto* first = dynamic_cast<Dictionary*>(rows->objectAtIndex(0));
    const String* udid = engine::objectForKeyAs<const String>(first, "udid");
    return udid ? udid->str() : std::string();
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

TitleScene* TitleScene::create()
{
    return engine::initAutoreleased(new TitleScene(), &TitleScene::init);
}

Scene* TitleScene::scene()
{
    Scene* scene = Scene::create();
    TitleScene* layer = create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

TitleScene::~TitleScene()
{
    // The notification centre knows this scene as an observer, so the entry must go before the
    // object does.
    NotificationCenter::getInstance()->removeAllObservers(this);
    safeRelease(bootQueue);
}

HttpRequest* TitleScene::createBootRequest(const char* tag, const std::string& body)
{
    HttpRequest* request = HttpRequest::create();
    request->setUrl(quilloryServerURL + "/" + tag + ".php");
    request->setTag(tag);
    request->setRequestType(HttpRequest::kHttpPost);
    // With an empty body no data is set; the timestamp request is sent this way.
    if (!body.empty()) request->setRequestData(body.data(), body.size());
    return request;
}

HttpRequest* TitleScene::createNewUserRequest()
{
    std::string body;
    if (String* url = AppLinkReceiver::getAppLinkTargetURL()) body = "referer=" + url->str();
    return createBootRequest(kTagCreateNewUser, body);
}

// ---- entering and leaving -------------------------------------------------------------------

void TitleScene::onEnter()
{
    FacebookScene::onEnter();
    const Size win = Director::getInstance()->getWinSize();

    Sprite* background = spriteOrEmpty("start_top.png");
    // The picture sits below the middle by a quarter of the height that does not fit. If 1136
    // scales to 1136 and the window is 960 high, the surplus is 176, and the centre moves down 44,
    // from 480 to 436.
    background->setPosition(
        Point(win.width * 0.5f, win.height * 0.5f - (CCPScaleUtil::yWithScale(1136, true) - win.height) * 0.25f));
    addChild(background, -1, int(getID()));

    auto* start = button(spriteOrEmpty("enter_btn.png"), this, sel(&TitleScene::menu), kStartButtonTag);
    const bool loggedIn = VeskFacebookAgent::getInstance()->isLogIn();
    // The button's picture shows what a press would do. onLogInFinished and onLogOutFinished swap
    // the texture later, which is why the sprite is kept in a field.
    facebookButtonImage = spriteOrEmpty(loggedIn ? "fb_roguauto_btn.png" : "fb_roguin_btn.png");
    auto* facebook = button(facebookButtonImage, this, sel(&TitleScene::menu), kFacebookButtonTag);

    Point centre(win.width * 0.5f, win.height * 0.5f - ys(430));
    tavishe::alignItemsHorizontallyWithPadding(centre, ys(20), start, facebook, nullptr);
    // Lifts the row once by 10 scaled units when the lower edge of the Facebook picture would come
    // closer than that to the bottom of the screen. The items must be aligned first, since the
    // test reads their final place.
    if (facebookButtonImage->convertToWorldSpace(Point(0, 0)).y < ys(10)) {
        centre.y += ys(10);
        tavishe::alignItemsHorizontallyWithPadding(centre, ys(20), start, facebook, nullptr);
    }

    CCMenuExt* menu = CCMenuExt::create(start, facebook, nullptr);
    if (!menu) return;
    // The buttons were placed in screen coordinates before they had a menu. Putting the menu's
    // origin at the screen's lower left corner keeps those positions valid.
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    addChild(menu, 0, kMenuTag);
    menuNode = menu;
}

void TitleScene::onExit()
{
    FacebookScene::onExit();
    // Boot requests still waiting are dropped with the scene; onEnterTransitionDidFinish works out
    // afresh what is missing on the next visit.
    safeRelease(bootQueue);
}

void TitleScene::onEnterTransitionDidFinish()
{
    FacebookScene::onEnterTransitionDidFinish();
    VeskExt::NativeCodeAD::displayADynamic(true);
    NotificationNode::installIntoDirector();
    setKeypadEnabled(true);

    safeRelease(bootQueue);
    bootQueue = new Array();
    // The server time is queued ahead of the record, so currentDate is set by the time the
    // record's reply reaches updateTimer.
    if (!currentDate) bootQueue->addObject(createBootRequest(kTagServerTimestamp, ""));
    if (!userInfo) {
        // A stored udid asks for the existing account; without one a new account is requested
        // first, and its reply leads to the same record request.
        const std::string udid = UserDefault::getInstance()->getStringForKey("udid", "");
        if (!udid.empty())
            bootQueue->addObject(createBootRequest(kGetUserInfoTag, "udid=" + udid));
        else
            bootQueue->addObject(createNewUserRequest());
    }
    postQueueRequest();
}

// ---- sending and replies -------------------------------------------------------------------

RequestQueueHook TitleScene::bootQueueHook()
{
    // The hook is built anew for a send because bootQueue is a different array after each entry.
    RequestQueueHook hook;
    hook.screen = this;
    hook.check = queueSel(&TitleScene::checkHttpRequest);
    hook.step = queueSel(&TitleScene::cbHttpRequest);
    hook.drained = sel(&TitleScene::bootFinished);
    hook.frontQueue = bootQueue;
    return hook;
}

HttpRequest* TitleScene::postQueueRequest()
{
    HttpRequest* request = sendHttpRequestQueueHead(bootQueueHook());
    // The controls are shut only when a request is really on its way. With nothing to send they
    // stay open, as there may be no reply to open them again.
    if (!request) return nullptr;
    if (menuNode) menuNode->setEnabled(false);
    setKeypadEnabled(false);
    return request;
}

QueueReplyCheck TitleScene::checkHttpRequest(QueueReply& reply)
{
    // No time in the body (a portal's page, an empty reply): a 1970 clock would end every timer
    // at the next boot.
    if (reply.tag() == kTagServerTimestamp && replySeconds(reply) <= 0) return QueueReplyCheck::Failed;
    // A reply that names no account would send "udid=" and, on its empty reply, create again
    // without end.
    if (reply.tag() == kTagCreateNewUser && replyUdid(reply).empty()) return QueueReplyCheck::Failed;
    // Other replies pass. That includes a kGetUserInfoTag reply without a record, which
    // cbHttpRequest answers by asking for a new account.
    return QueueReplyCheck::Go;
}

void TitleScene::cbHttpRequest(QueueReply& reply)
{
    const std::string tag = reply.tag();
    UserDefault* settings = UserDefault::getInstance();

    if (tag == kTagServerTimestamp) {
        // checkHttpRequest has already turned away times of zero or less, so the new clock starts
        // from a positive value.
        safeRelease(currentDate);
        currentDate = new CurrentDate(replySeconds(reply));
    } else if (tag == kTagCreateNewUser) {
        const std::string udid = replyUdid(reply);
        settings->setStringForKey("udid", udid);
        // The udid is on disk before the record is requested, so if the game stops in between, the
        // next boot uses this account and does not create another.
        settings->flush();
        // Placed at the front so that the record is fetched before the rest of the boot queue. The
        // queue is null once the scene has been left.
        if (bootQueue) bootQueue->insertObject(createBootRequest(kGetUserInfoTag, "udid=" + udid), 0);
    } else if (tag == kGetUserInfoTag && !reply.record) {
        // The server knows no such player.
        settings->setStringForKey("udid", "");
        // The unknown udid is forgotten on disk too, or the next boot would ask for the same
        // player again.
        settings->flush();
        if (bootQueue) bootQueue->insertObject(createNewUserRequest(), 0);
    } else if (tag == kGetUserInfoTag) {
        VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
        if (agent->isLogIn()) {
            const String* mine = engine::objectForKeyAs<const String>(reply.record, "facebook_id");
            const String* me = engine::objectForKeyAs<const String>(dictionaryFBMe, "id");
            // The local session must belong to the account in the record. With "facebook_id" 12 in
            // the record and "id" 34 on the device, or with either missing, the session is logged
            // out. That request carries no callback, so onLogOutFinished is called directly to
            // change the button.
            if (!mine || !me || mine->str() != me->str()) {
                agent->sendRequest(VeskFacebookLogOutRequest::create());
                onLogOutFinished();
            } else if (appLinkReceiver) {
                appLinkReceiver->postRequestIdsToServer();
            }
        }
        // While a record update still waits to be sent, the timers wait as well; the reply to the
        // last such update restores them in the branch below.
        if (!queueHoldsTag(httpReqestQueue, kUpdateUserInfoTag, nullptr)) updateTimer();
        const String* udid = engine::objectForKeyAs<const String>(reply.record, "udid");
        VeskExt::NativeCodeAD::setTapjoyUserId(udid ? udid->str() : std::string("xxxx"));
    } else if (tag == kUpdateUserInfoTag) {
        // The request just answered is left out of the search. Counted as waiting, it would keep
        // the timers from being restored.
        if (!queueHoldsTag(httpReqestQueue, kUpdateUserInfoTag, reply.request)) updateTimer();
    }
}

void TitleScene::bootFinished()
{
    if (menuNode) menuNode->setEnabled(true);
    setKeypadEnabled(true);
    UserDefault* settings = UserDefault::getInstance();
    const int stocked = settings->getIntegerForKey("stockedLife", 0);
    // Lives put aside under "stockedLife" are handed over once: with 3 stored, updateLifeNum gets
    // 3 and the stored number goes to 0, so a later boot finds nothing to add.
    if (stocked > 0) {
        updateLifeNum(stocked, true);
        settings->setIntegerForKey("stockedLife", 0);
        settings->flush();
    }
}

// ---- timers ---------------------------------------------------------------------------------

void TitleScene::updateTimer()
{
    NotificationCenter* nc = NotificationCenter::getInstance();
    if (!lifeTimer) {
        lifeTimerFireCount = 0;
        // Restoring the timer can post notifications before lifeTimer is assigned. The scene
        // listens during the restore and counts them through veskTimer, so they can be posted
        // again once the timer and its delegate exist.
        nc->addObserver(this, sel(&TitleScene::veskTimer), notificationName_veskTimer);
        lifeTimer = VeskTimer::createWithContentsOfFileThreadSafe(kLifeTimerName);
        // The scene must stop listening before the repeat loop. Otherwise veskTimer would raise
        // lifeTimerFireCount with each repeated post, and the loop would not reach its end.
        nc->removeObserver(this, notificationName_veskTimer);
        if (lifeTimer) {
            if (!lifeTimerDelegate) lifeTimerDelegate = new LifeTimerDelegate();
            // Two firings counted during the restore give two posts here, now with lifeTimer set.
            for (unsigned i = 0; i < lifeTimerFireCount; ++i) nc->postNotification(notificationName_veskTimer, lifeTimer);
        } else {
            // No timer was restored. A new one is started only when lives are missing; without
            // user info the count reads as 0.
            const int lives = userInfo ? intReading(userInfo->objectForKey("life_num")) : 0;
            if (lives < lifeMax) {
                lifeTimer = new VeskTimer(kLifeTimerName);
                lifeTimer->start(lifeInterval, true, true);
            }
        }
    }
    // Covers the paths above that found no saved timer or had a timer already.
    if (!lifeTimerDelegate) lifeTimerDelegate = new LifeTimerDelegate();

    VeskTimerHolder* holder = VeskTimerHolder::getInstance();
    Ref<Array> names(holder->getAllTimerName());
    if (!names) return;
    for (Object* o : *names) {
        auto* nameObject = dynamic_cast<String*>(o);
        if (!nameObject) continue;
        const std::string name = nameObject->str();
        const size_t underscore = name.find('_');
        // The stage number is read behind the first underscore: a name such as "a_12" gives 12. A
        // name without an underscore, or with no digits behind it, gives 0 and is treated below as
        // not locked.
        const int stage = underscore == std::string::npos ? 0 : std::atoi(name.c_str() + underscore + 1);

        // A timer already held in memory is preferred; one restored from its file is registered so
        // that later lookups find it.
        VeskTimer* timer = holder->getTimer(name.c_str());
        if (!timer) {
            timer = VeskTimer::createWithContentsOfFile(name.c_str());
            if (timer) holder->setTimer(timer);
        }
        const bool locked = stage > 0 && isLockedStage(unsigned(stage), false, nullptr);
        if (!locked) {
            // The stage is open by other means, so its timer is ended and taken off the list
            // without recording anything.
            if (timer) timer->end();
            holder->removeTimer(name.c_str());
            continue;
        }
        // A listed timer whose file no longer restores counts as a lock that is over.
        if (timer && !timer->getIsEnded()) continue;
        // Recording the stage needs the user info; without one the timer waits for a later boot.
        if (!userInfo) continue;
        // From here the wait is over: the timer leaves the list, the stage goes into
        // "update_unlock_stage_info" and the record is saved. On the next pass this name is no
        // longer listed, so the stage is not recorded twice.
        holder->removeTimer(name.c_str());
        auto* list = engine::objectForKeyAs<Array>(userInfo, "update_unlock_stage_info");
        if (!list) {
            list = Array::create();
            userInfo->setObject(list, "update_unlock_stage_info");
        }
        list->addObject(Float::create(float(stage)));
        saveUserInfo(userInfo);
        // Fetched after saveUserInfo so that it carries the stage just added. The boot queue takes
        // it, and this function's own reference is released.
        if (HttpRequest* saved = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
            if (bootQueue) bootQueue->addObject(saved);
            saved->release();
        }
    }
}

void TitleScene::veskTimer(Object* timer)
{
    auto* t = dynamic_cast<VeskTimer*>(timer);
    // Stage timers may post the same notification; only the life timer's firings are counted.
    if (t && t->getName() == kLifeTimerName) ++lifeTimerFireCount;
}

// ---- controls -------------------------------------------------------------------------------

void TitleScene::menu(Object* sender)
{
    auto* item = dynamic_cast<Node*>(sender);
    if (!item) return;
    switch (item->getTag()) {
    case kStartButtonTag:
        // Set before map() builds the next scene, so the flag is in place from that scene's first
        // step.
        isGotoCurrentStagePageAndPosition = true;
        map();
        break;
    case kFacebookButtonTag:
        fbLogin(nullptr);
        break;
    default:
        break;
    }
}

void TitleScene::map() { SceneFlow::replaceWithFade(SceneFlow::map(true)); }

void TitleScene::keyBackClicked() { VeskExt::NativeCodeAD::displayBead(); }

void TitleScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, MenuItem* item)
{
    FacebookScene::onSimplePopupMenuTouched(popup, item);
}

void TitleScene::onLogInFinished(VeskFacebookAgent_UserActionResultCode code)
{
    // A cancelled or failed log-in leaves the button as it is. The sprite is null until onEnter
    // has made it.
    if (code != VeskFacebookAgent_UserActionResultCode_LogInSucceed || !facebookButtonImage) return;
    if (Texture* t = TextureCache::getInstance()->addImage("fb_roguauto_btn.png")) facebookButtonImage->setTexture(t);
}

void TitleScene::onLogOutFinished()
{
    if (!facebookButtonImage) return;
    if (Texture* t = TextureCache::getInstance()->addImage("fb_roguin_btn.png")) facebookButtonImage->setTexture(t);
}

// ---- UserPresentReseter ---------------------------------------------------------------------

UserPresentReseter::UserPresentReseter()
{
    Director::getInstance()->getScheduler()->scheduleUpdateForTarget(this, INT_MIN, false);
}

// Taken off the scheduler here, so that update is not called on an object that no longer exists.
UserPresentReseter::~UserPresentReseter() { Director::getInstance()->getScheduler()->unscheduleUpdateForTarget(this); }

void UserPresentReseter::update(float)
{
    if (!userPresentArray) return;
    // However many entries were added since the last frame, they lead to one save and one queued
    // update.
    if (userPresentArray->count() > 0 && userInfo) {
        saveUserInfo(userInfo);
        HttpRequest* saved = getSavedHttpRequestForTag(kUpdateUserInfoTag);
        if (saved) {
            // At most one unsent update waits: a newer copy takes the place of the unsent one.
            if (httpReqestQueue) enqueueHttpRequest(saved);
            saved->release();
        }
    }
    // The array is emptied whether or not a save took place, so entries found while there is no
    // user info do not wait for a later frame.
    userPresentArray->removeAllObjects();
}
