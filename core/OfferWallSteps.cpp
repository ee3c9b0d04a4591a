/*
 * Subscribes a popup to the five offer wall events and takes it off again when the wall fails or
 * closes. After a close the user info is saved first, and the saved request is then loaded and
 * sent with the popup's own callback, bypassing the request queue.
 */
#include "core/OfferWallSteps.h"

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"

namespace offerwall {

namespace {

// The order must match the array of selectors in observe, which pairs the two by index.
const char* const kEvents[] = {"tapjoyOnRequestSuccess", "tapjoyOnRequestFailure", "tapjoyOnContentReady",
                               "tapjoyOnContentShow", "tapjoyOnContentDismiss"};

}  // namespace

void observe(engine::Object* observer, const Observers& selectors)
{
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    const engine::SelCallO all[] = {selectors.requestSuccess, selectors.requestFailure, selectors.contentReady,
                                    selectors.contentShow, selectors.contentDismiss};
    for (int i = 0; i < 5; ++i) nc->addObserver(observer, all[i], kEvents[i]);
}

void stopObserving(engine::Object* observer)
{
    for (const char* name : kEvents) engine::NotificationCenter::getInstance()->removeObserver(observer, name);
}

void endAfterFailure(engine::Object* observer)
{
    stopObserving(observer);
    engine::NotificationCenter::getInstance()->postNotification(notificationName_dismissLoadingSprite_Soon);
}

bool sendSavedUpdateAfterDismissal(engine::Object* target, engine::SelHttpResponse selector)
{
    stopObserving(target);
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    nc->postNotification(notificationName_dismissLoadingSprite_Soon);
    nc->postNotification(notificationName_showLoadingSprite);
    // Saving comes before the lookup so that the request carries the current record. Without a
    // userInfo, an update saved earlier is still sent.
    if (userInfo) saveUserInfo(userInfo);
    engine::HttpRequest* request = getSavedHttpRequestForTag(kUpdateUserInfoTag);
    if (!request) return false;
    request->setResponseCallback(target, selector);
    VeskHttpClient::getInstance()->send(request);
    // Balances the reference that getSavedHttpRequestForTag handed over.
    request->release();
    return true;
}

}  // namespace offerwall
