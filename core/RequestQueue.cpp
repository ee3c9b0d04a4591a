#include "core/RequestQueue.h"

#include <typeinfo>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"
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

// ---- the reply path -------------------------------------------------------------------------

namespace {

// The reply target of every request the path sends; it lives for the process.
class QueueReplies : public engine::Object {
public:
    void cbHttpRequest(engine::HttpClient*, HttpResponse* response) { handleHttpRequestQueueReply(response); }
};

QueueReplies* replies()
{
    static QueueReplies* target = new QueueReplies();
    return target;
}

// The hook the replies run, its screen and front queue retained, and whether its sends post
// the show-loading notification.
RequestQueueHook g_hook;
bool g_hookPostsLoading = false;

void setHook(RequestQueueHook hook, bool postLoading)
{
    engine::safeRetain(hook.screen);
    engine::safeRetain(hook.frontQueue);
    dropHttpRequestQueueHook();
    g_hook = hook;
    g_hookPostsLoading = postLoading;
}

HttpRequest* firstRequest(engine::Array* queue)
{
    return queue && !queue->empty() ? dynamic_cast<HttpRequest*>(queue->firstObject()) : nullptr;
}

// Replies that carry the player's record: an update's, and a fetch's unless its body is empty
// (the server knows no such player).
bool isRecordReply(const QueueReply& reply)
{
    if (reply.tag() == kUpdateUserInfoTag || reply.tag() == kUpdateAfterTapjoyTag) return true;
    return reply.tag() == kGetUserInfoTag && !reply.response->getResponseData().empty();
}

// Members of the record that only the server keeps or sets: a fetched record's own stand.
bool isServerKept(const std::string& key)
{
    static const char* const kept[] = {"udid", "id", "facebook_id", "invitation_code", "device_transfer_code",
                                       "play_data", "unlock_stage_info", "last_login_date",
                                       "last_review_request_date", "daily_login_bonus_flag", "review_request_flag"};
    for (const char* k : kept)
        if (key == k) return true;
    return false;
}

// The body of the newest "update_user_info" that waits: the saved one, as every save writes the
// file, else the last one queued (in flight included). Empty when none waits.
std::string waitingUpdateBody()
{
    std::vector<char> body;
    if (auto saved = engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag))) {
        body = saved->getRequestData();
    } else if (httpReqestQueue) {
        for (engine::Object* o : *httpReqestQueue) {
            auto* queued = dynamic_cast<HttpRequest*>(o);
            if (isUpdate(queued)) body = queued->getRequestData();
        }
    }
    return std::string(body.begin(), body.end());
}

// Lays the waiting update's members over a fetched record, so that the user info, and every
// save made from it, keeps the change the server may not hold yet. The update holds every
// member but "play_data"; the members only the server keeps stay the server's.
void layWaitingUpdateOver(CCDictionaryNoCheat* record)
{
    const std::string body = waitingUpdateBody();
    static const std::string prefix = "json=";
    if (body.compare(0, prefix.size(), prefix) != 0) return;
    // The converter hands a root object back inside a one-element array.
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(body.substr(prefix.size())));
    auto* update = rows && !rows->empty() ? dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()) : nullptr;
    if (!update) return;
    // An update left over from another account is no change of this one.
    auto* mine = dynamic_cast<engine::String*>(record->objectForKey("udid"));
    auto* its = dynamic_cast<engine::String*>(update->objectForKey("udid"));
    if (!mine || !its || mine->str() != its->str()) return;
    engine::Ref<CCDictionaryNoCheat> keep(update);
    engine::Ref<engine::Array> keys(update->allKeys());
    for (engine::Object* o : *keys) {
        auto* key = dynamic_cast<engine::String*>(o);
        if (!key || isServerKept(key->str())) continue;
        // Both sides read by the same converter: the stored (masked) value moves as it is.
        record->engine::Dictionary::setObject(update->engine::Dictionary::objectForKey(key->str()), key->str());
    }
}

// A record fetched from the server becomes the user info, carrying any change still on its way.
bool installFetchedRecord(CCDictionaryNoCheat* record)
{
    layWaitingUpdateOver(record);
    updateUserInfo(record);
    return true;
}

// The one place where a reply's record becomes the user info.
bool installRecord(const QueueReply& reply)
{
    if (reply.tag() == kGetUserInfoTag) return installFetchedRecord(reply.record);
    // A newer change already lives in the local user info; the older reply must not undo it.
    if (isNewerUserInfoUpdateWaiting(reply.request)) return false;
    updateUserInfo(reply.record);
    return true;
}

void leaveQueues(HttpRequest* answered, engine::Array* front)
{
    if (front) front->removeObject(answered);
    if (httpReqestQueue) httpReqestQueue->removeObject(answered);
    removeSavedHttpRequest(answered);
}

}  // namespace

std::string QueueReply::tag() const { return request->getTag(); }

std::string QueueReply::body() const
{
    const std::vector<char>& data = response->getResponseData();
    return std::string(data.begin(), data.end());
}

HttpRequest* sendHttpRequestQueueHead(const RequestQueueHook& hook, bool postLoading)
{
    HttpRequest* head = firstRequest(hook.frontQueue);
    if (!head) head = firstRequest(httpReqestQueue);
    if (!head) return nullptr;
    setHook(hook, postLoading);
    VeskHttpClient* client = VeskHttpClient::getInstance();
    // A head on its way keeps its first reply target, this path, and is left as it is.
    if (!client->isRequestPending(head)) {
        head->setResponseCallback(replies(), engine::sel(&QueueReplies::cbHttpRequest));
        head->setRequestType(HttpRequest::kHttpPost);
    }
    client->send(head);
    if (postLoading) engine::NotificationCenter::getInstance()->postNotification(notificationName_showLoadingSprite);
    return head;
}

void dropHttpRequestQueueHook()
{
    engine::safeRelease(g_hook.screen);
    engine::safeRelease(g_hook.frontQueue);
    g_hook = RequestQueueHook();
    g_hookPostsLoading = false;
}

bool handleHttpRequestQueueReply(HttpResponse* response)
{
    HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    if (!request) return false;
    // Held through the steps, which may leave the scene or end the screen.
    const RequestQueueHook hook = g_hook;
    const bool postsLoading = g_hookPostsLoading;
    engine::Ref<engine::Node> screen(hook.screen);
    engine::Ref<engine::Array> front(hook.frontQueue);
    engine::Ref<HttpRequest> keep(request);
    if (!screen || !screen->isRunning()) {
        // The screen that waited has left: the request stays queued and saved for the next one.
        dropHttpRequestQueueHook();
        return false;
    }
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();

    QueueReply reply;
    reply.request = request;
    reply.response = response;
    bool failed = isHttpResponseIsError(response, false);
    if (!failed && isRecordReply(reply)) {
        reply.record = userRecordFromResponse(response);
        failed = reply.record == nullptr;
    }
    engine::Ref<CCDictionaryNoCheat> record(reply.record);
    if (!failed && hook.check) {
        const QueueReplyCheck verdict = (screen.get()->*hook.check)(reply);
        if (verdict == QueueReplyCheck::Left) {
            leaveQueues(request, front.get());
            if (g_hook.screen == screen.get()) dropHttpRequestQueueHook();
            return true;
        }
        failed = verdict == QueueReplyCheck::Failed;
    }
    if (failed) {
        // The screen waits from here on (as a rule the error popup leads to a new title), so a
        // later reply of this hook finds none.
        if (g_hook.screen == screen.get()) dropHttpRequestQueueHook();
        if (!hook.failed || !(screen.get()->*hook.failed)(reply)) nc->postNotification(notificationName_showNetworkErrorPopup);
        return false;
    }

    if (reply.record) reply.installed = installRecord(reply);
    if (hook.step) (screen.get()->*hook.step)(reply);
    leaveQueues(request, front.get());

    // A step may have handed the queue to another screen's hook.
    if (g_hook.screen ? sendHttpRequestQueueHead(g_hook, g_hookPostsLoading) : sendHttpRequestQueueHead(hook, postsLoading))
        return true;
    nc->postNotification(notificationName_dismissLoadingSprite);
    if (hook.drained) (screen.get()->*hook.drained)();
    if (g_hook.screen == screen.get()) dropHttpRequestQueueHook();
    return true;
}
