/*
 * Carries a Facebook log-in or log-out from the button press to the player's record on the server,
 * with message popups along the way. A log-in runs fbLogin, logInFinished, fbMe, meFinished,
 * gotImage and notifyLogInCompleted; userLogOut is the way back. Both end in queueAndSendUserInfo,
 * whose reply goes to cbHttpReq and then, once the queue is empty, through facebookStatusSent to
 * the virtual onLogInFinished or onLogOutFinished. dictionaryFBMe and textureFBMe hold the current
 * user for other scenes. m_pendingMeRequestID joins a profile request to its answer and its
 * time-out.
 */
#include "core/facebook/FacebookScene.h"

#include <typeinfo>

#include "core/social/AppLinkReceiver.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/helpers/CommonHelpers.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/data/HttpResponseUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"

namespace {

constexpr const char* kGraphAPIBase = "https://graph.facebook.com/";
// Used for both width and height of the photo request, so the picture asked for is square.
constexpr int kPictureSize = 120;

using tavishe::CCPScaleUtil;

// A picture, or an empty sprite when the file can't be had, so the layout still stands.
engine::Sprite* spriteOrPlaceholder(const char* file)
{
    engine::Sprite* s = engine::Sprite::create(file);
    return s ? s : engine::Sprite::create();
}

tavishe::CCMenuItemElasticButton* button(const char* file, engine::Object* target, engine::SelMenu selector)
{
    return tavishe::createCentredElasticButton(spriteOrPlaceholder(file), target, selector);
}

// What differs between the message popups. `offset` lifts the picture above the popup's centre, in
// design units before scaling; `text` names a picture of the message, not a string.
struct PopupLook {
    const char* picture;
    float offset;
    const char* text;
};

// For an unknown tag `look` stays unset and the result is false, so the caller must not read it.
// Cancelled and failed log-ins share one look.
bool lookForTag(int tag, PopupLook& look)
{
    switch (tag) {
    case kFacebookPopupTagLogOutConfirm: look = {"fb_roguauto_mike.png", 75, "mongon91.png"}; return true;
    case kFacebookPopupTagLoggingIn: look = {"fb_setuzoku_mike1.png", 50, "mongon88.png"}; return true;
    case kFacebookPopupTagLogInCompleted: look = {"fb_roguin_seikou_mike.png", 75, "mongon89.png"}; return true;
    case kFacebookPopupTagLogInCancelled:
    case kFacebookPopupTagLogInFailed: look = {"fb_roguin_kyanseru_mike.png", 50, "mongon90.png"}; return true;
    default: return false;
    }
}

engine::Animation* loggingInAnimation()
{
    engine::Animation* animation = engine::Animation::create();
    for (const char* file : {"fb_setuzoku_mike1.png", "fb_setuzoku_mike2.png"}) {
        engine::Texture* texture = engine::TextureCache::getInstance()->addImage(file);
        // One missing frame gives up the whole animation; the caller then leaves the still picture
        // standing.
        if (!texture) return nullptr;
        const engine::Size size = texture->getContentSize();
        animation->addSpriteFrame(
            engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, size.width, size.height)));
    }
    // Two frames of half a second each make a cycle of one second.
    animation->setDelayPerUnit(0.5f);
    return animation;
}

bool isTrue(engine::Object* o)
{
    // The server's flag may arrive as a string or as a Bool. Other types, and a missing value,
    // count as false.
    if (auto* s = dynamic_cast<engine::String*>(o)) return s->boolValue();
    if (auto* b = dynamic_cast<engine::Bool*>(o)) return b->getValue();
    return false;
}

// Takes the play data out of the record before it is queued after a log-in or log-out, so that the
// update reports the changed Facebook status without it.
void clearPlayerData(engine::Dictionary* info)
{
    info->removeObjectForKey("play_data");
    info->removeObjectForKey("vezu_data");
    info->removeObjectForKey("item_data");
}

}  // namespace

// ---- message popups ------------------------------------------------------------------------

FacebookMsgPopup* FacebookMsgPopup::create(const engine::Size& size)
{
    return engine::createAutoreleased<FacebookMsgPopup>([&size](FacebookMsgPopup* p) { return p->init(size); });
}

// The size passed in is not used: the popup takes the size of its frame picture. Without the
// picture the content size is left alone.
bool FacebookMsgPopup::init(const engine::Size&)
{
    if (!tavishe::SimplePopup::init()) return false;
    engine::Sprite* frame = engine::Sprite::create("fb_pop.png");
    if (frame) {
        const engine::Size size = frame->getContentSize();
        frame->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
        addChild(frame);
        setContentSize(size);
    }
    createCloseButton();
    return true;
}

void FacebookMsgPopup::createCloseButton()
{
    // Makes an empty menu and no button. showFacebookMsgPopup adds the buttons, since they depend
    // on the popup's tag and on the places of picture and text.
    CCMenuExt* menu = CCMenuExt::create(nullptr);
    if (!menu) return;
    menu->setAnchorPoint(engine::Point(0, 0));
    menu->setPosition(engine::Point(0, 0));
    menu->setTouchPriority(getTouchPriority() - 1);
    addChild(menu);
    setMenu(menu);
}

void FacebookMsgPopup::close(engine::Object*)
{
    // Closing goes through the delegate, so a button press and the back key share one path:
    // onSimplePopupKeyBackClicked starts the dismissal and onSimplePopupDismissFinished removes
    // the popup. Without a delegate nothing happens.
    if (tavishe::SimplePopupDelegate* delegate = getDelegate()) delegate->onSimplePopupKeyBackClicked(this);
}

FacebookMsgPopupUnclosable* FacebookMsgPopupUnclosable::create(const engine::Size& size)
{
    return engine::createAutoreleased<FacebookMsgPopupUnclosable>(
        [&size](FacebookMsgPopupUnclosable* p) { return p->init(size); });
}

// ---- scene ---------------------------------------------------------------------------------

std::string FacebookScene::fbMePlistPath()
{
    // Written after a log-in and emptied after a log-out; SplashScene::loadResources reads it back
    // at the next start when a session exists.
    return tavishe::getWritablePath() + "fbMe.xml";
}

std::string FacebookScene::fbMeImagePath()
{
    // The path is also the texture cache's key for the photo, which gotImage uses to throw out an
    // older one.
    return tavishe::getWritablePath() + "fbMe.png";
}

FacebookMsgPopup* FacebookScene::showFacebookMsgPopup(int tag)
{
    PopupLook look;
    if (!lookForTag(tag, look)) return nullptr;
    // Read before the new popup is added, so that it names the popup already on screen, if there
    // is one.
    tavishe::SimplePopup* root = getRootPopup();

    const engine::Size none;
    FacebookMsgPopup* popup = tag == kFacebookPopupTagLoggingIn ? FacebookMsgPopupUnclosable::create(none)
                                                                : FacebookMsgPopup::create(none);
    if (!popup) return nullptr;
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const engine::Size size = popup->getContentSize();
    // The completed message appears at once in the middle, where the waiting popup has just been
    // removed. The others start out of sight below the screen and are moved in by their show
    // action: at a height of 300 the centre starts at -600.
    if (tag == kFacebookPopupTagLogInCompleted) {
        popup->setPosition(engine::Point(win.width * 0.5f, win.height * 0.5f));
        popup->setVisible(true);
    } else {
        popup->setPosition(engine::Point(win.width * 0.5f, -2 * size.height));
    }
    // Set before show() is called, because the delegate is told of the showing and may take the
    // popup away again.
    popup->setDelegate(this);
    // userLogOut, meFailed and notifyLogInCompleted find the popup by this tag.
    popup->setTag(tag);
    if (root) {
        // One step lower in touch priority and one higher in z order puts the new popup in front
        // of the existing one, both for touches and in drawing.
        popup->setTouchPriority(root->getTouchPriority() - 1);
        addChild(popup, root->getZOrder() + 1);
    } else {
        addChild(popup, 0);
    }

    engine::Sprite* picture = spriteOrPlaceholder(look.picture);
    picture->setPosition(engine::Point(size.width * 0.5f,
                                       size.height * 0.5f + CCPScaleUtil::yWithScale(look.offset, true)));
    popup->addChild(picture);
    // The layout hangs together from top to bottom: the text is placed under this box and the
    // buttons under the text's. Each box must be read after its sprite has been positioned.
    const engine::Rect pictureBox = picture->boundingBox();

    engine::Sprite* text = spriteOrPlaceholder(look.text);
    text->setAnchorPoint(engine::Point(0.5f, 1.0f));
    // With its anchor at the top middle, the text starts 10 scaled units below the picture,
    // whatever its own height.
    text->setPosition(engine::Point(pictureBox.getMidX(), pictureBox.getMinY() - CCPScaleUtil::yWithScale(10, true)));
    popup->addChild(text);
    const engine::Rect textBox = text->boundingBox();

    if (engine::Menu* menu = popup->getMenu()) {
        // Set again here, because the popup's own priority may have changed since its menu was
        // made. A popup without a menu gets no buttons.
        menu->setTouchPriority(popup->getTouchPriority() - 1);
        const engine::Point center(textBox.getMidX(), textBox.getMinY() - CCPScaleUtil::yWithScale(55, true));
        if (tag == kFacebookPopupTagLogOutConfirm) {
            // The OK button reports to the scene, which logs out and then closes the popup; the
            // other one only closes it.
            engine::MenuItem* ok = button("fb_roguauto_ok_btn.png", this, engine::sel(&FacebookScene::userLogOut));
            engine::MenuItem* no = button("fb_roguauto_no_btn.png", popup, engine::sel(&FacebookMsgPopup::close));
            menu->addChild(ok);
            menu->addChild(no);
            tavishe::alignItemsHorizontallyWithPadding(center, CCPScaleUtil::xWithScale(20, true), ok, no, nullptr);
        } else {
            engine::MenuItem* ok = button("ok_btn.png", popup, engine::sel(&FacebookMsgPopup::close));
            ok->setPosition(center);
            menu->addChild(ok);
        }
    }

    if (tag == kFacebookPopupTagLoggingIn) {
        // The animation is an extra: when its frames can't be loaded, the popup is shown with the
        // first picture unmoving.
        if (engine::Animation* animation = loggingInAnimation())
            picture->runAction(engine::RepeatForever::create(engine::Animate::create(animation)));
    }

    // No show action here, in keeping with the place in the middle chosen above.
    if (tag == kFacebookPopupTagLogInCompleted)
        popup->show(nullptr, true);
    else
        popup->show(createPopupShowActionBM(popup), true);
    return popup;
}

void FacebookScene::fbLogin(engine::Object*)
{
    // Loads the popup and button pictures ahead, so that the later steps find them cached. The
    // results are ignored, since a missing picture is dealt with where it is used.
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    for (const char* file :
         {"fb_roguauto_mike.png", "mongon91.png", "fb_roguauto_ok_btn.png", "fb_roguauto_no_btn.png",
          "fb_setuzoku_mike1.png", "fb_setuzoku_mike2.png", "mongon88.png", "fb_roguin_kyanseru_mike.png",
          "mongon90.png", "ok_btn.png", "mike_s02.png", "fb_roguin_seikou_mike.png", "mongon89.png",
          "fb_roguin_btn.png", "fb_roguauto_btn.png", "fb_pop.png"})
        cache->addImage(file);

    VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
    // The same button serves both ways. With a session it only asks for confirmation; the popup's
    // OK button calls userLogOut.
    if (agent->isLogIn()) {
        showFacebookMsgPopup(kFacebookPopupTagLogOutConfirm);
        return;
    }
    agent->sendRequest(VeskFacebookLogInRequest::create("public_profile,user_friends", this,
                                                        veskfb_selector(&FacebookScene::logInFinished)));
}

void FacebookScene::logInFinished(VeskFacebookResponse* response)
{
    if (!response) return;
    // Kept in a field because facebookStatusSent passes it on much later, after the server has
    // been told.
    logInResultCode = response->getResultCode();
    switch (logInResultCode) {
    case VeskFacebookAgent_UserActionResultCode_LogInSucceed:
        // The profile is asked for after three seconds, while the waiting popup is up; fbMe checks
        // the session again because it may have ended meanwhile.
        scheduleOnce(engine::sel(&FacebookScene::fbMe), 3.0f);
        showFacebookMsgPopup(kFacebookPopupTagLoggingIn);
        break;
    case VeskFacebookAgent_UserActionResultCode_LogInFailed:
        showFacebookMsgPopup(kFacebookPopupTagLogInFailed);
        break;
    case VeskFacebookAgent_UserActionResultCode_LogInCancelled:
        showFacebookMsgPopup(kFacebookPopupTagLogInCancelled);
        break;
    // Other codes show no popup and start nothing.
    default:
        break;
    }
}

void FacebookScene::fbMe(float)
{
    VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
    if (!agent->isLogIn()) {
        // The session went away in the 3 s: nothing will answer.
        meFailed();
        return;
    }
    engine::Dictionary* parameters = new engine::Dictionary();
    parameters->setObject(engine::String::create("id,first_name,last_name"), "fields");
    VeskFacebookAPIRequest* request =
        VeskFacebookAPIRequest::create("me", parameters, this, veskfb_selector(&FacebookScene::meFinished));
    // Gives up this function's own reference, which came from new, now that the request has been
    // made.
    parameters->release();
    // The new ID is known only after sendRequest. Until then the empty ID makes meFinished drop
    // whatever arrives, so the answer to an earlier request is not taken for this one.
    m_pendingMeRequestID.clear();
    agent->sendRequest(request);
    m_pendingMeRequestID = request->getRequestID();
    if (m_pendingMeRequestID.empty()) {
        // The wrapper can't be reached; no answer will come.
        meFailed();
        return;
    }
    // A time-out left from an earlier request must go first, or it could cut the new wait short.
    unschedule(engine::sel(&FacebookScene::meTimedOut));
    scheduleOnce(engine::sel(&FacebookScene::meTimedOut), kFacebookMeTimeout);
}

void FacebookScene::meTimedOut(float)
{
    // An empty ID means that the answer has come or the failure has already been shown.
    if (m_pendingMeRequestID.empty()) return;
    meFailed();
}

// The common way out for a missing session, an unsent request, a time-out and a bad answer.
// Clearing the ID first makes a late answer count for nothing, so the failure popup is not
// followed by a completed one.
void FacebookScene::meFailed()
{
    m_pendingMeRequestID.clear();
    unschedule(engine::sel(&FacebookScene::meTimedOut));
    removeChildByTag(kFacebookPopupTagLoggingIn, true);
    showFacebookMsgPopup(kFacebookPopupTagLogInFailed);
}

void FacebookScene::meFinished(VeskFacebookResponse* response)
{
    // Only the answer still waited for counts; a late one after the time-out is dropped.
    if (!response || m_pendingMeRequestID.empty() || response->getRequestID() != m_pendingMeRequestID) return;
    m_pendingMeRequestID.clear();
    unschedule(engine::sel(&FacebookScene::meTimedOut));
    CCDictionaryNoCheat* me = response->getJsonDictionary();
    // Both are needed: a success code without a dictionary is treated as a failure too.
    if (response->getResultCode() != VeskFacebookAgent_UserActionResultCode_GraphAPISucceed || !me) {
        meFailed();
        return;
    }
    meDictionary = static_cast<engine::Dictionary*>(me);
    engine::FileUtils::getInstance()->writeToFile(meDictionary.get(), fbMePlistPath());
    // The global gets a dictionary of its own, apart from meDictionary, which belongs to this
    // scene. Other scenes go on using the global after this one is gone.
    engine::Dictionary* copy = engine::Dictionary::createWithDictionary(meDictionary.get());
    engine::assignRetained(dictionaryFBMe, copy);

    // When the player's friend icon is not the Facebook photo, none is fetched and the log-in is
    // complete here.
    if (isFriendIconIsMyVezu) {
        notifyLogInCompleted();
        return;
    }
    const engine::String* id = engine::objectForKeyAs<const engine::String>(dictionaryFBMe, "id");
    engine::HttpRequest* request = engine::HttpRequest::create();
    // For the id "42" this asks for 42/picture?width=120&height=120 under the Graph address.
    request->setUrl(std::string(kGraphAPIBase) + (id ? id->str() : std::string()) + "/picture" + "?width=" +
                    std::to_string(kPictureSize) + "&height=" + std::to_string(kPictureSize));
    request->setRequestType(engine::HttpRequest::kHttpGet);
    request->setTag("api_me");
    request->setResponseCallback(this, engine::sel(&FacebookScene::gotImage));
    engine::HttpClient::getInstance()->send(request);
}

void FacebookScene::gotImage(engine::HttpClient*, engine::HttpResponse* response)
{
    // An answer that comes after the scene has stopped running is ignored, as is one to a
    // different request.
    if (!response || !isRunning() || response->getHttpRequest()->getTag() != "api_me") return;
    engine::Image* image = tavishe::getResponseDataImage(response);
    if (image && image->getWidth() > 0) {
        // An undecodable picture keeps the default one; the log-in still completes.
        image->saveToFile(fbMeImagePath(), true);
        engine::TextureCache* cache = engine::TextureCache::getInstance();
        // The cache would hand back the picture stored earlier under this path, perhaps that of
        // another user, so it is removed before the new file is loaded.
        cache->removeTextureForKey(fbMeImagePath());
        engine::assignRetained(textureFBMe, cache->addImage(fbMeImagePath()));
    }
    // Reached with or without a usable photo, so a failed download doesn't leave the waiting popup
    // standing.
    notifyLogInCompleted();
    if (image) image->release();
}

// Unlike the title's hook this one sets no front queue and no step: the sending works on the
// shared queue, and the outcome is handled in cbHttpReq and facebookStatusSent.
RequestQueueHook FacebookScene::facebookQueueHook()
{
    RequestQueueHook hook;
    hook.screen = this;
    hook.check = queueSel(&FacebookScene::cbHttpReq);
    hook.drained = engine::sel(&FacebookScene::facebookStatusSent);
    return hook;
}

bool FacebookScene::queueAndSendUserInfo()
{
    // The record has to be saved and queued first, so that there is a request to send. The result
    // tells whether one went out, which userLogOut needs to know.
    saveAndQueueUserInfo();
    return sendHttpRequestQueueHead(facebookQueueHook(), false) != nullptr;
}

void FacebookScene::notifyLogInCompleted()
{
    // The waiting popup makes way before the completed message is put in the same place.
    removeChildByTag(kFacebookPopupTagLoggingIn, true);
    showFacebookMsgPopup(kFacebookPopupTagLogInCompleted);
    // Observers get the new picture with the notification; on log-out it is posted without one.
    engine::NotificationCenter::getInstance()->postNotification(notificationName_fbStatusChanged, textureFBMe);

    // Without user info the log-in stays on the device: there is no record to update and nothing
    // is queued.
    if (userInfo) {
        const engine::String* id = engine::objectForKeyAs<const engine::String>(dictionaryFBMe, "id");
        // TitleScene::cbHttpRequest later compares this value from the record with the "id" kept
        // on the device. A missing id is stored as an empty string.
        userInfo->setObject(engine::String::create(id ? id->str() : std::string()), "facebook_id");
        if (debug_fbTestMode) {
            const engine::String* name = engine::objectForKeyAs<const engine::String>(dictionaryFBMe, "first_name");
            userInfo->setObject(engine::String::create(name ? name->str() : std::string()), "test_facebook_name");
        }
        userInfo->setObject(engine::Bool::create(true), "fb_login_completed");
        // Must come before the queueing, or the play data would go out with the log-in mark.
        clearPlayerData(userInfo);
        queueAndSendUserInfo();
    }
    if (appLinkReceiver) appLinkReceiver->postRequestIdsToServer();
}

void FacebookScene::userLogOut(engine::Object*)
{
    VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
    if (!agent->isLogIn()) return;
    agent->sendRequest(VeskFacebookLogOutRequest::create());
    // Asked again after the request: the picture and profile are reset only if the session has
    // really ended by now.
    if (!agent->isLogIn()) {
        engine::assignRetained(textureFBMe, engine::TextureCache::getInstance()->addImage("mike_s02.png"));
        engine::safeRelease(dictionaryFBMe);
        engine::Dictionary* empty = engine::Dictionary::create();
        // An empty dictionary overwrites the saved profile, so the next start doesn't bring the
        // old user back.
        engine::FileUtils::getInstance()->writeToFile(empty, fbMePlistPath());
        onLogOutFinished();
        engine::NotificationCenter::getInstance()->postNotification(notificationName_fbStatusChanged);
    }
    if (userInfo) {
        // The empty id detaches the Facebook account in the record, and the "fb_logout_completed"
        // mark goes out with the same update.
        userInfo->setObject(engine::String::create(""), "facebook_id");
        userInfo->setObject(engine::String::create(""), "test_facebook_name");
        userInfo->setObject(engine::Bool::create(true), "fb_logout_completed");
        clearPlayerData(userInfo);
        // Only a request on its way has a reply that takes the indicator down again.
        if (queueAndSendUserInfo())
            engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
    }
    // The confirm popup leaves through the normal dismissal, which also gives the back key back to
    // the scene.
    if (auto* confirm = dynamic_cast<tavishe::SimplePopup*>(getChildByTag(kFacebookPopupTagLogOutConfirm)))
        onSimplePopupKeyBackClicked(confirm);
}

QueueReplyCheck FacebookScene::cbHttpReq(QueueReply& reply)
{
    if (reply.tag() != kUpdateUserInfoTag) return QueueReplyCheck::Go;
    const engine::String* udid = engine::objectForKeyAs<const engine::String>(reply.record, "udid");
    // Taking over another account needs both the server's flag and a non-empty udid. With either
    // missing, the reply is an ordinary one and the queue goes on.
    if (!isTrue(reply.record->objectForKey("is_user_exists")) || !udid || udid->str().empty())
        return QueueReplyCheck::Go;
    // The Facebook user already owns a player record: this device takes that account over, and
    // the purge empties the queue and the saved requests.
    engine::UserDefault::getInstance()->setStringForKey("udid", udid->str());
    // Written out before the local data is purged and the title restarts, since the title's boot
    // begins from this udid.
    engine::UserDefault::getInstance()->flush();
    purgeAllLocalData();
    SceneFlow::replaceWithFade(SceneFlow::title());
    // The screen is on its way out and the queue has been emptied, so the reply path is told not
    // to carry on here.
    return QueueReplyCheck::Left;
}

void FacebookScene::facebookStatusSent()
{
    // The present session decides which hook is called, not the action that began the sending.
    if (VeskFacebookAgent::getInstance()->isLogIn())
        onLogInFinished(logInResultCode);
    else
        onLogOutFinished();
}

void FacebookScene::fbAppInvite(engine::Object*)
{
    VeskFacebookAgent::getInstance()->sendRequest(VeskFacebookSendRequest::createForAppInvite(
        "ともだちを招待", "ともだちを招待", this, veskfb_selector(&FacebookScene::appInviteFinished)));
}

void FacebookScene::appInviteFinished(VeskFacebookResponse*) {}

void FacebookScene::carryOutPendingFacebookAction(bool& invite, bool& request)
{
    // At most one action is carried out per call, the invitation first: with both flags set, the
    // request stays pending for the next call. The flag is cleared even without a session, so a
    // log-in that was given up doesn't leave an action behind.
    const bool loggedIn = VeskFacebookAgent::getInstance()->isLogIn();
    if (invite) {
        invite = false;
        if (loggedIn) fbAppInvite(nullptr);
    } else if (request) {
        request = false;
        if (loggedIn) fbSendRequestToAppUser(nullptr);
    }
}

void FacebookScene::inviteOrRequestAfterLogIn(bool invite, bool& pendingInvite, bool& pendingRequest)
{
    // Without a session the log-in starts and the wish is noted in one of the caller's two flags,
    // which carryOutPendingFacebookAction reads later. With one, the action starts at once and the
    // flags stay untouched.
    if (!VeskFacebookAgent::getInstance()->isLogIn()) {
        fbLogin(nullptr);
        (invite ? pendingInvite : pendingRequest) = true;
    } else if (invite) {
        fbAppInvite(nullptr);
    } else {
        fbSendRequestToAppUser(nullptr);
    }
}

void FacebookScene::fbSendRequestToAppUser(engine::Object*)
{
    VeskFacebookAgent::getInstance()->sendRequest(VeskFacebookSendRequest::createForSendRequestToAppUser(
        "ともだちにお願い", "ともだちにお願い", this, veskfb_selector(&FacebookScene::sendToAppUserFinished)));
}

void FacebookScene::sendToAppUserFinished(VeskFacebookResponse*) {}

// ---- popup delegate ------------------------------------------------------------------------

void FacebookScene::onSimplePopupShow(tavishe::SimplePopup* popup, float)
{
    // Keeps a second popup of the same type from standing beside one already shown: the newcomer
    // is the one taken away. Only popups under the same parent are compared.
    if (!popup) return;
    engine::Array* nodes = tavishe::getAllNodesFromRoot(this);
    for (engine::Object* o : *nodes) {
        if (!o) break;
        auto* other = dynamic_cast<tavishe::SimplePopup*>(o);
        if (!other || other == popup || other->getParent() != popup->getParent()) continue;
        if (!tavishe::checkObjectType(other, typeid(*popup))) continue;
        tavishe::SimplePopupActionManager* manager = popup->getSimplePopupActionManager();
        if (!manager) continue;
        // The show action is stopped before the removal, so it doesn't go on moving a popup that
        // has left the scene.
        manager->stopAllActionForPopup(popup);
        popup->removeFromParentAndCleanup(true);
        return;
    }
    // Reached when no double was found. The back key stays off for the scene until
    // onSimplePopupDismissFinished turns it on again.
    if (dynamic_cast<FacebookMsgPopup*>(popup)) setKeypadEnabled(false);
}

void FacebookScene::onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item)
{
    auto* fb = dynamic_cast<FacebookMsgPopup*>(popup);
    if (fb && item && item->getTag() == 0) fb->close(item);
}

void FacebookScene::onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup)
{
    // Popups of other types are left to the derived scene. This only starts the dismissal; the
    // removal follows when its action has ended.
    if (dynamic_cast<FacebookMsgPopup*>(popup)) popup->dismiss(createPopupDismissActionMB(popup), true);
}

void FacebookScene::onSimplePopupDismissFinished(tavishe::SimplePopup* popup)
{
    if (!dynamic_cast<FacebookMsgPopup*>(popup)) return;
    // The scene may have held the last reference, so the popup must not be used after this line.
    popup->removeFromParentAndCleanup(true);
    setKeypadEnabled(true);
}
