/*
 * Computes the badge counters from two replies that arrive one after the other. execute asks the
 * game server, cbHttpRequest stores the reply text and, when logged in, asks Facebook for the
 * friend list, and friendFinished combines both. Logged out, friendFinished is called directly
 * with null, so only news is counted. The detector is the callback target of both requests.
 */
#include "core/social/NotificationDetector.h"

#include "core/CCJson.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

void NotificationDetector::execute()
{
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(quilloryServerURL + "/get_notification.php");
    request->setRequestType(engine::HttpRequest::kHttpPost);
    const std::string body = "udid=" + engine::UserDefault::getInstance()->getStringForKey("udid", "");
    request->setRequestData(body.data(), body.size());
    request->setTag("get_notification");
    request->setResponseCallback(this, engine::sel(&NotificationDetector::cbHttpRequest));
    VeskHttpClient::getInstance()->send(request);
}

void NotificationDetector::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    // On an error the stored reply and the counters keep their earlier values.
    if (!response || isHttpResponseIsError(response, true)) return;
    const std::vector<char>& data = response->getResponseData();
    // Kept in a member because the friend list arrives in a later callback, which parses the text
    // only then.
    replyText.assign(data.begin(), data.end());
    VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
    if (agent->isLogIn()) {
        engine::Dictionary* parameters = engine::Dictionary::create();
        parameters->setObject(engine::String::create("first_name,last_name"), "fields");
        parameters->setObject(engine::String::create("100"), "limit");
        agent->sendRequest(VeskFacebookAPIRequest::create(friendsGraphPath.c_str(), parameters, this,
                                                          veskfb_selector(&NotificationDetector::friendFinished)));
    } else {
        friendFinished(nullptr);
    }
}

void NotificationDetector::friendFinished(VeskFacebookResponse* response)
{
    int friends = 0;
    int news = 0;
    engine::Dictionary* result = nullptr;
    // The object is the first row of the parsed reply. An empty text, an unexpected shape or an
    // empty object leaves result null, and all three counters are then set to 0.
    if (!replyText.empty()) {
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(replyText));
        if (rows && rows->count() > 0) {
            result = dynamic_cast<engine::Dictionary*>(rows->firstObject());
            if (result && result->count() == 0) result = nullptr;
        }
    }
    if (result) {
        if (VeskFacebookAgent::getInstance()->isLogIn() && response) {
            engine::Dictionary* graph = response->getJsonDictionary();
            // A friend reply without a dictionary ends the count before the counters are written,
            // so the old numbers stay, news included.
            if (!graph) return;
            // Each entry counts, not each sender: two presents and one request from the same
            // friend add 3.
            for (const char* key : {"present", "request"}) {
                auto* entries = engine::objectForKeyAs<engine::Array>(result, key);
                if (!entries) continue;
                for (engine::Object* o : *entries) {
                    auto* entry = dynamic_cast<engine::Dictionary*>(o);
                    const engine::String* id = engine::objectForKeyAs<const engine::String>(entry, "facebook_id");
                    if (id && isFbFriendsID(graph, id->getCString())) ++friends;
                }
            }
        }
        if (auto* information = engine::objectForKeyAs<engine::Array>(result, "information"))
            news = static_cast<int>(information->count());
    }
    // With 2 entries from friends, 1 from a stranger and 3 news items, the counters become 2, 3
    // and 5.
    sceneBadgeNumber_notification = friends;
    sceneBadgeNumber_information = news;
    sceneBadgeNumber = friends + news;
}

bool NotificationDetector::isFbFriendsID(engine::Dictionary* friends, const char* facebookId)
{
    if (!facebookId) return false;
    const engine::String* me = engine::objectForKeyAs<const engine::String>(dictionaryFBMe, "id");
    // Tested before the debug switch, so the player's own id is turned down in test mode too,
    // where any other id passes as a friend.
    if (me && me->str() == facebookId) return false;
    if (debug_fbTestMode) return true;
    auto* data = engine::objectForKeyAs<engine::Array>(friends, "data");
    if (!data) return false;
    for (engine::Object* o : *data) {
        if (!o) return false;
        auto* entry = dynamic_cast<engine::Dictionary*>(o);
        const engine::String* id = engine::objectForKeyAs<const engine::String>(entry, "id");
        if (id && id->str() == facebookId) return true;
    }
    return false;
}
