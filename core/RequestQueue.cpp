#include "core/RequestQueue.h"

#include <typeinfo>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "engine/base/Array.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "library/data/HttpResponseUtils.h"

using engine::HttpRequest;
using engine::HttpResponse;

namespace {

bool isUpdate(const HttpRequest* request) { return request && request->getTag() == kUpdateUserInfoTag; }

}  // namespace

void enqueueHttpRequest(HttpRequest* request)
{
    if (!request) return;
    if (!httpReqestQueue) httpReqestQueue = new engine::Array();
    if (httpReqestQueue->containsObject(request)) return;
    if (isUpdate(request)) {
        VeskHttpClient* client = VeskHttpClient::getInstance();
        const auto& items = httpReqestQueue->data();
        for (unsigned i = 0; i < items.size(); ++i) {
            auto* queued = dynamic_cast<HttpRequest*>(items[i]);
            if (isUpdate(queued) && !client->isRequestPending(queued)) {
                // The newer copy carries the record as it stands now.
                httpReqestQueue->replaceObjectAtIndex(i, request);
                return;
            }
        }
    }
    httpReqestQueue->addObject(request);
}

void saveAndQueueUserInfo()
{
    if (!userInfo) return;
    saveUserInfo(userInfo);
    if (HttpRequest* pending = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
        enqueueHttpRequest(pending);
        pending->release();
    }
}

bool sendHttpRequestQueueHead(engine::Object* target, engine::SelHttpResponse selector, bool postLoading)
{
    if (!httpReqestQueue || httpReqestQueue->empty()) return false;
    auto* head = dynamic_cast<HttpRequest*>(httpReqestQueue->firstObject());
    if (!head) return false;
    // An already pending head keeps its first reply target.
    if (!VeskHttpClient::getInstance()->isRequestPending(head)) head->setResponseCallback(target, selector);
    VeskHttpClient::getInstance()->send(head);
    if (postLoading) engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
    return true;
}

CCDictionaryNoCheat* userRecordFromResponse(HttpResponse* response)
{
    if (isHttpResponseIsError(response, true)) return nullptr;
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(tavishe::getResponseDataString(response)));
    if (!rows || rows->empty()) return nullptr;
    engine::Object* first = rows->firstObject();
    if (!first || typeid(*first) != typeid(CCDictionaryNoCheat)) return nullptr;
    return static_cast<CCDictionaryNoCheat*>(first);
}

bool isNewerUserInfoUpdateWaiting(HttpRequest* answered)
{
    if (httpReqestQueue) {
        for (engine::Object* o : *httpReqestQueue) {
            auto* queued = dynamic_cast<HttpRequest*>(o);
            if (queued != answered && isUpdate(queued)) return true;
        }
    }
    const std::vector<char> body = answered ? answered->getRequestData() : std::vector<char>();
    return hasSavedHttpRequestWithOtherBody(kUpdateUserInfoTag, body);
}

bool handleHttpRequestQueueReply(HttpResponse* response, engine::Object* target, engine::SelHttpResponse selector)
{
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request) return false;
    engine::Ref<HttpRequest> keep(request);

    CCDictionaryNoCheat* record = nullptr;
    bool failed = isHttpResponseIsError(response, false);
    if (!failed && isUpdate(request)) {
        record = userRecordFromResponse(response);
        failed = record == nullptr;
    }
    if (failed) {
        nc->postNotification(notificationName_showNetworkErrorPopup);
        return false;
    }

    if (httpReqestQueue) httpReqestQueue->removeObject(request);
    removeSavedHttpRequest(request);
    // A newer change already lives in the local user info; the older reply must not undo it.
    if (record && !isNewerUserInfoUpdateWaiting(request)) updateUserInfo(record);

    if (!sendHttpRequestQueueHead(target, selector, false))
        nc->postNotification(notificationName_dismissLoadingSprite);
    return true;
}
