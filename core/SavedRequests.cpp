/*
 * Stores requests as entries of one dictionary file, turns entries back into requests, and sorts
 * server replies into known failures. Apart from the purge, a change reads the whole file, edits
 * the "requests" array inside the root and writes the whole root back, so other root keys survive
 * the write. The body text passes from createHttpRequestFromUserInfo to the save through a table
 * keyed by request id. A removal can go by tag alone or by tag and body. The reply checks don't
 * touch the file; only the "User_info not found" case purges local data.
 */
#include "core/SavedRequests.h"

#include <cstdio>
#include <unordered_map>

#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/platform/AppVersion.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "library/data/HttpResponseUtils.h"
#include "library/data/StringUtils.h"
#include "library/util/Utils.h"

using engine::Array;
using engine::Dictionary;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::String;

namespace {

// Body texts filed by createHttpRequestFromUserInfo under the request's object id until the
// request is saved.
std::unordered_map<unsigned, std::string>& keptBodies()
{
    // Allocated once and never destroyed, so the table stays usable even while other static
    // objects are torn down at exit.
    static auto* table = new std::unordered_map<unsigned, std::string>();
    return *table;
}

Dictionary* readSavedRoot()
{
    return engine::FileUtils::getInstance()->dictionaryWithContentsOfFile(savedRequestsPath());
}

// Null for a null root, a missing key or a value of another type, which readers treat as nothing
// saved. The array is the one inside the root, so editing it changes what the next write of the
// root stores.
Array* requestsOf(Dictionary* root) { return root ? dynamic_cast<Array*>(root->objectForKey("requests")) : nullptr; }

const std::string& stringField(Dictionary* entry, const char* key)
{
    // Gives the reference something lasting to point at when there is no text. A null entry is
    // accepted too, so callers can pass the result of a failed dynamic_cast straight in.
    static const std::string empty;
    auto* s = entry ? dynamic_cast<String*>(entry->objectForKey(key)) : nullptr;
    return s ? s->str() : empty;
}

// "requestType" and "requestDataSize" are written as text; an integer object is read as well.
bool integerField(Dictionary* entry, const char* key, int64_t* out)
{
    // Unlike stringField, this needs a non-null entry. On false `*out` is not written, and the
    // caller supplies its own default.
    engine::Object* o = entry->objectForKey(key);
    if (auto* s = dynamic_cast<String*>(o)) {
        *out = textIntReading(s->str());
        return true;
    }
    if (auto* i = dynamic_cast<engine::Integer*>(o)) {
        *out = i->getValue();
        return true;
    }
    return false;
}

// A saved request goes to the server base of now with its stored endpoint: the base may have
// moved (another port, a changed setting) while the request waited. The stored "url" stays.
std::string currentUrlFor(const std::string& stored)
{
    // A stored url ending in "/update_user_info.php" yields the endpoint "update_user_info.php",
    // which is joined to the current base with one slash. Without any slash the whole text is the
    // endpoint. A trailing slash or an empty url leaves no endpoint, and the stored text is
    // returned unchanged.
    const size_t slash = stored.rfind('/');
    const std::string endpoint = slash == std::string::npos ? stored : stored.substr(slash + 1);
    return endpoint.empty() ? stored : quilloryServerURL + "/" + endpoint;
}

HttpRequest* rebuild(Dictionary* entry)
{
    auto* request = new HttpRequest();
    request->setUrl(currentUrlFor(stringField(entry, "url")));
    request->setTag(stringField(entry, "tag"));
    int64_t type = HttpRequest::kHttpPost;
    if (!integerField(entry, "requestType", &type)) type = HttpRequest::kHttpPost;
    request->setRequestType(static_cast<HttpRequest::Type>(truncToInt(static_cast<double>(type))));
    const std::string& data = stringField(entry, "requestData");
    int64_t size = 0;
    if (!integerField(entry, "requestDataSize", &size)) size = 0;
    // Must come before the cast below: a negative size cast to size_t would turn into a huge
    // number and let the whole text through.
    if (size < 0) size = 0;
    // The smaller of the recorded and the real length, so setRequestData never reads past the
    // text. With 120 stored characters, a recorded 500 gives 120 and a recorded 80 gives 80; a
    // missing size gives an empty body.
    const size_t n = static_cast<size_t>(size) < data.size() ? static_cast<size_t>(size) : data.size();
    request->setRequestData(data.data(), n);
    return request;
}

std::string bodyText(const HttpRequest* request)
{
    const std::vector<char> body = request->getRequestData();
    return std::string(body.begin(), body.end());
}

// Removes the entries of the tag that `matches` accepts; rewrites the file only when one went.
template <class Match>
bool removeEntries(const char* tag, Match matches)
{
    // An empty tag has to stop here, since stringField returns empty text for an entry without a
    // tag and such entries would all match.
    if (!tag || !*tag) return false;
    Dictionary* root = readSavedRoot();
    Array* requests = requestsOf(root);
    if (!requests) return false;
    // Matches are gathered first and removed after the loop, because removing from the array while
    // walking it would disturb the iteration.
    Array* doomed = Array::create();
    for (engine::Object* o : *requests) {
        auto* entry = dynamic_cast<Dictionary*>(o);
        if (stringField(entry, "tag") == tag && matches(entry)) doomed->addObject(o);
    }
    if (doomed->empty()) return false;
    requests->removeObjectsInArray(doomed);
    engine::FileUtils::getInstance()->writeToFile(root, savedRequestsPath());
    return true;
}

std::string responseBody(HttpResponse* response) { return tavishe::getResponseDataString(response); }

// The maintenance, old-version and timestamp failures share status 503, so only the body tells
// them apart. It must equal the text exactly; one extra character makes the check false.
bool is503With(HttpResponse* response, const char* body)
{
    return response && response->getResponseCode() == 503 && responseBody(response) == body;
}

}  // namespace

std::string savedRequestsPath() { return tavishe::getWritablePath() + kSavedRequestsFile; }

HttpRequest* createHttpRequestFromUserInfo(Dictionary* record, bool keepBody)
{
    auto* request = new HttpRequest();
    request->setUrl(quilloryServerURL + "/update_user_info.php");
    request->setRequestType(HttpRequest::kHttpPost);
    request->setTag(kUpdateUserInfoTag);
    // Byte-exact: "json=" and the JSON text, no form encoding, no terminating zero.
    const std::string body = "json=" + tavishe2::CCJson::outputJsonFromDictionary(record);
    request->setRequestData(body.data(), body.size());
    if (keepBody) keptBodies()[request->getID()] = body;
    return request;
}

namespace {

// The saved entry of a request, its body the kept text when there is one.
Dictionary* entryFor(HttpRequest* request)
{
    std::string body;
    // The kept text serves one save: it is taken out of the table here, and a later save of the
    // same request reads the body from its bytes instead.
    auto kept = keptBodies().find(request->getID());
    if (kept != keptBodies().end()) {
        body = kept->second;
        keptBodies().erase(kept);
    } else {
        body = bodyText(request);
    }
    Dictionary* entry = Dictionary::create();
    entry->setObject(String::create(body), "requestData");
    // rebuild cuts the body to this size, so it has to be the byte count of the very text stored
    // above. The body "json={}" is recorded as "7".
    entry->setObject(String::createWithFormat("%d", static_cast<int>(body.size())), "requestDataSize");
    entry->setObject(String::createWithFormat("%d", static_cast<int>(request->getRequestType())), "requestType");
    entry->setObject(String::create(request->getTag()), "tag");
    entry->setObject(String::create(request->getUrl()), "url");
    return entry;
}

// The file's root (a new one when it is missing or broken) and its "requests" array.
Dictionary* savedRootForWriting(Array** requests)
{
    Dictionary* root = readSavedRoot();
    // An existing root is reused so that its other keys, such as the applied rewards, are carried
    // into the next write.
    if (!root) root = Dictionary::create();
    *requests = requestsOf(root);
    if (!*requests) {
        *requests = Array::create();
        // The new array must hang in the root, or entries added to it would be missing from the
        // file.
        root->setObject(*requests, "requests");
    }
    return root;
}

}  // namespace

void saveHttpRequestToFile(HttpRequest* request)
{
    if (!request) return;
    Array* requests = nullptr;
    Dictionary* root = savedRootForWriting(&requests);
    // No check for an earlier entry of the same tag: the new one goes behind it, and
    // getSavedHttpRequestForTag, which takes the first match, still returns the older one.
    requests->addObject(entryFor(request));
    engine::FileUtils::getInstance()->writeToFile(root, savedRequestsPath());
}

void replaceSavedHttpRequest(HttpRequest* request, const std::vector<std::string>* appliedRewards)
{
    if (!request) return;
    Array* requests = nullptr;
    Dictionary* root = savedRootForWriting(&requests);
    const std::string tag = request->getTag();
    // The replacement does not keep the old position. Entries A, update, B become A, B, new
    // update, which is also the order getSavedHttpRequests returns.
    Array* doomed = Array::create();
    for (engine::Object* o : *requests) {
        if (stringField(dynamic_cast<Dictionary*>(o), "tag") == tag) doomed->addObject(o);
    }
    requests->removeObjectsInArray(doomed);
    requests->addObject(entryFor(request));
    // Null and an empty vector differ: null leaves the stored list alone, while an empty vector
    // overwrites it with an empty list.
    if (appliedRewards) {
        Array* ids = Array::create();
        for (const std::string& id : *appliedRewards) ids->addObject(String::create(id));
        root->setObject(ids, kAppliedRewardsKey);
    }
    // One write: a kill leaves the old pending request or the new one, never neither.
    engine::FileUtils::getInstance()->writeToFile(root, savedRequestsPath());
}

std::set<std::string> savedAppliedRewardIds()
{
    std::set<std::string> ids;
    Dictionary* root = readSavedRoot();
    auto* list = root ? dynamic_cast<Array*>(root->objectForKey(kAppliedRewardsKey)) : nullptr;
    if (!list) return ids;
    for (engine::Object* o : *list) {
        if (auto* s = dynamic_cast<String*>(o)) ids.insert(s->str());
    }
    return ids;
}

bool removeSavedHttpRequest(const char* tag)
{
    return removeEntries(tag, [](Dictionary*) { return true; });
}

bool removeSavedHttpRequest(HttpRequest* answered)
{
    if (!answered) return false;
    const std::string tag = answered->getTag();
    const std::string body = bodyText(answered);
    // If body X was sent and the saved copy has since been replaced by body Y, the reply to X
    // matches nothing: Y stays, the file is not rewritten and the result is false.
    return removeEntries(tag.c_str(), [&body](Dictionary* entry) { return stringField(entry, "requestData") == body; });
}

bool hasSavedHttpRequestWithOtherBody(const char* tag, const std::vector<char>& body)
{
    if (!tag || !*tag) return false;
    Array* requests = requestsOf(readSavedRoot());
    if (!requests) return false;
    const std::string text(body.begin(), body.end());
    for (engine::Object* o : *requests) {
        auto* entry = dynamic_cast<Dictionary*>(o);
        if (stringField(entry, "tag") == tag && stringField(entry, "requestData") != text) return true;
    }
    return false;
}

void purgetAllSavedHttpRequest()
{
    // The fresh root has no keys at all, so the list of applied reward ids goes together with the
    // requests.
    engine::FileUtils::getInstance()->writeToFile(Dictionary::create(), savedRequestsPath());
}

HttpRequest* getSavedHttpRequestForTag(const char* tag)
{
    if (!tag || !*tag) return nullptr;
    Array* requests = requestsOf(readSavedRoot());
    if (!requests) return nullptr;
    for (engine::Object* o : *requests) {
        auto* entry = dynamic_cast<Dictionary*>(o);
        if (entry && stringField(entry, "tag") == tag) return rebuild(entry);
    }
    return nullptr;
}

Array* getSavedHttpRequests()
{
    Array* requests = requestsOf(readSavedRoot());
    if (!requests || requests->empty()) return nullptr;
    auto* result = new Array();
    for (engine::Object* o : *requests) {
        auto* entry = dynamic_cast<Dictionary*>(o);
        if (!entry) continue;
        HttpRequest* request = rebuild(entry);
        result->addObject(request);
        // rebuild hands over one reference. Dropping it leaves the array as the holder, so
        // releasing the array lets its requests go as well.
        request->release();
    }
    // Reached when the file has entries but none is a dictionary; the caller then gets null, as
    // for an empty list.
    if (result->empty()) {
        result->release();
        return nullptr;
    }
    return result;
}

std::vector<std::string> createCommonHttpRequestHeaders()
{
    std::string stamp = engine::UserDefault::getInstance()->getStringForKey("User-Timestamp", "");
    // A header is a single line, so a line break inside the stored stamp would end it early and
    // spoil the headers after it.
    stamp = tavishe::string_replace(stamp, "\n", "");
    stamp = tavishe::string_replace(stamp, "\r", "");
    return {"Device-Type: android", "App-Versoion: " + AppVersion::get(), "User-Timestamp: " + stamp};
}

bool isServerIsMaintanance(HttpResponse* response) { return is503With(response, "Server is maintanance."); }

bool isServerIsInternalError(HttpResponse* response) { return response && response->getResponseCode() == 500; }

bool isAppVersionError(HttpResponse* response) { return is503With(response, "App version is old."); }

bool isTimeStampError(HttpResponse* response) { return is503With(response, "Timestamp is invalid."); }

bool isUserInfoNotFoundError(HttpResponse* response)
{
    // Searches within the body instead of comparing all of it, so other text may surround the
    // message.
    return response && response->getResponseCode() == 503 &&
           responseBody(response).find("User_info not found") != std::string::npos;
}

bool isHttpResponseIsError(HttpResponse* response, bool silent)
{
    if (response && response->isSucceed() && response->getResponseCode() == 200 && !*response->getErrorBuffer())
        return false;
    // Silent skips more than the popups: the purge of local data further down does not run either.
    if (silent) return true;
    // A null response, a failed transfer or a status such as 404 can match none of these cases.
    // The result is still true but nothing is posted, so telling the player is left to the caller.
    engine::NotificationCenter* nc = engine::NotificationCenter::getInstance();
    if (isServerIsMaintanance(response)) {
        nc->postNotification(notificationName_showServerMaintenancePopup);
    } else if (isServerIsInternalError(response)) {
        nc->postNotification(notificationName_showNetworkErrorPopup, String::create("mongon221.png"));
    } else if (isAppVersionError(response)) {
        nc->postNotification(notificationName_showAppForceUpdatePopup);
    } else if (isTimeStampError(response)) {
        nc->postNotification(notificationName_forceReplaceSceneToTitleScene);
    } else if (isUserInfoNotFoundError(response)) {
        // Purge and flush come before the notification, so whatever the scene change starts finds
        // the local state already reset.
        purgeAllLocalData();
        engine::UserDefault::getInstance()->setStringForKey("udid", "");
        engine::UserDefault::getInstance()->flush();
        nc->postNotification(notificationName_forceReplaceSceneToTitleScene);
    }
    return true;
}
